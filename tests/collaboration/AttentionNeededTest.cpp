/*
 * Checks which items enter the list of items needing attention, how the list is ordered and
 * counted, and what takes items off again: read receipts, merges, a look at the item, clearing
 * all, deletion, or the closing of the store. Most tests store items with a reason and an unread
 * change, add them through the notification manager, then change the item or the fake server and
 * look at the manager, the array controller and the user's stored list. Time moves by the
 * fixture's clock, while requests complete in the event loop and have to be waited for.
 */
#include "NotificationFixture.h"

#include "collaboration/AttentionNeededArrayController.h"
#include "model/TagManager.h"
#include "model/Utils.h"
#include "platform/NotificationCenter.h"
#include "platform/UndoManager.h"
#include "sync/ItemUpdaterLoop.h"

#include <QSignalSpy>

namespace {

class AttentionNeededTest : public NotificationFixture
{
protected:
    // The base fixture comes first, since the project is stored in what it sets up; the manager is
    // made last, with the project already there.
    void SetUp() override
    {
        NotificationFixture::SetUp();
        project = storedProject();
        makeManager();
    }

    // An item of the signed-in user with an unread change that needs attention for `reason`.
    TODOItem* listedItem(const QString& name, qint64 serverID, int reason, qint64 timestamp = 0)
    {
        TODOItem* item = storedItem(project, name, serverID);
        // Changes made in this block leave no undo step and no upload mark, which the test of the
        // list's order relies on when it expects both to be absent.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            item->setAttentionNeededState(reason);
            // No read mark is set here, so this change counts as unread. Tests make the item read
            // by moving the mark to kServerStart + 100 or later.
            item->setLastAttention(qint64(kServerStart) + 100);
            if (timestamp)
                item->setTimestamp(timestamp);
        });
        manager->addToAttentionNeeded(item);
        return item;
    }

    // Names in the order the views show, which differs from the order of the user's stored list.
    QStringList shownNames() const
    {
        QStringList names;
        for (TODOItem* item : manager->attentionNeededArrayController().arrangedObjects())
            names.append(item->name());
        return names;
    }

    TODOList* project = nullptr;
};

// The item is the user's own and passes the base rule throughout, so reason 4 is allowed in all
// four rows. Reason 1 is allowed too, and 7, which is no known reason, in none.
TEST_F(AttentionNeededTest, ReasonsZeroTwoThreeFiveAndSixNeedAnUnreadChangeOneNeverAndFourOnlyTheBaseRule)
{
    struct Case
    {
        const char* name;
        bool hasAttention;
        qint64 lastRead;
        std::array<bool, 8> allowed; // reasons 0 to 7
    };
    // The read mark is compared strictly: one second before this value the change is still unread,
    // at exactly this value it is read.
    const qint64 attention = qint64(kServerStart) + 100;
    const QList<Case> cases{
        {"unread", true, 0, {true, true, true, true, true, true, true, false}},
        {"read_before_the_change", true, attention - 1, {true, true, true, true, true, true, true, false}},
        {"read_at_the_change", true, attention, {false, true, false, false, true, false, false, false}},
        {"no_change_needing_attention", false, 0, {false, true, false, false, true, false, false, false}},
    };
    TODOItem* item = storedItem(project, QStringLiteral("Rules"), 1001);
    for (const Case& test : cases) {
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            // Both fields are set for each case because the same item serves them all.
            item->setLastAttention(test.hasAttention ? std::optional<qint64>(attention) : std::nullopt);
            item->setLastRead(test.lastRead);
        });
        for (unsigned reason = 0; reason < 8; ++reason)
            EXPECT_EQ(manager->defaultConditionForAttentionNeededState(reason, item), test.allowed[reason])
                << test.name << " reason " << reason;
    }
}

// Each case changes one thing about an otherwise acceptable item and asks twice: first with the
// reason it was stored with, then with reason 1. State 1, completed, passes the base rule, while
// state 2, trashed, does not.
TEST_F(AttentionNeededTest, TheBaseRuleLetsThroughNamedSyncedOpenItemsOfActiveProjectsThatTheUserOwnsOrFollows)
{
    struct Case
    {
        const char* name;
        std::function<void(TODOItem*)> change;
        bool allowed;
        bool allowedByHand; // reason 1 wins over all but the missing name
    };
    const QList<Case> cases{
        {"owned", [](TODOItem*) {}, true, true},
        {"unnamed", [](TODOItem* item) { item->setName(QString()); }, false, false},
        {"not_on_the_server", [](TODOItem* item) { item->setServerID(0); }, false, true},
        {"trashed", [](TODOItem* item) { item->setState(2); }, false, true},
        {"completed", [](TODOItem* item) { item->setState(1); }, true, true},
        {"owned_by_bob", [](TODOItem* item) { item->setOwnerUsername(kBob); }, false, true},
        {"followed_bob_item",
         [](TODOItem* item) {
             item->setOwnerUsername(kBob);
             item->setFollowing(true);
         },
         true, true},
        {"project_left", [&](TODOItem* item) { item->getProject()->setState(2); }, false, true},
        {"project_archived",
         [&](TODOItem* item) {
             item->getProject()->addTagsObject(TagManager::sharedInstance().getListTagForName(QStringLiteral("archived"), context));
         },
         false, true},
        {"inbox_item", [](TODOItem* item) { item->setList(nullptr); }, true, true},
        {"shown_in_the_panel", [&](TODOItem* item) { mainWindow.shown = item; }, false, true},
    };
    qint64 serverID = 1000;
    for (const Case& test : cases) {
        // Some cases change the project itself, so each gets its own. The ids stay apart: the
        // first round makes project 4000 and item 1001, the next project 4001 and item 1002.
        TODOList* own = storedProject(QString::fromLatin1(test.name), 3000 + serverID);
        TODOItem* item = storedItem(own, QStringLiteral("Item"), ++serverID);
        // Cleared before the change runs, since the last case sets it to the item under test.
        mainWindow.shown = nullptr;
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { test.change(item); });
        EXPECT_EQ(manager->canBeAddedToAttentionNeeded(item), test.allowed) << test.name;
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { item->setAttentionNeededState(1); });
        EXPECT_EQ(manager->canBeAddedToAttentionNeeded(item), test.allowedByHand) << test.name;
    }
    mainWindow.shown = nullptr;
    // With nobody signed in there is no user to compare the owner with, so Bob's item, refused
    // above, is let through.
    account->setUserWithEmail(QString());
    TODOItem* bobs = storedItem(project, QStringLiteral("Anyone's"), 2001);
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { bobs->setOwnerUsername(kBob); });
    EXPECT_TRUE(manager->canBeAddedToAttentionNeeded(bobs)) << "nobody signed in";
}

TEST_F(AttentionNeededTest, TheListShowsStarredItemsFirstThenTheNewestAndKeepsTheSelection)
{
    AttentionNeededArrayController& list = manager->attentionNeededArrayController();
    QSignalSpy counted(&list, &AttentionNeededArrayController::countChanged);
    // Drops the steps left by the setup, so that canUndo() below speaks only of what the list did.
    context->undoManager()->removeAllActions();
    TODOItem* old = listedItem(QStringLiteral("old"), 1001, 3, 100);
    TODOItem* newer = listedItem(QStringLiteral("newer"), 1002, 3, 200);
    // The starred item has the oldest timestamp, 50, so only its star can bring it to the front.
    TODOItem* starred = listedItem(QStringLiteral("starred"), 1003, 3, 50);
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { starred->setStarred(true); });
    list.rearrangeObjects();
    EXPECT_EQ(shownNames(), (QStringList{"starred", "newer", "old"}));
    EXPECT_EQ(list.count(), 3);
    // One signal for each of the three adds; starring and rearranging leave the count alone and
    // send none.
    EXPECT_EQ(counted.size(), 3);

    list.setSelectedObjects({newer});
    // Adding an item already listed moves it to the front of the stored list without a second
    // entry, so the size stays 3. The selection must survive this.
    manager->addToAttentionNeeded(old);
    EXPECT_EQ(list.selectedObjects(), QList<TODOItem*>{newer});
    EXPECT_EQ(account->currentUser()->attentionNeeded().first()->name(), QStringLiteral("old"))
        << "the stored list has the newest entry first";
    EXPECT_EQ(account->currentUser()->attentionNeeded().size(), 3);
    EXPECT_FALSE(context->undoManager()->canUndo()) << "the list is no user edit";
    for (TODOItem* item : list.arrangedObjects())
        EXPECT_EQ(item->edited_since(), 0) << "and nothing is marked for upload";

    struct Counter
    {
        qint64 count;
        const char* text;
    };
    // 99 is the last number written out; from 100 on the text stays the same.
    for (const Counter& counter : {Counter{0, "0"}, Counter{99, "99"}, Counter{100, ">99"}, Counter{1234, ">99"}})
        EXPECT_EQ(AttentionNeededArrayController::counterText(counter.count), QString::fromLatin1(counter.text));
}

TEST_F(AttentionNeededTest, ReadReceiptsTakeReadItemsOffAndNeverMoveTheReadMarkBack)
{
    TODOItem* assigned = listedItem(QStringLiteral("assigned"), 1001, 3);
    TODOItem* flagged = listedItem(QStringLiteral("flagged"), 1002, 1);
    TODOItem* followed = listedItem(QStringLiteral("followed"), 1003, 4);
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { followed->setLastRead(qint64(kServerStart) + 500); });
    const double me = double(myID());
    // Seeds a comment by the signed-in user that marks the item as read at the given time.
    const auto receipt = [&](qint64 itemID, qint64 read) {
        server.comments().seed({{"author", me}, {"is_read", true}, {"item", server.items().uriFor(itemID)}, {"timestamp", double(read)}});
    };
    // Equal to the time of the item's change, the earliest receipt that counts as having read it.
    receipt(1001, qint64(kServerStart) + 100);
    // Later than the change, yet the item stays, because reason 1 does not depend on reading.
    receipt(1002, qint64(kServerStart) + 200);
    // Later than the change but older than the mark of 500 set above, so the mark must not move.
    // The item stays because reason 4 asks only for the base rule.
    receipt(1003, qint64(kServerStart) + 150);
    // No item here has this id, but the receipt is the newest, so it still decides where the next
    // request starts.
    receipt(9999, qint64(kServerStart) + 300);

    // The count is the total since the test began, so each later wait asks for one more than the
    // last.
    const auto receiptsFetched = [&](int count) {
        return testsupport::waitUntil([&] { return server.requestLog().count("GET", "comment/*") == count; });
    };
    time.advanceSeconds(2);
    ASSERT_TRUE(receiptsFetched(1));
    // Nothing has been received yet, so the first request carries no lower bound.
    EXPECT_TRUE(server.requestLog().last("GET", "comment/*")->queryValue("timestamp__gte").isEmpty());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !manager->isAttentionNeeded(assigned); }));
    EXPECT_EQ(assigned->attentionNeededState(), 0);
    EXPECT_TRUE(manager->isAttentionNeeded(flagged));
    EXPECT_TRUE(manager->isAttentionNeeded(followed));
    EXPECT_EQ(followed->lastRead(), qint64(kServerStart) + 500) << "an older receipt does not move the mark back";
    EXPECT_EQ(shownNames(), (QStringList{"followed", "flagged"}));

    time.advanceSeconds(QXNotificationManager::kConsistencySeconds);
    ASSERT_TRUE(receiptsFetched(2));
    EXPECT_EQ(server.requestLog().last("GET", "comment/*")->queryValue("timestamp__gte"),
              Utils::dateFormatter().stringFromDate(QDateTime::fromSecsSinceEpoch(qint64(kServerStart) + 300, Qt::UTC)))
        << "the next request asks from the newest receipt on";

    // Switching the user has to forget the bound of +300, which belongs to the previous user's
    // receipts.
    User bob = User::fromJSON(server.user(kBob));
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { account->currentUser()->setMe(bob); });
    manager->updateAttentionNeededWithReadReceipts();
    ASSERT_TRUE(receiptsFetched(3));
    EXPECT_TRUE(server.requestLog().last("GET", "comment/*")->queryValue("timestamp__gte").isEmpty())
        << "another user's receipts are asked for from the start";
}

TEST_F(AttentionNeededTest, ReadReceiptsWaitForTheSessionSoNoRefusedRequestStopsTheSync)
{
    rest->setIsOnline(false);
    time.advanceSeconds(2);
    // Real time for a stray request to reach the server; without it a count of 0 would prove
    // little.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(server.requestLog().count("GET", "comment/*"), 0);

    rest->setIsOnline(true);
    // Going online is followed by a whole period, after which exactly one request is expected: the
    // round missed while offline is not made up for by a second.
    time.advanceSeconds(QXNotificationManager::kConsistencySeconds);
    EXPECT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("GET", "comment/*") == 1; }));
}

TEST_F(AttentionNeededTest, ClearingAllEmptiesTheListAndWithdrawsEveryNotification)
{
    TODOItem* first = listedItem(QStringLiteral("first"), 1001, 3);
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { first->setFollowing(true); });
    // Added again now that the user follows it; both the item and its project are then expected to
    // be highlighted.
    manager->addToAttentionNeeded(first);
    EXPECT_TRUE(first->highlight());
    EXPECT_TRUE(project->highlight());
    listedItem(QStringLiteral("second"), 1002, 1);
    // Carries no type and no server id, so it can only be withdrawn by clearing all, not through
    // an item.
    UserNotification shown;
    shown.title = QStringLiteral("3 Modified Items");
    center->deliverNotification(shown);

    manager->removeAllNotifications();
    EXPECT_EQ(manager->attentionNeededArrayController().count(), 0);
    EXPECT_TRUE(account->currentUser()->attentionNeeded().isEmpty());
    EXPECT_FALSE(first->highlight());
    EXPECT_EQ(first->attentionNeededState(), 0);
    EXPECT_TRUE(center->deliveredNotifications().isEmpty());
    // The center's own list is empty at once, but the notification service catches up in the event
    // loop.
    EXPECT_TRUE(testsupport::waitUntil([&] { return service->shown().isEmpty(); }));
}

TEST_F(AttentionNeededTest, MergedItemsAndShownNotificationsAreCheckedAgainstTheRule)
{
    TODOItem* merged = listedItem(QStringLiteral("merged"), 1001, 3);
    TODOItem* notified = listedItem(QStringLiteral("notified"), 1002, 3);
    UserNotification item;
    item.title = QStringLiteral("Assigned: notified");
    item.userInfo = {{QXNotificationManager::kTypeKey, QXNotificationManager::kTypeAssignment},
                     {QXNotificationManager::kServerIDKey, 1002}};
    center->deliverNotification(item);
    // Names no item by server id, so there is nothing to check against the rule and it must
    // outlast check().
    UserNotification grouped;
    grouped.title = QStringLiteral("12 Modified Items");
    grouped.userInfo = {{QXNotificationManager::kTypeKey, QXNotificationManager::kTypeGroupedItems}};
    center->deliverNotification(grouped);

    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        // The read mark now equals the time of the change, so with reason 3 neither item passes
        // the rule any more.
        merged->setLastRead(qint64(kServerStart) + 100);
        notified->setLastRead(qint64(kServerStart) + 100);
    });
    // Names only the first item, so the second stays listed although it is read as well: a merge
    // checks just the objects it reports.
    NotificationCenter::defaultCenter().post(kNotificationItemUpdaterLooped, nullptr,
                                             {{ItemUpdaterLoopObjectIDsKey, QStringList{merged->objectID().toString()}}});
    EXPECT_FALSE(manager->isAttentionNeeded(merged));
    EXPECT_TRUE(manager->isAttentionNeeded(notified));

    // Reaches the second item through its shown notification, which carries server id 1002, and
    // withdraws that notification with it.
    manager->check();
    EXPECT_FALSE(manager->isAttentionNeeded(notified));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("12 Modified Items")}) << "notifications without an item stay";
}

TEST_F(AttentionNeededTest, LookingAtAnItemTakesItOffAndWithdrawsItsNotifications)
{
    TODOItem* item = listedItem(QStringLiteral("looked at"), 1001, 3);
    // Two kinds of notification for the same server id: withdrawing goes by the item, not by the
    // type.
    for (const QString& type : {QXNotificationManager::kTypeAssignment, QXNotificationManager::kTypeNewItemComment}) {
        UserNotification notification;
        notification.title = type;
        notification.userInfo = {{QXNotificationManager::kTypeKey, type}, {QXNotificationManager::kServerIDKey, 1001}};
        center->deliverNotification(notification);
    }
    manager->removeAllNotificationsForItem(item);
    EXPECT_FALSE(manager->isAttentionNeeded(item));
    EXPECT_TRUE(titles().isEmpty());

    manager->addItemToAttentionNeededManually(item);
    EXPECT_EQ(item->attentionNeededState(), 1);
    // The change alone does not tell the manager; updateItem() below makes it apply the rule to
    // the completed item.
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { item->setState(1); });
    manager->updateItem(item);
    EXPECT_TRUE(manager->isAttentionNeeded(item)) << "an item flagged by hand stays when completed";
    manager->attentionNeededArrayController().rearrangeObjects();
    EXPECT_EQ(shownNames(), QStringList{QStringLiteral("looked at")});
}

TEST_F(AttentionNeededTest, AnItemDeletedForGoodLeavesTheListAtItsNextRearrangement)
{
    // Flagged by hand, then its project deleted and cleared from the restore sheet: the item is
    // deleted with no undo step to keep it, and the save frees it while the list still holds it.
    TODOItem* kept = listedItem(QStringLiteral("Kept"), 5001, 1);
    TODOItem* doomed = listedItem(QStringLiteral("Doomed"), 5002, 1);
    ASSERT_EQ(shownNames().size(), 2);
    // Registering no undo step matters here: such a step would keep the deleted object alive past
    // the save.
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { context->deleteObject(doomed); });
    ASSERT_TRUE(context->save());

    AttentionNeededArrayController& list = manager->attentionNeededArrayController();
    // From the save on, doomed points to a freed object, so the checks compare against kept and
    // use names and counts only.
    list.rearrangeObjects();
    EXPECT_EQ(list.arrangedObjects(), QList<TODOItem*>{kept});
    EXPECT_EQ(list.count(), 1);
    // An add after the purge shows that the list still works and holds no gap where the item was.
    listedItem(QStringLiteral("Later"), 5003, 1);
    EXPECT_EQ(shownNames().size(), 2);
    EXPECT_TRUE(shownNames().contains(QStringLiteral("Later")));
}

TEST_F(AttentionNeededTest, TheListLetsGoOfTheItemsOfAStoreThatHasClosed)
{
    // The notification manager lives as long as the process; the store it listed items of may not.
    listedItem(QStringLiteral("Listed"), 5001, 1);
    AttentionNeededArrayController& list = manager->attentionNeededArrayController();
    ASSERT_EQ(list.count(), 1);
    // The REST manager lets go of the model before the document that holds it is destroyed; the
    // list is told nothing and has to notice by itself when it rearranges.
    rest->configureWithDataModel(nullptr);
    document.reset();

    list.rearrangeObjects();
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.arrangedObjects().isEmpty());
}

} // namespace
