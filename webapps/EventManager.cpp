/*
 * Keeps the items of a project and the events of a calendar in step, in both directions. The
 * calendar's events have to be registered before the project's items, because choosing the items
 * reads the registered events; after that, events are imported into items and items are exported
 * to events one at a time. A link between item and event decides whether either direction updates,
 * creates or removes. Both directions compare the two sides first and write only on a difference.
 * Saves and removals also update the registered events, so that later steps of the same run see
 * them.
 */
#include "webapps/EventManager.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/CrashReporter.h"
#include "platform/Predicate.h"
#include "platform/Clock.h"
#include "webapps/CalendarEventLinks.h"

#include <QSet>

namespace {

constexpr qint64 kWindowAheadSeconds = 31536000; // 365 days
const QString kEventItemIcon = QStringLiteral("red_clock128.png");

QString dateText(const QDateTime& date)
{
    return date.isValid() ? date.toString(Qt::ISODate) : QStringLiteral("(none)");
}

// An all-day event's end is the day after its last day; whole days, not 86,400 s, so that the days
// where the clocks change keep their place.
QDateTime dayAfter(const QDateTime& date)
{
    return date.toLocalTime().addDays(1);
}

// Turns an all-day event's end back into its last day: an end of 13 May gives 12 May.
QDateTime dayBefore(const QDateTime& date)
{
    return date.toLocalTime().addDays(-1);
}

// Export removes the event of an item in either state, while import gives up an event only at
// state 3. An item in state 2 is therefore still updated from its event.
bool isTrashedOrDeleted(const TODOItem& item)
{
    return item.state() == 2 || item.state() == 3;
}

bool hasDates(const TODOItem& item)
{
    return item.startDate().isValid() || item.dueDate().isValid();
}

// How an event made from an item with a start date only ends: at that start (the store keeps an
// all-day event to its day).
bool endsLikeAStartOnly(const CalendarEvent& event)
{
    // An all-day event passes in two forms. With a start on 10 May, an end on 11 May passes
    // because the day before it is the start day, and an end on 10 May passes as it stands.
    if (event.allDay)
        return EventManager::dateNoTime(dayBefore(event.end)) == EventManager::dateNoTime(event.start)
               || EventManager::dateNoTime(event.end) == EventManager::dateNoTime(event.start);
    return event.end == event.start;
}

void logDifference(const QString& text)
{
    CrashReporter::leaveBreadcrumb(text);
}

} // namespace

EventManager::EventManager(CalendarStore& eventStore, CalendarEventLinks& links, MyDocument& document,
                           const Clock& clock)
    : m_store(eventStore), m_links(links), m_document(document), m_clock(clock)
{
}

// Items without a project are registered under key 0.
qint64 EventManager::projectKey(const TODOList* project)
{
    return project ? project->id_() : 0;
}

// Local midnight, one calendar year back. Both ends of the window are worked out from the clock at
// each call, so they move with time.
QDateTime EventManager::minimumDate() const
{
    return QDateTime(m_clock.now().toLocalTime().date().addYears(-1), QTime(0, 0));
}

QDateTime EventManager::maximumDate() const
{
    return m_clock.now().addSecs(kWindowAheadSeconds);
}

// One date strictly inside the window is enough: an item that started two years ago and is due
// tomorrow counts. A missing date never counts.
bool EventManager::isRelevantItem(const TODOItem& item) const
{
    const QDateTime minimum = minimumDate();
    const QDateTime maximum = maximumDate();
    const auto inside = [&](const QDateTime& date) { return date.isValid() && date > minimum && date < maximum; };
    return inside(item.startDate()) || inside(item.dueDate());
}

bool EventManager::registerEventsForCalendar(const QString& calendarIdentifier)
{
    // The old events go before the store is asked, so a failed read leaves none registered rather
    // than outdated ones. Lookups then go to the store.
    m_hashToEvent.remove(calendarIdentifier);
    const CalendarReply<QList<CalendarEvent>> reply = m_store.events(calendarIdentifier, minimumDate(), maximumDate());
    if (reply.failed()) {
        noteUnanswered(reply.error);
        return false;
    }
    // This also makes the entry for a calendar without events.
    QMap<QString, CalendarEvent>& events = m_hashToEvent[calendarIdentifier];
    for (const CalendarEvent& event : reply.value)
        events.insert(event.identifier, event);
    return true;
}

void EventManager::registerItemsForProject(TODOList* project, const QString& calendarIdentifier)
{
    const qint64 key = projectKey(project);
    m_hashToItem.remove(key);
    QList<TODOItem*> candidates;
    // Without a project the null predicate takes items of every state. A project gives its items
    // except those in state 3, and a project whose own state is not 0 gives none.
    if (!project)
        candidates = m_document.getAllItemsForTODOList(nullptr, Predicate());
    else if (project->state() == 0)
        candidates = m_document.getAllItemsForTODOList(project, Predicate::key(QStringLiteral("state")) != 3);

    // An item whose dates left the window still owns its event while that event is in it.
    QSet<const TODOItem*> withEventInWindow;
    // Reads what registerEventsForCalendar stored. Without it, only the items' own dates would
    // decide.
    for (const CalendarEvent& event : m_hashToEvent.value(calendarIdentifier)) {
        const std::optional<CalendarEventLinks::Link> link = m_links.linkOfEvent(calendarIdentifier, event.identifier);
        if (link && !link->itemIsGone())
            withEventInWindow.insert(link->item);
    }
    QList<ObjectHandle<TODOItem>>& items = m_hashToItem[key];
    for (TODOItem* item : std::as_const(candidates))
        if (isRelevantItem(*item) || withEventInWindow.contains(item))
            items.append(item);
}

QList<TODOItem*> EventManager::itemsForProject(const TODOList* project) const
{
    // Items deleted since they were registered are among them: a deleted item loses its event.
    QList<TODOItem*> items;
    // A handle that no longer leads to an item is skipped.
    for (const ObjectHandle<TODOItem>& item : m_hashToItem.value(projectKey(project)))
        if (item)
            items.append(item);
    return items;
}

QList<CalendarEvent> EventManager::eventsForCalendar(const QString& calendarIdentifier) const
{
    return m_hashToEvent.value(calendarIdentifier).values();
}

// Import of one event. Returns the item that now matches it, new or existing, or null when the
// event has no item to update in this project.
TODOItem* EventManager::updateItemForEvent(const CalendarEvent& event, TODOList* project,
                                           const QString& calendarIdentifier)
{
    // An event without a start or an end (which calendars should not hold) gives no item, and so
    // never an item without dates whose export would remove the event.
    if (!event.start.isValid() || !event.end.isValid())
        return nullptr;
    TODOItem* item = nullptr;
    if (const std::optional<CalendarEventLinks::Link> link = m_links.linkOfEvent(calendarIdentifier, event.identifier)) {
        // An item deleted here takes its event with it; the event never comes back as a new item.
        if (link->itemIsGone() || link->item->state() == 3) {
            removeLinkedEvent(calendarIdentifier, event.identifier);
            return nullptr;
        }
        // The linked item now belongs to another project, so neither it nor the event is touched
        // from here.
        if (projectKey(link->item->list()) != projectKey(project))
            return nullptr;
        item = link->item;
    } else {
        // The new item is linked at once, so that the next import finds it instead of making a
        // second one. It is also registered, so that itemsForProject returns it in the same run.
        item = newICalItemForProject(project);
        m_links.link(item, calendarIdentifier, event.identifier);
        m_hashToItem[projectKey(project)].append(item);
    }
    if (!isItem(*item, event))
        updateItem(*item, event);
    return item;
}

// Export of one item. A link to a different calendar counts as no link here, so the item gets a
// new event in this calendar.
void EventManager::updateEventForItem(TODOItem* item, const QString& calendarIdentifier)
{
    const std::optional<CalendarEventLinks::Link> link = m_links.linkOfItem(item);
    const bool linkedHere = link && link->calendarIdentifier == calendarIdentifier;
    // Such an item can have no event. One linked in this calendar is removed, and otherwise there
    // is nothing to do.
    if (isTrashedOrDeleted(*item) || !hasDates(*item)) {
        if (linkedHere)
            removeLinkedEvent(calendarIdentifier, link->eventIdentifier);
        return;
    }
    CalendarEvent event;
    if (!linkedHere) {
        event.calendarIdentifier = calendarIdentifier;
        updateCalEvent(event, *item);
        // The identifier is read only after the save, as nothing here sets it before. After a
        // failed save neither link nor registered event is made, so a later export tries again.
        if (saveEvent(event)) {
            m_links.link(item, calendarIdentifier, event.identifier);
            m_hashToEvent[calendarIdentifier].insert(event.identifier, event);
        }
        return;
    }
    // An event deleted in the calendar is not made again: the next import trashes its item.
    if (lookUpEvent(calendarIdentifier, link->eventIdentifier, &event) != Lookup::Found)
        return;
    if (isItem(*item, event))
        return;
    // Starts from the event as found, so whatever updateCalEvent does not set keeps its value.
    updateCalEvent(event, *item);
    if (saveEvent(event))
        m_hashToEvent[calendarIdentifier].insert(event.identifier, event);
}

// Goes by the links, because registering a project leaves out its items in state 3. An item that
// is gone can no longer tell its project, so its event is removed whichever project is given.
void EventManager::deleteEventsOfDeletedItems(const TODOList* project, const QString& calendarIdentifier)
{
    const qint64 key = projectKey(project);
    for (const CalendarEventLinks::Link& link : m_links.linksOfCalendar(calendarIdentifier))
        if (link.itemIsGone() || (link.item->state() == 3 && projectKey(link.item->list()) == key))
            removeLinkedEvent(calendarIdentifier, link.eventIdentifier);
}

void EventManager::removeLinkedEvent(const QString& calendarIdentifier, const QString& eventIdentifier)
{
    const QString error = m_store.removeEvent(calendarIdentifier, eventIdentifier);
    if (!error.isEmpty()) {
        // Already gone from the calendar is as good as removed.
        const CalendarReply<std::optional<CalendarEvent>> stillThere = m_store.event(calendarIdentifier, eventIdentifier);
        // A store that does not answer counts as the event still being there. The link then stays,
        // so that a later run can try the removal again.
        if (stillThere.failed() || stillThere.value) {
            qWarning("ERROR: Problem removing calendar event: %s", qPrintable(error));
            return;
        }
    }
    m_links.unlinkEvent(calendarIdentifier, eventIdentifier);
    m_hashToEvent[calendarIdentifier].remove(eventIdentifier);
}

// Looks among the registered events first, then asks the store, which also finds events outside
// the window. The event is written only when the result is Found, and only an unanswered question
// is noted as an error.
EventManager::Lookup EventManager::lookUpEvent(const QString& calendarIdentifier, const QString& eventIdentifier,
                                               CalendarEvent* event)
{
    const QMap<QString, CalendarEvent>& registered = m_hashToEvent[calendarIdentifier];
    const auto found = registered.constFind(eventIdentifier);
    if (found != registered.constEnd()) {
        *event = *found;
        return Lookup::Found;
    }
    const CalendarReply<std::optional<CalendarEvent>> reply = m_store.event(calendarIdentifier, eventIdentifier);
    if (reply.failed()) {
        noteUnanswered(reply.error);
        return Lookup::Unanswered;
    }
    if (!reply.value)
        return Lookup::Missing;
    *event = *reply.value;
    return Lookup::Found;
}

void EventManager::updateItem(TODOItem& item, const CalendarEvent& event)
{
    item.setName(event.title);
    // An item with only a start date keeps that form as long as the event still ends like one.
    // Otherwise it would gain a due date from its own exported event.
    if (!item.dueDate().isValid() && item.startDate().isValid() && endsLikeAStartOnly(event)) {
        item.setStartDate(event.start);
    } else {
        // An all-day event from 10 May to 13 May gives a start on 10 May and a due date on 12 May.
        // A timed event that starts and ends at 10:00 gives only a due date, which updateCalEvent
        // writes back as the same event.
        item.setDueDate(event.allDay ? dayBefore(event.end) : event.end);
        item.setStartDate(event.start == event.end ? QDateTime() : event.start);
    }
    item.setDescriptionText(event.notes);
    item.setAllDay(event.allDay);
}

void EventManager::updateCalEvent(CalendarEvent& event, const TODOItem& item)
{
    const QDateTime start = item.startDate();
    const QDateTime due = item.dueDate();
    event.allDay = item.allDay();
    event.title = item.name();
    if (due.isValid()) {
        // The start is used only when it lies before the due date, so the event never ends before
        // it starts. With a due date alone, a timed event starts and ends there.
        event.start = start.isValid() && start < due ? start : due;
        event.end = item.allDay() ? dayAfter(due) : due;
    } else {
        event.start = start;
        event.end = start;
    }
    event.notes = item.descriptionText();
    event.url = Utils::urlForItem(item);
}

// Tells whether item and event already agree, stopping at the first difference. The all-day flag
// comes first because it decides how the dates below are compared.
bool EventManager::isItem(const TODOItem& item, const CalendarEvent& event)
{
    if (item.allDay() != event.allDay) {
        logDifference(QStringLiteral("Item difference in allDay %1 vs %2").arg(int(item.allDay())).arg(int(event.allDay)));
        return false;
    }
    // A null name counts as a difference whatever the title is.
    if (item.name().isNull() || item.name() != event.title) {
        logDifference(QStringLiteral("Item difference in title '%1' vs '%2'").arg(item.name(), event.title));
        return false;
    }
    const QString notes = item.descriptionText();
    // Null event notes match an item text that is null or empty. Otherwise both must be present
    // and equal.
    const bool notesEqual = (notes.isNull() && event.notes.isNull()) || (event.notes.isNull() && notes.isEmpty() && !notes.isNull())
                            || (!notes.isNull() && !event.notes.isNull() && notes == event.notes);
    if (!notesEqual) {
        logDifference(QStringLiteral("Item difference in notes '%1' vs '%2'").arg(notes, event.notes));
        return false;
    }
    const QDateTime due = item.dueDate();
    if (!due.isValid()) {
        if (!endsLikeAStartOnly(event)) {
            logDifference(QStringLiteral("Item difference in dueDate '%1' vs '%2'").arg(dateText(due), dateText(event.end)));
            return false;
        }
    } else if (item.allDay()) {
        const QDateTime day = dateNoTime(due);
        // Only days count here: a due date on 12 May matches an end on 13 May or on 12 May.
        if (day != dateNoTime(dayBefore(event.end)) && day != dateNoTime(event.end)) {
            logDifference(QStringLiteral("Item difference in dueDate (allDay) '%1' vs '%2'")
                              .arg(dateText(due), dateText(dayBefore(event.end))));
            return false;
        }
    } else if (event.end != due) {
        return false;
    }
    const QDateTime start = item.startDate();
    // An item without a start has nothing to compare, as its exported event takes the due date as
    // start.
    if (start.isValid() && event.start != start) {
        logDifference(QStringLiteral("Item difference in startDate '%1' vs '%2'").arg(dateText(start), dateText(event.start)));
        return false;
    }
    const QString link = Utils::urlForItem(item).toString();
    // Import does not set the address, so an event made in the calendar differs until an export
    // has written the item's link into it.
    if (event.url.isEmpty() || link.isEmpty() || event.url.toString() != link) {
        logDifference(QStringLiteral("Item difference in url '%1' vs '%2'").arg(event.url.toString(), link));
        return false;
    }
    return true;
}

// Takes the local day and labels it midnight UTC, a time that exists on every day, also where
// clocks change at local midnight. 10 May 23:30 local becomes 10 May 00:00 UTC. The result is for
// comparing with other results of this method, not a moment in time.
QDateTime EventManager::dateNoTime(const QDateTime& date)
{
    return QDateTime(date.toLocalTime().date(), QTime(0, 0), Qt::UTC);
}

// A failure leaves only a breadcrumb and the false result; it is not noted as unanswered.
bool EventManager::saveEvent(CalendarEvent& event)
{
    const QString error = m_store.saveEvent(event);
    if (error.isEmpty())
        return true;
    CrashReporter::leaveBreadcrumb(QStringLiteral("ERROR: Problem saving to calendar store: %1").arg(error));
    return false;
}

// Name, dates and notes are still to come from updateItem, and the link from updateItemForEvent.
TODOItem* EventManager::newICalItemForProject(TODOList* project)
{
    TODOItem* item = m_document.newItemForProject(project, 3);
    item->setIcon(kEventItemIcon);
    return item;
}

void EventManager::noteUnanswered(const QString& error)
{
    // The first error is kept; later ones do not replace it.
    if (m_unanswered.isEmpty())
        m_unanswered = error;
}
