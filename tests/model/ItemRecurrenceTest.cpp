/*
 * Checks how a repeating item gets its next due date and what completing it does to the document.
 * The first tests call ItemRecurrence alone, with a frequency, a due date and a chosen time zone.
 * The later ones go through ItemLifecycle, which completes the item, makes the next occurrence and
 * links the two. Local time matters throughout: dates may be held in UTC, but repeats follow the
 * local calendar, so a zone has to be in force before a local date is built.
 */
#include "DocumentFixture.h"

#include "model/ItemFile.h"
#include "model/ItemLifecycle.h"
#include "model/ItemRecurrence.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/UndoManager.h"
#include "support/ScopedTimeZone.h"

namespace {

// The date has no zone of its own and means the local time of the zone in force.
QDateTime local(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// The next due date, as the user sees it on the clock of the zone in force.
QDateTime nextLocal(const QString& frequency, const QDateTime& due)
{
    // periodOf gives nothing for a frequency that does not repeat. That becomes an invalid date
    // here, which is what the tables expect for "Never", empty and unknown texts.
    const std::optional<ItemRecurrence::Period> period = ItemRecurrence::periodOf(frequency, due);
    return period ? ItemRecurrence::advance(due, *period).toLocalTime() : QDateTime();
}

TEST(ItemRecurrence, PeriodsFollowTheLocalCalendar)
{
    struct Case
    {
        const char* name;
        const char* frequency;
        QDateTime due;
        QDateTime expected;
    };
    // Has to come before the table, whose dates are built as local times.
    ScopedTimeZone berlin("Europe/Berlin");
    // March 1, 2024 is a Friday, so weekdays move on three days to Monday the 4th. Month steps
    // stop at the last day of a shorter month: January 31 gives February 29 in 2024 and February
    // 28 in 2023, and three months from November 30 give February 29.
    const Case cases[] = {
        {"weekdays from a Friday", "Weekdays", local(2024, 3, 1, 9), local(2024, 3, 4, 9)},
        {"weekdays from a Saturday", "Weekdays", local(2024, 3, 2, 9), local(2024, 3, 4, 9)},
        {"weekdays from a Sunday", "Weekdays", local(2024, 3, 3, 9), local(2024, 3, 4, 9)},
        {"weekdays from a Thursday", "Weekdays", local(2024, 2, 29, 9), local(2024, 3, 1, 9)},
        {"monthly from January 31 in a leap year", "Monthly", local(2024, 1, 31, 9), local(2024, 2, 29, 9)},
        {"monthly from January 31", "Monthly", local(2023, 1, 31, 9), local(2023, 2, 28, 9)},
        {"quarterly from November 30", "Quarterly", local(2023, 11, 30, 9), local(2024, 2, 29, 9)},
        {"semesterly", "Semesterly", local(2023, 8, 31, 9), local(2024, 2, 29, 9)},
        {"yearly from February 29", "Yearly", local(2024, 2, 29, 9), local(2025, 2, 28, 9)},
        {"biweekly", "Biweekly", local(2024, 3, 1, 9), local(2024, 3, 15, 9)},
        {"4-weekly", "4-weekly", local(2024, 3, 1, 9), local(2024, 3, 29, 9)},
        {"never", "Never", local(2024, 3, 1, 9), QDateTime()},
        {"no frequency", "", local(2024, 3, 1, 9), QDateTime()},
        {"unknown text", "Hourly", local(2024, 3, 1, 9), QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nextLocal(QString::fromLatin1(c.frequency), c.due), c.expected);
    }
}

// Daily, weekly and monthly repeats across the changes of the clocks keep their local time of day
// and land on the next calendar day, week or month; a time the change skips moves on by the skip.
TEST(ItemRecurrence, RepeatsKeepTheirLocalTimeAcrossDaylightSavingChanges)
{
    // Day and time are kept apart because the table is built before the zone of a case is in
    // force. The loop joins them into a date once it is.
    struct Case
    {
        const char* zone;
        const char* name;
        const char* frequency;
        QDate dueDay;
        QTime dueTime;
        QDate nextDay;
        QTime nextTime;
    };
    const QTime nine(9, 0);
    const QTime midnight(0, 0);
    // Counting hours would fail here: from March 30 at 9:00 in Berlin to the next day at 9:00 is
    // 23 hours, so adding 24 would give 10:00. On March 31 the clock jumps from 2:00 to 3:00, so
    // 2:30 becomes 3:30. In Santiago the jump on September 8 is at midnight, which becomes 1:00.
    const Case cases[] = {
        {"Europe/Berlin", "daily into summer time", "Daily", {2024, 3, 30}, nine, {2024, 3, 31}, nine},
        {"Europe/Berlin", "weekly into winter time", "Weekly", {2024, 10, 21}, nine, {2024, 10, 28}, nine},
        {"Europe/Berlin", "monthly into summer time", "Monthly", {2024, 3, 15}, {18, 0}, {2024, 4, 15}, {18, 0}},
        {"Europe/Berlin", "daily at midnight into winter time", "Daily", {2024, 10, 26}, midnight, {2024, 10, 27}, midnight},
        {"Europe/Berlin", "a skipped time moves on by the skip", "Daily", {2024, 3, 30}, {2, 30}, {2024, 3, 31}, {3, 30}},
        {"Pacific/Auckland", "daily into summer time", "Daily", {2024, 9, 28}, nine, {2024, 9, 29}, nine},
        {"Pacific/Auckland", "weekly into summer time", "Weekly", {2024, 9, 25}, {18, 0}, {2024, 10, 2}, {18, 0}},
        {"Pacific/Auckland", "monthly into winter time", "Monthly", {2024, 3, 10}, {8, 0}, {2024, 4, 10}, {8, 0}},
        {"Pacific/Auckland", "daily into the repeated hour", "Daily", {2024, 4, 6}, {2, 30}, {2024, 4, 7}, {2, 30}},
        {"America/Santiago", "daily at midnight into winter time", "Daily", {2024, 4, 6}, midnight, {2024, 4, 7}, midnight},
        {"America/Santiago", "daily into the repeated hour", "Daily", {2024, 4, 5}, {23, 30}, {2024, 4, 6}, {23, 30}},
        {"America/Santiago", "weekly at midnight into winter time", "Weekly", {2024, 4, 1}, midnight, {2024, 4, 8}, midnight},
        {"America/Santiago", "monthly into winter time", "Monthly", {2024, 3, 6}, {12, 0}, {2024, 4, 6}, {12, 0}},
        {"America/Santiago", "daily into summer time", "Daily", {2024, 9, 7}, nine, {2024, 9, 8}, nine},
        {"America/Santiago", "a skipped midnight becomes the first hour of the day", "Daily", {2024, 9, 7}, midnight,
         {2024, 9, 8}, {1, 0}},
        {"America/Santiago", "weekly into summer time", "Weekly", {2024, 9, 2}, {7, 0}, {2024, 9, 9}, {7, 0}},
        {"America/Santiago", "monthly into summer time", "Monthly", {2024, 8, 20}, nine, {2024, 9, 20}, nine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.zone) + ": " + c.name);
        ScopedTimeZone zone(c.zone);
        const QDateTime due(c.dueDay, c.dueTime);
        ASSERT_TRUE(due.isValid());
        // As the store keeps it.
        const QDateTime next = nextLocal(QString::fromLatin1(c.frequency), due.toUTC());
        EXPECT_EQ(next.date(), c.nextDay);
        EXPECT_EQ(next.time(), c.nextTime);
    }
}

class ItemLifecycleTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first, since it provides the document that the project is made in.
        DocumentFixture::SetUp();
        project = document->newProjectToCopy();
        project->setId_(77);
    }

    TODOItem* repeatingItem(const QString& frequency, const QDateTime& due)
    {
        // Quadrant 2 and index 500 are what the next occurrence must take over, while the server
        // ID and version set below are what it must not have.
        TODOItem* item = document->newItemForProject(project, QStringLiteral("Water the plants"), 2, 500);
        item->setFrequency(frequency);
        item->setDueDate(due);
        item->setServerID(4242);
        item->setVersionID(9);
        return item;
    }

    // Returns the next occurrence, or null if the item does not recur. The time is passed in and
    // not read from the clock, so completion and creation dates can be compared exactly.
    TODOItem* complete(TODOItem* item) { return ItemLifecycle::markWithCompletionPercentage(item, 100, *document, now); }

    TODOList* project = nullptr;
    // A Tuesday at noon, five hours before the due time most tests use.
    const QDateTime now = local(2024, 3, 5, 12);
};

TEST_F(ItemLifecycleTest, CompletingARepeatingItemMakesItsNextOccurrence)
{
    // Due on a Tuesday, starting the Monday before.
    TODOItem* item = repeatingItem(QStringLiteral("Weekly"), local(2024, 3, 5, 17));
    // Start and due date must move by the same week: March 4 to 11 and March 5 to 12, each at its
    // own time of day.
    item->setStartDate(local(2024, 3, 4, 9));
    item->setDescriptionText(QStringLiteral("All of them"));
    item->addTagsObject(document->newTagWithName(QStringLiteral("home"), item));
    document->newFileForItem(item)->setIdd(31);

    TODOItem* next = complete(item);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(item->state(), 1);
    EXPECT_EQ(item->completionDate(), now);
    EXPECT_EQ(next->state(), 0);
    EXPECT_EQ(next->completionPercentage(), 0);
    EXPECT_FALSE(next->completionDate().isValid());
    EXPECT_EQ(next->dueDate().toLocalTime(), local(2024, 3, 12, 17));
    EXPECT_EQ(next->startDate().toLocalTime(), local(2024, 3, 11, 9));
    EXPECT_EQ(next->creationDate(), now);
    // The two are linked by their local numbers, as the new occurrence has no server ID yet.
    EXPECT_EQ(item->childID(), next->id_());
    EXPECT_EQ(next->parentID(), item->id_());
    // The link must not be copied along: 0 says that no occurrence has been made from this one so
    // far.
    EXPECT_EQ(next->childID(), 0);
    // Same place and contents, a new identity, the tags but not the files.
    EXPECT_EQ(next->list(), project);
    EXPECT_EQ(next->quadrant(), 2);
    EXPECT_EQ(next->index(), 500);
    EXPECT_EQ(next->name(), item->name());
    EXPECT_EQ(next->descriptionText(), item->descriptionText());
    EXPECT_EQ(next->serverID(), 0);
    EXPECT_FALSE(next->hasValueAt(TODOItem::versionIDAttribute));
    EXPECT_NE(next->id_(), item->id_());
    EXPECT_EQ(next->getTagNames(), QStringList{QStringLiteral("home")});
    EXPECT_EQ(TagManager::queuedChanges(next).size(), 1) << "the tag is sent once the occurrence is on the server";
    EXPECT_TRUE(next->files().isEmpty());
    EXPECT_EQ(item->files().size(), 1);
}

TEST_F(ItemLifecycleTest, RecurrenceRules)
{
    struct Case
    {
        const char* name;
        const char* frequency;
        QDateTime due;
        QDateTime until; // invalid: none
        bool recurs;
    };
    // The until date counts as a whole day. With the next due date on March 6 at 17:00, an until
    // date of March 6 at 0:00 still allows it, though it is earlier as a time; March 5 at 23:00
    // does not.
    const Case cases[] = {
        {"until date on the day of the next due date", "Daily", local(2024, 3, 5, 17), local(2024, 3, 6, 0), true},
        {"until date equal to the next due date", "Daily", local(2024, 3, 5, 17), local(2024, 3, 6, 17), true},
        {"next due date after the until date", "Daily", local(2024, 3, 5, 17), local(2024, 3, 5, 23), false},
        {"no due date", "Daily", QDateTime(), QDateTime(), false},
        {"never", "Never", local(2024, 3, 5, 17), QDateTime(), false},
        {"unknown frequency", "Fortnightly", local(2024, 3, 5, 17), QDateTime(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TODOItem* item = repeatingItem(QString::fromLatin1(c.frequency), c.due);
        item->setUntilDate(c.until);
        EXPECT_EQ(complete(item) != nullptr, c.recurs);
        // The item itself is completed in every case, whether or not another follows.
        EXPECT_EQ(item->state(), 1);
    }

    // Completed, reopened and completed again: one occurrence only.
    TODOItem* item = repeatingItem(QStringLiteral("Daily"), local(2024, 3, 5, 17));
    TODOItem* first = complete(item);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ItemLifecycle::markWithCompletionPercentage(item, 0, *document, now), nullptr);
    EXPECT_EQ(item->state(), 0);
    EXPECT_FALSE(first->isDeleted()) << "reopening takes no occurrence back";
    // The item already has its occurrence from the first completion, so null comes back instead of
    // a second one for the same day.
    EXPECT_EQ(complete(item), nullptr);
}

// A daily repeat completed day after day across the changes of the clocks, saved after every
// step: each occurrence falls on the next day, never on the same day twice and never a day later,
// and a time outside the skipped or repeated hour stays what it was.
TEST_F(ItemLifecycleTest, AChainOfOccurrencesFallsOnEveryNextDay)
{
    for (const char* zoneName : {"Europe/Berlin", "Pacific/Auckland", "America/Santiago"}) {
        ScopedTimeZone zone(zoneName);
        // Six steps from each start cross a change of the clocks in at least one of the zones:
        // Berlin on March 31 and October 27, Auckland on April 7 and September 29, Santiago on the
        // night to April 7 and on September 8.
        for (const QDate& start : {QDate(2024, 3, 27), QDate(2024, 4, 3), QDate(2024, 9, 5), QDate(2024, 9, 26),
                                   QDate(2024, 10, 24)}) {
            for (const QTime& time : {QTime(0, 0), QTime(9, 0), QTime(23, 30)}) {
                SCOPED_TRACE(QStringLiteral("%1 from %2 %3").arg(QLatin1String(zoneName), start.toString(Qt::ISODate),
                                                                  time.toString()).toStdString());
                TODOItem* item = repeatingItem(QStringLiteral("Daily"), QDateTime(start, time));
                for (int day = 1; day <= 6; ++day) {
                    // Goes on from the new occurrence, so each due date is worked out from the one
                    // before and an error would carry through the chain.
                    item = complete(item);
                    ASSERT_NE(item, nullptr);
                    ASSERT_TRUE(document->saveContext());
                    const QDateTime due = item->dueDate().toLocalTime();
                    // Measured from the start and not from the previous step, so a day lost or
                    // doubled anywhere shows up.
                    EXPECT_EQ(due.date(), start.addDays(day));
                    // Midnight is left out because it does not exist in Santiago on September 8,
                    // where the occurrence falls at 1:00. Its date is still checked above.
                    if (time != QTime(0, 0)) {
                        EXPECT_EQ(due.time(), time);
                    }
                }
            }
        }
    }
}

// Undoing a completion takes the occurrence to the trash (a change the server hears of) and lets
// the item recur again; redoing brings the occurrence back.
TEST_F(ItemLifecycleTest, UndoingACompletionTrashesItsOccurrence)
{
    TODOItem* item = repeatingItem(QStringLiteral("Daily"), local(2024, 3, 5, 17));
    // Making the item can be undone too. Its changes are processed first and then dropped from the
    // undo stack, so that the completion is the one thing left to undo.
    context->processPendingChanges();
    UndoManager* undo = context->undoManager();
    undo->removeAllActions();

    TODOItem* next = complete(item);
    ASSERT_NE(next, nullptr);
    // Processing the pending changes before undo() lets the completion and its new occurrence be
    // taken back together, in one step.
    context->processPendingChanges();
    undo->undo();
    context->processPendingChanges();
    EXPECT_EQ(item->state(), 0);
    EXPECT_EQ(item->childID(), 0);
    EXPECT_FALSE(next->isDeleted());
    // State 2 is the trash. The occurrence is kept as a row with a changed state and is not
    // deleted.
    EXPECT_EQ(next->state(), 2);
    EXPECT_EQ(next->dueDate().toLocalTime(), local(2024, 3, 6, 17)) << "the occurrence keeps what it was made with";
    // One undo has taken back everything, so no half of the completion is left on the stack.
    EXPECT_FALSE(undo->canUndo());

    undo->redo();
    context->processPendingChanges();
    EXPECT_EQ(item->state(), 1);
    // The same row is linked again, so redoing does not make a second occurrence.
    EXPECT_EQ(item->childID(), next->id_());
    EXPECT_EQ(next->state(), 0);
}

TEST_F(ItemLifecycleTest, CompletionPercentagesCompleteOrReopen)
{
    TODOItem* item = document->newItemForProject(project, QStringLiteral("Call Ann"));
    const QDateTime earlier = local(2024, 3, 1, 8);
    // The date is there before the item is completed, as if from an earlier completion, and
    // completing must not replace it with now.
    item->setCompletionDate(earlier);
    ItemLifecycle::markWithCompletionPercentage(item, 100, *document, now);
    EXPECT_EQ(item->completionDate(), earlier) << "a second completion keeps the first date";

    // Anything below 100 reopens a completed item: the percentage is kept as given and the
    // completion date is cleared.
    ItemLifecycle::markWithCompletionPercentage(item, 60, *document, now);
    EXPECT_EQ(item->state(), 0);
    EXPECT_EQ(item->completionPercentage(), 60);
    EXPECT_FALSE(item->completionDate().isValid());

    ItemLifecycle::markAsTrashed(item);
    ItemLifecycle::markWithCompletionPercentage(item, 60, *document, now);
    EXPECT_EQ(item->state(), 2) << "a trashed item stays in the trash";
    // stateForCompletion goes by the percentage alone: it answers 1 or 0 although the item was put
    // in the trash above. The limit is exactly 100, as 99 still counts as open.
    item->setCompletionPercentage(100);
    EXPECT_EQ(ItemLifecycle::stateForCompletion(*item), 1);
    item->setCompletionPercentage(99);
    EXPECT_EQ(ItemLifecycle::stateForCompletion(*item), 0);
}

} // namespace
