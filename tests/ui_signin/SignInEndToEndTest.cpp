// From sign-in to instant sync against the fake server: the sheet signs in on the server's pages,
// the first full sync runs, instant sync starts with its change channel, and an edit made on the
// server arrives through the channel without waiting for a poll.

#include "SignInFixture.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "sync/FullSyncTransfer.h"
#include "sync/SyncController.h"
#include "tests/fakeserver/FullSyncEndpoint.h"
#include "tests/fakeserver/RealtimeChannel.h"

#include <QElapsedTimer>
#include <QJsonArray>

namespace signintest {

namespace {

// The transfer converter's part: nothing local to send, and an empty answer to merge.
struct EmptyTransfer : FullSyncTransfer
{
    QByteArray makeUpdatedDataForTransfer() override { return {}; }
    MergeResult mergeData(const QByteArray&, QString*) override { return MergeResult::Merged; }
    bool saveMerged() override { return true; }
};

} // namespace

class SignInEndToEndTest : public SignInSheetTest
{
protected:
    void SetUp() override
    {
        SignInSheetTest::SetUp();
        UserDefaults::standardUserDefaults().removeValue(SyncController::kLastSyncTimeKey);
        controller = std::make_unique<SyncController>(*rest, Clock::system());
        controller->setTransfer(&transfer);
        MyDocument::services().isFullSyncRunning = [this] { return controller && controller->isSyncing(); };
        // Polls far apart (and twelve times slower while the channel is open): what arrives within
        // the test came through the channel.
        server.restConfig().itemPollingInterval = 100;
        server.restConfig().projectPollingInterval = 100;
    }

    void TearDown() override
    {
        rest->stopAllLoops();
        sheet.reset();
        controller.reset();
        MyDocument::services() = MyDocument::Services();
        SignInSheetTest::TearDown();
        UserDefaults::standardUserDefaults().removeValue(SyncController::kLastSyncTimeKey);
    }

    int itemPolls() const
    {
        return server.requestLog().count("GET", QStringLiteral("/api/v1/item/"))
            + server.requestLog().count("GET", QStringLiteral("/api/v1/me/inbox/"));
    }

    // The channel's opening sets the loops to their slower pace, and each polls once more at once:
    // true once the server has answered the item and the inbox poll that came after the channel.
    bool pollsAfterTheChannelOpenedAnswered() const
    {
        bool channel = false;
        bool items = false;
        bool inbox = false;
        for (const fakeserver::RecordedRequest& record : server.requestLog().all()) {
            if (record.path() == QLatin1String("/realtime/changes/"))
                channel = true;
            else if (channel && record.method() == "GET" && record.status != 0) {
                items = items || record.path() == QLatin1String("/api/v1/item/");
                inbox = inbox || record.path() == QLatin1String("/api/v1/me/inbox/");
            }
        }
        return items && inbox;
    }

    EmptyTransfer transfer;
    std::unique_ptr<SyncController> controller;
};

TEST_F(SignInEndToEndTest, SignInRunsTheFirstFullSyncThenServerEditsArriveThroughTheChannel)
{
    const QJsonObject project = server.projects().seed({{"name", "Home"}});
    const qint64 projectID = project.value(QStringLiteral("idd")).toInteger();
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        TODOList* local = document->newProjectToCopy();
        local->setId_(projectID);
        local->setName(QStringLiteral("Home"));
        local->setState(0);
    });
    account->setUserWithEmail(kEmail);
    keychain.entries.insert(kEmail, kPassword);

    makeSheet(controller.get()).sync();
    ASSERT_TRUE(testsupport::waitUntil([&] { return told == QStringList{QStringLiteral("succeeded:")}; },
                                       std::chrono::seconds(30)))
        << trail();
    ASSERT_EQ(server.fullSync().uploads().size(), 1);
    EXPECT_EQ(server.fullSync().uploads().first().sessionEmail, kEmail);
    EXPECT_FALSE(controller->isFirstSync());
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest->isOn() && server.realtime().openCount() == 1; },
                                       std::chrono::seconds(20)));
    EXPECT_TRUE(rest->isValidSessionID());

    // Another device makes an item, then renames it: each change is pushed on the channel.
    ASSERT_TRUE(testsupport::waitUntil([&] { return pollsAfterTheChannelOpenedAnswered(); }, std::chrono::seconds(20)))
        << trail();
    // A poll fired while an earlier one of its loop was on its way goes once that one is answered:
    // the count is taken once nothing is on its way and it has stood still for half a second.
    int lastCount = -1;
    QElapsedTimer still;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const int count = itemPolls();
        if (count != lastCount || rest->manager().requestsInFlight() != 0) {
            lastCount = count;
            still.restart();
            return false;
        }
        return still.elapsed() >= 500;
    }, std::chrono::seconds(20)));
    const int polls = itemPolls();
    const QJsonObject made = server.items().seed({{"name", "Call Bob"}, {"state", 0}, {"quadrant", 2}, {"idd", 7},
                                                  {"projects", QJsonArray{server.projectUri(projectID)}}});
    const qint64 id = made.value(QStringLiteral("id")).toInteger();
    ASSERT_EQ(server.realtime().pushItem(id), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOItem::findWithID(id, document->managedObjectContext()); }));
    server.items().edit(id, {{"name", "Call Bob today"}});
    ASSERT_EQ(server.realtime().pushItem(id), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        TODOItem* item = TODOItem::findWithID(id, document->managedObjectContext());
        return item && item->name() == QStringLiteral("Call Bob today");
    }));
    TODOItem* item = TODOItem::findWithID(id, document->managedObjectContext());
    EXPECT_EQ(item->quadrant(), 2);
    EXPECT_EQ(item->versionID(), 2);
    EXPECT_EQ(itemPolls(), polls);
}

} // namespace signintest
