#include "ui/item/DatePickerWithPopup.h"

#include "platform/widgets/Popover.h"
#include "ui/item/CalendarDatePicker.h"
#include "ui/item/DateAndTimeViewController.h"

#include <QFocusEvent>

DatePickerWithPopup::DatePickerWithPopup(QWidget* parent) : QDateTimeEdit(parent) {}

void DatePickerWithPopup::focusInEvent(QFocusEvent* event)
{
    QDateTimeEdit::focusInEvent(event);
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    showPopover();
}

void DatePickerWithPopup::showPopover()
{
    if (!m_dateAndTimePopover) {
        m_dateAndTimePopover = new Popover(this);
        m_dateAndTimeViewController = new DateAndTimeViewController;
        m_dateAndTimePopover->setContentWidget(m_dateAndTimeViewController);
        CalendarDatePicker* picker = m_dateAndTimeViewController->datePicker();
        picker->setDateTime(dateTime());
        connect(picker, &CalendarDatePicker::dateTimeChanged, this, &QDateTimeEdit::setDateTime);
        connect(this, &QDateTimeEdit::dateTimeChanged, picker, &CalendarDatePicker::setDateTime);
    }
    if (!m_dateAndTimePopover->isShown())
        m_dateAndTimePopover->showRelativeTo(rect(), this, Qt::RightEdge);
}
