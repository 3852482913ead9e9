/*
 * Keeps one effort level from 0 to 9 in step between a slider, a caption and two text properties.
 * Slider movement goes through setEffort, which changes only the local level; the applied signal
 * also writes the level through the selection binding and then asks for the popover to be
 * dismissed. Selection changes come back in through setEffort too, and reload derives the texts
 * from the level.
 */
#include "ui/item/EffortViewController.h"

#include "model/TODOItem.h"
#include "ui/item/PopoverSlider.h"
#include "ui/item/SelectionBinding.h"

#include <QLabel>
#include <QVBoxLayout>

EffortViewController::EffortViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("effortEditor"));
    setAccessibleName(tr("Effort"));
    m_selection = new SelectionBinding(this);
    m_slider = new PopoverSlider(this);
    m_slider->setObjectName(QStringLiteral("effortSlider"));
    m_slider->setAccessibleName(tr("Effort level"));
    m_slider->setRange(0, kLevels - 1);
    m_slider->setMinimumWidth(220);
    m_textField = new QLabel(this);
    m_textField->setObjectName(QStringLiteral("effortCaption"));
    m_textField->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_textField);
    layout->addWidget(m_slider);
    setFocusProxy(m_slider);

    connect(m_slider, &QSlider::valueChanged, this, [this](int level) { setEffort(level); });
    connect(m_slider, &PopoverSlider::applied, this, [this](int level) {
        setEffort(level);
        m_selection->setValue(QStringLiteral("effort"), level);
        Q_EMIT dismissItemPopover();
    });
    // With no shared or valid value the editor falls back to level 0. A shared value outside 0 to
    // 9 leaves the previous level showing, because setEffort ignores it.
    auto follow = [this] {
        const std::optional<QVariant> shared = m_selection->commonValue(QStringLiteral("effort"));
        setEffort(shared && shared->isValid() ? shared->toInt() : 0);
    };
    connect(m_selection, &SelectionBinding::selectionChanged, this, follow);
    connect(m_selection, &SelectionBinding::selectedItemsChanged, this, follow);
    reload();
}

void EffortViewController::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
}

const QStringList& EffortViewController::efforts()
{
    // Indexed by level, so it needs kLevels entries in the same order as contractionEfforts():
    // level 3 is "Half a day" here and "1/2d" there.
    static const QStringList texts{
        QStringLiteral("No effort"),   QStringLiteral("<1 hour"),  QStringLiteral("1-2 hours"),
        QStringLiteral("Half a day"),  QStringLiteral("One day"),  QStringLiteral("Half a week"),
        QStringLiteral("One week"),    QStringLiteral("Two weeks"), QStringLiteral("One month"),
        QStringLiteral("Several months")};
    return texts;
}

const QStringList& EffortViewController::contractionEfforts()
{
    static const QStringList texts{QStringLiteral("0"),  QStringLiteral("<1h"), QStringLiteral("1-2h"),
                                   QStringLiteral("1/2d"), QStringLiteral("1d"), QStringLiteral("1/2w"),
                                   QStringLiteral("1w"), QStringLiteral("2w"),  QStringLiteral("1m"),
                                   QStringLiteral("1+m")};
    return texts;
}

void EffortViewController::setEffort(int effort)
{
    if (effort == m_effort || effort < 0 || effort >= kLevels)
        return;
    m_effort = effort;
    reload();
}

void EffortViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QSignalBlocker blocker(m_slider);
    m_slider->setValue(m_effort);
}

void EffortViewController::reload()
{
    m_textField->setText(efforts().at(m_effort));
    m_effortString = efforts().at(m_effort);
    m_contractionEffortString = contractionEfforts().at(m_effort);
    // The slider follows the level here, so valueChanged is held back and does not re-enter
    // setEffort.
    QSignalBlocker blocker(m_slider);
    m_slider->setValue(m_effort);
    Q_EMIT effortStringsChanged();
}
