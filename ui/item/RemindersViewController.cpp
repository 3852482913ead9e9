/*
 * Edits the reminder of the selected items without keeping a copy of it. Values are read and
 * written through one SelectionBinding by key path, and its two signals both lead to refresh(),
 * which redraws the widgets from the store. The date popover is built on first demand and its
 * picker is bound to the same selection, so it edits the same items as the checkbox and the repeat
 * list.
 */
#include "ui/item/RemindersViewController.h"

#include "model/ItemReminder.h"
#include "model/TODOItem.h"
#include "platform/Clock.h"
#include "platform/widgets/Popover.h"
#include "ui/item/CalendarDatePicker.h"
#include "ui/item/DateAndTimeViewController.h"
#include "ui/item/DatePickerBinding.h"
#include "ui/item/SelectionBinding.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLocale>
#include <QToolButton>

namespace {

// The part before the dot leads from an item to its reminder, the part after it names the value
// there. An item without a reminder reads as an invalid value and is passed over by a write.
const QString kEnabled = QStringLiteral("reminder.enabled");
const QString kDate = QStringLiteral("reminder.reminder_date");
const QString kRepeat = QStringLiteral("reminder.repeat_after");

} // namespace

RemindersViewController::RemindersViewController(const Clock& clock, QWidget* parent) : QWidget(parent), m_clock(clock)
{
    setObjectName(QStringLiteral("remindersEditor"));
    setAccessibleName(tr("Reminder"));
    m_selection = new SelectionBinding(this);

    m_enabledCheckBox = new QCheckBox(tr("Remind me"), this);
    m_enabledCheckBox->setObjectName(QStringLiteral("reminderEnabledCheckBox"));
    m_DOWButton = new QToolButton(this);
    m_DOWButton->setObjectName(QStringLiteral("reminderDateButton"));
    m_DOWButton->setAccessibleName(tr("Reminder date"));
    m_DOWButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_DOWButton->setFocusPolicy(Qt::StrongFocus);
    m_repeatComboBox = new QComboBox(this);
    m_repeatComboBox->setObjectName(QStringLiteral("reminderRepeatComboBox"));
    m_repeatComboBox->setAccessibleName(tr("Repeat reminder"));
    m_repeatComboBox->addItems(ItemReminder::repeatStrings());

    auto* form = new QFormLayout(this);
    form->addRow(m_enabledCheckBox);
    form->addRow(tr("Date"), m_DOWButton);
    form->addRow(tr("Repeat"), m_repeatComboBox);

    // Fixed here rather than in datePopover(), so a popover built much later still starts from the
    // time the editor was made.
    m_madeAt = m_clock.now().toLocalTime();

    // clicked and activated come from the user, not from setChecked() or setCurrentIndex(), so
    // refresh() can fill the widgets without writing back to the store.
    connect(m_enabledCheckBox, &QCheckBox::clicked, this, &RemindersViewController::setReminderEnabled);
    // The row index itself is the stored value, so the order of ItemReminder::repeatStrings() must
    // stay in step with stored reminders.
    connect(m_repeatComboBox, &QComboBox::activated, this, [this](int index) { m_selection->setValue(kRepeat, index); });
    connect(m_DOWButton, &QToolButton::clicked, this, &RemindersViewController::setReminderPushed);
    connect(m_selection, &SelectionBinding::selectionChanged, this, &RemindersViewController::refresh);
    connect(m_selection, &SelectionBinding::selectedItemsChanged, this, &RemindersViewController::refresh);
    refresh();
}

void RemindersViewController::setRepresentedObject(ArrayController* controller)
{
    m_selection->setController(controller);
}

void RemindersViewController::refresh()
{
    const std::optional<QVariant> enabled = m_selection->commonValue(kEnabled);
    // A mixed selection has no common value and shows as off.
    m_enabledCheckBox->setChecked(enabled && enabled->toBool());
    const std::optional<QVariant> repeat = m_selection->commonValue(kRepeat);
    // Values outside the list are pulled to its ends, so a stored 9 shows row 6; mixed values or
    // no reminder show row 0.
    m_repeatComboBox->setCurrentIndex(repeat && repeat->isValid() ? std::clamp(repeat->toInt(), 0, 6) : 0);
    const std::optional<QVariant> date = m_selection->commonValue(kDate);
    const QDateTime shown = date ? date->toDateTime() : QDateTime();
    m_DOWButton->setText(shown.isValid() ? QLocale().toString(shown.toLocalTime(), QLocale::ShortFormat) : tr("Choose…"));
}

void RemindersViewController::setReminderEnabled(bool on)
{
    // Switched on, an item without a reminder gets one, dated by its dates or for tomorrow.
    if (on)
        for (TODOItem* item : m_selection->selectedItems())
            ItemReminder::reminderForItem(item, m_clock.now());
    // Comes after the loop because setValue() passes over items that have no reminder yet.
    // Switching off therefore creates none.
    m_selection->setValue(kEnabled, on);
}

void RemindersViewController::setReminderPushed()
{
    // Discarded items are already left out here, so two selected rows of which one is discarded
    // count as one.
    const QList<TODOItem*> selected = m_selection->selectedItems();
    if (selected.size() != 1)
        return;
    const ItemReminder* reminder = selected.first()->reminder();
    if (reminder && reminder->enabled())
        showReminderPopover(m_DOWButton);
}

void RemindersViewController::showReminderPopover(QWidget* anchor)
{
    datePopover()->showRelativeTo(anchor->rect(), anchor, Qt::RightEdge);
}

Popover* RemindersViewController::datePopover()
{
    // Made when first wanted: its calendar is a large part of the item panel's build, and most
    // sessions never open it.
    if (!m_datePopover) {
        m_datePopover = new Popover(this);
        m_datePopover->setObjectName(QStringLiteral("reminderDatePopover"));
        m_dateTimeViewController = new DateAndTimeViewController;
        m_datePopover->setContentWidget(m_dateTimeViewController);
        new DatePickerBinding(m_dateTimeViewController->datePicker(), m_selection, kDate, m_madeAt, this);
    }
    return m_datePopover;
}

DateAndTimeViewController* RemindersViewController::dateTimeViewController()
{
    // Called for its side effect: the controller pointer is null until the popover has been built.
    datePopover();
    return m_dateTimeViewController;
}
