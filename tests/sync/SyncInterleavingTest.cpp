// The user's edits of items and projects interleaved at random (a fixed seed per run) with polls,
// change-channel messages and send ticks queued ahead of them, against the fake sync server with
// both loops on their timers. At the end every user edit is on the server and in the store, every
// change made elsewhere is in the store and was never sent back, and store and server are equal.
#include "ProjectSyncFixture.h"

#include "sync/QXRemindersManager.h"

#include <chrono>
#include <random>

using namespace std::chrono_literals;

class SyncInterleavingTest : public ProjectSyncFixture, public ::testing::WithParamInterface<unsigned>
{
protected:
    static constexpr int kRounds = 40;

    void SetUp() override
    {
        ProjectSyncFixture::SetUp();
        goOnline();
        rest->remindersManager().timer().stop();
        mine = addProject(QStringLiteral("Mine"));
        theirs = addProject(QStringLiteral("Theirs"));
        for (int i = 0; i < 4; ++i)
            seedItem(mine->id_(), QStringLiteral("mine %1").arg(i), 10 + i);
        for (int i = 0; i < 3; ++i)
            theirItems.append(seedItem(theirs->id_(), QStringLiteral("theirs %1").arg(i), 20 + i));
        loop->startLoopWithInterval(1);
        projects->startLoopWithInterval(1);
        ASSERT_TRUE(testsupport::waitUntil([&] { return localItems().size() == 7; }, 5s));
        for (TODOItem* item : localItems())
            if (item->list() == mine)
                myItems.append(item);
    }

    qint64 seedItem(qint64 projectID, const QString& name, int localID)
    {
        QJsonObject object = serverItem(projectID, name);
        object.insert(QStringLiteral("idd"), localID);
        return server.items().seed(object).value(QStringLiteral("id")).toInteger();
    }

    // Runs a step after what the event loop already holds, as a reply or a timer would.
    void queue(std::function<void()> step)
    {
        QMetaObject::invokeMethod(&queued, std::move(step), Qt::QueuedConnection);
    }

    bool settled()
    {
        clock.advanceSeconds(ResubmitPool::kLongestDelaySeconds + 1);
        for (TODOList* project : localProjects())
            if (project->edited_since() != 0)
                return false;
        for (TODOItem* item : localItems())
            if (item->edited_since() != 0 || !item->isValidUniID())
                return false;
        return rest->syncingObjectsCount() == 0 && rest->manager().requestsInFlight() == 0;
    }

    void pollBoth()
    {
        server.clock().advance(1);
        int started = 0;
        QObject receiver;
        for (const QString& name : {kNotificationItemUpdaterStarted, kNotificationProjectUpdaterStarted})
            NotificationCenter::defaultCenter().addObserver(&receiver, name, [&](const Notification&) { ++started; });
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                return started >= 2 && !loop->itemStream().isLoading() && !projects->projectStream().isLoading()
                    && rest->manager().requestsInFlight() == 0;
            },
            5s));
    }

    TODOList* mine = nullptr;
    TODOList* theirs = nullptr;
    QList<TODOItem*> myItems;
    QList<qint64> theirItems;
    QObject queued;
};

TEST_P(SyncInterleavingTest, EveryEditEndsOnBothSides)
{
    std::mt19937 random(GetParam());
    const auto pick = [&](int count) { return int(random() % unsigned(count)); };
    QHash<TODOItem*, QString> myNames;
    QHash<qint64, QString> theirNames;
    QString myProjectName = mine->name();
    QString theirProjectName = theirs->name();

    for (int round = 0; round < kRounds; ++round) {
        server.clock().advance(1);
        const int steps = 1 + pick(4);
        for (int step = 0; step < steps; ++step) {
            const QString text = QStringLiteral("%1.%2").arg(round).arg(step);
            switch (pick(8)) {
            case 0: { // the user renames one of the items
                TODOItem* item = myItems.at(pick(int(myItems.size())));
                item->setName(QStringLiteral("mine ") + text);
                myNames.insert(item, item->name());
                break;
            }
            case 1: // the user renames the project
                myProjectName = QStringLiteral("Mine ") + text;
                mine->setName(myProjectName);
                break;
            case 2: { // the user adds an item
                TODOItem* item = document->newItemForProject(mine, QStringLiteral("added ") + text);
                myItems.append(item);
                myNames.insert(item, item->name());
                break;
            }
            case 3: { // another device edits one of its items or its project
                if (pick(3) == 0) {
                    theirProjectName = QStringLiteral("Theirs ") + text;
                    server.projects().edit(theirs->id_(), {{"name", theirProjectName}});
                    break;
                }
                const qint64 id = theirItems.at(pick(int(theirItems.size())));
                theirNames.insert(id, QStringLiteral("theirs ") + text);
                server.items().edit(id, {{"name", theirNames.value(id)}});
                break;
            }
            case 4: { // a change-channel message about any item, as the server has it now
                const QList<QJsonObject> objects = server.items().objects();
                const QJsonObject message = objects.at(pick(int(objects.size())));
                queue([this, message] { loop->processItemDictionaryFromWebSocket(message); });
                break;
            }
            case 5: { // a change-channel message about a project
                const QJsonObject message = *server.projects().find(pick(2) == 0 ? mine->id_() : theirs->id_());
                queue([this, message] { projects->processProjectDictionaryFromWebSocket(message); });
                break;
            }
            case 6:
                queue([this] {
                    loop->fireFetch();
                    projects->fireFetch();
                });
                break;
            default:
                queue([this] {
                    loop->fireSend();
                    projects->fireSend();
                });
                break;
            }
        }
        testsupport::spinEventLoop(std::chrono::milliseconds(pick(20)));
    }

    ASSERT_TRUE(testsupport::waitUntil([&] { return settled(); }, 20s));
    pollBoth();
    ASSERT_TRUE(testsupport::waitUntil([&] { return settled(); }, 10s));

    for (auto it = myNames.cbegin(); it != myNames.cend(); ++it) {
        EXPECT_EQ(it.key()->name(), it.value());
        EXPECT_EQ(server.items().find(it.key()->serverID())->value("name").toString(), it.value());
    }
    EXPECT_EQ(mine->name(), myProjectName);
    EXPECT_EQ(server.projects().find(mine->id_())->value("name").toString(), myProjectName);
    for (auto it = theirNames.cbegin(); it != theirNames.cend(); ++it)
        EXPECT_EQ(TODOItem::findWithID(it.key(), context)->name(), it.value());
    EXPECT_EQ(theirs->name(), theirProjectName);
    // What came from elsewhere was merged, never taken for an edit made here and sent back.
    for (const qint64 id : theirItems)
        EXPECT_NE(server.items().find(id)->value("editedByDevice").toString(), Utils::getDeviceUID()) << id;
    EXPECT_NE(server.projects().find(theirs->id_())->value("editedByDevice").toString(), Utils::getDeviceUID());
    expectProjectsEqualServer();
    expectStoreEqualsServer();
}

INSTANTIATE_TEST_SUITE_P(Seeds, SyncInterleavingTest, ::testing::Values(1u, 2u, 3u, 4u));
