/*
 * Keeps calendars and their events in nested maps keyed by identifier and answers each request
 * with copies of what they hold. The calls that override the store interface, apart from the
 * access request, check reachability first and then look up the calendar, so an unreachable store
 * reports that error whatever the arguments. Changes are made to the maps before storeChanged is
 * emitted, so a listener that reads back sees the new state. The set-up calls at the end skip the
 * reachability check and leave the save and remove counts alone.
 */
#include "platform/MemoryCalendarStore.h"

#include <QTimer>

namespace {

QDateTime localMidnight(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

// All-day events hold whole days: the days of their start and end, the end at least a day later.
void keepWholeDays(CalendarEvent& event)
{
    // An event from 14:00 to 16:00 on 15 May gives first = 15 May and afterLast = max(15 May, 16
    // May), so it runs from midnight on the 15th to midnight on the 16th. A second pass changes
    // nothing, so saving again does not lengthen an event.
    const QDate first = event.start.toLocalTime().date();
    const QDate afterLast = std::max(event.end.toLocalTime().date(), first.addDays(1));
    event.start = localMidnight(first);
    event.end = localMidnight(afterLast);
}

bool overlaps(const CalendarEvent& event, const QDateTime& from, const QDateTime& to)
{
    // The range includes from and excludes to. An event without length that lies exactly at from
    // would fail the end > from test below, so it is tested as a single moment.
    if (event.start == event.end)
        return event.start >= from && event.start < to;
    return event.start < to && event.end > from;
}

} // namespace

QString MemoryCalendarStore::unreachableError()
{
    return QStringLiteral("The calendar store cannot be reached");
}

CalendarReply<QList<CalendarInfo>> MemoryCalendarStore::calendars()
{
    if (!m_reachable)
        return CalendarReply<QList<CalendarInfo>>::failure(unreachableError());
    QList<CalendarInfo> result;
    for (const Calendar& calendar : std::as_const(m_calendars))
        result.append(calendar.info);
    return {result, {}};
}

CalendarReply<CalendarInfo> MemoryCalendarStore::createLocalCalendar(const QString& title)
{
    if (!m_reachable)
        return CalendarReply<CalendarInfo>::failure(unreachableError());
    if (!m_localCalendarsAllowed)
        return CalendarReply<CalendarInfo>::failure(QStringLiteral("Local calendars cannot be created"));
    return {addCalendar(title), {}};
}

CalendarReply<QList<CalendarEvent>> MemoryCalendarStore::events(const QString& calendarIdentifier,
                                                                const QDateTime& from, const QDateTime& to)
{
    if (!m_reachable)
        return CalendarReply<QList<CalendarEvent>>::failure(unreachableError());
    const auto calendar = m_calendars.constFind(calendarIdentifier);
    if (calendar == m_calendars.constEnd())
        return CalendarReply<QList<CalendarEvent>>::failure(QStringLiteral("No such calendar"));
    QList<CalendarEvent> result;
    for (const CalendarEvent& event : calendar->events)
        if (overlaps(event, from, to))
            result.append(event);
    return {result, {}};
}

CalendarReply<std::optional<CalendarEvent>> MemoryCalendarStore::event(const QString& calendarIdentifier,
                                                                       const QString& eventIdentifier)
{
    if (!m_reachable)
        return CalendarReply<std::optional<CalendarEvent>>::failure(unreachableError());
    const auto calendar = m_calendars.constFind(calendarIdentifier);
    if (calendar == m_calendars.constEnd())
        return CalendarReply<std::optional<CalendarEvent>>::failure(QStringLiteral("No such calendar"));
    const auto found = calendar->events.constFind(eventIdentifier);
    // A missing event is a successful reply with no value; only an unreachable store or an unknown
    // calendar is a failure.
    if (found == calendar->events.constEnd())
        return {std::nullopt, {}};
    return {*found, {}};
}

// Writes the new identifier and the whole-day times back into the caller's event. Every refusal
// returns before the event, the map or the count is touched.
QString MemoryCalendarStore::saveEvent(CalendarEvent& event)
{
    if (!m_reachable)
        return unreachableError();
    const auto calendar = m_calendars.find(event.calendarIdentifier);
    if (calendar == m_calendars.end())
        return QStringLiteral("No such calendar");
    if (!calendar->info.allowsContentModifications)
        return QStringLiteral("The calendar is read-only");
    if (!event.start.isValid() || !event.end.isValid() || event.end < event.start)
        return QStringLiteral("An event needs a start and an end no earlier than its start");
    if (event.identifier.isEmpty())
        event.identifier = QStringLiteral("memory-event-%1").arg(m_nextEvent++);
    else if (!calendar->events.contains(event.identifier))
        return QStringLiteral("No such event");
    if (event.allDay)
        keepWholeDays(event);
    calendar->events.insert(event.identifier, event);
    ++m_saveCount;
    Q_EMIT storeChanged();
    return {};
}

QString MemoryCalendarStore::removeEvent(const QString& calendarIdentifier, const QString& eventIdentifier)
{
    if (!m_reachable)
        return unreachableError();
    const auto calendar = m_calendars.find(calendarIdentifier);
    if (calendar == m_calendars.end())
        return QStringLiteral("No such calendar");
    if (!calendar->events.remove(eventIdentifier))
        return QStringLiteral("No such event");
    ++m_removeCount;
    Q_EMIT storeChanged();
    return {};
}

void MemoryCalendarStore::requestAccess(AccessReply reply)
{
    // Read now, so a later setAccessGranted does not alter a reply already under way. The reply
    // runs from the event loop after this call has returned, and is dropped if the store is
    // destroyed first.
    const bool granted = m_accessGranted;
    QTimer::singleShot(0, this, [reply = std::move(reply), granted] { reply(granted, QString()); });
}

CalendarInfo MemoryCalendarStore::addCalendar(const QString& title, bool writable)
{
    Calendar calendar;
    // Padding to four digits makes text order match creation order in the map: 0002 sorts before
    // 0010.
    calendar.info.identifier = QStringLiteral("memory-calendar-%1").arg(m_nextCalendar++, 4, 10, QLatin1Char('0'));
    calendar.info.title = title;
    calendar.info.allowsContentModifications = writable;
    m_calendars.insert(calendar.info.identifier, calendar);
    Q_EMIT storeChanged();
    return calendar.info;
}

void MemoryCalendarStore::removeCalendar(const QString& calendarIdentifier)
{
    if (m_calendars.remove(calendarIdentifier))
        Q_EMIT storeChanged();
}

QList<CalendarEvent> MemoryCalendarStore::allEvents(const QString& calendarIdentifier) const
{
    // An unknown calendar gives an empty list. Event numbers are not padded, so memory-event-10
    // comes before memory-event-2.
    return m_calendars.value(calendarIdentifier).events.values();
}
