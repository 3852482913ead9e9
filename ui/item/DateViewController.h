#pragma once

#include <QWidget>

class CalendarDatePicker;

// The content of the date-only popovers (completion and until dates, and all-day dates): a picker
// of a day. Its picker exists as soon as the controller does.
class DateViewController : public QWidget
{
    Q_OBJECT
public:
    explicit DateViewController(QWidget* parent = nullptr);
    CalendarDatePicker* datePicker() const { return m_datePicker; }

private:
    CalendarDatePicker* m_datePicker = nullptr;
};
