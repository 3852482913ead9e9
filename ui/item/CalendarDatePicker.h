#pragma once

#include <QDateTime>
#include <QWidget>

class QCalendarWidget;
class QTimeEdit;

// The graphical date picker of the date popovers: a month calendar, and under it the time of day
// when the picker shows times. Every change (a day clicked, a time typed) is reported at once.
class CalendarDatePicker : public QWidget
{
    Q_OBJECT
public:
    explicit CalendarDatePicker(bool showsTime, QWidget* parent = nullptr);

    QDateTime dateTime() const;
    bool showsTime() const { return m_timeEdit != nullptr; }
    QCalendarWidget* calendar() const { return m_calendar; }
    QTimeEdit* timeEdit() const { return m_timeEdit; }

public Q_SLOTS:
    // Local time; an invalid date is not shown.
    void setDateTime(const QDateTime& dateTime);

Q_SIGNALS:
    void dateTimeChanged(const QDateTime& dateTime);

private:
    QCalendarWidget* m_calendar = nullptr;
    QTimeEdit* m_timeEdit = nullptr;
    QTime m_time; // kept for a picker without times, so a date picked keeps its time of day
};
