/*
 * Joins a month calendar and an optional time field into one local date and time. A change in
 * either widget makes dateTime() build the value afresh and emit it, while setDateTime() fills
 * them with their signals blocked, so values set by code are not reported as picks. Without a time
 * field, m_time supplies the time of day.
 */
#include "ui/item/CalendarDatePicker.h"

#include <QCalendarWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

// A default QTime is invalid; starting at 0:00 gives a valid result even before setDateTime() is
// called.
CalendarDatePicker::CalendarDatePicker(bool showsTime, QWidget* parent) : QWidget(parent), m_time(0, 0)
{
    setObjectName(QStringLiteral("datePicker"));
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    m_calendar->setAccessibleName(tr("Date"));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_calendar);
    if (showsTime) {
        m_timeEdit = new QTimeEdit(this);
        m_timeEdit->setObjectName(QStringLiteral("datePickerTime"));
        m_timeEdit->setAccessibleName(tr("Time"));
        m_timeEdit->setDisplayFormat(QStringLiteral("HH:mm"));
        layout->addWidget(m_timeEdit, 0, Qt::AlignHCenter);
        connect(m_timeEdit, &QTimeEdit::timeChanged, this, [this] { Q_EMIT dateTimeChanged(dateTime()); });
    }
    setFocusProxy(m_calendar);
    // A click or a key that moves the selected day is a pick.
    connect(m_calendar, &QCalendarWidget::selectionChanged, this, [this] { Q_EMIT dateTimeChanged(dateTime()); });
}

QDateTime CalendarDatePicker::dateTime() const
{
    const QTime time = m_timeEdit ? m_timeEdit->time() : m_time;
    // Seconds are dropped: a stored 14:35:50 is reported as 14:35:00.
    return QDateTime(m_calendar->selectedDate(), QTime(time.hour(), time.minute()));
}

void CalendarDatePicker::setDateTime(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return;
    const QDateTime local = dateTime.toLocalTime();
    const QSignalBlocker calendarBlocker(m_calendar);
    m_calendar->setSelectedDate(local.date());
    m_time = local.time();
    if (m_timeEdit) {
        const QSignalBlocker timeBlocker(m_timeEdit);
        m_timeEdit->setTime(local.time());
    }
}
