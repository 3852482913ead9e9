// A signed-in session from its first full sync to instant sync: the server's data set comes back
// through the transfer converter, instant sync starts from the sync's start, the change channel
// opens, and an edit made on the server arrives through it while polling runs at its slow rate.
#include "ConverterFixture.h"

#include "exchange/FullSyncConverter.h"
#include "exchange/MergeBracket.h"
#include "model/User.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "sync/AccountManager.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "sync/SyncController.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/FullSyncEndpoint.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "tests/support/FaultyVfs.h"

#include <QJsonArray>

#include <chrono>

using namespace std::chrono_literals;

namespace {

class RestBracket final : public MergeBracket
{
public:
    explicit RestBracket(QXRestManager& rest) : m_rest(rest) {}
    void processPendingChangesDisablingRegistrationWithBlock(ObjectContext*, const std::function<void()>& block) override
    {
        m_rest.processPendingChangesDisablingRegistrationWithBlock(block);
    }

private:
    QXRestManager& m_rest;
};

struct Outcome : SyncControllerDelegate
{
    QStringList succeeded;
    QStringList failed;
    void syncSucceededWithMessage(const QString& message) override { succeeded.append(message); }
    void syncFailedWithMessage(const QString& message) override { failed.append(message); }
};

} // namespace

class FullSyncEndToEndTest : public ConverterFixture
{
};

TEST_F(FullSyncEndToEndTest, AFirstFullSyncThenInstantSyncBringsAServerEditThroughTheChangeChannel)
{
    const QString email = QStringLiteral("ann@example.com");
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const QString& key : {QXRestManager::kCurrentSessionIDKey, QXRestManager::kWorkOfflineOnlyKey,
                               SyncController::kIsFirstSyncKey, SyncController::kLastSyncTimeKey})
        defaults.removeValue(key);
    fakeserver::FakeSyncServer server;
    ASSERT_TRUE(server.start());
    server.clock().setRunning(false);
    server.clock().setNow(double(QDateTime::currentSecsSinceEpoch()));
    defaults.setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());

    // The server's data: one project with one item.
    server.projects().seed({{"name", "Home"}});
    const qint64 itemID = server.items()
                              .seed({{"name", "Call Bob"}, {"state", 0}, {"quadrant", 1}, {"idd", 7},
                                     {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(2001)}}})
                              .value("id")
                              .toInteger();
    // The sign-in left the session cookie and the account behind.
    const QString session = server.createSession(email);
    QXRestManager rest(Clock::system());
    AccountManager account(&rest);
    rest.setAccountManager(&account);
    account.setMoc(context);
    account.setUserWithEmail(email);
    rest.configureWithDataModel(document.get());
    rest.setSessionCookie(session);
    converter.setMergeBracket(std::make_shared<RestBracket>(rest));
    FullSyncConverter transfer(converter);
    SyncController fullSync(rest, Clock::system());
    fullSync.setTransfer(&transfer);
    Outcome outcome;
    fullSync.setDelegate(&outcome);
    MyDocument::services().isFullSyncRunning = [&] { return fullSync.isSyncing(); };

    // The first full sync: the server answers with its data set.
    server.fullSync().replyNext(
        envelope({projectMessage(2001, "Home",
                                 {itemMessage(itemID, "Call Bob", [](TodolistTodoitemsBuilder& b) {
                                     b->set_idd(7);
                                     b->set_quadrant(1);
                                     b->set_state(0);
                                     b->set_versionid(1);
                                 })},
                                 [](TodolistBuilder& b) { b->set_versionid(1); })})
            .data()
            .toBase64());
    ASSERT_TRUE(fullSync.uploadToServer());
    ASSERT_TRUE(testsupport::waitUntil([&] { return outcome.succeeded.size() + outcome.failed.size() == 1; }));
    ASSERT_EQ(outcome.failed, QStringList{});
    ASSERT_NE(TODOItem::findWithID(itemID, context), nullptr);
    EXPECT_EQ(TODOItem::findWithID(itemID, context)->name(), QStringLiteral("Call Bob"));
    EXPECT_FALSE(fullSync.isFirstSync());

    // Instant sync follows: configuration, loops, and the change channel, which slows polling.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest.isOn() && rest.slowSync(); }, 5s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 1; }));
    EXPECT_EQ(rest.itemLoop()->currentInterval(), 5 * QXRestManager::kSlowSyncFactor);

    // Another device edits the item; the server pushes it and it arrives long before a poll.
    server.clock().advance(2);
    server.items().edit(itemID, {{"name", "Call Bob back"}, {"quadrant", 2}});
    ASSERT_EQ(server.realtime().pushItem(itemID), 1);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return TODOItem::findWithID(itemID, context)->name() == QStringLiteral("Call Bob back"); }, 3s));
    TODOItem* local = TODOItem::findWithID(itemID, context);
    EXPECT_EQ(local->quadrant(), 2);
    EXPECT_EQ(local->versionID(), server.items().find(itemID)->value("version_id").toInteger());
    EXPECT_EQ(local->edited_since(), 0);

    rest.stopAllLoops();
    MyDocument::services() = MyDocument::Services();
    converter.setMergeBracket(nullptr);
    defaults.removeValue(QXRestManager::kCurrentSessionIDKey);
}

// A full sync whose merge cannot be written (a full, failing or read-only disk, or another program
// holding the store) is a failed sync: it is neither recorded nor followed by instant sync from its
// start, so the server's data are fetched again. The merged data stay in memory and are saved once
// the cause is gone.
TEST_F(FullSyncEndToEndTest, AFullSyncWhoseMergeIsNotSavedFailsAndIsNotRecorded)
{
    testsupport::FaultyVfs vfs;
    reopenDocument(); // through the layer
    vfs.limitTo(folder.file(QStringLiteral("store.sqlite")));
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    for (const QString& key : {QXRestManager::kCurrentSessionIDKey, QXRestManager::kWorkOfflineOnlyKey,
                               SyncController::kIsFirstSyncKey, SyncController::kLastSyncTimeKey})
        defaults.removeValue(key);
    fakeserver::FakeSyncServer server;
    ASSERT_TRUE(server.start());
    defaults.setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());
    QXRestManager rest(Clock::system());
    AccountManager account(&rest);
    rest.setAccountManager(&account);
    account.setMoc(context);
    account.setUserWithEmail(QStringLiteral("ann@example.com"));
    rest.configureWithDataModel(document.get());
    rest.setSessionCookie(server.createSession(QStringLiteral("ann@example.com")));
    converter.setMergeBracket(std::make_shared<RestBracket>(rest));
    FullSyncConverter transfer(converter);
    SyncController fullSync(rest, Clock::system());
    fullSync.setTransfer(&transfer);
    Outcome outcome;
    fullSync.setDelegate(&outcome);
    MyDocument::services().isFullSyncRunning = [&] { return fullSync.isSyncing(); };

    using Fault = testsupport::FaultyVfs::Fault;
    const std::pair<Fault, StoreFault> faults[] = {{Fault::DiskFull, StoreFault::DiskFull},
                                                   {Fault::IOError, StoreFault::IOError},
                                                   {Fault::ReadOnly, StoreFault::ReadOnly},
                                                   {Fault::Locked, StoreFault::Locked}};
    qint64 projectID = 2001;
    for (const auto& [injected, reported] : faults) {
        SCOPED_TRACE(testsupport::faultName(injected));
        const std::string name = "Project " + std::to_string(projectID);
        server.fullSync().replyNext(envelope({projectMessage(projectID++, name)}).data().toBase64());
        vfs.inject(injected);
        outcome = Outcome();
        ASSERT_TRUE(fullSync.uploadToServer());
        ASSERT_TRUE(testsupport::waitUntil([&] { return outcome.succeeded.size() + outcome.failed.size() == 1; }));
        EXPECT_EQ(outcome.failed, QStringList{QStringLiteral("Sync failed")});
        EXPECT_TRUE(fullSync.isFirstSync());
        EXPECT_FALSE(fullSync.timeLastSync().has_value());
        EXPECT_FALSE(rest.isOn());
        EXPECT_EQ(document->saveFault(), reported);

        vfs.clear();
        EXPECT_TRUE(document->saveContext());
        reopenDocument();
        rest.configureWithDataModel(document.get());
        account.setMoc(context);
        const QList<TODOList*> projects = document->getAllProjectsWithFilter(
            Predicate::key(QStringLiteral("name")) == QString::fromStdString(name));
        EXPECT_EQ(projects.size(), 1);
    }

    MyDocument::services() = MyDocument::Services();
    converter.setMergeBracket(nullptr);
    defaults.removeValue(QXRestManager::kCurrentSessionIDKey);
    // The store was opened through the faulty layer: it is closed while the layer is still there.
    account.setMoc(nullptr);
    converter.setDatamodel(nullptr);
    document.reset();
}
