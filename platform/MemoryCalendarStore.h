#pragma once

#include "platform/CalendarStore.h"

#include <QHash>
#include <QMap>

// A calendar store held in memory, for tests and for running without the desktop's store. It keeps
// to the rules of the real one: new events get their identifier when saved, all-day events keep
// whole days (from local midnight to local midnight, at least one day), an event needs a start and
// an end, and every change is announced. A test can make it unreachable, refuse access, or change
// it as another program would.
class MemoryCalendarStore : public CalendarStore
{
    Q_OBJECT
public:
    using CalendarStore::CalendarStore;

    CalendarReply<QList<CalendarInfo>> calendars() override;
    CalendarReply<CalendarInfo> createLocalCalendar(const QString& title) override;
    CalendarReply<QList<CalendarEvent>> events(const QString& calendarIdentifier, const QDateTime& from,
                                               const QDateTime& to) override;
    CalendarReply<std::optional<CalendarEvent>> event(const QString& calendarIdentifier,
                                                      const QString& eventIdentifier) override;
    QString saveEvent(CalendarEvent& event) override;
    QString removeEvent(const QString& calendarIdentifier, const QString& eventIdentifier) override;
    void requestAccess(AccessReply reply) override;

    // ---- What a test sets up and looks at ----

    CalendarInfo addCalendar(const QString& title, bool writable = true);
    void removeCalendar(const QString& calendarIdentifier);
    // Unreachable: every read and write fails, as when the store's service is gone.
    void setReachable(bool reachable) { m_reachable = reachable; }
    void setAccessGranted(bool granted) { m_accessGranted = granted; }
    // Whether creating a local calendar succeeds.
    void setLocalCalendarsAllowed(bool allowed) { m_localCalendarsAllowed = allowed; }
    // Every event of a calendar, ordered by identifier.
    QList<CalendarEvent> allEvents(const QString& calendarIdentifier) const;
    int saveCount() const { return m_saveCount; }
    int removeCount() const { return m_removeCount; }

private:
    struct Calendar
    {
        CalendarInfo info;
        QMap<QString, CalendarEvent> events;
    };
    static QString unreachableError();

    QMap<QString, Calendar> m_calendars; // ordered by identifier, which grows with each new calendar
    bool m_reachable = true;
    bool m_accessGranted = true;
    bool m_localCalendarsAllowed = true;
    int m_nextCalendar = 1;
    int m_nextEvent = 1;
    int m_saveCount = 0;
    int m_removeCount = 0;
};
