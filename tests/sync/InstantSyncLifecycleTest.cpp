// Starting and stopping instant sync, the configuration poll, the reconnection back-off and the
// rules that stop the loops, against the fake sync server with the waits run by hand.
#include "support/ManualScheduler.h"
#include "SyncFixture.h"

#include "platform/NotificationCenter.h"
#include "sync/ChangeChannel.h"
#include "sync/QXRestManagerDelegate.h"
#include "sync/ReconnectionDelay.h"

#include <QNetworkReply>

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Keeps what the manager reports in order of arrival, so a test can compare a whole run of
// attempts with one vector. Assigning a fresh RecordingDelegate() resets it between passes without
// registering it again, because the manager holds the address of the fixture's member.
struct RecordingDelegate : QXRestManagerDelegate
{
    std::vector<unsigned> waits;
    // The count given at a start is of the failures before it: the first attempt arrives as 0, the
    // one after a single failure as 1.
    std::vector<unsigned> starts;
    int successes = 0;
    // The count given here already includes the failure being reported, so a first failed attempt
    // arrives as 1. A session refused with 401 arrives as 0.
    std::vector<unsigned> failures;

    void qxRestManagerWillTryReconnecting(QXRestManager&, unsigned seconds) override { waits.push_back(seconds); }
    void qxRestManagerDidStartReconnection(QXRestManager&, unsigned attempts) override { starts.push_back(attempts); }
    void qxRestManagerDidSuccessReconnection(QXRestManager&) override { ++successes; }
    // The error is not recorded; a test that cares about it reads the user info of the
    // notification instead.
    void qxRestManagerDidFailReconnection(QXRestManager&, unsigned attempts, const std::optional<SyncError>&) override
    {
        failures.push_back(attempts);
    }
};

// Sets no HTTP status, which is how a failure of the connection itself differs here from an answer
// by the server.
SyncError transportError(QNetworkReply::NetworkError code)
{
    SyncError error;
    error.domain = SyncError::kNetworkDomain;
    error.code = int(code);
    return error;
}

// The network code is ContentAccessDenied whatever the status, so in a table of cases the rows
// differ by httpStatus alone and a wrong decision cannot be blamed on the code.
SyncError httpError(int status)
{
    SyncError error = transportError(QNetworkReply::ContentAccessDenied);
    error.httpStatus = status;
    return error;
}

} // namespace

// The expected ranges follow one pattern for n failures, from 1 up: 3 seconds plus a draw from
// 2^(n-1) - 1 up to 2^n - 2, cut off at 300. For n = 4 the draw is 7 to 14, giving 10 to 17.
TEST(ReconnectionDelayTest, WaitsGrowFromThreeSecondsAndStayAtThreeHundred)
{
    struct Case
    {
        quint32 failures;
        unsigned shortest;
        unsigned longest;
    };
    // Nine failures is the row where the cap cuts into the range: 3 + 255 = 258 is still below it,
    // while 3 + 510 would be 513 and becomes 300. From ten on even the shortest draw exceeds the
    // cap. The last two rows make sure a huge count neither wraps around nor shortens the wait.
    const Case cases[] = {{0, 3, 3},     {1, 3, 3},     {2, 4, 5},       {3, 6, 9},     {4, 10, 17},
                          {5, 18, 33},   {6, 34, 65},   {7, 66, 129},    {8, 130, 257}, {9, 258, 300},
                          {10, 300, 300}, {40, 300, 300}, {0xffffffffu, 300, 300}};
    const SyncRandom lowest = [](quint32) { return 0u; };
    // A bound of 0 needs its own answer, since subtracting 1 from an unsigned 0 would wrap to the
    // largest value.
    const SyncRandom highest = [](quint32 bound) { return bound == 0 ? 0u : bound - 1; };
    for (const Case& c : cases) {
        const ReconnectionDelay delay = ReconnectionDelay::forFailedAttempts(c.failures);
        EXPECT_EQ(delay.seconds(lowest), c.shortest) << c.failures;
        EXPECT_EQ(delay.seconds(highest), c.longest) << c.failures;
        // Real draws cannot be predicted, so they are only held to the range.
        EXPECT_EQ(delay.seconds(systemSyncRandom()) >= c.shortest && delay.seconds(systemSyncRandom()) <= c.longest,
                  true)
            << c.failures;
    }
    // The intervals the log names.
    EXPECT_EQ(ReconnectionDelay::forFailedAttempts(1).high, 1);
    EXPECT_EQ(ReconnectionDelay::forFailedAttempts(2).low, 1);
    // The longest wait after three failures is 9, which is 3 + 6, so high lies one past the
    // largest draw.
    EXPECT_EQ(ReconnectionDelay::forFailedAttempts(3).high, 7);
}

class InstantSyncLifecycleTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        rest->setScheduler(scheduler);
        rest->setDelegate(&delegate);
        rest->setSessionCookie(session);
        NotificationCenter::defaultCenter().addObserver(&observer, QString(), [this](const Notification& n) {
            // Other parts of the program may post here too; keeping only the manager's names lets
            // tests rely on the size, first and last entry of notices.
            if (n.name.startsWith(QLatin1String("QXRestManager")))
                notices.append(n);
        });
    }

    void TearDown() override
    {
        // Stops the loops while the scheduler and the delegate, both members of this class, still
        // exist.
        rest->stopAllLoops();
        SyncFixture::TearDown();
    }

    // Counts over the whole test, including requests the server was told to refuse, so later
    // checks compare with an earlier count or add to it.
    int configRequests() const { return server.requestLog().count("GET", "rest_config/*"); }

    // Runs the pending attempt and waits for its configuration request to end.
    void runAttempt()
    {
        ASSERT_TRUE(scheduler.runNext());
        // Taken after the attempt has left the queue, so a retry shows as a rise, for example from
        // 0 to 1. Counted before the run, the retry would only restore the old number and the wait
        // would never see it.
        const std::size_t pending = scheduler.pendingCount();
        // It ends stopped, running, or with the next attempt scheduled.
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return !rest->isReconnecting() || scheduler.pendingCount() > pending; }));
    }

    ManualScheduler scheduler;
    RecordingDelegate delegate;
    QObject observer;
    // Grows over the whole test; a test with several passes has to clear it.
    QList<Notification> notices;
};

TEST_F(InstantSyncLifecycleTest, AStartLoadsTheConfigurationThenStartsTheLoopsAndPollsAgain)
{
    rest->startInstantSyncFromDate();
    ASSERT_EQ(scheduler.pendingCount(), 1u);
    EXPECT_EQ(scheduler.nextDelay(), 0ms);
    // Already true while the attempt is merely queued, which lets runAttempt() take a change to
    // false as the end of the attempt.
    EXPECT_TRUE(rest->isReconnecting());
    runAttempt();

    EXPECT_EQ(delegate.starts, std::vector<unsigned>{0});
    EXPECT_EQ(delegate.successes, 1);
    EXPECT_TRUE(rest->isOn());
    EXPECT_TRUE(rest->isOnline());
    EXPECT_TRUE(rest->hasRestConfigTimer());
    EXPECT_TRUE(rest->isWatchingFailures());
    EXPECT_TRUE(loop->isRunning());
    // The change channel opens, and polling slows down while it is open.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest->slowSync(); }));
    // 5 is the polling interval from the server's configuration; the open channel multiplies it.
    EXPECT_EQ(loop->currentInterval(), 5 * QXRestManager::kSlowSyncFactor);
    // The timer's first poll follows at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return configRequests() == 2 && !rest->isRetrievingRestConfig(); }));
    // Two configuration replies have arrived but there is one notice: a poll by the timer is no
    // reconnection and is not announced as one.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices.first().name, QXRestManager::QXRestManagerDidEndReconnectionWithSuccessNotification);
    // The configuration reached the defaults, and the server clock runs from the timer's answer.
    EXPECT_EQ(UserDefaults::standardUserDefaults().integerValue(QXRestManager::kItemPollingIntervalKey), 5);
    ASSERT_TRUE(rest->getServerSecondsSince1970().has_value());
    EXPECT_EQ(*rest->getServerSecondsSince1970(), qint64(kStart));
    clock.advanceSeconds(10.7);
    // The elapsed 10.7 seconds are cut to whole seconds, not rounded to 11.
    EXPECT_EQ(*rest->getServerSecondsSince1970(), qint64(kStart) + 10);
}

TEST_F(InstantSyncLifecycleTest, ConnectionLossesBackOffThreeThenFourToFiveThenSixToNineSeconds)
{
    for (const bool longest : {false, true}) {
        SCOPED_TRACE(longest ? "longest draws" : "shortest draws");
        // Fixing the draw at either end of its range makes the waits exact. The first wait is 3 in
        // both passes, as its range holds a single value.
        rest->setRandom([longest](quint32 bound) { return longest && bound > 0 ? bound - 1 : 0u; });
        delegate = RecordingDelegate();
        notices.clear();
        server.failures().clear();
        // Far more drops than the four attempts use, so none of them gets through before the
        // failures are cleared.
        server.failures().dropNext("GET", "rest_config/*", 1000);

        rest->startInstantSyncFromDate();
        for (int attempt = 0; attempt < 4; ++attempt)
            runAttempt();

        const std::vector<unsigned> waits =
            longest ? std::vector<unsigned>{3, 5, 9, 17} : std::vector<unsigned>{3, 4, 6, 10};
        EXPECT_EQ(delegate.waits, waits);
        EXPECT_EQ(delegate.starts, (std::vector<unsigned>{0, 1, 2, 3}));
        EXPECT_EQ(delegate.failures, (std::vector<unsigned>{1, 2, 3, 4}));
        EXPECT_EQ(rest->failedReconnectionAttempts(), 4u);
        ASSERT_TRUE(scheduler.hasPending());
        // The fourth wait has been scheduled but not run, so it is still at the head of the queue:
        // 3 + 7 or 3 + 14 seconds.
        EXPECT_EQ(scheduler.nextDelay(), longest ? 17s : 10s);
        EXPECT_FALSE(rest->isOn());
        int errorNotices = 0;
        for (const Notification& notice : notices) {
            if (notice.name == QXRestManager::QXRestManagerDidEndReconnectionWithErrorNotification) {
                // The increment sits inside the check, so the notices must carry 1, 2, 3 and 4 in
                // that order.
                EXPECT_EQ(notice.userInfo.value(QXRestManager::QXRestManagerReconnectionTimeKey).toUInt(),
                          unsigned(++errorNotices));
            }
        }
        EXPECT_EQ(errorNotices, 4);

        // The server comes back: the next attempt connects and the count starts again.
        server.failures().clear();
        // Runs the attempt left queued by the fourth failure; no new start is needed for the
        // recovery.
        runAttempt();
        EXPECT_TRUE(rest->isOn());
        EXPECT_EQ(rest->failedReconnectionAttempts(), 0u);
        rest->stopAllLoops();
        // Empties the queue, so that in the second pass runAttempt() picks up that pass's own
        // attempt and not a leftover.
        while (scheduler.hasPending())
            scheduler.runNext();
    }
}

TEST_F(InstantSyncLifecycleTest, ARejectedSessionEndsTheAttemptsAndIsReportedOnce)
{
    // Five refusals are armed although one is expected to be used: a wrong retry would be refused
    // too and show up in the request count.
    server.failures().failNext("GET", "rest_config/*", 401, 5);
    rest->startInstantSyncFromDate();
    runAttempt();
    EXPECT_FALSE(scheduler.hasPending());
    EXPECT_FALSE(rest->isOn());
    // A refused session is not counted as a failed attempt, hence 0 and not 1.
    EXPECT_EQ(delegate.failures, std::vector<unsigned>{0});
    EXPECT_EQ(configRequests(), 1);

    // Any other status is tried again after the wait.
    server.failures().clear();
    // Only one 503 is armed, so the retry after 3 seconds meets a working server.
    server.failures().failNext("GET", "rest_config/*", 503);
    rest->startInstantSyncFromDate();
    runAttempt();
    ASSERT_TRUE(scheduler.hasPending());
    EXPECT_EQ(scheduler.nextDelay(), 3s);
    runAttempt();
    EXPECT_TRUE(rest->isOn());
}

TEST_F(InstantSyncLifecycleTest, AConfigurationReplyWithoutObjectIsAReportedFailureWithoutError)
{
    server.failures().replyNext("GET", "rest_config/*", 200, QJsonDocument(QJsonObject{{"meta", QJsonObject{}},
                                                                                      {"objects", QJsonArray{}}}));
    rest->startInstantSyncFromDate();
    runAttempt();
    EXPECT_EQ(delegate.failures, std::vector<unsigned>{1});
    ASSERT_FALSE(notices.isEmpty());
    // Code that receives this notice has to cope with a missing error: the request itself
    // succeeded, and only the configuration was absent from it.
    EXPECT_FALSE(notices.last().userInfo.contains(QXRestManager::QXRestManagerReconnectionErrorKey));
    EXPECT_TRUE(scheduler.hasPending());
}

TEST_F(InstantSyncLifecycleTest, A401StopsTheLoopsOnlyForTheListAndCreateAddressesOfSyncedResources)
{
    struct Case
    {
        const char* path;
        int status;
        bool stops;
    };
    // The address must be the bare list address: /item/ stops the loops, /item/42/ does not, and
    // neither does the list of a resource outside the set, such as file. On a matching address 500
    // and 403 still leave them running.
    const Case cases[] = {
        {"/api/v1/project/", 401, true},       {"/api/v1/item/", 401, true},
        {"/api/v1/rest_config/", 401, true},   {"/api/v1/reminder/", 401, true},
        {"/api/v1/collaborators/", 401, true}, {"/api/v1/comment/", 401, true},
        {"/api/v1/project/12/", 401, false},   {"/api/v1/item/42/", 401, false},
        {"/api/v1/file/", 401, false},         {"/api/v1/project/", 500, false},
        {"/api/v1/project/", 403, false},
    };
    rest->startInstantSyncFromDate();
    runAttempt();
    ASSERT_TRUE(rest->isOn());
    for (const Case& c : cases) {
        // The earlier rows stop the loops, and a row that expects them to survive proves something
        // only if they run again beforehand.
        rest->startAllLoops();
        QUrl url = server.baseUrl();
        url.setPath(QString::fromLatin1(c.path));
        rest->taskDidCompleteNotification(url, httpError(c.status));
        EXPECT_EQ(!rest->isOn(), c.stops) << c.path << " " << c.status;
        // A refusal must not be taken for a lost connection, which would queue a retry.
        EXPECT_FALSE(scheduler.hasPending()) << c.path;
    }

    // Through the session: the item list answers 401 while running. The cases above refused the
    // session, so the loops come back the way a new sign-in brings them.
    rest->startInstantSyncFromDate();
    runAttempt();
    ASSERT_TRUE(rest->isOn());
    // The loops' own first polls go out at once; the 401 must meet a poll sent after it is set.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !rest->isRetrievingRestConfig() && !loop->itemStream().isLoading() && !loop->inboxStream().isLoading();
    }));
    server.failures().failNext("GET", "item/*", 401);
    rest->fireGETModifiedItems();
    loop->GETModifiedItems();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !rest->isOn(); }));
    EXPECT_FALSE(loop->isRunning());
    EXPECT_FALSE(rest->isOnline());
}

TEST_F(InstantSyncLifecycleTest, ALostConnectionSchedulesOneDelayedAttempt)
{
    rest->startInstantSyncFromDate();
    runAttempt();
    ASSERT_TRUE(rest->isOn());

    struct Case
    {
        QNetworkReply::NetworkError code;
        bool reconnects;
    };
    // Not every transport error counts as a loss: a host that is not found or refuses the
    // connection does not. The check only classifies, so the loops are still running after the
    // table.
    const Case cases[] = {{QNetworkReply::OperationCanceledError, true}, {QNetworkReply::TimeoutError, true},
                          {QNetworkReply::RemoteHostClosedError, true},  {QNetworkReply::UnknownNetworkError, true},
                          {QNetworkReply::HostNotFoundError, false},     {QNetworkReply::ConnectionRefusedError, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(QXRestManager::isConnectionLoss(transportError(c.code)), c.reconnects) << int(c.code);
    }

    rest->taskDidCompleteNotification(server.apiBaseUrl().resolved(QUrl("item/")),
                                      transportError(QNetworkReply::OperationCanceledError));
    EXPECT_FALSE(rest->isOn());
    ASSERT_EQ(scheduler.pendingCount(), 1u);
    // Unlike a start asked for by the program, which is queued with no delay, a loss waits the 3
    // seconds that belong to zero failures.
    EXPECT_EQ(scheduler.nextDelay(), 3s);
    EXPECT_EQ(delegate.waits, std::vector<unsigned>{3});
    // A second loss before the attempt runs adds nothing.
    rest->taskDidCompleteNotification(server.apiBaseUrl().resolved(QUrl("item/")),
                                      transportError(QNetworkReply::TimeoutError));
    EXPECT_EQ(scheduler.pendingCount(), 1u);
    // Observing stopped until the attempt succeeds.
    EXPECT_FALSE(rest->isWatchingFailures());
    runAttempt();
    EXPECT_TRUE(rest->isOn());
    EXPECT_TRUE(rest->isWatchingFailures());
}

TEST_F(InstantSyncLifecycleTest, WorkOfflineOnlyStopsAndRestartsTheLoopsWithoutAReconnection)
{
    rest->startInstantSyncFromDate();
    runAttempt();
    // Lets the timer's first poll finish, so the count taken next cannot rise from a request
    // already under way.
    ASSERT_TRUE(testsupport::waitUntil([&] { return configRequests() == 2 && !rest->isRetrievingRestConfig(); }));
    const int before = configRequests();

    rest->setWorkingOfflineOnly(true);
    EXPECT_FALSE(rest->isOn());
    EXPECT_FALSE(loop->isRunning());
    EXPECT_EQ(rest->statusMessage(), QStringLiteral("Work Offline Mode"));
    // Nothing starts meanwhile.
    rest->startInstantSyncFromDate();
    rest->startAllLoops();
    EXPECT_FALSE(rest->isOn());
    EXPECT_FALSE(scheduler.hasPending());
    // Requests go out through the event loop, so it needs time to run before an unchanged count
    // means anything.
    testsupport::spinEventLoop(50ms);
    EXPECT_EQ(configRequests(), before);

    rest->setWorkingOfflineOnly(false);
    // The loops are back as soon as the call returns, with nothing queued; being online comes
    // later, with the reply to the restarted timer's poll, the one extra request counted below.
    EXPECT_TRUE(rest->isOn());
    EXPECT_FALSE(scheduler.hasPending());
    EXPECT_EQ(delegate.starts.size(), 1u);
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest->isOnline(); }));
    EXPECT_EQ(configRequests(), before + 1);
}

TEST_F(InstantSyncLifecycleTest, NothingStartsWhileAFullSyncRuns)
{
    bool fullSync = true;
    MyDocument::services().isFullSyncRunning = [&] { return fullSync; };
    // Tries four ways in: a start, a delayed reconnection, starting the loops directly and a
    // reachability change. A new way to start the loops needs the same guard.
    rest->startInstantSyncFromDate();
    rest->_initReconnectionWithDelay(true);
    rest->startAllLoops();
    rest->reachabilityChanged(NetworkReachability::Status::Reachable);
    EXPECT_FALSE(scheduler.hasPending());
    EXPECT_FALSE(rest->isOn());
    EXPECT_FALSE(rest->canInstantSync());

    fullSync = false;
    // The refused starts left nothing in the queue, so a new call has to be made once the full
    // sync is over.
    rest->startInstantSyncFromDate();
    EXPECT_TRUE(scheduler.hasPending());
}

TEST_F(InstantSyncLifecycleTest, ReachabilityStopsTheLoopsAndStartsAfresh)
{
    NetworkReachability monitor;
    rest->installReachabilityObserver(&monitor);
    rest->startInstantSyncFromDate();
    runAttempt();
    ASSERT_TRUE(rest->isOn());

    Q_EMIT monitor.statusChanged(NetworkReachability::Status::NotReachable);
    EXPECT_FALSE(rest->isOn());
    EXPECT_FALSE(rest->isOnline());
    ASSERT_EQ(scheduler.pendingCount(), 1u);
    // Losing reachability stops the loops but queues an attempt at once, without the 3 seconds a
    // failed request costs.
    EXPECT_EQ(scheduler.nextDelay(), 0ms);
    runAttempt();
    Q_EMIT monitor.statusChanged(NetworkReachability::Status::Reachable);
    // Becoming reachable queues an attempt of its own, even though the previous one has just
    // ended; runAttempt() fails if there is none.
    runAttempt();
    EXPECT_TRUE(rest->isOn());
}

TEST_F(InstantSyncLifecycleTest, CollaborationStartsOnceWhenTheServerSwitchesItOn)
{
    int inits = 0;
    std::vector<bool> fetches;
    CollaborationHooks hooks;
    hooks.initCollaboration = [&] { ++inits; };
    hooks.getCollaborators = [&](bool force) { fetches.push_back(force); };
    rest->setCollaborationHooks(hooks);
    // Off as the last configuration reply left it.
    rest->setCollaborationEnabled(false);
    server.restConfig().collaborationEnabled = true;

    rest->startInstantSyncFromDate();
    runAttempt();
    ASSERT_TRUE(testsupport::waitUntil([&] { return configRequests() == 2 && !rest->isRetrievingRestConfig(); }));
    // Asks for a third configuration that again says enabled, to show that only the change from
    // off to on sets collaboration up.
    rest->fire();
    ASSERT_TRUE(testsupport::waitUntil([&] { return configRequests() == 3 && !rest->isRetrievingRestConfig(); }));
    EXPECT_EQ(inits, 1);
    // Forced once when switched on, then the ordinary fetch after the connection.
    EXPECT_EQ(fetches, (std::vector<bool>{true, false}));
    EXPECT_TRUE(rest->collaborationEnabled());
}

TEST_F(InstantSyncLifecycleTest, SignOutForgetsTheSessionAndStopsEverything)
{
    int deleted = 0;
    CollaborationHooks hooks;
    hooks.deleteCollaboration = [&] { ++deleted; };
    rest->setCollaborationHooks(hooks);
    // The value does not matter; the key only has to exist so that its removal can be seen.
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("kLastSyncTime"), QDateTime::currentDateTimeUtc());
    rest->startInstantSyncFromDate(QDateTime::fromSecsSinceEpoch(qint64(kStart) - 3600, Qt::UTC));
    // The date passed to the start becomes the point from which items are polled, here one hour
    // before the server's start time.
    EXPECT_EQ(rest->getInstantSyncStatus()->lastItemPollingDate().toSecsSinceEpoch(), qint64(kStart) - 3600);
    EXPECT_EQ(rest->getInstantSyncStatus()->email(), kEmail);
    runAttempt();
    ASSERT_TRUE(rest->isOn());

    // Goes further than stopAllLoops(): the session, the stored sync time and the collaboration
    // data go as well, so the start below has nothing to sign in with.
    rest->stopAndClean();
    EXPECT_FALSE(rest->isOn());
    EXPECT_TRUE(rest->currentSessionID().isEmpty());
    EXPECT_TRUE(rest->registeredSessionID().isNull());
    EXPECT_FALSE(UserDefaults::standardUserDefaults().contains(QStringLiteral("kLastSyncTime")));
    EXPECT_EQ(deleted, 1);
    // Without a session nothing reconnects.
    rest->startInstantSyncFromDate();
    EXPECT_FALSE(scheduler.hasPending());
}
