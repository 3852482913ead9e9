/*
 * Pins down how a reminder works out its next and previous occurrence, gets a usable date for an
 * item, is looked up by server id, copied and validated. The fixture's helpers insert items and
 * reminders into the document's context, and each test then questions them directly. The moment
 * called "now" is passed in where occurrences or default dates are computed, so those results do
 * not depend on the clock; the lookup by id reads the real clock and is therefore checked against
 * a range.
 */
#include "DocumentFixture.h"

#include "model/ItemReminder.h"
#include "model/TODOItem.h"
#include "model/Utils.h"

namespace {

// Without a time spec QDateTime uses local time, so expected values are wall-clock times. The
// summer time case relies on this: a daily 8:00 reminder from 29 March must still fall at 8:00 on
// 2 April, although one day in between is an hour shorter.
QDateTime local(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Wednesday 13 March 2024, noon in the tests' time zone (Europe/Berlin).
const QDateTime kNow = local(2024, 3, 13, 12, 0);

// The values are what setRepeat_after stores, and each one is also the position of its label in
// repeatStrings().
enum Mode { Once = 0, OnceIfNotCompleted = 1, Daily = 2, Weekly = 3, Biweekly = 4, Monthly = 5, Yearly = 6 };

class ReminderTest : public DocumentFixture
{
protected:
    // The case names below show the states in use: 0 is open, 1 completed and 2 trashed.
    TODOItem* newItem(int state = 0)
    {
        auto* item = context->insert<TODOItem>();
        item->setState(state);
        return item;
    }

    // The mode is a plain int so that cases can also store values outside the enum, such as 7 or
    // -1.
    ItemReminder* newReminder(TODOItem* item, const QDateTime& date, int mode, bool enabled = true)
    {
        auto* reminder = context->insert<ItemReminder>();
        reminder->setItem(item);
        reminder->setReminder_date(date);
        reminder->setRepeat_after(mode);
        reminder->setEnabled(enabled);
        return reminder;
    }
};

TEST_F(ReminderTest, RepeatLabels)
{
    // Order matters as much as wording: index 3 must be the weekly label because Weekly is 3.
    EXPECT_EQ(ItemReminder::repeatStrings(),
              (QStringList{"Once", "Once if not completed", "Daily until completed", "Weekly if not completed",
                           "Biweekly if not completed", "Monthly if not completed", "Yearly if not completed"}));
}

TEST_F(ReminderTest, NextAndPreviousOccurrences)
{
    struct Case
    {
        const char* name;
        QDateTime date;
        int mode;
        int itemState;
        bool enabled;
        // Given per case because the summer time case has to look back from April instead of from
        // kNow.
        QDateTime now;
        QDateTime next;     // invalid: none
        QDateTime previous; // invalid: none
    };
    // An invalid date means "no occurrence" in the expected columns and "no date set" in the last
    // case.
    const QDateTime none;
    // Each occurrence is stepped from the one before it, not from the first date, so a shortened
    // day sticks. Monthly from 31 January gives 29 February and then 29 March, not 31 March.
    // Yearly from 29 February 2020 gives 28 February from 2021 on, even in the leap year 2024.
    // Weekly from 22 February gives 29 February, 7 March and 14 March, which puts noon on 13 March
    // between the last two.
    const Case cases[] = {
        {"daily, first due three days ago", local(2024, 3, 10, 8), Daily, 0, true, kNow, local(2024, 3, 14, 8),
         local(2024, 3, 13, 8)},
        {"daily, item completed", local(2024, 3, 10, 8), Daily, 1, true, kNow, none, none},
        {"daily, item trashed", local(2024, 3, 10, 8), Daily, 2, true, kNow, none, none},
        {"daily, switched off", local(2024, 3, 10, 8), Daily, 0, false, kNow, none, none},
        {"daily, due right now", kNow, Daily, 0, true, kNow, local(2024, 3, 14, 12), kNow},
        {"daily, first due tomorrow", local(2024, 3, 14, 8), Daily, 0, true, kNow, local(2024, 3, 14, 8), none},
        {"daily across the change to summer time", local(2024, 3, 29, 8), Daily, 0, true, local(2024, 4, 2, 12),
         local(2024, 4, 3, 8), local(2024, 4, 2, 8)},
        {"weekly", local(2024, 2, 22, 8), Weekly, 0, true, kNow, local(2024, 3, 14, 8), local(2024, 3, 7, 8)},
        {"biweekly", local(2024, 2, 14, 8), Biweekly, 0, true, kNow, local(2024, 3, 27, 8), local(2024, 3, 13, 8)},
        {"monthly from the 31st", local(2024, 1, 31, 10), Monthly, 0, true, kNow, local(2024, 3, 29, 10),
         local(2024, 2, 29, 10)},
        {"yearly from a leap day", local(2020, 2, 29, 9), Yearly, 0, true, kNow, local(2025, 2, 28, 9),
         local(2024, 2, 28, 9)},
        {"once, completed, tomorrow", local(2024, 3, 14, 9), Once, 1, true, kNow, local(2024, 3, 14, 9), none},
        {"once, completed, yesterday", local(2024, 3, 12, 9), Once, 1, true, kNow, none, local(2024, 3, 12, 9)},
        {"once if not completed, completed", local(2024, 3, 14, 9), OnceIfNotCompleted, 1, true, kNow, none, none},
        {"once if not completed, open, yesterday", local(2024, 3, 12, 9), OnceIfNotCompleted, 0, true, kNow, none,
         local(2024, 3, 12, 9)},
        {"unknown mode 7 in the past ends", local(2024, 3, 1, 9), 7, 0, true, kNow, none, local(2024, 3, 1, 9)},
        {"unknown mode 7 in the future", local(2024, 3, 20, 9), 7, 0, true, kNow, local(2024, 3, 20, 9), none},
        {"unknown mode -1 in the past ends", local(2024, 3, 1, 9), -1, 1, true, kNow, none, local(2024, 3, 1, 9)},
        {"no date", none, Daily, 0, true, kNow, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new item and reminder for each case keep one case's state out of the next.
        ItemReminder* reminder = newReminder(newItem(c.itemState), c.date, c.mode, c.enabled);
        // The next occurrence lies strictly after now, while the previous one may equal it: a
        // daily reminder due exactly at kNow has kNow as previous and the following noon as next.
        // Modes outside the enum act like Once: they do not repeat, and the -1 case still reports
        // its past date for a completed item.
        EXPECT_EQ(reminder->nextReminderDate(c.now), c.next);
        EXPECT_EQ(reminder->previousReminderDate(c.now), c.previous);
    }
}

TEST_F(ReminderTest, ADailyReminderFromLongAgoStillFindsItsOccurrences)
{
    // Nearly 19,800 daily steps lie between this date and kNow, so a search that gave up after a
    // fixed smaller number of steps would fail here.
    ItemReminder* reminder = newReminder(newItem(), local(1970, 1, 2, 8), Daily);
    EXPECT_EQ(reminder->nextReminderDate(kNow), local(2024, 3, 14, 8));
    EXPECT_EQ(reminder->previousReminderDate(kNow), local(2024, 3, 13, 8));
}

TEST_F(ReminderTest, ReminderForItemGivesAUsableDate)
{
    // The 30 seconds are there to be dropped: the fallback date expected below is 12:00:00 on the
    // next day.
    const QDateTime now = local(2024, 3, 13, 12, 0, 30);
    const QDateTime dayFromNow = local(2024, 3, 14, 12, 0);
    struct Case
    {
        const char* name;
        QDateTime start;
        QDateTime due;
        QDateTime existing; // invalid: the item has no reminder yet
        QDateTime expected;
    };
    // With both dates the reminder comes an hour before the start, 10:00 giving 9:00; with a due
    // date alone, an hour before that. If the result is already past, as with 12:30 giving 11:30,
    // or there is no due date, it falls back to a day from now. An existing distant-past date
    // counts as unset, so the due date decides, whereas an ordinary past date such as 1 March goes
    // straight to the fallback.
    const Case cases[] = {
        {"start and due tomorrow", local(2024, 3, 14, 10), local(2024, 3, 14, 12), {}, local(2024, 3, 14, 9)},
        {"due yesterday", {}, local(2024, 3, 12, 12), {}, dayFromNow},
        {"only a start date", local(2024, 3, 14, 10), {}, {}, dayFromNow},
        {"no dates", {}, {}, {}, dayFromNow},
        {"due within the hour", {}, local(2024, 3, 13, 12, 30), {}, dayFromNow},
        {"existing date in the future", {}, local(2024, 3, 20, 12), local(2024, 3, 15, 7), local(2024, 3, 15, 7)},
        {"existing distant-past date", {}, local(2024, 3, 20, 12), Utils::distantPast(), local(2024, 3, 20, 11)},
        {"existing date in the past", {}, local(2024, 3, 20, 12), local(2024, 3, 1, 7), dayFromNow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TODOItem* item = newItem();
        // The primitive setters store the dates as given, without the shifting that setStartDate
        // and setDueDate do to keep the two in order.
        item->setPrimitiveStartDate(c.start);
        item->setPrimitiveDueDate(c.due);
        ItemReminder* existing = c.existing.isValid() ? newReminder(item, c.existing, Once) : nullptr;

        ItemReminder* reminder = ItemReminder::reminderForItem(item, now);
        ASSERT_NE(reminder, nullptr);
        EXPECT_EQ(item->reminder(), reminder);
        EXPECT_EQ(reminder->reminder_date(), c.expected);
        if (existing) {
            // An existing reminder is updated in place, so its identity survives.
            EXPECT_EQ(reminder, existing);
        } else {
            // A stored 0 differs from no value: a new reminder has its identifier set to 0, while
            // edited_since is left without any value.
            EXPECT_TRUE(reminder->hasValueAt(ItemReminder::identifierAttribute));
            EXPECT_EQ(reminder->identifier(), 0);
            EXPECT_EQ(reminder->timestamp(), 0);
            EXPECT_FALSE(reminder->hasValueAt(ItemReminder::edited_sinceAttribute));
        }
    }
    EXPECT_EQ(ItemReminder::reminderForItem(nullptr, now), nullptr);
}

TEST_F(ReminderTest, FindingByServerID)
{
    EXPECT_EQ(ItemReminder::findWithID(0, context, nullptr), nullptr);
    EXPECT_EQ(ItemReminder::findWithID(-3, context, nullptr), nullptr);
    EXPECT_EQ(ItemReminder::findWithID(QVariant(), context, nullptr), nullptr);
    EXPECT_EQ(ItemReminder::findWithID(42, nullptr, nullptr), nullptr);
    // The refused calls above must not leave a row behind, since findWithID makes a reminder when
    // a valid id is unknown.
    EXPECT_TRUE(context->fetch(FetchRequest(ItemReminder::entityName())).isEmpty());

    // The default date is an hour after the real current time, so it is bracketed by clock
    // readings taken before and after the call.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    ItemReminder* made = ItemReminder::findWithID(42, context, nullptr);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->identifier(), 42);
    EXPECT_EQ(made->timestamp(), 0);
    EXPECT_EQ(made->item(), nullptr);
    EXPECT_GE(made->reminder_date(), before.addSecs(3600));
    EXPECT_LE(made->reminder_date(), QDateTime::currentDateTimeUtc().addSecs(3600));
    // The second lookup has to return the row made by the first instead of adding a duplicate.
    EXPECT_EQ(ItemReminder::findWithID(42, context, nullptr), made);

    TODOItem* item = newItem();
    ItemReminder* own = newReminder(item, kNow, Once);
    own->setIdentifier(7);
    EXPECT_EQ(ItemReminder::findWithID(7, context, item), own);
}

TEST_F(ReminderTest, CopyingOnlyOntoAnOlderReminder)
{
    ItemReminder* source = newReminder(newItem(), kNow, Weekly);
    source->setIdentifier(5);
    source->setNotes(QStringLiteral("call back"));
    source->setRemind_all_followers(true);
    source->setTimestamp(200);
    source->setEdited_since(1);

    TODOItem* targetItem = newItem();
    ItemReminder* same = newReminder(targetItem, local(2024, 1, 1, 9), Once);
    same->setTimestamp(200);
    // Equal timestamps, 200 and 200, do not count as older, so nothing is copied.
    source->copyTo(same);
    EXPECT_EQ(same->reminder_date(), local(2024, 1, 1, 9));
    EXPECT_TRUE(same->notes().isNull());

    // Starting out disabled makes the copied enabled flag visible.
    ItemReminder* older = newReminder(targetItem, local(2024, 1, 1, 9), Once, false);
    older->setTimestamp(100);
    older->setEdited_since(0);
    source->copyTo(older);
    EXPECT_EQ(older->identifier(), 5);
    EXPECT_TRUE(older->enabled());
    EXPECT_EQ(older->notes(), QStringLiteral("call back"));
    EXPECT_TRUE(older->remind_all_followers());
    EXPECT_EQ(older->reminder_date(), kNow);
    EXPECT_EQ(older->repeat_after(), Weekly);
    EXPECT_EQ(older->timestamp(), 200);
    // The source has 1 here and the target keeps its 0; like the item link below, the edit mark
    // belongs to the target and is not copied.
    EXPECT_EQ(older->edited_since(), 0);
    EXPECT_EQ(older->item(), targetItem);
}

TEST_F(ReminderTest, ValidUnlessDatedBefore1970)
{
    ItemReminder* reminder = newReminder(newItem(), QDateTime(), Once);
    EXPECT_TRUE(reminder->isValid());
    // The limit is the epoch in UTC and is inclusive: one second earlier is invalid, midnight
    // itself is valid, and so is a missing date.
    reminder->setReminder_date(QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59), Qt::UTC));
    EXPECT_FALSE(reminder->isValid());
    reminder->setReminder_date(QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_TRUE(reminder->isValid());
}

} // namespace
