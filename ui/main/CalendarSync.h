#pragma once

#include <QObject>

class QWidget;

// The coupling of projects with the desktop's calendars: made at the window's start, listening to
// calendar changes from one second after it.
class CalendarSync : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The settings shown in the calendar settings window; none when there are none.
    virtual QWidget* settingsWidget() { return nullptr; }
    virtual void startObservingCalendarNotifications() = 0;
    // At sign-out: no project stays coupled with a calendar.
    virtual void cleanSynchronisation() {}
};
