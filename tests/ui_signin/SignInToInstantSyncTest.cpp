// From the sign-in sheet to instant sync against the fake server: the stored password signs in
// on the server's page, the full sync runs on the page's session, instant sync starts and opens
// the change channel, and an item edited on the server arrives through it while polling is slow.

#include "SignInFixture.h"

#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "sync/FullSyncTransfer.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/SyncController.h"
#include "tests/fakeserver/FullSyncEndpoint.h"
#include "tests/fakeserver/RealtimeChannel.h"

#include <QJsonArray>

namespace signintest {

namespace {

// A store with nothing to send, and a server with nothing to merge ("<>").
class NothingToTransfer : public FullSyncTransfer
{
public:
    QByteArray makeUpdatedDataForTransfer() override { return {}; }
    MergeResult mergeData(const QByteArray&, QString*) override { return MergeResult::NotMerged; }
};

} // namespace

TEST_F(SignInSheetTest, SignInRunsTheFullSyncThenInstantSyncBringsServerEditsThroughTheChangeChannel)
{
    using namespace std::chrono_literals;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.removeValue(SyncController::kIsFirstSyncKey);
    defaults.removeValue(SyncController::kLastSyncTimeKey);
    const qint64 projectID = server.projects().seed({{"name", "Home"}}).value("idd").toInteger();

    NothingToTransfer transfer;
    SyncController controller(*rest, SyncClock::system());
    controller.setTransfer(&transfer);
    MyDocument::services().isFullSyncRunning = [&] { return controller.isSyncing(); };
    account->setUserWithEmail(kEmail);
    keychain.entries.insert(kEmail, kPassword);

    makeSheet(&controller).sync();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !told.isEmpty(); }, 30s));
    EXPECT_EQ(told, QStringList{QStringLiteral("succeeded:")});
    EXPECT_EQ(sheetShown, 0);
    ASSERT_EQ(server.fullSync().uploads().size(), 1);
    EXPECT_EQ(server.fullSync().uploads().first().sessionEmail, kEmail);
    EXPECT_FALSE(controller.isFirstSync());

    // Instant sync runs on the page's session, with the change channel open and polling slowed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest->isOn() && rest->slowSync(); }, 10s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 1; }));
    EXPECT_EQ(rest->itemLoop()->currentInterval(), 5 * QXRestManager::kSlowSyncFactor);

    // Another device adds an item, then edits it: each change arrives at once.
    ObjectContext* context = document->managedObjectContext();
    const qint64 itemID = server.items()
                              .seed({{"name", "Call Bob"}, {"state", 0}, {"quadrant", 1}, {"idd", 7},
                                     {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(projectID)}}})
                              .value("id")
                              .toInteger();
    ASSERT_EQ(server.realtime().pushItem(itemID), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOItem::findWithID(itemID, context) != nullptr; }, 3s));
    server.clock().advance(2);
    server.items().edit(itemID, {{"name", "Call Bob back"}});
    ASSERT_EQ(server.realtime().pushItem(itemID), 1);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return TODOItem::findWithID(itemID, context)->name() == QStringLiteral("Call Bob back"); }, 3s));
    EXPECT_EQ(TODOItem::findWithID(itemID, context)->versionID(),
              server.items().find(itemID)->value("version_id").toInteger());

    rest->stopAllLoops();
    sheet.reset();
    MyDocument::services() = MyDocument::Services();
    defaults.removeValue(SyncController::kLastSyncTimeKey);
}

} // namespace signintest
