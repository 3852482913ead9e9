/*
 * Forwards calendar calls to another store that is created by the first call to need it. The
 * public calls all go through store(), which runs the opener at most once and leaves behind either
 * m_store or a text in m_unavailableReason. A failed opening is final: later calls answer with
 * that reason and do not try again.
 */
#include "platform/DeferredCalendarStore.h"

DeferredCalendarStore::DeferredCalendarStore(Opener opener, QObject* parent)
    : CalendarStore(parent), m_opener(std::move(opener))
{
}

DeferredCalendarStore::~DeferredCalendarStore() = default;

CalendarStore* DeferredCalendarStore::store()
{
    if (m_opener) {
        // The opener is taken out of the member before it runs, so a call that came back into
        // store() meanwhile would not open a second time. std::exchange leaves m_opener definitely
        // empty, which hasTriedToOpen() relies on.
        const Opener opener = std::exchange(m_opener, {});
        QString reason;
        m_store = opener(&reason);
        // The signal is passed on from here, so listeners can connect to this object before the
        // real store exists. On failure the reason must not be empty, since saveEvent() and
        // removeEvent() have only this text to report it with.
        if (m_store)
            connect(m_store.get(), &CalendarStore::storeChanged, this, &CalendarStore::storeChanged);
        else
            m_unavailableReason = reason.isEmpty() ? QStringLiteral("The desktop's calendars cannot be reached") : reason;
    }
    return m_store.get();
}

CalendarReply<QList<CalendarInfo>> DeferredCalendarStore::calendars()
{
    CalendarStore* opened = store();
    return opened ? opened->calendars() : CalendarReply<QList<CalendarInfo>>::failure(m_unavailableReason);
}

CalendarReply<CalendarInfo> DeferredCalendarStore::createLocalCalendar(const QString& title)
{
    CalendarStore* opened = store();
    return opened ? opened->createLocalCalendar(title) : CalendarReply<CalendarInfo>::failure(m_unavailableReason);
}

CalendarReply<QList<CalendarEvent>> DeferredCalendarStore::events(const QString& calendarIdentifier, const QDateTime& from,
                                                                  const QDateTime& to)
{
    CalendarStore* opened = store();
    return opened ? opened->events(calendarIdentifier, from, to)
                  : CalendarReply<QList<CalendarEvent>>::failure(m_unavailableReason);
}

CalendarReply<std::optional<CalendarEvent>> DeferredCalendarStore::event(const QString& calendarIdentifier,
                                                                         const QString& eventIdentifier)
{
    CalendarStore* opened = store();
    return opened ? opened->event(calendarIdentifier, eventIdentifier)
                  : CalendarReply<std::optional<CalendarEvent>>::failure(m_unavailableReason);
}

QString DeferredCalendarStore::saveEvent(CalendarEvent& event)
{
    CalendarStore* opened = store();
    return opened ? opened->saveEvent(event) : m_unavailableReason;
}

QString DeferredCalendarStore::removeEvent(const QString& calendarIdentifier, const QString& eventIdentifier)
{
    CalendarStore* opened = store();
    return opened ? opened->removeEvent(calendarIdentifier, eventIdentifier) : m_unavailableReason;
}

void DeferredCalendarStore::requestAccess(AccessReply reply)
{
    // Without a store the reply runs at once, before this method returns.
    if (CalendarStore* opened = store())
        opened->requestAccess(std::move(reply));
    else
        reply(false, m_unavailableReason);
}
