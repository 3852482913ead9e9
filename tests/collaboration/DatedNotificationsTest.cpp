/*
 * Checks which due, start and reminder dates of items become notifications, when, and how often. A
 * test stores items, makes the manager, moves the driven clock and reads what the center lists.
 * The first rebuild comes 20 seconds after the manager is made and later ones every
 * kRescheduleSeconds, so nothing is told before the clock moves. Delivery records live in
 * defaults, apart from the center's list, so emptying the center shows whether a date would be
 * told twice.
 */
#include "NotificationFixture.h"

#include "model/ItemReminder.h"
#include "model/ListTag.h"
#include "model/TagManager.h"

namespace {

class DatedNotificationsTest : public NotificationFixture
{
protected:
    void SetUp() override
    {
        NotificationFixture::SetUp();
        project = storedProject();
    }

    // An open item of the signed-in user with a due date, in the store.
    TODOItem* dueItem(const QString& name, qint64 serverID, const QDateTime& due)
    {
        TODOItem* item = storedItem(project, name, serverID);
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { item->setDueDate(due); });
        return item;
    }

    // A repeat of 0 makes a reminder that comes once; 2 repeats it daily, as the test of the
    // repeating reminder shows. The case table calls this from a setUp that already runs inside
    // such a block, so the two blocks nest.
    void withReminder(TODOItem* item, const QDateTime& date, int repeat)
    {
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            auto* reminder = context->insert<ItemReminder>();
            reminder->setEnabled(true);
            reminder->setReminder_date(date);
            reminder->setRepeat_after(repeat);
            item->setReminder(reminder);
        });
    }

    // Sorted, so that a comparison does not depend on the order of delivery; expected lists must
    // be in sorted order too. Duplicates are kept, so a kind told twice fails the test.
    QStringList types() const
    {
        QStringList listed;
        for (const UserNotification& notification : center->deliveredNotifications())
            listed.append(notification.userInfo.value(QXNotificationManager::kTypeKey).toString());
        listed.sort();
        return listed;
    }

    TODOList* project = nullptr;
};

TEST_F(DatedNotificationsTest, ADueDateIsToldWhenItComesAndNeverAgainAlsoAfterARestart)
{
    const QDateTime due = time.now().addSecs(3600);
    TODOItem* item = dueItem(QStringLiteral("Pay rent"), 1001, due);
    makeManager();
    time.advanceSeconds(20);
    // The key joins type, server ID and date in milliseconds. The timer's type is "Item Due
    // Scheduled" and the delivery record's is "Item Due", so a waiting timer is not mistaken for a
    // delivery.
    const QString timerKey = QStringLiteral("notify_Item Due Scheduled_1001_%1").arg(due.toMSecsSinceEpoch());
    EXPECT_EQ(manager->scheduledKeys(), QStringList{timerKey});
    EXPECT_TRUE(titles().isEmpty());

    time.advanceTo(due);
    ASSERT_EQ(titles(), QStringList{QStringLiteral("Pay rent")});
    const UserNotification told = center->deliveredNotifications().first();
    EXPECT_TRUE(told.subtitle.startsWith(QStringLiteral("Due on "))) << told.subtitle.toStdString();
    EXPECT_EQ(told.userInfo.value(QXNotificationManager::kDateKey).toDateTime(), due);
    EXPECT_EQ(item->attentionNeededState(), 1);
    EXPECT_TRUE(manager->isAttentionNeeded(item));
    EXPECT_TRUE(defaults->contains(QStringLiteral("notify_Item Due_1001_%1").arg(due.toMSecsSinceEpoch())));
    EXPECT_TRUE(manager->scheduledKeys().isEmpty());

    center->removeAllDeliveredNotifications();
    time.advanceSeconds(QXNotificationManager::kRescheduleSeconds);
    EXPECT_TRUE(titles().isEmpty()) << "the delivery record stops a second notification";

    // A restart is played by a new center and manager over the same defaults and store. The extra
    // 20 seconds take in the new manager's first rebuild besides a periodic one.
    center = makeCenter();
    makeManager();
    time.advanceSeconds(QXNotificationManager::kRescheduleSeconds + 20);
    EXPECT_TRUE(titles().isEmpty()) << "nor after a restart";
}

TEST_F(DatedNotificationsTest, APastDueDateIsToldAtTheFirstRebuildUnlessItLiesBeforeTheLastFullSync)
{
    dueItem(QStringLiteral("Late"), 1001, time.now().addSecs(-3600));
    dueItem(QStringLiteral("Ancient"), 1002, lastFullSync->addSecs(-1));
    makeManager();
    time.advanceSeconds(19);
    EXPECT_TRUE(titles().isEmpty());
    time.advanceSeconds(1);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Late")});
}

TEST_F(DatedNotificationsTest, AMovedDueDateIsToldAgainOnceTheEarlierNotificationIsGone)
{
    TODOItem* item = dueItem(QStringLiteral("Moving"), 1001, time.now().addSecs(-3600));
    makeManager();
    time.advanceSeconds(20);
    ASSERT_EQ(titles().size(), 1);

    // The clock stands 20 s after the manager was made, so the new date lies at 3620 s, between
    // the rebuilds at 3600 and 3900 s.
    const QDateTime moved = time.now().addSecs(3600);
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { item->setDueDate(moved); });
    time.advanceTo(moved.addSecs(1));
    EXPECT_EQ(titles().size(), 1) << "one due notification of an item is shown at a time";
    // A date that was held back must leave no record; with one, the rebuild after the center is
    // emptied would take it as told and the user would miss it.
    EXPECT_FALSE(defaults->contains(QStringLiteral("notify_Item Due_1001_%1").arg(moved.toMSecsSinceEpoch())));

    center->removeAllDeliveredNotifications();
    time.advanceSeconds(QXNotificationManager::kRescheduleSeconds);
    ASSERT_EQ(titles().size(), 1);
    EXPECT_EQ(center->deliveredNotifications().first().userInfo.value(QXNotificationManager::kDateKey).toDateTime(), moved);
}

TEST_F(DatedNotificationsTest, OnlyOpenItemsOfActiveProjectsAreToldAndDueAndStartOnlyToTheirOwner)
{
    // Read once for all cases. Each case moves the clock by 20 seconds, 160 for the eight, so
    // dates 3600 seconds ahead are still to come in the last one.
    const QDateTime now = time.now();
    struct Case
    {
        const char* name;
        std::function<void(TODOItem*)> setUp;
        QStringList expected;
    };
    const QList<Case> cases{
        {"mine_with_due_start_and_reminder",
         [&](TODOItem* item) {
             item->setPrimitiveDueDate(now.addSecs(-600));
             item->setPrimitiveStartDate(now.addSecs(-7200));
             withReminder(item, now.addSecs(-300), 2);
         },
         {"Item Due", "Item Reminder"}},
        {"bobs_with_due_start_and_reminder",
         [&](TODOItem* item) {
             // The next case has the same due and start dates on an item of the signed-in user and
             // expects the start to be told, so the owner alone makes the difference here.
             item->setOwnerUsername(kBob);
             item->setPrimitiveDueDate(now.addSecs(3600));
             item->setPrimitiveStartDate(now.addSecs(-600));
             withReminder(item, now.addSecs(-300), 2);
         },
         {"Item Reminder"}},
        {"start_before_a_coming_due_date",
         [&](TODOItem* item) {
             item->setPrimitiveStartDate(now.addSecs(-600));
             item->setPrimitiveDueDate(now.addSecs(3600));
         },
         {"Item Start"}},
        {"start_after_the_due_date",
         [&](TODOItem* item) {
             // The due date first goes 7200 seconds ahead, so the start date is set while it lies
             // before the due date; the last call then puts the due date 600 seconds before the
             // start.
             item->setPrimitiveDueDate(now.addSecs(7200));
             item->setPrimitiveStartDate(now.addSecs(-600));
             item->setPrimitiveDueDate(now.addSecs(-1200));
         },
         {"Item Due"}},
        {"once_only_reminder_missed_while_not_running",
         [&](TODOItem* item) { withReminder(item, now.addSecs(-600), 0); },
         {}},
        {"archived_project",
         [&](TODOItem* item) {
             item->setPrimitiveDueDate(now.addSecs(-600));
             TODOList* archived = storedProject(QStringLiteral("Old"), 2002);
             archived->addTagsObject(TagManager::sharedInstance().getListTagForName(QStringLiteral("archived"), context));
             item->setList(archived);
         },
         {}},
        {"project_deleted_for_everybody",
         [&](TODOItem* item) {
             item->setPrimitiveDueDate(now.addSecs(-600));
             TODOList* gone = storedProject(QStringLiteral("Gone"), 2003);
             gone->setState(1);
             item->setList(gone);
         },
         {}},
        {"trashed_item",
         [&](TODOItem* item) {
             item->setPrimitiveDueDate(now.addSecs(-600));
             item->setState(2);
         },
         {}},
    };
    // A server ID of its own for each item, from 1001 up, keeps the delivery records of one case
    // from matching the next.
    qint64 serverID = 1000;
    for (const Case& test : cases) {
        TODOItem* item = storedItem(project, QString::fromLatin1(test.name), ++serverID);
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { test.setUp(item); });
        makeManager();
        time.advanceSeconds(20);
        EXPECT_EQ(types(), test.expected) << test.name;
        center->removeAllDeliveredNotifications();
        // The item stays in the store, so its state is changed to keep it out of the next case's
        // result.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { item->setState(3); });
    }
}

TEST_F(DatedNotificationsTest, ARepeatingReminderTellsItsLastOccurrenceOnceWhenItsNextTimerIsMade)
{
    // Occurrences fall between two rebuilds (every 300 s from creation).
    const QDateTime first = time.now().addSecs(-47 * 3600 + 100);
    // The stored date is 100 s short of 47 hours ago. Daily occurrences then fall 100 s short of
    // 23 hours ago and 3700 s ahead, the latter between the rebuilds at 3600 and 3900 s.
    TODOItem* item = storedItem(project, QStringLiteral("Stretch"), 1001);
    withReminder(item, first, 2);
    makeManager();
    time.advanceSeconds(20);
    const QDateTime previous = first.addDays(1);
    ASSERT_EQ(titles(), QStringList{QStringLiteral("Stretch")});
    EXPECT_EQ(center->deliveredNotifications().first().userInfo.value(QXNotificationManager::kDateKey).toDateTime(), previous);
    EXPECT_TRUE(center->deliveredNotifications().first().subtitle.startsWith(QStringLiteral("Reminder on ")));
    EXPECT_EQ(item->attentionNeededState(), 1);

    center->removeAllDeliveredNotifications();
    // This stops at 3701 s, after the timer but before a rebuild; the 300 seconds that follow take
    // in the rebuild at 3900 s.
    time.advanceTo(first.addDays(2).addSecs(1));
    EXPECT_TRUE(titles().isEmpty()) << "the timer of an occurrence that is not the stored date tells nothing";
    time.advanceSeconds(QXNotificationManager::kRescheduleSeconds);
    ASSERT_EQ(titles(), QStringList{QStringLiteral("Stretch")}) << "the next rebuild tells it as the last occurrence";
    EXPECT_EQ(center->deliveredNotifications().first().userInfo.value(QXNotificationManager::kDateKey).toDateTime(),
              first.addDays(2));
}

TEST_F(DatedNotificationsTest, AnItemBeingEditedIsTriedAgainEveryMinuteUntilTheEditEnds)
{
    TODOItem* item = dueItem(QStringLiteral("Edited"), 1001, time.now().addSecs(-600));
    rest->setEditingObjects({item}, QStringLiteral("nameTextViewItemViewController"));
    makeManager();
    // Tries at 20 s and 80 s both meet the edit. The last step ends at 140 s, well before the
    // periodic rebuild at 300 s, so the notification can come only from the one-minute retry.
    time.advanceSeconds(20 + 60);
    EXPECT_TRUE(titles().isEmpty());
    rest->setEditingObjects({}, QStringLiteral("nameTextViewItemViewController"));
    time.advanceSeconds(60);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Edited")});
}

TEST_F(DatedNotificationsTest, DeliveryRecordsOfDatesBeforeTheLastFullSyncArePruned)
{
    // Both records hold the same value, the present time, and the test makes no item with server
    // ID 7, so only the date within the key can decide which one goes.
    const QString old = QStringLiteral("notify_Item Due_7_%1").arg(lastFullSync->addSecs(-1).toMSecsSinceEpoch());
    const QString recent = QStringLiteral("notify_Item Due_7_%1").arg(lastFullSync->addSecs(1).toMSecsSinceEpoch());
    defaults->setValue(old, time.now());
    defaults->setValue(recent, time.now());
    makeManager();
    time.advanceSeconds(20);
    EXPECT_FALSE(defaults->contains(old));
    EXPECT_TRUE(defaults->contains(recent));
}

TEST_F(DatedNotificationsTest, BeforeTheFirstFullSyncNothingDatedIsTold)
{
    // With a full sync on record, a due date 600 and a repeating reminder 300 seconds ago would
    // both be told, as the first case of the table above shows.
    lastFullSync.reset();
    TODOItem* item = dueItem(QStringLiteral("Unsynced account"), 1001, time.now().addSecs(-600));
    withReminder(item, time.now().addSecs(-300), 2);
    makeManager();
    time.advanceSeconds(QXNotificationManager::kRescheduleSeconds);
    EXPECT_TRUE(titles().isEmpty());
    EXPECT_TRUE(manager->scheduledKeys().isEmpty());
}

} // namespace
