// The full sync against the fake server's endpoint: the form POST, the reply texts, the merge,
// the time-out, and instant sync restarting from the sync's start after a success only.
#include "support/ManualScheduler.h"
#include "SyncFixture.h"

#include "sync/FullSyncTransfer.h"
#include "sync/SyncController.h"
#include "tests/fakeserver/FullSyncEndpoint.h"

#include <chrono>

using namespace std::chrono_literals;

namespace {

// Takes the place of the real data set. It hands out preset bytes for the upload, records what it
// is asked to merge and answers with a preset result, so a test decides how the merge ends.
struct FakeTransfer : FullSyncTransfer
{
    QByteArray upload;
    MergeResult result = MergeResult::Merged;
    QList<QByteArray> merged;
    bool saveSucceeds = true;
    int saves = 0;

    QByteArray makeUpdatedDataForTransfer() override { return upload; }
    // The reason is filled in for an unreadable message alone, and just when the caller passed a
    // place for it.
    MergeResult mergeData(const QByteArray& bytes, QString* reason) override
    {
        merged.append(bytes);
        if (result == MergeResult::Unreadable && reason)
            *reason = QStringLiteral("truncated message");
        return result;
    }
    // Counted, so a test can tell whether a merge that was held back has been saved, and how
    // often.
    bool saveMerged() override
    {
        ++saves;
        return saveSucceeds;
    }
};

// Keeps the three endings of a sync apart in separate lists. Tests wait on outcomes(), their sum,
// so a sync that ends the wrong way shows up as a failed check and not as a wait that runs out.
struct RecordingSyncDelegate : SyncControllerDelegate
{
    QStringList succeeded;
    QStringList failed;
    QStringList notSaved;
    void syncSucceededWithMessage(const QString& message) override { succeeded.append(message); }
    void syncFailedWithMessage(const QString& message) override { failed.append(message); }
    void syncNotSavedWithMessage(const QString& message) override { notSaved.append(message); }
    int outcomes() const { return int(succeeded.size() + failed.size() + notSaved.size()); }
};

} // namespace

// Puts a SyncController on the fixture's client, with the fake transfer, the recording delegate
// and a hand-run scheduler. Since instant sync sets its timers there, a waiting timer is the sign
// that it was restarted.
class FullSyncTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        // These values live in the user defaults, outside the objects a test builds, so an earlier
        // test could leave its own behind.
        defaults.removeValue(SyncController::kLastSyncTimeKey);
        defaults.removeValue(SyncController::kIsFirstSyncKey);
        rest->setScheduler(scheduler);
        // The server knows the user by this cookie; without it, it refuses the upload.
        rest->setSessionCookie(session);
        controller = std::make_unique<SyncController>(*rest, clock);
        controller->setTransfer(&transfer);
        controller->setDelegate(&delegate);
        controller->setStoreBackup([this](const QString& track) { backups.append(track); });
        // The null check covers TearDown, where controller is already gone while the function may
        // still be asked.
        MyDocument::services().isFullSyncRunning = [this] { return controller && controller->isSyncing(); };
    }

    void TearDown() override
    {
        // The controller works on the client, so it goes before the base class takes its part
        // down.
        controller.reset();
        SyncFixture::TearDown();
        UserDefaults::standardUserDefaults().removeValue(SyncController::kLastSyncTimeKey);
    }

    // Runs one full sync to its end.
    void sync()
    {
        // Counted from the current state, so the helper also works in loops whose delegate already
        // holds outcomes.
        const int before = delegate.outcomes();
        ASSERT_TRUE(controller->uploadToServer());
        ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.outcomes() == before + 1; }));
        EXPECT_FALSE(controller->isSyncing());
    }

    static QString support() { return QStringLiteral("support@quexel.app"); }

    ManualScheduler scheduler;
    FakeTransfer transfer;
    RecordingSyncDelegate delegate;
    QStringList backups;
    std::unique_ptr<SyncController> controller;
};

TEST_F(FullSyncTest, TheUploadCarriesTheClientParametersAndTheFormAndTheLineEndedEmptyReplyIsASuccess)
{
    // Bytes whose Base64 holds "+" and "/".
    transfer.upload = QByteArray("\xfb\xef\xbe\xff\xff\xff", 6);
    EXPECT_TRUE(controller->isFirstSync());
    // Moves the clock on, so that start is a moment of its own and cannot be mistaken for the time
    // the fixture was set up.
    clock.advanceSeconds(100);
    const QDateTime start = clock.now();

    ASSERT_TRUE(controller->uploadToServer());
    // Checked before the event loop runs: the running state, the block on instant sync and the
    // status text are in place as soon as uploadToServer returns.
    EXPECT_TRUE(controller->isSyncing());
    EXPECT_FALSE(rest->canInstantSync());
    EXPECT_EQ(rest->statusMessage(), QStringLiteral("Full sync in progress -- Please wait"));
    // A second start while one runs sends nothing.
    EXPECT_FALSE(controller->uploadToServer());
    ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.outcomes() == 1; }));

    // One upload in the server's list proves that the refused second start sent nothing.
    ASSERT_EQ(server.fullSync().uploads().size(), 1);
    const fakeserver::FullSyncUpload& upload = server.fullSync().uploads().first();
    // FB EF BE splits into four groups of six bits with the value 62, which is "+", and FF FF FF
    // into four of 63, which is "/". A form reads a bare "+" as a space, so this text arrives
    // whole only if the client escapes it.
    EXPECT_EQ(upload.rawMessage, QStringLiteral("++++////"));
    EXPECT_EQ(upload.message, transfer.upload);
    EXPECT_EQ(upload.form.value("uid"), Utils::getDeviceUID());
    EXPECT_EQ(upload.form.value("force"), QStringLiteral("1"));
    EXPECT_FALSE(upload.form.value("version").isEmpty());
    EXPECT_EQ(upload.form.value("devicetype"), QStringLiteral("Rur Orazovavudav"));
    EXPECT_EQ(upload.sessionEmail, kEmail);
    EXPECT_EQ(upload.contentType, QByteArrayLiteral("application/x-www-form-urlencoded"));
    EXPECT_FALSE(upload.userAgent.isEmpty());
    const QStringList keys{"qx_platform", "qx_version", "qx_os", "qx_user", "uid", "tz_offset"};
    QStringList sent;
    for (const auto& [key, value] : upload.query.queryItems())
        sent.append(key);
    // Compares lists, so the order of the parameters counts as well as their names.
    EXPECT_EQ(sent, keys);
    EXPECT_EQ(upload.query.queryItemValue("qx_user", QUrl::FullyDecoded), kEmail);
    // On the wire the e-mail keeps its "@".
    EXPECT_TRUE(upload.query.query(QUrl::FullyEncoded).contains(QStringLiteral("&qx_user=") + kEmail + QLatin1Char('&')))
        << upload.query.query(QUrl::FullyEncoded).toStdString();
    EXPECT_EQ(upload.query.queryItemValue("tz_offset"), QStringLiteral("1")); // Europe/Berlin in winter
    const auto request = server.requestLog().last("POST", "/sync/fullSyncV4*");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->request.path, QStringLiteral("/sync/fullSyncV4/"));
    EXPECT_FALSE(request->request.hasHeader("qx_platform")); // the REST headers stay at home

    EXPECT_EQ(delegate.succeeded, QStringList{QString()});
    // A null and an empty QString compare equal, so the line above cannot tell them apart. Success
    // without a message is reported as a null string.
    EXPECT_TRUE(delegate.succeeded.first().isNull());
    EXPECT_EQ(backups, QStringList{"sync"});
    EXPECT_FALSE(controller->isFirstSync());
    ASSERT_TRUE(controller->timeLastSync().has_value());
    EXPECT_EQ(*controller->timeLastSync(), start);
    // Instant sync starts again with every polling date at the sync's start.
    InstantSyncStatus* status = rest->getInstantSyncStatus();
    EXPECT_EQ(status->lastItemPollingDate(), start);
    EXPECT_EQ(status->lastProjectPollingDate(), start);
    EXPECT_EQ(status->lastInboxItemPollingDate(), start);
    EXPECT_TRUE(rest->isReconnecting());
    EXPECT_TRUE(scheduler.hasPending());
    // The reply held no data set, so mergeData was not called, and the sync counts as a success
    // all the same.
    EXPECT_TRUE(transfer.merged.isEmpty());
}

TEST_F(FullSyncTest, EveryReplyEndsInItsOwnOutcome)
{
    using Merge = FullSyncTransfer::MergeResult;
    const QString decoding = QStringLiteral("Sync failed. Error decoding server response. If this problem persists, contact ")
                             + support() + QStringLiteral(".");
    struct Case
    {
        const char* name;
        QByteArray body;
        int status;
        Merge merge;
        bool succeeds;
        // A null text marks the rows that end in a connection failure, of which just the beginning
        // and the end are compared.
        QString message; // the failure text, when it fails
        // Whether the reply gets as far as mergeData, which needs a readable data set and a good
        // status.
        bool merges;
    };
    // The body is looked at together with the status. A line ending after the data set or a code
    // is ignored, but the case of a code counts. On an error status, a known failure code still
    // gives its own text, while a success text or a data set is not believed and becomes a
    // connection failure.
    const Case cases[] = {
        {"merged data set", QByteArray("transfer").toBase64() + "\r\n", 200, Merge::Merged, true, {}, true},
        {"merge not saved", QByteArray("transfer").toBase64(), 200, Merge::NotMerged, false,
         QStringLiteral("Sync failed"), true},
        {"merge cannot read the message", QByteArray("transfer").toBase64(), 200, Merge::Unreadable, false,
         QStringLiteral("Unexpected reply from server. Please ensure that you are using the latest version. Contact "
                        "us at ")
             + support() + QStringLiteral(" for more information."),
         true},
        {"empty reply", "", 200, Merge::Merged, false,
         QStringLiteral("The server is down for maintenance. Please try again in a few minutes."), false},
        {"wrong password", "AccountWrongPassword\n", 200, Merge::Merged, false,
         QStringLiteral("The password is incorrect. Please try again, or contact us if you need assistance."), false},
        {"server upgrade", "<ServerUpgrade>", 200, Merge::Merged, false,
         QStringLiteral("Server is being upgraded. Please try again later, or contact us."), false},
        {"a code in the wrong case", "<serverupgrade>", 200, Merge::Merged, false, decoding, false},
        {"not Base64", "this is certainly not a reply code", 200, Merge::Merged, false, decoding, false},
        {"account exists", "AccountExists", 200, Merge::Merged, false,
         QStringLiteral("Account already exists. If you need assistance, please contact us at ") + support()
             + QStringLiteral("."),
         false},
        {"success text on an error status", "<>\n", 500, Merge::Merged, false, {}, false},
        {"data set on an error status", QByteArray("transfer").toBase64(), 502, Merge::Merged, false, {}, false},
        {"a code on an error status", "Error", 503, Merge::Merged, false,
         QStringLiteral("Unexpected response from server. Please ensure that you are using the latest version. "
                        "Contact us at ")
             + support() + QStringLiteral(" for more information."),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standardUserDefaults().removeValue(SyncController::kLastSyncTimeKey);
        delegate = RecordingSyncDelegate();
        transfer.merged.clear();
        transfer.result = c.merge;
        // A successful row leaves instant sync timers behind. They are run off and the loops
        // stopped, so that a timer waiting after this row's sync belongs to this row.
        while (scheduler.hasPending())
            scheduler.runNext();
        rest->stopAllLoops();
        server.fullSync().replyNext(c.body, c.status);

        sync();
        EXPECT_EQ(delegate.succeeded.size(), c.succeeds ? 1 : 0);
        // The recorded time and the restart of instant sync both follow success, so a failed sync
        // leaves neither.
        EXPECT_EQ(controller->timeLastSync().has_value(), c.succeeds);
        EXPECT_EQ(scheduler.hasPending(), c.succeeds);
        EXPECT_EQ(!transfer.merged.isEmpty(), c.merges);
        if (c.merges) {
            EXPECT_EQ(transfer.merged.first(), QByteArray("transfer"));
        }
        if (!c.succeeds) {
            // A merge the store could not save is no failure of the session.
            const bool notSaved = c.merge == Merge::NotMerged;
            const QStringList& failed = notSaved ? delegate.notSaved : delegate.failed;
            EXPECT_TRUE((notSaved ? delegate.failed : delegate.notSaved).isEmpty());
            ASSERT_EQ(failed.size(), 1);
            // Tests for null and not for empty, because null is what {} gives in the table.
            if (!c.message.isNull()) {
                EXPECT_EQ(failed.first(), c.message);
            } else {
                EXPECT_TRUE(delegate.failed.first().startsWith(QStringLiteral("Connection failed: ")));
                EXPECT_TRUE(delegate.failed.first().endsWith(QStringLiteral(" Check your internet connectivity.")));
            }
        }
    }
}

// A merge the store would not save because an item was being edited: the sync goes on, refusing a
// second start and with instant sync off, until the edit ends; the merge is then saved and the
// sync ends as done, or, when that save fails, as not saved. Nothing is recorded before.
TEST_F(FullSyncTest, AMergeHeldBackByAnEditEndsOnceTheEditEnds)
{
    struct Case
    {
        const char* name;
        bool saveSucceeds;
    };
    const Case cases[] = {{"saved after the edit", true}, {"the later save fails", false}};
    TODOItem* edited = newLocalItem(nullptr, QStringLiteral("Being typed"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults::standardUserDefaults().removeValue(SyncController::kLastSyncTimeKey);
        delegate = RecordingSyncDelegate();
        transfer.merged.clear();
        transfer.saves = 0;
        transfer.result = FullSyncTransfer::MergeResult::NotMerged;
        transfer.saveSucceeds = c.saveSucceeds;
        while (scheduler.hasPending())
            scheduler.runNext();
        rest->stopAllLoops();
        // Marks the item as being edited in the title field. Without an edit, the same NotMerged
        // result ends the sync at once as not saved, as in the test before.
        rest->setEditingObjects({edited}, QStringLiteral("titleField"));
        server.fullSync().replyNext(QByteArray("transfer").toBase64());

        ASSERT_TRUE(controller->uploadToServer());
        // Waits for the merge, since no outcome is due yet.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !transfer.merged.isEmpty(); }));
        // Nothing signals that a sync has not ended, so the loop runs a little longer to give a
        // wrong ending time to appear.
        testsupport::spinEventLoop(100ms);
        EXPECT_EQ(delegate.outcomes(), 0);
        EXPECT_TRUE(controller->isSyncing());
        EXPECT_FALSE(controller->uploadToServer());
        EXPECT_FALSE(rest->canInstantSync());
        EXPECT_FALSE(controller->timeLastSync().has_value());
        EXPECT_EQ(transfer.saves, 0);

        // An empty list for the same field ends the edit, and this is what sets off the delayed
        // save.
        rest->setEditingObjects({}, QStringLiteral("titleField"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return delegate.outcomes() == 1; }));
        EXPECT_FALSE(controller->isSyncing());
        // Saved exactly once, whether or not that save succeeds: a failed one is reported and not
        // tried again.
        EXPECT_EQ(transfer.saves, 1);
        EXPECT_EQ(delegate.succeeded.size(), c.saveSucceeds ? 1 : 0);
        EXPECT_EQ(delegate.notSaved, c.saveSucceeds ? QStringList() : QStringList{QStringLiteral("Sync failed")});
        EXPECT_EQ(controller->timeLastSync().has_value(), c.saveSucceeds);
        EXPECT_EQ(scheduler.hasPending(), c.saveSucceeds) << "instant sync restarts with a success only";
    }
}

TEST_F(FullSyncTest, ATimeOutIsAFailureThatIsNeverRecordedAsASync)
{
    // The reply is held back for 1500ms, far beyond this limit, so the time-out comes first on a
    // slow machine too.
    controller->setTimeout(200ms);
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first sync" : "later sync");
        // Set by hand because the text depends on it: a first sync reports a failed connection, a
        // later one says that work can go on.
        controller->setIsFirstSync(first);
        delegate = RecordingSyncDelegate();
        server.failures().delayNext("POST", "/sync/fullSyncV4*", 1500ms);
        sync();
        ASSERT_EQ(delegate.failed.size(), 1);
        if (first) {
            EXPECT_TRUE(delegate.failed.first().startsWith(QStringLiteral("Connection failed: ")));
        } else {
            EXPECT_EQ(delegate.failed.first(),
                      QStringLiteral("Your data cannot be synchronized because high server load, but you can "
                                     "continue working normally"));
        }
        EXPECT_FALSE(controller->timeLastSync().has_value());
        // A time-out leaves the mark as it was, so a first sync that failed is still the first
        // when it is tried again.
        EXPECT_EQ(controller->isFirstSync(), first);
        EXPECT_FALSE(scheduler.hasPending());
    }
}

TEST_F(FullSyncTest, ASignedOutUploadIsRefusedByTheServer)
{
    // Takes back the cookie that SetUp gave the client.
    rest->removeCurrentSessionID();
    sync();
    EXPECT_EQ(delegate.failed,
              QStringList{"Account does not exist, or the password is wrong. Please try again."});
    // The upload did arrive, without an e-mail tied to it, so the refusal is the server's reply
    // and not a check in the client.
    EXPECT_TRUE(server.fullSync().uploads().first().sessionEmail.isEmpty());
}
