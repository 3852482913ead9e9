// The item loop running on its timers against the fake sync server. Every test ends with the store
// and the server holding the same items.
#include "SyncFixture.h"

#include "platform/NotificationCenter.h"

#include <chrono>

using namespace std::chrono_literals;

class SyncIntegrationTest : public SyncFixture
{
protected:
    static constexpr unsigned kInterval = 1; // seconds: send every 250 ms, fetch every second

    void SetUp() override
    {
        SyncFixture::SetUp();
        goOnline();
        project = addProject();
    }

    void start()
    {
        loop->startLoopWithInterval(kInterval);
        ASSERT_TRUE(loop->isRunning());
    }

    // Lets the loops run until nothing is left to send and a full poll has come back, moving the
    // client's clock past the resubmission waits on the way.
    bool settle(std::chrono::milliseconds timeout = 10s)
    {
        return testsupport::waitUntil(
            [&] {
                clock.advanceSeconds(ResubmitPool::kLongestDelaySeconds + 1);
                const QList<TODOItem*> items = localItems();
                const bool unsent = std::any_of(items.cbegin(), items.cend(),
                                                [](TODOItem* item) { return item->edited_since() != 0; });
                return !unsent && rest->syncingObjectsCount() == 0 && server.failures().pendingCount() == 0;
            },
            timeout);
    }

    // A poll after every change, so that the store has seen the server's last state.
    void pollOnce()
    {
        server.clock().advance(1);
        bool looped = false;
        QObject receiver;
        NotificationCenter::defaultCenter().addObserver(&receiver, kNotificationItemUpdaterStarted,
                                                        [&](const Notification&) { looped = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return looped && !loop->itemStream().isLoading(); }, 5s));
    }

    TODOList* project = nullptr;
};

TEST_F(SyncIntegrationTest, AnItemEditedOnTheServerReachesTheStoreWithinOnePollingInterval)
{
    const qint64 id = server.items().seed(serverItem(kProjectID, QStringLiteral("Call Bob"))).value("id").toInteger();
    start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOItem::findWithID(id, context) != nullptr; }, 3s));

    // Counted in polls rather than in wall time, which a loaded machine stretches: a poll still
    // in flight or the first one sent after the edit brings it.
    server.clock().advance(5);
    server.items().edit(id, {{"name", "Call Bob back"}, {"quadrant", 2}});
    int pollsSent = 0;
    int pollsBeforeArrival = -1;
    QObject receiver;
    NotificationCenter::defaultCenter().addObserver(&receiver, kNotificationItemUpdaterStarted,
                                                    [&](const Notification&) { ++pollsSent; });
    NotificationCenter::defaultCenter().addObserver(&receiver, kNotificationItemUpdaterLooped, [&](const Notification&) {
        if (pollsBeforeArrival < 0 && TODOItem::findWithID(id, context)->name() == QStringLiteral("Call Bob back"))
            pollsBeforeArrival = pollsSent;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return pollsBeforeArrival >= 0; }, 10s));
    EXPECT_LE(pollsBeforeArrival, 1);
    EXPECT_EQ(loop->fetchTimerIntervalMs(), int(kInterval * 1000));
    expectStoreEqualsServer();
}

TEST_F(SyncIntegrationTest, AnItemEditedLocallyReachesTheServer)
{
    const qint64 id = server.items().seed(serverItem(kProjectID, QStringLiteral("Write report"))).value("id").toInteger();
    start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOItem::findWithID(id, context) != nullptr; }, 3s));
    TODOItem* item = TODOItem::findWithID(id, context);

    item->setName(QStringLiteral("Write the report"));
    item->setState(1);
    TODOItem* added = document->newItemForProject(project, QStringLiteral("Proofread"));
    TODOItem* inbox = document->newItemForProject(nullptr, QStringLiteral("Buy stamps"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const auto stored = server.items().find(id);
            return stored && stored->value("name").toString() == QStringLiteral("Write the report")
                && added->isValidUniID() && inbox->isValidUniID();
        },
        5s));
    EXPECT_EQ(server.items().find(id)->value("state").toInt(), 1);
    EXPECT_TRUE(server.items().find(inbox->serverID())->value("projects").toArray().isEmpty());
    ASSERT_TRUE(settle());
    pollOnce();
    expectStoreEqualsServer();
}

TEST_F(SyncIntegrationTest, AStormOfServerErrorsLosesNoEdit)
{
    QList<qint64> ids;
    for (int i = 0; i < 4; ++i)
        ids.append(server.items().seed(serverItem(kProjectID, QStringLiteral("item %1").arg(i))).value("id").toInteger());
    start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return localItems().size() == 4; }, 3s));

    // Every request fails for a while; meanwhile the user edits, adds, and another device edits.
    server.failures().failNext("*", QStringLiteral("*"), 500, 12);
    TODOItem::findWithID(ids[0], context)->setName(QStringLiteral("edited here 0"));
    TODOItem::findWithID(ids[1], context)->setQuadrant(3);
    TODOItem* added = document->newItemForProject(project, QStringLiteral("added during the storm"));
    server.clock().advance(2);
    server.items().edit(ids[2], {{"name", "edited elsewhere 2"}});
    ASSERT_TRUE(settle(20s));
    pollOnce();
    EXPECT_EQ(server.items().find(ids[0])->value("name").toString(), QStringLiteral("edited here 0"));
    EXPECT_EQ(server.items().find(ids[1])->value("quadrant").toInt(), 3);
    EXPECT_EQ(TODOItem::findWithID(ids[2], context)->name(), QStringLiteral("edited elsewhere 2"));
    ASSERT_TRUE(added->isValidUniID());
    EXPECT_EQ(server.items().find(added->serverID())->value("name").toString(), QStringLiteral("added during the storm"));
    for (TODOItem* item : localItems())
        EXPECT_NE(item->state(), 3) << item->name().toStdString();
    expectStoreEqualsServer();
}

TEST_F(SyncIntegrationTest, ALostPostReplyCreatesNoDuplicate)
{
    start();
    // Qt sends the POST again by itself when the connection closes without a reply, so the server
    // stores two copies and the client sees no reply. The polls give the item the first copy and
    // trash the second; the client never sends the creation again.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !loop->itemStream().isLoading(); }));
    server.failures().dropNextAfterApplying("POST", QStringLiteral("item/"), 2);
    TODOItem* item = document->newItemForProject(project, QStringLiteral("only once"));
    ASSERT_TRUE(settle(15s));
    pollOnce();
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("item/")), 2);
    const QList<QJsonObject> copies = server.items().objects();
    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(std::count_if(copies.cbegin(), copies.cend(), [](const QJsonObject& copy) { return copy.value("state").toInt() == 0; }), 1);
    ASSERT_TRUE(item->isValidUniID());
    EXPECT_EQ(server.items().find(item->serverID())->value("state").toInt(), 0);
    pollOnce();
    expectStoreEqualsServer();
}

// A change-channel message merged just before the context announces a rename: queued ahead of it,
// or handled by an observer of the rename's own notice.
TEST_F(SyncIntegrationTest, AnEditMadeWhileAMergeIsQueuedReachesTheServer)
{
    const qint64 edited = server.items().seed(serverItem(kProjectID, QStringLiteral("mine"))).value("id").toInteger();
    QJsonObject other = serverItem(kProjectID, QStringLiteral("theirs"));
    other.insert(QStringLiteral("idd"), 8);
    const qint64 merged = server.items().seed(other).value("id").toInteger();
    start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return localItems().size() == 2; }, 3s));
    TODOItem* item = TODOItem::findWithID(edited, context);

    for (const bool fromObserver : {false, true}) {
        const QString name = fromObserver ? QStringLiteral("renamed while a notice runs")
                                          : QStringLiteral("renamed while a message waits");
        SCOPED_TRACE(name.toStdString());
        server.clock().advance(1);
        const QJsonObject message = *server.items().edit(merged, {{"name", name + QStringLiteral(", elsewhere")}});
        QObject receiver;
        bool handled = false;
        const auto mergeMessage = [&] {
            if (!std::exchange(handled, true))
                loop->processItemDictionaryFromWebSocket(message);
        };
        if (fromObserver) {
            QObject::connect(context, &ObjectContext::objectsDidChange, &receiver, mergeMessage);
            rest->processPendingChangesDisablingRegistration(); // the marking now comes after the observer
        } else {
            QMetaObject::invokeMethod(&receiver, mergeMessage, Qt::QueuedConnection);
        }
        item->setName(name);
        ASSERT_TRUE(testsupport::waitUntil([&] { return handled; }, 1s));
        EXPECT_EQ(TODOItem::findWithID(merged, context)->edited_since(), 0);
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.items().find(edited)->value("name").toString() == name; }, 5s));
    }
    ASSERT_TRUE(settle());
    pollOnce();
    expectStoreEqualsServer();
}

TEST_F(SyncIntegrationTest, AVersionRaceEndsWithTheLaterChange)
{
    const qint64 id = server.items().seed(serverItem(kProjectID, QStringLiteral("race"))).value("id").toInteger();
    start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOItem::findWithID(id, context) != nullptr; }, 3s));
    TODOItem* item = TODOItem::findWithID(id, context);

    // Another device's change lands between this device's read and its upload; the local edit is
    // the later one, so it wins on top of the server's new version.
    clock.advanceSeconds(10);
    server.injectVersionRace(server.items(), id, {{"quadrant", 0}});
    item->setName(QStringLiteral("renamed here"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return server.items().find(id)->value("name").toString() == QStringLiteral("renamed here"); }, 5s));
    const auto puts = server.requestLog().matching("PUT", QStringLiteral("item/*"));
    EXPECT_TRUE(std::any_of(puts.cbegin(), puts.cend(), [](const auto& put) { return put.status == 409; }));
    EXPECT_EQ(puts.last().status, 200);
    ASSERT_TRUE(settle());
    pollOnce();
    expectStoreEqualsServer();
}

TEST_F(SyncIntegrationTest, TheLoopRunsAtTheIntervalAndStopsCleanly)
{
    loop->startLoopWithInterval(0);
    EXPECT_FALSE(loop->isRunning());
    start();
    EXPECT_EQ(loop->sendTimerIntervalMs(), 250);
    EXPECT_EQ(loop->fetchTimerIntervalMs(), 1000);
    EXPECT_EQ(loop->inboxTimerIntervalMs(), 30000);
    // Both fetches fired at once.
    EXPECT_TRUE(loop->itemStream().isLoading());
    EXPECT_TRUE(loop->inboxStream().isLoading());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !loop->itemStream().isLoading() && !loop->inboxStream().isLoading(); }));
    loop->startLoopWithInterval(kInterval); // the same interval: nothing is rebuilt or fired
    EXPECT_FALSE(loop->itemStream().isLoading());
    EXPECT_FALSE(loop->inboxStream().isLoading());

    const qint64 id = server.items().seed(serverItem(kProjectID, QStringLiteral("late"))).value("id").toInteger();
    server.failures().delayNext("GET", QStringLiteral("item/"), 300ms);
    loop->startLoopWithInterval(12); // a new interval rebuilds the timers and fetches at once
    EXPECT_TRUE(loop->itemStream().isLoading()) << "the fetch is on its way";
    EXPECT_EQ(loop->fetchTimerIntervalMs(), 12000);
    EXPECT_EQ(loop->inboxTimerIntervalMs(), 30000);
    loop->stopLoop();
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest->manager().requestsInFlight() == 0; }, 20s))
        << "the fetch's late reply never came";
    EXPECT_EQ(TODOItem::findWithID(id, context), nullptr); // the reply after the stop merged nothing
    EXPECT_EQ(loop->itemStream().offset(), 0u);
}
