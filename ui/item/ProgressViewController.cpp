/*
 * Edits one completion percentage for a whole selection. SelectionBinding reports the selected
 * items and their shared value, which goes through setProgress into m_progress and from there to
 * the slider and the caption. Slider moves go the other way through showSlider and touch no item.
 * Letting go of the slider, or the button, ends in apply, which runs the completion command on the
 * selected items and asks for dismissal.
 */
#include "ui/item/ProgressViewController.h"

#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "platform/UndoManager.h"
#include "ui/item/PopoverSlider.h"
#include "ui/item/SelectionBinding.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kStep = 5;
constexpr int kPositions = 20;

QString caption(int position)
{
    // Position 7 reads "35% Completed".
    return QStringLiteral("%1% Completed").arg(position * kStep);
}

} // namespace

ProgressViewController::ProgressViewController(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("progressEditor"));
    setAccessibleName(tr("Completion"));
    m_selection = new SelectionBinding(this);
    m_slider = new PopoverSlider(this);
    m_slider->setObjectName(QStringLiteral("progressSlider"));
    m_slider->setAccessibleName(tr("Completion percentage"));
    m_slider->setRange(0, kPositions);
    m_slider->setMinimumWidth(220);
    m_textField = new QLabel(this);
    m_textField->setObjectName(QStringLiteral("progressCaption"));
    m_textField->setAlignment(Qt::AlignCenter);
    auto* complete = new QPushButton(tr("Mark as Completed"), this);
    complete->setObjectName(QStringLiteral("markAsCompletedButton"));
    complete->setAccessibleName(tr("Mark as completed"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_textField);
    layout->addWidget(m_slider);
    layout->addWidget(complete, 0, Qt::AlignCenter);
    setFocusProxy(m_slider);

    connect(m_slider, &QSlider::valueChanged, this, [this](int position) { showSlider(position); });
    connect(m_slider, &PopoverSlider::applied, this, [this](int position) {
        apply(position < 1 ? 0 : std::min(position * kStep, 100));
    });
    connect(complete, &QPushButton::clicked, this, &ProgressViewController::markAsCompleted);
    auto follow = [this] {
        // Without a valid common value the editor shows 0.
        const std::optional<QVariant> shared = m_selection->commonValue(QStringLiteral("completionPercentage"));
        setProgress(shared && shared->isValid() ? shared->toDouble() : 0);
    };
    connect(m_selection, &SelectionBinding::selectionChanged, this, follow);
    connect(m_selection, &SelectionBinding::selectedItemsChanged, this, follow);
    // The slider already stands at 0, so no valueChanged has filled the caption yet; this does.
    reload();
}

void ProgressViewController::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
}

void ProgressViewController::setProgress(double progress)
{
    m_progress = progress;
    reload();
}

void ProgressViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reload();
}

void ProgressViewController::reload()
{
    // Cut down to a whole step and kept on the slider: 47 / 5 = 9.4 gives position 9, shown as
    // 45%, and 120 gives 24, held at 20.
    const int position = std::clamp(int(m_progress / kStep), 0, kPositions);
    // Unblocked, setValue would run showSlider and overwrite m_progress with the stepped value, 45
    // for a stored 47. That is why the caption is set by hand below.
    QSignalBlocker blocker(m_slider);
    m_slider->setValue(position);
    m_textField->setText(caption(position));
}

void ProgressViewController::showSlider(int position)
{
    m_progress = position * kStep;
    m_textField->setText(caption(position));
}

void ProgressViewController::markAsCompleted()
{
    apply(100);
}

void ProgressViewController::apply(int percentage)
{
    setProgress(percentage);
    const QList<TODOItem*> selected = m_selection->selectedItems();
    // Without a command or a selection no item changes, yet the popover is still dismissed. The
    // test also guards first(), whose context supplies the undo manager for the group.
    if (m_completion && !selected.isEmpty()) {
        UndoGrouping step(selected.first()->context()->undoManager());
        for (TODOItem* item : selected)
            m_completion(item, percentage);
    }
    Q_EMIT dismissItemPopover();
}
