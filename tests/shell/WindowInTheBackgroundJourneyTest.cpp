// What the window does while the user is not looking, in the test's process with the whole
// program's wiring, signed in to the fake sync server: the activity feed asks the server nothing
// while its pane is collapsed and catches up when it opens again; a window quit within its first
// second (the Quit command chosen) stays stopped and no longer listens to the sync engine.
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"

#include "model/TODOList.h"
#include "platform/Scheduler.h"
#include "sync/AccountManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "ui/main/MainWindowController.h"
#include "webapps/FeedViewController.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QTest>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;

class WindowInTheBackgroundJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true;
        // The feed page asks the server for comments with the session alone.
        server.setRequireClientHeaders(false);
        server.setUser({{"email", kEmail}, {"full_name", "Tess Ter"}});
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
        server.collaboration().owners.insert(kLaunch, {kEmail});
        keepSessionOn(server, kEmail);

        saveStore(kEmail, [&](MyDocument& store) {
            TODOList* launch = shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail);
            launch->setEdited_since(0);
        });
    }

    MainWindowController& startShown()
    {
        MainWindowController& window = startProgram();
        window.resize(1400, 900);
        QApplication::setActiveWindow(&window);
        return window;
    }

    fakeserver::FakeSyncServer server;
};

TEST_F(WindowInTheBackgroundJourneyTest, TheFeedStaysStillWhileItsPaneIsCollapsedAndCatchesUpWhenItOpens)
{
    MainWindowController& window = startShown();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(testsupport::waitUntil(
        [] { return QXRestManager::sharedInstance().isOn() && QXRestManager::sharedInstance().collaborationEnabled(); }, 20s));
    const auto commentLists = [&] { return server.requestLog().count("GET", QStringLiteral("comment/")); };
    const auto toggleFeed = [&](bool open) {
        if (window.isShowingFeed() != open)
            QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
        ASSERT_EQ(window.isShowingFeed(), open);
    };

    // Control+Alt+3 opens the feed pane; the page asks for the comments.
    toggleFeed(true);
    auto* feed = window.findChild<FeedViewController*>();
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return commentLists() > 0 && !feed->needsToRefresh(); }, 30s));

    // Collapsed again, a merge marks the feed but the refresh ticks ask for nothing.
    toggleFeed(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() > 0; }, 20s));
    const qint64 tickets = server.items()
                               .seed({{"name", "Buy tickets"},
                                      {"state", 0},
                                      {"quadrant", 0},
                                      {"creator_username", kEmail},
                                      {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kLaunch)}}})
                               .value(QStringLiteral("id"))
                               .toInteger();
    ASSERT_GT(server.realtime().pushItem(tickets), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return feed->needsToRefresh(); }, 20s));
    const int listedBefore = commentLists();
    // Two ticks of the feed's refresh timer.
    bool ticked = false;
    Scheduler::system().callAfter(std::chrono::seconds(2 * FeedViewController::kRefreshSeconds + 1), feed,
                                  [&ticked] { ticked = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return ticked; }, std::chrono::seconds(FeedViewController::kRefreshSeconds * 4)));
    EXPECT_TRUE(feed->needsToRefresh()) << "nothing refreshed behind the collapsed pane";

    // Opened again, it catches up.
    toggleFeed(true);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !feed->needsToRefresh() && commentLists() > listedBefore; },
                                       std::chrono::seconds(FeedViewController::kRefreshSeconds * 3)));
}

TEST_F(WindowInTheBackgroundJourneyTest, AWindowQuitWithinItsFirstSecondNoLongerListensToTheSyncEngine)
{
    MainWindowController& window = startShown();
    // Scheduled after the window's own start, so it runs after the window's first second.
    bool firstSecondOver = false;
    Scheduler::system().callAfter(1200ms, &window, [&firstSecondOver] { firstSecondOver = true; });
    shelltest::chooseFromMenuBar(window, QStringLiteral("applicationMenu"), QStringLiteral("quitAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate->terminating(); })) << "the quit command quits";
    ASSERT_FALSE(firstSecondOver) << "the quit came too late to show anything";
    ASSERT_TRUE(testsupport::waitUntil([&] { return firstSecondOver; }));

    const QString shown = window.statusBarMessage();
    QXRestManager::sharedInstance().setStatusMessage(QStringLiteral("Sending 3 items"));
    testsupport::spinEventLoop(100ms);
    EXPECT_EQ(window.statusBarMessage(), shown);
}

} // namespace
