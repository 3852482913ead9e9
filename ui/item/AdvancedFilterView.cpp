/*
 * Builds the filter form in two passes: first every control, then the rows that hold them, since a
 * label needs its control to exist before it can point to it. No signals are connected and no
 * lists are filled here; the header's accessors hand the controls out for that. Once built, the
 * view's only behaviour of its own is to pass on keys.
 */
#include "ui/item/AdvancedFilterView.h"

#include "ui/lists/DateRangeSliderView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>

namespace {

// Returns the control with its own type, so creating, naming and storing it fit in one expression.
template <class Control> Control* named(Control* control, const char* objectName, const QString& accessibleName)
{
    control->setObjectName(QString::fromLatin1(objectName));
    control->setAccessibleName(accessibleName);
    return control;
}

// The buddy gives the ampersand in the text its effect: the shortcut of "C&reator:", Alt+R on most
// platforms, moves the focus to that control. The letters must stay distinct across the form.
QLabel* label(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

// The first widget takes the spare width and the second keeps its preferred one. Zero margins keep
// the pair aligned with fields that stand alone in their row.
QWidget* row(QWidget* first, QWidget* second)
{
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(first, 1);
    layout->addWidget(second);
    return box;
}

} // namespace

AdvancedFilterView::AdvancedFilterView(TimeFilterRange& timeRange, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("advancedFilter"));
    setAccessibleName(QStringLiteral("Filter"));
    m_premadeFilter = named(new QComboBox, "filterPremade", QStringLiteral("Premade filter"));
    m_itemState = named(new QComboBox, "filterItemState", QStringLiteral("Status"));
    m_followedItems = named(new QComboBox, "filterFollowed", QStringLiteral("Followed items"));
    m_timeMode = named(new QComboBox, "filterTimeMode", QStringLiteral("Date"));
    m_timeRange = named(new QComboBox, "filterTimeRange", QStringLiteral("Time range"));
    m_dateRangeSlider = new DateRangeSliderView(timeRange);
    m_tags = named(new QListView, "filterTags", QStringLiteral("Tags"));
    // Each click toggles one tag and leaves the others selected, with no modifier key needed.
    m_tags->setSelectionMode(QAbstractItemView::MultiSelection);
    m_tags->setFlow(QListView::LeftToRight);
    m_tags->setWrapping(true);
    m_tags->setUniformItemSizes(true);
    m_tags->setSpacing(2);
    m_tags->setMinimumHeight(60);
    m_tags->setMaximumHeight(120);
    m_tagRule = named(new QComboBox, "filterTagRule", QStringLiteral("Tag rule"));
    m_clearTags = named(new QPushButton(QStringLiteral("Clear Tags")), "filterClearTags", QStringLiteral("Clear Tags"));
    m_owner = named(new QComboBox, "filterOwner", QStringLiteral("Owner"));
    m_notOwner = named(new QCheckBox(QStringLiteral("Anybody but")), "filterNotOwner", QStringLiteral("Anybody but the owner"));
    m_creator = named(new QComboBox, "filterCreator", QStringLiteral("Creator"));
    m_notCreator = named(new QCheckBox(QStringLiteral("Anybody but")), "filterNotCreator",
                         QStringLiteral("Anybody but the creator"));
    m_completer = named(new QComboBox, "filterCompleter", QStringLiteral("Completed by"));
    m_notCompleter = named(new QCheckBox(QStringLiteral("Anybody but")), "filterNotCompleter",
                           QStringLiteral("Anybody but the completer"));

    // Installed on the view itself, so the controls, created without a parent, become its children
    // as the rows are added.
    auto* form = new QFormLayout(this);
    form->addRow(label(QStringLiteral("&Filter:"), m_premadeFilter), m_premadeFilter);
    form->addRow(label(QStringLiteral("&Status:"), m_itemState), m_itemState);
    form->addRow(label(QStringLiteral("Fo&llowed:"), m_followedItems), m_followedItems);
    // The buddy is the combo box, not the box around the pair, so the shortcut lands on something
    // that can be operated.
    form->addRow(label(QStringLiteral("&Date:"), m_timeMode), row(m_timeMode, m_timeRange));
    // The empty label keeps the slider in the field column.
    form->addRow(QString(), m_dateRangeSlider);
    form->addRow(label(QStringLiteral("&Tags:"), m_tags), m_tags);
    form->addRow(QString(), row(m_tagRule, m_clearTags));
    form->addRow(label(QStringLiteral("&Owner:"), m_owner), row(m_owner, m_notOwner));
    form->addRow(label(QStringLiteral("C&reator:"), m_creator), row(m_creator, m_notCreator));
    form->addRow(label(QStringLiteral("Co&mpleted by:"), m_completer), row(m_completer, m_notCompleter));
}

void AdvancedFilterView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Tab and Backtab must still move the focus, and Escape must still reach the normal handling
    // instead of the typing target.
    const bool staysHere = key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape;
    // A key that a focused control ignores also travels up to this method; the focus check keeps
    // such a key from being typed into the target.
    if (m_typingTarget && !staysHere && window()->focusWidget() == this) {
        // A copy on the stack is enough because sendEvent delivers before it returns. The original
        // event stays accepted, so it does not go on to the parent as well.
        QKeyEvent forwarded(event->type(), key, event->modifiers(), event->text(), event->isAutoRepeat(),
                            ushort(event->count()));
        QApplication::sendEvent(m_typingTarget, &forwarded);
        return;
    }
    QWidget::keyPressEvent(event);
}
