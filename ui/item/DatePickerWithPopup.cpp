#include "ui/item/DatePickerWithPopup.h"

#include "platform/widgets/Popover.h"
#include "ui/item/CalendarDatePicker.h"
#include "ui/item/DateAndTimeViewController.h"

#include <QFocusEvent>
#include <QSignalBlocker>

DatePickerWithPopup::DatePickerWithPopup(QWidget* parent) : QDateTimeEdit(parent) {}

void DatePickerWithPopup::focusInEvent(QFocusEvent* event)
{
    QDateTimeEdit::focusInEvent(event);
    // Only the person's own move opens it: a click, Tab or a shortcut. Focus handed over when a
    // popover or window opens or closes does not.
    switch (event->reason()) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        showPopover();
        break;
    default:
        break;
    }
}

void DatePickerWithPopup::showPopover()
{
    if (!m_dateAndTimePopover) {
        m_dateAndTimePopover = new Popover(this);
        m_dateAndTimeViewController = new DateAndTimeViewController;
        m_dateAndTimePopover->setContentWidget(m_dateAndTimeViewController);
        CalendarDatePicker* picker = m_dateAndTimeViewController->datePicker();
        connect(picker, &CalendarDatePicker::dateTimeChanged, this, &QDateTimeEdit::setDateTime);
        connect(this, &QDateTimeEdit::dateTimeChanged, picker, &CalendarDatePicker::setDateTime);
    }
    // The field may have been set with its signals blocked (a binding showing the selection's date).
    CalendarDatePicker* picker = m_dateAndTimeViewController->datePicker();
    {
        const QSignalBlocker quiet(picker);
        picker->setDateTime(dateTime());
    }
    if (!m_dateAndTimePopover->isShown())
        m_dateAndTimePopover->showRelativeTo(rect(), this, Qt::RightEdge);
}
