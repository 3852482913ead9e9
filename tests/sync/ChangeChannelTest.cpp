// The change channel against the fake server's websocket: the session cookie on the opening
// request, the routing of pushed resources, the slow polling while open, and the reopening.
#include "support/ManualScheduler.h"
#include "SyncFixture.h"

#include "sync/ChangeChannel.h"
#include "sync/ProjectLoopControl.h"
#include "tests/fakeserver/RealtimeChannel.h"

#include <chrono>

using namespace std::chrono_literals;
using fakeserver::RealtimeChannel;

namespace {

struct RecordingProjectLoop : ProjectLoopControl
{
    std::vector<unsigned> starts;
    int stops = 0;
    QList<QJsonObject> pushed;

    void startLoopWithInterval(unsigned seconds) override { starts.push_back(seconds); }
    void stopLoop() override { ++stops; }
    void processProjectDictionaryFromWebSocket(const QJsonObject& project) override { pushed.append(project); }
};

} // namespace

TEST(ChangeChannelAddressTest, FollowsTheServersSchemeHostAndPort)
{
    EXPECT_EQ(ChangeChannel::addressFor(QUrl("https://sync.example.org")).toString(),
              QStringLiteral("wss://sync.example.org/realtime/changes/"));
    EXPECT_EQ(ChangeChannel::addressFor(QUrl("http://127.0.0.1:8123/base/")).toString(),
              QStringLiteral("ws://127.0.0.1:8123/realtime/changes/"));
}

// A signed-in store on a scheduler the test turns by hand, its project loop recorded.
class ChangeChannelOpeningTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        rest->setScheduler(scheduler);
        rest->setRandom([this](quint32 bound) { return std::min(draw, bound - 1); });
        rest->setProjectLoop(&projects);
        goOnline();
    }

    void TearDown() override
    {
        rest->stopAllLoops();
        rest->setProjectLoop(nullptr);
        SyncFixture::TearDown();
    }

    ManualScheduler scheduler;
    RecordingProjectLoop projects;
    quint32 draw = 0;
};

class ChangeChannelTest : public ChangeChannelOpeningTest
{
protected:
    void SetUp() override
    {
        ChangeChannelOpeningTest::SetUp();
        project = addProject();
        server.restConfig().itemPollingInterval = 2;
        server.restConfig().projectPollingInterval = 3;
        rest->startInstantSyncFromDate();
        ASSERT_TRUE(scheduler.runNext());
        ASSERT_TRUE(testsupport::waitUntil([&] { return rest->isOn() && rest->slowSync(); }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 1; }));
    }

    TODOList* project = nullptr;
};

TEST_F(ChangeChannelTest, AnOpenChannelSlowsPollingAndALostOneReopensAfterThePause)
{
    EXPECT_EQ(loop->currentInterval(), 2 * 12);
    ASSERT_FALSE(projects.starts.empty());
    EXPECT_EQ(projects.starts.back(), 3u * 12);
    EXPECT_TRUE(rest->changeChannel().isKeepingAlive());
    EXPECT_EQ(server.realtime().refusedCount(), 0);

    for (const quint32 spread : {0u, 59u}) {
        draw = spread;
        server.realtime().closeAll();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !rest->slowSync(); }));
        EXPECT_EQ(loop->currentInterval(), 2);
        EXPECT_EQ(projects.starts.back(), 3u);
        EXPECT_FALSE(rest->changeChannel().isKeepingAlive());
        ASSERT_EQ(scheduler.pendingCount(), 1u);
        EXPECT_EQ(scheduler.nextDelay(), std::chrono::seconds(30 + spread));
        // The reopened socket may itself be lost under load; each loss waits for the next pause.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            if (scheduler.hasPending())
                scheduler.runNext();
            return rest->slowSync() && server.realtime().openCount() == 1;
        }));
        EXPECT_EQ(loop->currentInterval(), 24);
    }

    // A reopening that comes while a socket is open makes no second one.
    const int accepted = server.realtime().acceptedCount();
    rest->_restartSocket();
    testsupport::spinEventLoop(50ms);
    EXPECT_EQ(server.realtime().acceptedCount(), accepted);

    // Once instant sync has stopped, the pause ends without a new socket.
    server.realtime().closeAll();
    ASSERT_TRUE(testsupport::waitUntil([&] { return scheduler.hasPending(); }));
    rest->stopAllLoops();
    scheduler.runNext();
    testsupport::spinEventLoop(50ms);
    EXPECT_EQ(server.realtime().acceptedCount(), accepted);
    EXPECT_EQ(rest->changeChannel().socket(), nullptr);
}

TEST_F(ChangeChannelTest, PushedResourcesReachTheirLoopByResourceAddress)
{
    // Polling runs twelve times slower now: whatever arrives here came through the channel.
    const qint64 id = server.items().seed(serverItem(kProjectID, QStringLiteral("Call Bob"))).value("id").toInteger();
    ASSERT_EQ(server.realtime().pushItem(id), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOItem::findWithID(id, context) != nullptr; }, 2s));

    struct Case
    {
        const char* name;
        RealtimeChannel::Frame frame;
    };
    for (const Case& c : {Case{"Binary", RealtimeChannel::Frame::Binary}, Case{"Text", RealtimeChannel::Frame::Text}}) {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("Pushed as %1").arg(QString::fromLatin1(c.name));
        server.clock().advance(1);
        server.items().edit(id, {{"name", name}});
        ASSERT_EQ(server.realtime().pushItem(id, c.frame), 1);
        ASSERT_TRUE(testsupport::waitUntil([&] { return TODOItem::findWithID(id, context)->name() == name; }, 2s));
    }

    // A project goes to the project loop; comments, broken JSON and non-objects are dropped.
    ASSERT_EQ(server.realtime().pushProject(kProjectID), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return projects.pushed.size() == 1; }));
    EXPECT_EQ(projects.pushed.first().value("idd").toInteger(), kProjectID);
    const qint64 version = TODOItem::findWithID(id, context)->versionID();
    server.realtime().push({{"resource_uri", "/api/v1/comment/3/"}, {"id", 3}, {"text", "Hello"}});
    server.realtime().pushBytes("{not json");
    server.realtime().pushBytes("[1, 2]", RealtimeChannel::Frame::Text);
    // The channel takes its frames in order: once a project pushed after them has arrived, so have they.
    ASSERT_EQ(server.realtime().pushProject(kProjectID), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return projects.pushed.size() >= 2; }, 20s)) << "the project pushed last never came";
    testsupport::spinEventLoop(100ms);
    EXPECT_EQ(projects.pushed.size(), 2);
    EXPECT_EQ(TODOItem::findWithID(id, context)->versionID(), version);
    EXPECT_EQ(TODOItem::findWithID(3, context), nullptr);
    expectStoreEqualsServer();
}

TEST_F(ChangeChannelTest, TheServerRefusesAChannelWithoutAValidSessionAndTheChannelTriesAgainLater)
{
    ManualScheduler own;
    ChangeChannel channel(own, [](quint32) { return 7u; });
    int lost = 0;
    int opened = 0;
    QObject::connect(&channel, &ChangeChannel::lost, [&] { ++lost; });
    QObject::connect(&channel, &ChangeChannel::opened, [&] { ++opened; });
    const QUrl address = ChangeChannel::addressFor(server.baseUrl());

    QNetworkCookie stale("sessionid", "no-such-session");
    channel.open(address, {stale});
    ASSERT_TRUE(testsupport::waitUntil([&] { return lost == 1; }));
    EXPECT_EQ(server.realtime().refusedCount(), 1);
    EXPECT_EQ(channel.socket(), nullptr);
    ASSERT_EQ(own.pendingCount(), 1u);
    EXPECT_EQ(own.nextDelay(), 37s);

    // The refused socket opened before the server closed it.
    const int openedBefore = opened;
    QNetworkCookie valid("sessionid", session.toUtf8());
    channel.open(address, {valid});
    ASSERT_TRUE(testsupport::waitUntil([&] { return opened == openedBefore + 1 && channel.isOpen(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 2; }));
    EXPECT_TRUE(channel.isKeepingAlive());
    // The keep-alive ping reaches the server, which answers it.
    int pongs = 0;
    QObject::connect(channel.socket(), &QWebSocket::pong, [&] { ++pongs; });
    channel.sendPing();
    ASSERT_TRUE(testsupport::waitUntil([&] { return pongs == 1; }));
    const int openBefore = server.realtime().openCount();
    channel.close();
    EXPECT_FALSE(channel.isKeepingAlive());
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() < openBefore; }, 20s))
        << "the server never saw the close";
    testsupport::spinEventLoop(50ms);
    EXPECT_EQ(lost, 1);
}

// The first moments of instant sync: the loops poll at once and the channel opens a little later.
TEST_F(ChangeChannelOpeningTest, AChangeMadeAfterThePollInFlightWasAnsweredArrivesOnceTheChannelIsOpen)
{
    TODOList* home = addProject(QStringLiteral("Home"));
    TODOList* work = addProject(QStringLiteral("Work"));
    const qint64 id = server.items().seed(serverItem(home->id_(), QStringLiteral("Call Bob"))).value("id").toInteger();
    TODOItem* item = pullItem(id);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->list(), home);

    // Polling every 10 s, every 120 s once the channel is open.
    server.restConfig().itemPollingInterval = 10;
    // The loops' first poll of items is answered at once, but its reply is slow on its way.
    server.failures().delayReplyNext("GET", QStringLiteral("item/"), 3s);
    const int polls = server.requestLog().count("GET", QStringLiteral("item/"));
    rest->startInstantSyncFromDate();
    ASSERT_TRUE(scheduler.runNext());
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("GET", QStringLiteral("item/")) > polls; }));

    // Another device moves the item now: the poll's answer does not hold the move, and the channel
    // was not open when it was made, so nothing is pushed.
    server.clock().advance(1);
    server.items().edit(id, {{"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(work->id_())}}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest->slowSync(); }));
    ASSERT_EQ(loop->currentInterval(), 120);
    ASSERT_TRUE(loop->itemStream().isLoading()) << "the channel opened only after the first poll came back";

    // The channel's opening asked for a poll while the first was in flight: it follows that one.
    EXPECT_TRUE(testsupport::waitUntil([&] { return item->list() == work; }, 30s));
    expectStoreEqualsServer();
}
