#pragma once

#include "platform/CalendarStore.h"

#include <memory>

// The desktop's calendar store as the session's calendar service keeps it: the calendars of its
// source registry (this computer's, and online accounts' that are set up on the desktop) and their
// events. It talks to the service over the session bus; notices arrive through the main thread's
// event loop. An event's identifier is its iCalendar UID.
class EdsCalendarStore : public CalendarStore
{
    Q_OBJECT
public:
    // Connects to the session's source registry; nothing, with the reason, when there is none.
    static std::unique_ptr<EdsCalendarStore> open(QString* error);
    ~EdsCalendarStore() override;

    CalendarReply<QList<CalendarInfo>> calendars() override;
    CalendarReply<CalendarInfo> createLocalCalendar(const QString& title) override;
    CalendarReply<QList<CalendarEvent>> events(const QString& calendarIdentifier, const QDateTime& from,
                                               const QDateTime& to) override;
    CalendarReply<std::optional<CalendarEvent>> event(const QString& calendarIdentifier,
                                                      const QString& eventIdentifier) override;
    QString saveEvent(CalendarEvent& event) override;
    QString removeEvent(const QString& calendarIdentifier, const QString& eventIdentifier) override;
    void requestAccess(AccessReply reply) override;

private:
    struct Private;
    explicit EdsCalendarStore(std::unique_ptr<Private> d);
    std::unique_ptr<Private> d;
};
