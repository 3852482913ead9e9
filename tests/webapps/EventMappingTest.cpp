/*
 * Checks the rules by which to-do items and calendar events are turned into one another, compared,
 * and let into the sync. Most tests are tables: each case goes through one EventManager function,
 * and its name is printed when a check fails. The mapping and the comparison are static functions
 * that work on the two values alone, while the last two tests ask the fixture's EventManager
 * object, which also knows the clock and the links. Dates are written as day offsets from the
 * fixture's clock, so the cases do not depend on the real date.
 */
#include "CalendarSyncFixture.h"

#include "model/Utils.h"

namespace {

class EventMappingTest : public CalendarSyncFixture
{
protected:
    // An event that agrees with the item in everything but what a case changes.
    CalendarEvent eventAgreeingWith(const TODOItem& item) const
    {
        CalendarEvent event;
        event.calendarIdentifier = calendar.identifier;
        // Uses the mapping under test, so isItem is checked against just what updateCalEvent
        // writes.
        EventManager::updateCalEvent(event, item);
        return event;
    }
};

// A timed item ends at its due date; an all-day item ends at the start of the following day,
// because an event's end is exclusive. Due on day 3 thus gives an event from day 3 to day 4.
TEST_F(EventMappingTest, AnItemBecomesAnEventFromItsStartOrDueDateToItsDueDate)
{
    struct Case
    {
        const char* name;
        QDateTime start;
        QDateTime due;
        bool allDay;
        QDateTime expectedStart;
        QDateTime expectedEnd;
    };
    // An empty {} is an invalid QDateTime, meaning no date. Day 138 has only 23 hours, so the end
    // must come from adding a calendar day: 24 hours after its midnight would be 01:00 on day 139.
    // With a start date only, no day is added, even for an all-day item.
    const Case cases[] = {
        {"due date only", {}, day(3, 10), false, day(3, 10), day(3, 10)},
        {"start before due", day(2, 9), day(3, 10), false, day(2, 9), day(3, 10)},
        {"start not before due", day(3, 10), day(3, 10), false, day(3, 10), day(3, 10)},
        {"all-day: ends the day after", {}, day(3), true, day(3), day(4)},
        {"all-day with a start", day(1), day(3), true, day(1), day(4)},
        {"all-day on the day the clocks go forward", {}, day(138), true, day(138), day(139)},
        {"start date only: starts and ends there", day(5, 8), {}, false, day(5, 8), day(5, 8)},
        {"all-day, start date only", day(5), {}, true, day(5), day(5)},
    };
    TODOList* project = newProject(QStringLiteral("Work"), 7);
    for (const Case& c : cases) {
        TODOItem* item = newItem(project, QString::fromLatin1(c.name), c.due, c.start, c.allDay);
        // The link is made from the server ID; an item without one has no link.
        item->setServerID(900);
        item->setDescriptionText(QStringLiteral("notes of ") + QString::fromLatin1(c.name));
        CalendarEvent event;
        EventManager::updateCalEvent(event, *item);
        EXPECT_EQ(event.start, c.expectedStart) << c.name;
        EXPECT_EQ(event.end, c.expectedEnd) << c.name;
        EXPECT_EQ(event.allDay, c.allDay) << c.name;
        EXPECT_EQ(event.title, item->name()) << c.name;
        EXPECT_EQ(event.notes, item->descriptionText()) << c.name;
        EXPECT_EQ(event.url, Utils::urlForItem(*item)) << c.name;
        // Two empty links would pass the comparison above, so this makes sure there is one.
        EXPECT_FALSE(event.url.isEmpty()) << c.name;
    }
}

TEST_F(EventMappingTest, AnEventBecomesAnItemWithADueDateAtItsEnd)
{
    struct Case
    {
        const char* name;
        QDateTime itemStartBefore; // an item with a start date only
        QDateTime eventStart;
        QDateTime eventEnd;
        bool allDay;
        QDateTime expectedStart;
        QDateTime expectedDue;
    };
    // The same kind of instant gives two results: an item with only a start date keeps just that,
    // any other gets just a due date. All-day ends go back one calendar day: from day 139 to day
    // 138, where 24 hours less would give 23:00 on day 137.
    const Case cases[] = {
        {"timed event", {}, day(2, 9), day(2, 11), false, day(2, 9), day(2, 11)},
        {"an instant gives no start date", {}, day(2, 9), day(2, 9), false, {}, day(2, 9)},
        {"all-day: due on its last day", {}, day(3), day(4), true, day(3), day(3)},
        {"all-day over the day the clocks go forward", {}, day(137), day(139), true, day(137), day(138)},
        {"a start-only item moved stays start-only", day(5, 8), day(6, 9), day(6, 9), false, day(6, 9), {}},
        {"a start-only item lengthened gets a due date", day(5, 8), day(6, 9), day(6, 12), false, day(6, 9),
         day(6, 12)},
    };
    TODOList* project = newProject(QStringLiteral("Work"), 7);
    for (const Case& c : cases) {
        TODOItem* item = newItem(project, QStringLiteral("before"), {}, c.itemStartBefore);
        // Old notes are needed to see them cleared, since the event below has none.
        item->setDescriptionText(QStringLiteral("old notes"));
        CalendarEvent event;
        event.title = QString::fromLatin1(c.name);
        event.start = c.eventStart;
        event.end = c.eventEnd;
        event.allDay = c.allDay;
        EventManager::updateItem(*item, event);
        EXPECT_EQ(item->name(), event.title) << c.name;
        EXPECT_EQ(item->startDate(), c.expectedStart) << c.name;
        EXPECT_EQ(item->dueDate(), c.expectedDue) << c.name;
        EXPECT_EQ(item->allDay(), c.allDay) << c.name;
        EXPECT_TRUE(item->descriptionText().isNull()) << c.name << ": an event without notes clears them";
    }
}

TEST_F(EventMappingTest, AnItemAndItsEventAreEqualUnlessAFieldDiffers)
{
    struct Case
    {
        const char* name;
        // Runs after the event was derived from the item, and may alter either side.
        std::function<void(TODOItem&, CalendarEvent&)> change;
        bool equal;
    };
    // Notes are compared unevenly: an empty text on the item matches missing notes on the event,
    // but not the other way round. A missing name or a missing link makes the two differ even when
    // both sides lack it.
    const Case cases[] = {
        {"unchanged", [](TODOItem&, CalendarEvent&) {}, true},
        {"title", [](TODOItem&, CalendarEvent& e) { e.title = QStringLiteral("other"); }, false},
        {"nameless item", [](TODOItem& i, CalendarEvent& e) { i.setName(QString()); e.title = QString(); }, false},
        {"empty notes beside none", [](TODOItem& i, CalendarEvent& e) { i.setDescriptionText(QLatin1String("")); e.notes = QString(); }, true},
        {"no notes beside empty ones", [](TODOItem& i, CalendarEvent& e) { i.setDescriptionText(QString()); e.notes = QLatin1String(""); }, false},
        {"notes", [](TODOItem&, CalendarEvent& e) { e.notes = QStringLiteral("other"); }, false},
        {"all-day flag", [](TODOItem&, CalendarEvent& e) { e.allDay = !e.allDay; }, false},
        {"end a minute later", [](TODOItem&, CalendarEvent& e) { e.end = e.end.addSecs(60); }, false},
        {"start a minute later", [](TODOItem&, CalendarEvent& e) { e.start = e.start.addSecs(60); }, false},
        {"no link on the event", [](TODOItem&, CalendarEvent& e) { e.url = QUrl(); }, false},
        {"no server id, so no link on either side", [](TODOItem& i, CalendarEvent& e) { i.setServerID(0); e.url = QUrl(); }, false},
    };
    TODOList* project = newProject(QStringLiteral("Work"), 7);
    for (const Case& c : cases) {
        // Each case gets its own item because a change may alter the item too.
        TODOItem* item = newItem(project, QStringLiteral("Report"), day(3, 17), day(3, 9));
        item->setServerID(41);
        item->setDescriptionText(QStringLiteral("draft"));
        CalendarEvent event = eventAgreeingWith(*item);
        c.change(*item, event);
        EXPECT_EQ(EventManager::isItem(*item, event), c.equal) << c.name;
    }
}

TEST_F(EventMappingTest, AnAllDayItemEqualsAnEventThatEndsTheDayAfterOrOnItsDueDay)
{
    struct Case
    {
        const char* name;
        QDateTime eventEnd;
        bool equal;
    };
    // The item is due on day 10. An end on day 11 makes day 10 the last day, and an end on day 10
    // itself is accepted as well; an end on day 12 makes the last day 11, which no longer matches.
    const Case cases[] = {
        {"due on the event's last day", day(11), true},
        {"due on the event's end day", day(10), true},
        {"due a day before the last day", day(12), false},
    };
    TODOList* project = newProject(QStringLiteral("Work"), 7);
    TODOItem* item = newItem(project, QStringLiteral("Holiday"), day(10, 15), {}, true);
    item->setServerID(41);
    for (const Case& c : cases) {
        CalendarEvent event = eventAgreeingWith(*item);
        // The mapping would start this event on the due day. An earlier start does not make the
        // two differ here, as the item has no start date.
        event.start = day(9);
        event.end = c.eventEnd;
        EXPECT_EQ(EventManager::isItem(*item, event), c.equal) << c.name;
    }
}

TEST_F(EventMappingTest, AnEventWithoutStartOrEndGivesNoItem)
{
    TODOList* project = newProject(QStringLiteral("Work"), 7);
    CalendarEvent undated;
    undated.calendarIdentifier = calendar.identifier;
    undated.identifier = QStringLiteral("undated");
    undated.title = QStringLiteral("Undated");
    // Only the end is set; the missing start is enough for the event to be passed over, leaving
    // neither an item nor a link behind.
    undated.end = day(3, 10);
    EXPECT_EQ(events->updateItemForEvent(undated, project, calendar.identifier), nullptr);
    EXPECT_TRUE(itemsOf(project).isEmpty());
    EXPECT_FALSE(links->linkOfEvent(calendar.identifier, undated.identifier));
}

TEST_F(EventMappingTest, AnItemTakesPartWhenADateLiesInsideTheWindow)
{
    const QDateTime windowStart = day(0).addYears(-1); // the start of this day a year ago
    // 31536000 seconds are 365 days of 86400 seconds, counted from the present moment, whereas the
    // window's start is a midnight found by the calendar.
    const QDateTime windowEnd = clock.now().addSecs(31536000);
    // The cases below are built on these two bounds, so the test stops here if they are off.
    ASSERT_EQ(events->minimumDate(), windowStart);
    ASSERT_EQ(events->maximumDate(), windowEnd);
    struct Case
    {
        const char* name;
        QDateTime start;
        QDateTime due;
        bool relevant;
    };
    // Both bounds are exclusive: a date exactly on one is outside, a second further in counts. One
    // date inside is enough, as with a start on day 300 and a due date on day 400.
    const Case cases[] = {
        {"due today", {}, day(0, 12), true},
        {"no dates", {}, {}, false},
        {"due just inside the end", {}, windowEnd.addSecs(-1), true},
        {"due at the end", {}, windowEnd, false},
        {"due more than 365 days ahead", {}, day(400), false},
        {"due at the start of the day a year ago", {}, windowStart, false},
        {"due a second later", {}, windowStart.addSecs(1), true},
        {"due too late but starting inside", day(300), day(400), true},
        {"start date only, inside", day(30), {}, true},
    };
    TODOList* project = newProject(QStringLiteral("Work"), 7);
    for (const Case& c : cases) {
        TODOItem* item = newItem(project, QString::fromLatin1(c.name), c.due, c.start);
        EXPECT_EQ(events->isRelevantItem(*item), c.relevant) << c.name;
    }
}

} // namespace
