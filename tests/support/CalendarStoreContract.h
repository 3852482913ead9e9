/*
 * Checks one set of expectations against each calendar store that a test program plugs in through
 * a CalendarStoreFactory. SetUp opens a store and creates a calendar in it, and the cases then
 * save, read, search and remove events there and compare the results. Failure travels in two
 * forms: saveEvent and removeEvent return an error text that is empty on success, while the
 * reading calls return a CalendarReply whose failed() must be checked before its value means
 * anything. Event times all come from at(), so they lie in March 2031.
 */
#pragma once

#include "platform/CalendarStore.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// GoogleTest finds this by argument-dependent lookup, so it must stay in QDateTime's own
// namespace, the global one; otherwise a failed comparison prints raw bytes. Milliseconds are kept
// so that two times within the same second do not look equal in the message.
inline void PrintTo(const QDateTime& time, std::ostream* out)
{
    *out << time.toString(Qt::ISODateWithMs).toStdString();
}

// What calendar sync relies on of a calendar store, run against the in-memory store and against
// the desktop's, so that the in-memory one stays a faithful stand-in.
struct CalendarStoreFactory
{
    // Not owned: the text must outlive the tests, as a string literal does.
    const char* name;
    // Called once for each test; the fixture owns what it returns, and a null result fails the
    // test in SetUp.
    std::function<std::unique_ptr<CalendarStore>()> open;
};

inline void PrintTo(const CalendarStoreFactory& factory, std::ostream* out)
{
    *out << factory.name;
}

// GoogleTest builds a new fixture for each case, so the store and calendar members never carry
// over from one case to the next.
class CalendarStoreContract : public ::testing::TestWithParam<CalendarStoreFactory>
{
protected:
    void SetUp() override
    {
        store = GetParam().open();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the cases can use the
        // store and calendar without checking them again.
        ASSERT_TRUE(store);
        const CalendarReply<CalendarInfo> created = store->createLocalCalendar(QStringLiteral("Contract"));
        ASSERT_FALSE(created.failed()) << created.error.toStdString();
        calendar = created.value;
    }

    // The identifier stays empty, which marks the event as new; saveEvent fills it in. Zero
    // minutes gives an event whose end equals its start, and a length may cross midnight: at(4,
    // 23) with 120 minutes ends on the 5th at 01:00.
    CalendarEvent timedEvent(const QString& title, const QDateTime& start, int minutes) const
    {
        CalendarEvent event;
        event.calendarIdentifier = calendar.identifier;
        event.title = title;
        event.start = start;
        event.end = start.addSecs(60 * minutes);
        return event;
    }

    // Waits for the next change notice; true when one came.
    bool changeNoticed(const std::function<void()>& change)
    {
        int notices = 0;
        // Connected before the change runs, so that a notice sent from within the change itself is
        // counted too.
        const QMetaObject::Connection connection =
            QObject::connect(store.get(), &CalendarStore::storeChanged, [&notices] { ++notices; });
        change();
        const bool noticed = testsupport::waitUntil([&notices] { return notices > 0; });
        // The slot writes to a local variable, so the connection must be gone before this method
        // returns.
        QObject::disconnect(connection);
        return noticed;
    }

    // Local time, which the all-day case depends on. The day must be 1 to 31, otherwise the result
    // is an invalid time.
    static QDateTime at(int day, int hour, int minute = 0)
    {
        return QDateTime(QDate(2031, 3, day), QTime(hour, minute));
    }

    std::unique_ptr<CalendarStore> store;
    CalendarInfo calendar;
};

TEST_P(CalendarStoreContract, ANewLocalCalendarIsListedAndWritable)
{
    EXPECT_EQ(calendar.title, QStringLiteral("Contract"));
    EXPECT_TRUE(calendar.allowsContentModifications);
    const CalendarReply<QList<CalendarInfo>> calendars = store->calendars();
    ASSERT_FALSE(calendars.failed());
    // The store may list other calendars as well, so the new one is looked up by its identifier
    // and not by position or count.
    const auto listed = std::find_if(calendars.value.begin(), calendars.value.end(),
                                     [this](const CalendarInfo& info) { return info.identifier == calendar.identifier; });
    ASSERT_NE(listed, calendars.value.end());
    EXPECT_EQ(listed->title, QStringLiteral("Contract"));
    EXPECT_TRUE(listed->allowsContentModifications);
}

TEST_P(CalendarStoreContract, ASavedEventReadsBackWithItsFieldsAndKeepsItsIdentifier)
{
    // The dash, the umlaut and the line break in the notes check that text survives storage
    // unchanged.
    CalendarEvent event = timedEvent(QStringLiteral("Dentist – Zähne"), at(10, 9, 30), 45);
    event.notes = QStringLiteral("Bring the card\nand the letter");
    event.url = QUrl(QStringLiteral("quexel://sync.example.org/api/v1/item/42"));
    ASSERT_EQ(store->saveEvent(event), QString());
    ASSERT_FALSE(event.identifier.isEmpty());

    const CalendarReply<std::optional<CalendarEvent>> read = store->event(calendar.identifier, event.identifier);
    ASSERT_FALSE(read.failed()) << read.error.toStdString();
    ASSERT_TRUE(read.value.has_value());
    EXPECT_EQ(read.value->identifier, event.identifier);
    EXPECT_EQ(read.value->calendarIdentifier, calendar.identifier);
    EXPECT_EQ(read.value->title, event.title);
    EXPECT_EQ(read.value->notes, event.notes);
    EXPECT_EQ(read.value->url, event.url);
    EXPECT_EQ(read.value->start, event.start);
    EXPECT_EQ(read.value->end, event.end);
    EXPECT_FALSE(read.value->allDay);

    // A change keeps the identifier; notes and link can be taken away.
    const QString identifier = event.identifier;
    // The event now carries an identifier, so saving it again must update the stored event and not
    // add a second one.
    event.title = QStringLiteral("Dentist");
    event.start = at(11, 14);
    event.end = at(11, 15);
    event.notes = QString();
    event.url = QUrl();
    ASSERT_EQ(store->saveEvent(event), QString());
    EXPECT_EQ(event.identifier, identifier);
    const CalendarReply<std::optional<CalendarEvent>> changed = store->event(calendar.identifier, identifier);
    ASSERT_TRUE(changed.value.has_value());
    EXPECT_EQ(changed.value->title, QStringLiteral("Dentist"));
    EXPECT_EQ(changed.value->start, at(11, 14));
    EXPECT_EQ(changed.value->end, at(11, 15));
    // Stricter than isEmpty(): a store that hands back an empty but non-null text fails here.
    EXPECT_TRUE(changed.value->notes.isNull());
    EXPECT_TRUE(changed.value->url.isEmpty());
}

TEST_P(CalendarStoreContract, AnAllDayEventHoldsWholeLocalDays)
{
    struct Case
    {
        const char* name;
        QDateTime start;
        QDateTime end;
        QDateTime expectedStart;
        QDateTime expectedEnd;
    };
    // The end is exclusive, so one day runs from midnight to the next midnight. In the second row,
    // the 12th at 10:00 to the 14th at 09:00 becomes midnight to midnight and the 14th is not
    // held. In the third, dropping the times would leave an empty span, so the end moves on to the
    // 13th.
    const Case cases[] = {
        {"one day from midnight", at(12, 0), at(13, 0), at(12, 0), at(13, 0)},
        {"times within the days are dropped", at(12, 10), at(14, 9), at(12, 0), at(14, 0)},
        {"an end on the start day still holds that day", at(12, 8), at(12, 8), at(12, 0), at(13, 0)},
    };
    for (const Case& c : cases) {
        CalendarEvent event;
        event.calendarIdentifier = calendar.identifier;
        event.title = QString::fromLatin1(c.name);
        event.allDay = true;
        event.start = c.start;
        event.end = c.end;
        ASSERT_EQ(store->saveEvent(event), QString()) << c.name;
        const CalendarReply<std::optional<CalendarEvent>> read = store->event(calendar.identifier, event.identifier);
        ASSERT_TRUE(read.value.has_value()) << c.name;
        EXPECT_TRUE(read.value->allDay) << c.name;
        EXPECT_EQ(read.value->start, c.expectedStart) << c.name;
        EXPECT_EQ(read.value->end, c.expectedEnd) << c.name;
    }
}

TEST_P(CalendarStoreContract, ARangeGivesTheEventsThatOverlapItAndALookupFindsTheOthers)
{
    CalendarEvent inside = timedEvent(QStringLiteral("inside"), at(10, 9), 60);
    // Runs from the 4th at 23:00 to the 5th at 01:00, so only its last hour lies in the range
    // asked for below.
    CalendarEvent across = timedEvent(QStringLiteral("across the start"), at(4, 23), 120);
    CalendarEvent instant = timedEvent(QStringLiteral("an instant"), at(12, 8), 0);
    CalendarEvent before = timedEvent(QStringLiteral("before"), at(2, 9), 60);
    CalendarEvent after = timedEvent(QStringLiteral("after"), at(25, 9), 60);
    // Pointers, because saveEvent writes the identifier into the event it is given, and the lookup
    // below needs the one of "after".
    for (CalendarEvent* event : {&inside, &across, &instant, &before, &after})
        ASSERT_EQ(store->saveEvent(*event), QString()) << event->title.toStdString();

    const CalendarReply<QList<CalendarEvent>> events = store->events(calendar.identifier, at(5, 0), at(20, 0));
    ASSERT_FALSE(events.failed()) << events.error.toStdString();
    QStringList titles;
    for (const CalendarEvent& event : events.value)
        titles.append(event.title);
    // The contract promises no order, so the titles are sorted before they are compared.
    titles.sort();
    EXPECT_EQ(titles, QStringList({QStringLiteral("across the start"), QStringLiteral("an instant"),
                                   QStringLiteral("inside")}));

    const CalendarReply<std::optional<CalendarEvent>> outside = store->event(calendar.identifier, after.identifier);
    ASSERT_TRUE(outside.value.has_value());
    EXPECT_EQ(outside.value->start, at(25, 9));
}

TEST_P(CalendarStoreContract, ARemovedEventIsGoneAndCannotBeRemovedTwice)
{
    CalendarEvent event = timedEvent(QStringLiteral("Call"), at(10, 9), 30);
    ASSERT_EQ(store->saveEvent(event), QString());
    ASSERT_EQ(store->removeEvent(calendar.identifier, event.identifier), QString());

    const CalendarReply<std::optional<CalendarEvent>> read = store->event(calendar.identifier, event.identifier);
    // A missing event is a successful reply without a value; only the second removal is an error.
    EXPECT_FALSE(read.failed()) << read.error.toStdString();
    EXPECT_FALSE(read.value.has_value());
    EXPECT_TRUE(store->events(calendar.identifier, at(1, 0), at(28, 0)).value.isEmpty());
    EXPECT_NE(store->removeEvent(calendar.identifier, event.identifier), QString());
}

TEST_P(CalendarStoreContract, AnEventWithoutStartOrEndIsRefused)
{
    CalendarEvent noEnd = timedEvent(QStringLiteral("no end"), at(10, 9), 30);
    noEnd.end = QDateTime();
    EXPECT_NE(store->saveEvent(noEnd), QString());
    CalendarEvent noStart = timedEvent(QStringLiteral("no start"), at(10, 9), 30);
    noStart.start = QDateTime();
    EXPECT_NE(store->saveEvent(noStart), QString());
    // A refused save must leave no trace, neither an identifier in the caller's event nor an event
    // in the calendar.
    EXPECT_TRUE(noEnd.identifier.isEmpty());
    EXPECT_TRUE(store->events(calendar.identifier, at(1, 0), at(28, 0)).value.isEmpty());
}

TEST_P(CalendarStoreContract, AnUnknownCalendarIsAnErrorNotAnEmptyCalendar)
{
    // An empty list would look just like a calendar that has no events.
    EXPECT_TRUE(store->events(QStringLiteral("no-such-calendar"), at(1, 0), at(28, 0)).failed());
    EXPECT_TRUE(store->event(QStringLiteral("no-such-calendar"), QStringLiteral("x")).failed());
}

TEST_P(CalendarStoreContract, AccessToTheEventsIsAnswered)
{
    // Empty until the answer comes, which tells "not answered yet" from "refused".
    std::optional<bool> granted;
    store->requestAccess([&granted](bool answer, const QString&) { granted = answer; });
    ASSERT_TRUE(testsupport::waitUntil([&granted] { return granted.has_value(); }));
    EXPECT_TRUE(*granted);
}

TEST_P(CalendarStoreContract, SavesAndRemovalsAreAnnounced)
{
    CalendarEvent event = timedEvent(QStringLiteral("Call"), at(10, 9), 30);
    // A failed ASSERT leaves only the lambda, not the test. The first save, the later change and
    // the removal must each bring a notice of their own.
    EXPECT_TRUE(changeNoticed([&] { ASSERT_EQ(store->saveEvent(event), QString()); }));
    event.title = QStringLiteral("Call back");
    EXPECT_TRUE(changeNoticed([&] { ASSERT_EQ(store->saveEvent(event), QString()); }));
    EXPECT_TRUE(changeNoticed([&] { ASSERT_EQ(store->removeEvent(calendar.identifier, event.identifier), QString()); }));
}
