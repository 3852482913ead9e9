#pragma once

#include "platform/CalendarStore.h"
#include "platform/ObjectHandle.h"

#include <QHash>
#include <QMap>

class CalendarEventLinks;
class MyDocument;
class Clock;
class TODOItem;
class TODOList;

// The per-item half of calendar sync, holding the program's one calendar store: which items and
// events take part (the sync window), the registries that a step of iCalController fills before
// it reads them, copying fields from an event to an item and back, when an item and its event
// count as equal, and saving and removing events. Which event belongs to which item comes from
// CalendarEventLinks.
//
// An event runs from the item's start, when it has one before its due date, else from its due
// date, to its due date (an all-day item's event ends a day later: the day after is not part of
// it). An item with a start date only gives an event that starts and ends at that date, and such
// an event gives back an item with a start date only.
class EventManager
{
public:
    EventManager(CalendarStore& eventStore, CalendarEventLinks& links, MyDocument& document, const Clock& clock);

    CalendarStore& eventStore() const { return m_store; }
    CalendarEventLinks& links() const { return m_links; }

    // The key of a project in the couples: its server id; 0 for the inbox.
    static qint64 projectKey(const TODOList* project);

    // ---- The sync window: from the start of this day a year ago to 365 days from now ----
    QDateTime minimumDate() const;
    QDateTime maximumDate() const;
    // A start or due date strictly inside the window.
    bool isRelevantItem(const TODOItem& item) const;

    // ---- Registries, rebuilt by each step before it reads them ----
    // The calendar's events in the window; false when the store did not answer (noted).
    bool registerEventsForCalendar(const QString& calendarIdentifier);
    // The project's items (the inbox's for none) that are in the window, and those whose event is
    // among the calendar's registered events. Register the calendar's events first.
    void registerItemsForProject(TODOList* project, const QString& calendarIdentifier);
    QList<TODOItem*> itemsForProject(const TODOList* project) const;
    QList<CalendarEvent> eventsForCalendar(const QString& calendarIdentifier) const;

    // ---- One event or item applied to the other side ----
    // Finds or makes the event's item in the project and copies the event into it when they
    // differ. An event whose item was deleted is removed instead, and an event whose item now
    // belongs to another list, or without a start or an end, is left alone: these give nothing.
    TODOItem* updateItemForEvent(const CalendarEvent& event, TODOList* project, const QString& calendarIdentifier);
    // Finds or makes the item's event in the calendar and copies the item into it when they
    // differ; a trashed or deleted item, or one without dates, loses its event instead.
    void updateEventForItem(TODOItem* item, const QString& calendarIdentifier);
    // Removes the calendar's events of items deleted from the store, or deleted in the project.
    void deleteEventsOfDeletedItems(const TODOList* project, const QString& calendarIdentifier);

    enum class Lookup { Found, Missing, Unanswered };
    // A linked event, from the registry or else from the store (its dates may lie outside the window).
    Lookup lookUpEvent(const QString& calendarIdentifier, const QString& eventIdentifier, CalendarEvent* event);

    static void updateItem(TODOItem& item, const CalendarEvent& event);
    static void updateCalEvent(CalendarEvent& event, const TODOItem& item);
    // Whether the item and the event agree; the first difference goes to the crash reporter's log.
    static bool isItem(const TODOItem& item, const CalendarEvent& event);
    // Midnight UTC of the date's local calendar day, so that two dates of one day compare equal.
    static QDateTime dateNoTime(const QDateTime& date);

    // Saves to the store; a refusal is logged and gives false.
    bool saveEvent(CalendarEvent& event);
    // A new item for an event: quadrant 3 of the project (the inbox for none), with the clock icon.
    TODOItem* newICalItemForProject(TODOList* project);

    // The first read the store failed to answer since clearUnanswered; empty when it always did.
    QString unanswered() const { return m_unanswered; }
    void noteUnanswered(const QString& error);
    void clearUnanswered() { m_unanswered.clear(); }

private:
    void removeLinkedEvent(const QString& calendarIdentifier, const QString& eventIdentifier);

    CalendarStore& m_store;
    CalendarEventLinks& m_links;
    MyDocument& m_document;
    const Clock& m_clock;
    QHash<qint64, QList<ObjectHandle<TODOItem>>> m_hashToItem;   // project key -> items
    QHash<QString, QMap<QString, CalendarEvent>> m_hashToEvent; // calendar -> event id -> event
    QString m_unanswered;
};
