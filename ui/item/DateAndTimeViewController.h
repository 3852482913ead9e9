#pragma once

#include <QWidget>

class CalendarDatePicker;

// The content of the date-and-time popovers (start and due dates, reminders): a picker of a day
// and a time of day.
class DateAndTimeViewController : public QWidget
{
    Q_OBJECT
public:
    explicit DateAndTimeViewController(QWidget* parent = nullptr);
    CalendarDatePicker* datePicker() const { return m_datePicker; }

private:
    CalendarDatePicker* m_datePicker = nullptr;
};
