/*
 * Shows completion, effort, dates and reminder of the selected items on four round buttons and
 * opens the matching editor in one shared popover. The static look methods turn items into a Look
 * without touching a widget, and the redraw methods fetch the selection and apply that Look. A
 * click goes through show(), which swaps the editor in the stack before the popover opens. The
 * popover's shown and closed signals then tell the rest manager which items are being edited, so
 * the hold follows the popover however it was closed.
 */
#include "ui/item/ItemAttributeButtons.h"

#include "model/ItemReminder.h"
#include "model/TODOItem.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/Clock.h"
#include "platform/ManagedObjectLists.h"
#include "platform/widgets/Popover.h"
#include "sync/QXRestManager.h"
#include "ui/item/DatesViewController.h"
#include "ui/item/EffortViewController.h"
#include "ui/item/ProgressViewController.h"
#include "ui/item/RemindersViewController.h"
#include "ui/item/SelectionBinding.h"
#include "ui/main/ProgressCircleLineButton.h"

#include <QHBoxLayout>
#include <QStackedWidget>

#include <cmath>

// Names this popover as the holder of the editing objects. Setting and clearing the hold must use
// the same name.
const QString ItemAttributeButtons::kPopoverComponent = QStringLiteral("buttonsWithPopoverItemViewController");

namespace {

const QString kNoValue = QStringLiteral("...");

// The look of a button without a value to show. Each look method starts from it and returns it
// unchanged when the value is missing or differs between items.
ItemAttributeButtons::Look plainLook()
{
    return {kNoValue, Utils::systemBlueColor(), Utils::systemBlueColor(), false, 0};
}

// Whether every selected item has a value of the attribute, the same as the first one's.
bool sharedNumber(const QList<TODOItem*>& selected, int attribute)
{
    // With nothing selected the loop does not run and the result is true, so callers must still
    // test for an empty list before they read the first item.
    for (const TODOItem* item : selected)
        if (!item->hasValueAt(attribute) || item->integerAt(attribute) != selected.first()->integerAt(attribute))
            return false;
    return true;
}

// Button is a template parameter so that the caller gets back the exact type, which the progress
// buttons need for their ring.
template <class Button> Button* makeButton(const QString& name, const QString& accessibleName, QWidget* parent)
{
    auto* button = new Button(parent);
    button->setObjectName(name);
    button->setAccessibleName(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(44, 44);
    return button;
}

void apply(CircleButton* button, const ItemAttributeButtons::Look& look)
{
    button->setTitle(look.title, look.titleColor);
    button->setTintColor(look.tintColor);
    button->setExtraInfo(look.extraInfo);
}

void apply(ProgressCircleLineButton* button, const ItemAttributeButtons::Look& look)
{
    // The cast picks the overload for CircleButton. Without it this function would call itself
    // without end.
    apply(static_cast<CircleButton*>(button), look);
    button->setProgress(look.progress);
}

} // namespace

// The order matters here: the buttons and editors must exist before the signals are connected and
// before the first redraw, which writes to all four buttons.
ItemAttributeButtons::ItemAttributeButtons(QXRestManager& rest, const Clock& clock, QWidget* parent)
    : QWidget(parent), m_rest(rest), m_clock(clock)
{
    setObjectName(QStringLiteral("attributesView"));
    m_selection = new SelectionBinding(this);
    m_progressButton = makeButton<ProgressCircleLineButton>(QStringLiteral("progressButton"), tr("Completion"), this);
    m_effortButton = makeButton<ProgressCircleLineButton>(QStringLiteral("effortButton"), tr("Effort"), this);
    m_datesButton = makeButton<CircleButton>(QStringLiteral("datesButton"), tr("Dates"), this);
    m_remindersButton = makeButton<CircleButton>(QStringLiteral("remindersButton"), tr("Reminder"), this);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The list gives the order from left to right. Its element type is spelled out because the
    // buttons have two different pointer types.
    for (CircleButton* button :
         std::initializer_list<CircleButton*>{m_progressButton, m_effortButton, m_datesButton, m_remindersButton})
        layout->addWidget(button);

    m_buttonsPopover = new Popover(this);
    m_buttonsPopover->setObjectName(QStringLiteral("buttonsPopover"));
    m_editors = new QStackedWidget;
    m_progressViewController = new ProgressViewController;
    m_effortViewController = new EffortViewController;
    m_datesViewController = new DatesViewController(clock);
    m_remindersViewController = new RemindersViewController(clock);
    for (QWidget* editor : std::initializer_list<QWidget*>{m_progressViewController, m_effortViewController,
                                                           m_datesViewController, m_remindersViewController}) {
        // Only the editor shown counts for the popover's size.
        editor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        m_editors->addWidget(editor);
    }
    m_buttonsPopover->setContentWidget(m_editors);

    connect(m_progressButton, &QAbstractButton::clicked, this, &ItemAttributeButtons::progress);
    connect(m_effortButton, &QAbstractButton::clicked, this, &ItemAttributeButtons::effort);
    connect(m_datesButton, &QAbstractButton::clicked, this, &ItemAttributeButtons::dates);
    connect(m_remindersButton, &QAbstractButton::clicked, this, &ItemAttributeButtons::reminders);
    connect(m_progressViewController, &ProgressViewController::dismissItemPopover, this,
            &ItemAttributeButtons::dismissItemPopover);
    connect(m_effortViewController, &EffortViewController::dismissItemPopover, this,
            &ItemAttributeButtons::dismissItemPopover);
    connect(m_buttonsPopover, &Popover::shown, this, &ItemAttributeButtons::popoverDidShow);
    connect(m_buttonsPopover, &Popover::closed, this, &ItemAttributeButtons::popoverDidClose);
    // The two signals are handled differently: a change of the selection may also close the
    // popover, while a change within the selected items only redraws.
    connect(m_selection, &SelectionBinding::selectionChanged, this, &ItemAttributeButtons::selectionChanged);
    connect(m_selection, &SelectionBinding::selectedItemsChanged, this, &ItemAttributeButtons::redrawAll);
    redrawAll();
}

// The binding here feeds the buttons and each editor gets the same controller, so buttons and
// editors speak of the same selection.
void ItemAttributeButtons::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
    m_progressViewController->setRepresentedObject(controller);
    m_effortViewController->setRepresentedObject(controller);
    m_datesViewController->setRepresentedObject(controller);
    m_remindersViewController->setRepresentedObject(controller);
}

// ---- What the buttons show ----

const QStringList& ItemAttributeButtons::effortTexts()
{
    // The position in the list is the effort level: level 3 is "1/2d" and level 9 is "2+m".
    // effortLook limits the level to 0 to 9 before it reads this list, so the list must keep ten
    // entries.
    static const QStringList texts{QStringLiteral("0"),    QStringLiteral("<1h"), QStringLiteral("1~2h"),
                                   QStringLiteral("1/2d"), QStringLiteral("1d"),  QStringLiteral("1/2w"),
                                   QStringLiteral("1w"),   QStringLiteral("2w"),  QStringLiteral("1m"),
                                   QStringLiteral("2+m")};
    return texts;
}

ItemAttributeButtons::Look ItemAttributeButtons::progressLook(const QList<TODOItem*>& selected)
{
    Look look = plainLook();
    if (!sharedNumber(selected, TODOItem::completionPercentageAttribute))
        return look;
    // Turns the percentage into the ring's share: 50 becomes 0.5, which draws half a ring, and 100
    // becomes 1, which shows the check mark. An empty selection counts as 0 and keeps the plain
    // look.
    const double p = selected.isEmpty() ? 0 : selected.first()->completionPercentage() / 100.0;
    if (p == 1) {
        look.title = QStringLiteral("\u2713");
        look.progress = 1;
    } else if (p != 0) {
        look.title = QStringLiteral("%1%").arg(qulonglong(std::floor(p * 100)));
        look.progress = p;
    }
    return look;
}

ItemAttributeButtons::Look ItemAttributeButtons::effortLook(const QList<TODOItem*>& selected)
{
    Look look = plainLook();
    if (!sharedNumber(selected, TODOItem::effortAttribute))
        return look;
    const int level = selected.isEmpty() ? 0 : selected.first()->effort();
    // A level outside the list of texts keeps the plain look, which also protects the at() call
    // below.
    if (level < 0 || level > 9)
        return look;
    // Level 3 fills 3/9, a third of the ring, and level 9 fills it. Level 0 leaves the title at
    // "...", so the text "0" is not used here.
    look.progress = level / 9.0;
    if (look.progress != 0)
        look.title = effortTexts().at(level);
    return look;
}

ItemAttributeButtons::Look ItemAttributeButtons::datesLook(const QList<TODOItem*>& selected, const TODOItem* shown,
                                                           const QDateTime& now)
{
    Look look = plainLook();
    // Dates are summarised for a single item only. Two or more selected items give the plain look
    // even when their due dates agree.
    if (selected.size() >= 2 || !shown || !shown->dueDate().isValid())
        return look;
    const QString until = Utils::timeUntil(shown->dueDate(), now);
    // An empty text falls back to "...", but the colours are still taken from the due date.
    look.title = until.isEmpty() ? kNoValue : until;
    look.titleColor = look.tintColor = Utils::warningcolorForDate(shown->dueDate(), now);
    const QString frequency = shown->frequency();
    // The extra mark stands for a repeating item. An empty frequency and "Never", in upper or
    // lower case, both mean that it does not repeat.
    look.extraInfo = !frequency.isEmpty() && frequency.compare(QStringLiteral("Never"), Qt::CaseInsensitive) != 0;
    return look;
}

ItemAttributeButtons::Look ItemAttributeButtons::reminderLook(const TODOItem* shown, const QDateTime& now)
{
    Look look = plainLook();
    const ItemReminder* reminder = shown ? shown->reminder() : nullptr;
    // A reminder that exists but is switched off looks the same as none.
    if (!reminder || !reminder->enabled())
        return look;
    const QString until = Utils::timeUntil(reminder->reminder_date(), now);
    look.title = until.isEmpty() ? kNoValue : until;
    look.titleColor = look.tintColor = Utils::warningcolorForDate(reminder->reminder_date(), now);
    // Only values from 2 upwards set the mark; 0 and 1 leave it off.
    look.extraInfo = reminder->repeat_after() > 1;
    return look;
}

void ItemAttributeButtons::redrawProgressButton()
{
    apply(m_progressButton, progressLook(m_selection->selectedItems()));
}

void ItemAttributeButtons::redrawEffortButton()
{
    apply(m_effortButton, effortLook(m_selection->selectedItems()));
}

void ItemAttributeButtons::redrawDatesButton()
{
    // The clock is read at each redraw, so the remaining time shown is that of the last redraw.
    apply(m_datesButton, datesLook(m_selection->selectedItems(), m_selection->item(), m_clock.now()));
}

void ItemAttributeButtons::redrawReminderButton()
{
    apply(m_remindersButton, reminderLook(m_selection->item(), m_clock.now()));
}

void ItemAttributeButtons::redrawAll()
{
    redrawProgressButton();
    redrawEffortButton();
    redrawDatesButton();
    redrawReminderButton();
}

// ---- The shared popover ----

void ItemAttributeButtons::selectionChanged()
{
    // Items discarded while the popover is open (their project deleted on another device) leave
    // it nothing to edit.
    if (m_buttonsPopover->isShown() && m_selection->selectedItems().isEmpty())
        dismissItemPopover();
    // Runs after a possible close as well, so the buttons fall back to the plain look when nothing
    // is selected any more.
    redrawAll();
}

void ItemAttributeButtons::progress()
{
    show(m_progressViewController, m_progressButton, QStringLiteral("Show Item Progress"));
}

void ItemAttributeButtons::effort()
{
    show(m_effortViewController, m_effortButton, QStringLiteral("Show Item Effort"));
}

// Opening an editor changes nothing: an undated item gets its dates when the user switches them on
// or picks a date, and a reminder when the user switches it on.
void ItemAttributeButtons::dates()
{
    show(m_datesViewController, m_datesButton, QStringLiteral("Show Item Dates"));
}

void ItemAttributeButtons::reminders()
{
    // A reminder is edited for exactly one item, so with none or several selected the click does
    // nothing.
    if (m_selection->selectedItems().size() != 1)
        return;
    show(m_remindersViewController, m_remindersButton, QStringLiteral("Show Reminder"));
}

void ItemAttributeButtons::dismissItemPopover()
{
    // Closing only asks the popover; the editing hold is released in popoverDidClose when its
    // closed signal arrives.
    m_buttonsPopover->close();
}

void ItemAttributeButtons::show(QWidget* editor, CircleButton* button, const QString& event)
{
    m_editors->setCurrentWidget(editor);
    // The editors' own size policy is ignored, so the stack is sized by hand to the larger of both
    // hints in each direction: a hint of 200 by 100 with a minimum of 220 by 80 gives 220 by 100.
    // This must come before the popover is shown.
    m_editors->setFixedSize(editor->sizeHint().expandedTo(editor->minimumSizeHint()));
    // One popover serves the four buttons: it takes the name of the one that opened it.
    m_buttonsPopover->setAccessibleName(button->accessibleName());
    // The button's geometry is in the coordinates of its parent, which is why this widget is
    // passed along as the reference.
    m_buttonsPopover->showRelativeTo(button->geometry(), this, Qt::BottomEdge);
    editor->setFocus(Qt::PopupFocusReason);
    Analytics::recordEvent(event);
}

void ItemAttributeButtons::popoverDidShow()
{
    const QList<TODOItem*> selected = m_selection->selectedItems();
    // With nothing selected no hold is set.
    if (!selected.isEmpty())
        m_rest.setEditingObjects(asManagedObjects(selected), kPopoverComponent);
}

void ItemAttributeButtons::popoverDidClose()
{
    // The selection is read anew, so the items selected at closing are the ones marked. Marking
    // comes before the hold is cleared with an empty list under the same name.
    m_rest.markAsEditedIfNeeded(asManagedObjects(m_selection->selectedItems()));
    m_rest.setEditingObjects({}, kPopoverComponent);
}
