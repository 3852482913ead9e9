#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QWidget;
class TODOList;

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

    // Why calendar sync cannot work here (no calendar store on this desktop or in this build);
    // empty when it can.
    virtual QString unavailableReason() const { return {}; }
    // Asks the desktop's calendar store for access to events; the answer comes on the main thread,
    // perhaps later.
    using AccessReply = std::function<void(bool granted, const QString& error)>;
    virtual void requestAccess(AccessReply reply) { reply(false, unavailableReason()); }
    // The project whose coupling the settings show (none: the inbox).
    virtual void setSettingsProject(TODOList*) {}
};
