/*
 * Exercises what passes between a coupled project and its calendar: merging at coupling, exports
 * of changed items, imports of changed events, and deletions on either side. Most changes reach
 * the controller as a notice that queues a wait; runScheduled() or a single runNext() ends it,
 * while sync() runs at once. Links between items and events decide which side lost something, so
 * tests that restart or free items save the document first.
 */
#include "CalendarSyncFixture.h"
#include "platform/UndoManager.h"

namespace {

class CalendarSyncTest : public CalendarSyncFixture
{
protected:
    void SetUp() override
    {
        CalendarSyncFixture::SetUp();
        work = newProject(QStringLiteral("Work"), 7);
    }

    // Moves an event in the calendar, as the user would in a calendar program.
    void moveEvent(const QString& title, const QDateTime& start, const QDateTime& end)
    {
        // This is a copy, so the new times count only once saved. It keeps the event's identifier,
        // which makes the save a change to the existing event, and the store's notice then queues
        // an import.
        std::optional<CalendarEvent> event = eventTitled(calendar, title);
        ASSERT_TRUE(event) << title.toStdString();
        event->start = start;
        event->end = end;
        ASSERT_EQ(store.saveEvent(*event), QString());
    }

    int statusTextsOf(const QString& text) const { return int(host.statusTexts.count(text)); }

    TODOList* work = nullptr;
};

TEST_F(CalendarSyncTest, AnAllDayItemDueOnADayRoundTripsAsAnEventEndingADayLater)
{
    struct Case
    {
        const char* name;
        int dueDay;
    };
    // Day 138 after 14 November 2023 is 31 March 2024, when European summer time begins and the
    // local day has only 23 hours. In a zone without that change it is an ordinary day and the
    // case proves less.
    const Case cases[] = {{"an ordinary day", 10}, {"the day the clocks go forward", 138}};
    for (const Case& c : cases) {
        TODOItem* item = newItem(work, QString::fromLatin1(c.name), day(c.dueDay), {}, true);
        // Gives the IDs 510 and 638. With a server ID the event gets its link at the first export,
        // so the later sync has nothing to add and the save count can stay the same.
        item->setServerID(500 + c.dueDay);
    }
    controller->addSynchronisationBetweenProject(work, calendar);

    const std::optional<CalendarEvent> ordinary = eventTitled(calendar, QStringLiteral("an ordinary day"));
    ASSERT_TRUE(ordinary);
    EXPECT_EQ(ordinary->end, day(10).addSecs(86400));
    const std::optional<CalendarEvent> clocksChange = eventTitled(calendar, QStringLiteral("the day the clocks go forward"));
    ASSERT_TRUE(clocksChange);
    EXPECT_EQ(clocksChange->start, day(138));
    // The end is the next local midnight. Adding 86400 seconds to a day of 23 hours would give
    // 01:00 on 1 April, and the way back could then yield a wrong due date.
    EXPECT_EQ(clocksChange->end, day(139));

    // Back from the calendar: the same due dates, and nothing to write either way.
    const int saves = store.saveCount();
    controller->sync();
    for (const Case& c : cases) {
        TODOItem* item = itemNamed(work, QString::fromLatin1(c.name));
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->dueDate(), day(c.dueDay)) << c.name;
        // The item and its event must also compare as equal, since a difference here would cause
        // another write on a later run.
        EXPECT_TRUE(EventManager::isItem(*item, *eventTitled(calendar, item->name()))) << c.name;
    }
    EXPECT_EQ(store.saveCount(), saves);
    // Still two items: the events were matched with their items and not imported as new ones.
    EXPECT_EQ(itemsOf(work).size(), 2);
}

TEST_F(CalendarSyncTest, CouplingMergesEventsIntoTheProjectAndItsItemsIntoTheCalendar)
{
    CalendarEvent dentist;
    dentist.calendarIdentifier = calendar.identifier;
    dentist.title = QStringLiteral("Dentist");
    dentist.notes = QStringLiteral("Bring the card");
    dentist.start = day(4, 9);
    dentist.end = day(4, 10);
    ASSERT_EQ(store.saveEvent(dentist), QString());
    newItem(work, QStringLiteral("Report"), day(3, 17));
    // Work due 400 days ahead lies outside the span of dates that coupling exports.
    newItem(work, QStringLiteral("Someday"), day(400, 17));
    TODOItem* mailed = newItem(work, QStringLiteral("Answer the mail"), day(2, 12));
    const QString mailLink = QStringLiteral("message://%3Cabc@example.org%3E");
    mailed->setMacResourceURL(mailLink);

    controller->addSynchronisationBetweenProject(work, calendar);

    TODOItem* fromEvent = itemNamed(work, QStringLiteral("Dentist"));
    ASSERT_TRUE(fromEvent);
    // The event has no quadrant or icon of its own, so items made from events get these fixed
    // values.
    EXPECT_EQ(fromEvent->quadrant(), 3);
    EXPECT_EQ(fromEvent->icon(), QStringLiteral("red_clock128.png"));
    EXPECT_EQ(fromEvent->startDate(), day(4, 9));
    EXPECT_EQ(fromEvent->dueDate(), day(4, 10));
    EXPECT_EQ(fromEvent->descriptionText(), QStringLiteral("Bring the card"));
    EXPECT_TRUE(eventTitled(calendar, QStringLiteral("Report")));
    EXPECT_TRUE(eventTitled(calendar, QStringLiteral("Answer the mail")));
    EXPECT_FALSE(eventTitled(calendar, QStringLiteral("Someday"))) << "beyond the window";
    // Dentist, Report and Answer the mail: the merge did not write Dentist a second time after
    // importing it.
    EXPECT_EQ(eventsOf(calendar).size(), 3);
    // The item's own link stays the user's.
    EXPECT_EQ(mailed->macResourceURL(), mailLink);
    // The link to the event is kept apart from the item, so an item without a resource link must
    // not gain one through sync.
    EXPECT_TRUE(itemNamed(work, QStringLiteral("Report"))->macResourceURL().isNull());
    EXPECT_EQ(controller->getSynchronizedCouples(), QVariantMap({{calendar.identifier, qint64(7)}}));
    EXPECT_TRUE(controller->isObserving());
}

TEST_F(CalendarSyncTest, AnEventDeletedInTheCalendarTrashesOnlyItsOwnItem)
{
    TODOItem* first = newItem(work, QStringLiteral("First"), day(3, 17));
    TODOItem* second = newItem(work, QStringLiteral("Second"), day(5, 17));
    controller->addSynchronisationBetweenProject(work, calendar);
    runScheduled();
    // Added after coupling and not exported yet; one of them carries a link of its own.
    TODOItem* unexported = newItem(work, QStringLiteral("Not exported yet"), day(6, 17));
    TODOItem* withWebLink = newItem(work, QStringLiteral("With a web link"), day(6, 18));
    withWebLink->setMacResourceURL(QStringLiteral("https://example.org/agenda"));

    ASSERT_EQ(store.removeEvent(calendar.identifier, eventTitled(calendar, QStringLiteral("First"))->identifier), QString());
    runScheduled(); // the store's notice leads to an import 2.5 s later

    // State 2 is the trash. Only an item whose link names a missing event goes there; an item with
    // no link yet has merely not been exported, and a web link of its own does not count as one.
    EXPECT_EQ(first->state(), 2);
    EXPECT_EQ(second->state(), 0);
    EXPECT_EQ(unexported->state(), 0);
    EXPECT_EQ(withWebLink->state(), 0);
    EXPECT_EQ(withWebLink->macResourceURL(), QStringLiteral("https://example.org/agenda"));

    // The trashed item does not bring its event back.
    controller->sync();
    EXPECT_FALSE(eventTitled(calendar, QStringLiteral("First")));
    EXPECT_EQ(first->state(), 2);
}

TEST_F(CalendarSyncTest, AnItemDeletedHereRemovesItsEventAndTheEventIsNotImportedAgain)
{
    TODOItem* marked = newItem(work, QStringLiteral("Marked deleted"), day(3, 17));
    TODOItem* removed = newItem(work, QStringLiteral("Removed from the store"), day(4, 17));
    TODOItem* removedWhileClosed = newItem(work, QStringLiteral("Removed while the program was closed"), day(5, 17));
    TODOItem* kept = newItem(work, QStringLiteral("Kept"), day(6, 17));
    qint64 serverID = 700;
    for (TODOItem* item : {marked, removed, removedWhileClosed, kept})
        item->setServerID(++serverID); // with their links on the events, nothing is written again
    controller->addSynchronisationBetweenProject(work, calendar);
    runScheduled();
    // Links are written along with the store's save, and the restart below depends on them being
    // on disk.
    ASSERT_TRUE(document->saveContext());
    ASSERT_EQ(eventsOf(calendar).size(), 4);

    // Deleted in the program: the item loop tells of it after sending.
    marked->setState(3);
    postItemsChanged({marked});
    runScheduled();
    EXPECT_FALSE(eventTitled(calendar, QStringLiteral("Marked deleted")));

    // No notice is posted for this one. The sync has to find it from a link whose item is gone.
    context->deleteObject(removed);
    controller->sync();
    EXPECT_FALSE(eventTitled(calendar, QStringLiteral("Removed from the store")));

    // Deleted, and the program closed before calendar sync ran.
    context->deleteObject(removedWhileClosed);
    // Pointers to items and projects from before are invalid from here on, which is why the
    // project is looked up by ID 7 below.
    restart();
    controller->sync();
    EXPECT_FALSE(eventTitled(calendar, QStringLiteral("Removed while the program was closed")));

    // An import reads the calendar only, so an event left behind by one of the deletions would
    // come back as a new item.
    controller->importAllCouples();
    QStringList names;
    for (TODOItem* item : itemsOf(TODOList::findWithID(7, context)))
        if (item->state() != 3)
            names.append(item->name());
    EXPECT_EQ(names, QStringList({QStringLiteral("Kept")}));
    EXPECT_EQ(eventsOf(calendar).size(), 1);
}

TEST_F(CalendarSyncTest, AnEventMovedInTheCalendarMovesItsItemOnceNoEditIsInProgress)
{
    TODOItem* report = newItem(work, QStringLiteral("Report"), day(3, 17), day(3, 9));
    controller->addSynchronisationBetweenProject(work, calendar);
    runScheduled();

    moveEvent(QStringLiteral("Report"), day(8, 10), day(8, 12));
    host.editing = true;
    // Ends exactly one wait. With runScheduled() the import would go on asking for new waits while
    // the edit lasts, until the bound of 100.
    ASSERT_TRUE(scheduler.runNext()); // the import's wait ends while the user types
    EXPECT_EQ(report->dueDate(), day(3, 17));
    EXPECT_TRUE(scheduler.hasPending()) << "the import waits again";

    host.editing = false;
    runScheduled();
    EXPECT_EQ(report->startDate(), day(8, 10));
    EXPECT_EQ(report->dueDate(), day(8, 12));
}

TEST_F(CalendarSyncTest, ChangedItemsOfAProjectLeadToOneExportAfterTheLastNotice)
{
    TODOItem* first = newItem(work, QStringLiteral("First"), day(3, 17));
    TODOItem* second = newItem(work, QStringLiteral("Second"), day(4, 17));
    TODOItem* third = newItem(work, QStringLiteral("Third"), day(5, 17));
    first->setServerID(601);
    second->setServerID(602);
    third->setServerID(603);
    controller->addSynchronisationBetweenProject(work, calendar);
    runScheduled();
    host.statusTexts.clear();

    first->setName(QStringLiteral("First, renamed"));
    // Version and timestamp tell the controller whether an item it hears of again has really
    // changed; both are used again further down.
    first->setVersionID(5);
    first->setTimestamp(100);
    postItemsChanged({first});
    second->setName(QStringLiteral("Second, renamed"));
    second->setVersionID(9);
    // The second notice comes before the first one's wait has ended, so both items share one
    // export.
    postItemsChanged({second});
    runScheduled();
    EXPECT_EQ(statusTextsOf(QStringLiteral("Exporting your items to the calendar...")), 1);
    EXPECT_TRUE(eventTitled(calendar, QStringLiteral("First, renamed")));
    EXPECT_TRUE(eventTitled(calendar, QStringLiteral("Second, renamed")));

    // The same version of the same item again: nothing to export.
    host.statusTexts.clear();
    postItemsChanged({first});
    runScheduled();
    EXPECT_EQ(statusTextsOf(QStringLiteral("Exporting your items to the calendar...")), 0);

    // Another item that happens to have the same version and an older timestamp is still new.
    third->setName(QStringLiteral("Third, renamed"));
    third->setVersionID(5);
    // Version 5 equals that of the first item and 50 is below its timestamp of 100. Comparing with
    // the last version seen, whatever its item, would wrongly skip this one, so the check has to
    // be made per item.
    third->setTimestamp(50);
    // The item belongs to Work but is announced under the inbox's name: both notices lead to an
    // export of the couple.
    postItemsChanged({third}, kNotificationInboxUpdaterLooped);
    runScheduled();
    EXPECT_EQ(statusTextsOf(QStringLiteral("Exporting your items to the calendar...")), 1);
    EXPECT_TRUE(eventTitled(calendar, QStringLiteral("Third, renamed")));
}

TEST_F(CalendarSyncTest, AnExportWaitsWhileAnEditIsInProgressAndKeepsItsQueue)
{
    TODOItem* item = newItem(work, QStringLiteral("Draft"), day(3, 17));
    controller->addSynchronisationBetweenProject(work, calendar);
    runScheduled();

    item->setName(QStringLiteral("Final"));
    postItemsChanged({item});
    host.editing = true;
    // Only the one wait ends, and the export finds the edit still going on, so the event keeps its
    // old title.
    ASSERT_TRUE(scheduler.runNext());
    EXPECT_TRUE(eventTitled(calendar, QStringLiteral("Draft")));
    host.editing = false;
    // No new notice is posted, so the new title can only come from the queue kept through the
    // delay.
    runScheduled();
    EXPECT_TRUE(eventTitled(calendar, QStringLiteral("Final")));
}

TEST_F(CalendarSyncTest, AnItemWithAStartDateOnlyStaysSoThroughTheCalendar)
{
    TODOItem* call = newItem(work, QStringLiteral("Call"), {}, day(5, 8));
    controller->addSynchronisationBetweenProject(work, calendar);
    const std::optional<CalendarEvent> event = eventTitled(calendar, QStringLiteral("Call"));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->start, day(5, 8));
    // An event needs an end, so a start without a due date becomes an event of no length, 8:00 to
    // 8:00.
    EXPECT_EQ(event->end, day(5, 8));

    controller->sync();
    // On the way back no length means no due date. Taking the event's end as it stands would give
    // the item a due date the user never set.
    EXPECT_FALSE(call->dueDate().isValid());
    EXPECT_EQ(call->startDate(), day(5, 8));

    // Start and end move together, so the event still has no length and only the start date
    // changes.
    moveEvent(QStringLiteral("Call"), day(6, 9), day(6, 9));
    runScheduled();
    EXPECT_FALSE(call->dueDate().isValid());
    EXPECT_EQ(call->startDate(), day(6, 9));
}

TEST_F(CalendarSyncTest, AnItemMovedOutOfTheWindowTakesItsEventAlong)
{
    TODOItem* item = newItem(work, QStringLiteral("Renewal"), day(20, 9));
    controller->addSynchronisationBetweenProject(work, calendar);
    runScheduled();

    // 20 days ahead is inside the span that sync covers and 500 is not. The link makes the export
    // follow the item all the same.
    item->setDueDate(day(500, 9));
    postItemsChanged({item});
    runScheduled();
    const std::optional<CalendarEvent> event = eventTitled(calendar, QStringLiteral("Renewal"));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->end, day(500, 9));

    controller->sync();
    // A sync that reads only its span of dates does not meet this event. It must not take that for
    // a deletion and trash the item, nor import the event as a second one.
    EXPECT_EQ(item->dueDate(), day(500, 9));
    EXPECT_EQ(item->state(), 0);
    EXPECT_EQ(itemsOf(work).size(), 1);
}

TEST_F(CalendarSyncTest, ItemsDeletedWithoutUndoAndSavedLoseTheirEventsAtTheNextRun)
{
    // A full sync deletes items with no undo step to keep them; the save then frees them while the
    // links and the export queue still name them.
    struct Case
    {
        const char* name;
        // Whether a notice names the item before it is deleted, so that the export queue still
        // refers to it after the save.
        bool queuedForExportFirst;
        bool runBySync; // else by the export the item loop's notice queued
    };
    const Case cases[] = {
        {"a linked item, then a calendar sync", false, true},
        {"a linked item queued for export, then the export", true, false},
        {"a linked item queued for export, then a calendar sync", true, true},
    };
    controller->addSynchronisationBetweenProject(work, calendar);
    runScheduled();
    qint64 serverID = 800;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TODOItem* doomed = newItem(work, QStringLiteral("Doomed"), day(3, 17));
        TODOItem* other = newItem(work, QStringLiteral("Other"), day(4, 17));
        // The IDs run on through the cases, 801 and 802 in the first, so no two items share one.
        doomed->setServerID(++serverID);
        other->setServerID(++serverID);
        // Exports both items and links them; the save after it puts the links on disk before the
        // deletion.
        controller->sync();
        ASSERT_TRUE(document->saveContext());
        ASSERT_TRUE(eventTitled(calendar, QStringLiteral("Doomed")));
        if (c.queuedForExportFirst) {
            doomed->setName(QStringLiteral("Doomed"));
            // A new version makes the notice count as a change. The name stays the same so that
            // the checks can go on finding the event by its title.
            doomed->setVersionID(serverID);
            postItemsChanged({doomed});
        }

        // Pending changes are processed while registration is still off, so the deletion leaves no
        // undo step to hold the item. The save then frees it, and its pointer must not be used
        // after that.
        context->undoManager()->disableUndoRegistration();
        context->deleteObject(doomed);
        context->processPendingChanges();
        context->undoManager()->enableUndoRegistration();
        ASSERT_TRUE(document->saveContext());

        if (c.runBySync) {
            controller->sync();
        } else {
            // The notice for the other item brings the queue to its export, which then meets the
            // freed item as well as this one.
            other->setVersionID(serverID + 1);
            postItemsChanged({other});
        }
        // After a sync this still matters in the third case: the export queued earlier ends its
        // wait only now, with the item already gone.
        runScheduled();
        EXPECT_FALSE(eventTitled(calendar, QStringLiteral("Doomed"))) << "the event of the deleted item went";
        EXPECT_EQ(eventsOf(calendar).size(), 1) << "the other item keeps its event";

        // Clean slate for the next case.
        context->deleteObject(other);
        // The deleted item's event has to leave the calendar too, or the next case would count one
        // event too many.
        controller->sync();
        runScheduled();
        ASSERT_TRUE(document->saveContext());
        ASSERT_TRUE(eventsOf(calendar).isEmpty());
    }
}

} // namespace
