// The file store client against the fake server's file store: upload limits and messages,
// multipart uploads, pending uploads kept in the store, downloads, opening, deletion and renaming.

#include "SyncFixture.h"

#include "model/ItemFile.h"
#include "model/PendingFileUpload.h"
#include "platform/NotificationCenter.h"
#include "platform/PrivateFolder.h"
#include "support/ManualScheduler.h"
#include "support/ScopedEnvironmentVariable.h"
#include "sync/FileManager.h"
#include "tests/fakeserver/FileStoreHandler.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <optional>

namespace {

// Sizes and quotas below are built from FileManager's own megabyte, so kMB + 1 bytes lies exactly
// one byte past a 1MB limit, whatever number the constant holds.
constexpr qint64 kMB = FileManager::kMegabyte;

class FileManagerTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        // Settings of this process alone: tests of this program run side by side and each points
        // "sync_server_url" at its own fake server.
        static QTemporaryDir settingsHome;
        // The folder is static, so it outlives the single test, while the variable is set anew for
        // each fixture object. It has to be in place before SyncFixture::SetUp, which may already
        // read or write settings.
        settingsHomeOfThisTest.emplace("XDG_CONFIG_HOME", settingsHome.path().toLocal8Bit());
        SyncFixture::SetUp();
        goOnline();
        // FileManager is built on the objects behind rest and account, so these must exist first.
        // A test that replaces them has to destroy and rebuild files as well, as the restart in
        // the pending upload test does.
        files = std::make_unique<FileManager>(*rest, *account);
        files->setScheduler(scheduler);
        // The lambda reads alertAnswer when the alert is presented, not when the presenter is set,
        // so a test can change the answer between two operations.
        files->setAlertPresenter([this](const Utils::Alert& alert) {
            alerts.append(alert);
            return alertAnswer;
        });
        // Reports success without launching anything. Whether a file would have been opened is
        // read from opened.
        files->setFileOpener([this](const QUrl& file) {
            opened.append(file);
            return true;
        });
        files->setCachesFolder(folder.file(QStringLiteral("caches")));
        // Opened copies live in the item's temporary folder; the server's item has local id 7.
        QDir(PrivateFolder::temporaryFolder(QStringLiteral("7"))).removeRecursively();
        // The arguments are the largest size of one file, the total quota and the bytes already
        // used. Tests that need other limits call setQuota again.
        setQuota(1 * kMB, 100 * kMB, 0);
    }

    void TearDown() override
    {
        // Goes first, while rest and account still exist. Left to the destructor, files would also
        // outlive scheduler, which is declared after it and so destroyed before it.
        files.reset();
        SyncFixture::TearDown();
    }

    // Reads the figure in the signed-in user's local profile, which is the client's own estimate
    // and not the server's count. It needs a signed-in user, since the pointer is used unchecked.
    qint64 usedBytes() const
    {
        return account->signedInUser()->user_profile->value(QStringLiteral("used_upload_size")).toLongLong();
    }

    // Writes size bytes of 'x' and replaces a file of the same name, so loops may reuse a name.
    // The QFile closes on return, before an upload reads the file. The check is EXPECT_TRUE
    // because ASSERT_TRUE cannot be used in a function that returns a value.
    QUrl makeFile(const QString& name, qint64 size)
    {
        QFile file(folder.file(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
        return QUrl::fromLocalFile(file.fileName());
    }

    // An item the server knows.
    TODOItem* syncedItem()
    {
        TODOList* project = addProject();
        // The item is seeded on the server and then pulled, so the local object carries a server
        // id. An item made only locally has none, and uploads to it are refused.
        const QJsonObject seeded = server.items().seed(serverItem(kProjectID, QStringLiteral("Report")));
        Q_UNUSED(project);
        return pullItem(seeded.value(QStringLiteral("id")).toInteger());
    }

    // What the callbacks of one operation leave behind. Success and failure both set done, so a
    // wait ends either way, and the other fields then tell which of the two happened.
    struct Outcome
    {
        bool done = false;
        ItemFile* file = nullptr;
        QString message;
        QUrl saved;
        std::optional<SyncError> error;
    };

    // Returns whether the upload started; after a refusal neither callback runs and outcome stays
    // as it was. The callbacks write to the caller's outcome later, so it must stay alive until
    // done is set. The target is an item for a new file, or an ItemFile whose content is to be
    // replaced.
    bool upload(const QUrl& file, ManagedObject* target, Outcome& outcome, bool overwriteItemURL = false)
    {
        return files->uploadFileAt(
            file, target, overwriteItemURL,
            [&](ItemFile* uploaded) { outcome.file = uploaded; outcome.done = true; },
            [&](const SyncError& error, const QString& message) {
                outcome.error = error;
                outcome.message = message;
                outcome.done = true;
            });
    }

    // Runs the next count timers at once, without real time passing, and fails when fewer are
    // waiting. The assertion leaves only this function, so the caller goes on after a failure.
    void expire(int count)
    {
        for (int index = 0; index < count; ++index) {
            ASSERT_TRUE(scheduler.runNext());
        }
    }

    // Optional because the value depends on the folder made in SetUp. It is destroyed with the
    // fixture object, so the variable still holds during TearDown.
    std::optional<ScopedEnvironmentVariable> settingsHomeOfThisTest;
    std::unique_ptr<FileManager> files;
    ManualScheduler scheduler;
    QList<Utils::Alert> alerts;
    // For the question asked before a launcher is opened, 1000 means go on and 1001 means do not,
    // so the default declines.
    int alertAnswer = 1001;
    QList<QUrl> opened;
};

TEST_F(FileManagerTest, UploadConstraintsRefuseInTheirOrderWithTheirTexts)
{
    QDir(folder.path()).mkdir(QStringLiteral("Folder"));
    struct Case
    {
        const char* name;
        // Bytes, in the order setQuota takes them.
        qint64 maxSize, total, used;
        QUrl file;
        QString refusal; // empty: the upload starts
    };
    // Some rows break two rules to show which is checked first: with 100 of 100MB used, the 10
    // byte file also exceeds the remaining 0 bytes, yet the text is the one about the full quota.
    // In the next row 99MB are used and the file has 2MB, below the 3MB limit, so just the
    // remaining 1MB can refuse it. A largest size of 0 is a real limit and refuses even one byte.
    const QList<Case> cases{
        {"exactly the largest size", kMB, 100 * kMB, 0, makeFile(QStringLiteral("limit.bin"), kMB), QString()},
        {"one byte more", kMB, 100 * kMB, 0, makeFile(QStringLiteral("over.bin"), kMB + 1),
         QStringLiteral("Size for file 'over.bin' is greater than 1MB")},
        {"no largest size in the profile", 0, 100 * kMB, 0, makeFile(QStringLiteral("one.bin"), 1),
         QStringLiteral("Size for file 'one.bin' is greater than 0MB")},
        {"quota full comes before the remaining size", kMB, 100 * kMB, 100 * kMB, makeFile(QStringLiteral("a.bin"), 10),
         QStringLiteral("You cannot upload any more files. Your quota is is full. Please, contact support@quexel.app "
                        "for more information.")},
        {"larger than what remains", 3 * kMB, 100 * kMB, 100 * kMB - kMB, makeFile(QStringLiteral("b.bin"), 2 * kMB),
         QStringLiteral("Size for file 'b.bin' is greater than your remaining 01MB")},
        {"a folder", kMB, 100 * kMB, 0, QUrl::fromLocalFile(folder.file(QStringLiteral("Folder"))),
         QStringLiteral("Compress 'Folder' before uploading")},
        {"a missing file", kMB, 100 * kMB, 0, QUrl::fromLocalFile(folder.file(QStringLiteral("gone.txt"))),
         QStringLiteral("File 'gone.txt' is not readable")},
    };
    TODOItem* item = syncedItem();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Set again for each row, because the upload in the first row raises the used size.
        setQuota(test.maxSize, test.total, test.used);
        alerts.clear();
        // Rows share one request log, so a refusal is shown by an unchanged count and not by a
        // count of 0.
        const int posts = server.requestLog().count("POST", "/api/v1/file/");
        Outcome outcome;
        const bool started = upload(test.file, item, outcome);
        EXPECT_EQ(started, test.refusal.isEmpty());
        if (test.refusal.isEmpty()) {
            // Only a started upload has a callback to wait for. A refusal is complete when upload
            // returns, so the other branch checks it at once.
            ASSERT_TRUE(testsupport::waitUntil([&] { return outcome.done; }));
            EXPECT_NE(outcome.file, nullptr) << outcome.message.toStdString();
            EXPECT_TRUE(alerts.isEmpty());
        } else {
            EXPECT_EQ(files->operationMessage(), test.refusal);
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.first().messageText, QStringLiteral("Problem with file"));
            EXPECT_EQ(alerts.first().informativeText, test.refusal);
            EXPECT_EQ(server.requestLog().count("POST", "/api/v1/file/"), posts);
        }
    }
}

TEST_F(FileManagerTest, UploadSendsTheFormAndAttachesTheStoredFile)
{
    TODOItem* item = syncedItem();
    QVariantMap posted;
    QObject observer;
    // Registered before the upload starts, so the notification is caught whenever it is posted.
    // The lambda writes to posted, which is declared before observer and therefore outlives it.
    NotificationCenter::defaultCenter().addObserver(&observer, kNotificationFileUploaded,
                                                    [&](const Notification& note) { posted = note.userInfo; });
    Outcome first;
    // A bare quotation mark would end the file name in the header of a multipart form part, so the
    // marks travel as %22, and the server stores the name in that form.
    ASSERT_TRUE(upload(makeFile(QStringLiteral("notes \"v1\".txt"), 1000), item, first));
    ASSERT_TRUE(testsupport::waitUntil([&] { return first.done; }));
    ASSERT_NE(first.file, nullptr) << first.message.toStdString();
    const qint64 fileID = first.file->idd();
    // A copy, so the checks below look at the first version even after the second upload changes
    // the server's entry.
    const fakeserver::FakeStoredFile stored = server.state().files.files.value(fileID);
    EXPECT_EQ(stored.itemUri, item->getURI());
    EXPECT_EQ(stored.content.size(), 1000);
    EXPECT_FALSE(stored.forcedOverwriteItemURL);
    EXPECT_EQ(stored.filename, QStringLiteral("notes %22v1%22.txt"));
    EXPECT_EQ(first.file->item(), item);
    EXPECT_EQ(first.file->size(), 1000);
    EXPECT_EQ(usedBytes(), 1000);
    EXPECT_EQ(posted.value(QStringLiteral("fileID")).toLongLong(), fileID);
    EXPECT_EQ(files->operationMessage(), QStringLiteral("Upload successful"));
    const auto request = server.requestLog().last("POST", "/api/v1/file/");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->request.queryValue(QStringLiteral("format")), QStringLiteral("json"));

    // A new version replaces the stored file: the same file object, the quota follows the size.
    Outcome second;
    // The target is now the stored file instead of the item. The used size becomes 1000 - 1000 +
    // 400 = 400, and the item still has one file.
    ASSERT_TRUE(upload(makeFile(QStringLiteral("v2.txt"), 400), first.file, second, true));
    ASSERT_TRUE(testsupport::waitUntil([&] { return second.done; }));
    // Compares pointers: the existing object is updated in place, so code that holds the ItemFile
    // keeps a valid pointer.
    EXPECT_EQ(second.file, first.file);
    EXPECT_EQ(server.state().files.files.size(), 1);
    EXPECT_TRUE(server.state().files.files.value(fileID).forcedOverwriteItemURL);
    EXPECT_EQ(first.file->filename(), QStringLiteral("v2.txt"));
    EXPECT_EQ(usedBytes(), 400);
    EXPECT_EQ(item->files().size(), 1);
}

TEST_F(FileManagerTest, UploadFailuresAreToldInPlainWordsAndChangeNothing)
{
    TODOItem* item = syncedItem();
    struct Case
    {
        const char* name;
        // Run just before the row's upload, because an armed failure hits the next matching
        // request, whichever row sends it.
        std::function<void()> arm;
        QString message;
    };
    const QList<Case> cases{
        {"signed out", [&] { server.failures().failNext("POST", "file/", 401); }, QStringLiteral("Please, sign in")},
        {"forbidden", [&] { server.failures().failNext("POST", "file/", 403); }, QStringLiteral("Please, sign in")},
        {"quota on the server", [&] { server.failures().failNext("POST", "file/", 413); },
         QStringLiteral("You cannot upload any more files. Your quota is is full. Please, contact support@quexel.app "
                        "for more information.")},
        {"server error", [&] { server.failures().failNext("POST", "file/", 500); },
         QStringLiteral("Something went wrong. Please, wait a moment and try another time")},
        // Qt sends a request again once when a kept-alive connection closes without a reply.
        {"dropped connection", [&] { server.failures().dropNext("POST", "file/", 2); },
         QStringLiteral("Something wrong happended during the upload process. Please check your connection")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.arm();
        Outcome outcome;
        // Each of these uploads starts, since the failure comes from the server or the connection
        // and not from the local checks.
        ASSERT_TRUE(upload(makeFile(QStringLiteral("a.txt"), 10), item, outcome));
        ASSERT_TRUE(testsupport::waitUntil([&] { return outcome.done; }));
        EXPECT_EQ(outcome.file, nullptr);
        EXPECT_EQ(outcome.message, test.message);
        // The two channels differ: the callback gets the text that explains the failure, while the
        // status line just says "Failed".
        EXPECT_EQ(files->operationMessage(), QStringLiteral("Failed"));
        EXPECT_TRUE(item->files().isEmpty());
        EXPECT_EQ(usedBytes(), 0);
    }

    // A cancelled upload reports the connection message too.
    Outcome cancelled;
    // The delay keeps the request open long enough for the cancel to meet a running upload.
    server.failures().delayNext("POST", "file/", std::chrono::milliseconds(2000));
    ASSERT_TRUE(upload(makeFile(QStringLiteral("slow.txt"), 10), item, cancelled));
    // Cancelling still ends in the failure callback, so a caller waiting for an answer gets one.
    files->cancelCurrentTasks();
    ASSERT_TRUE(testsupport::waitUntil([&] { return cancelled.done; }));
    EXPECT_EQ(cancelled.message,
              QStringLiteral("Something wrong happended during the upload process. Please check your connection"));
    EXPECT_EQ(files->currentTaskCount(), 0);
}

// Three reasons to refuse an upload locally: an item without a server id, an item whose sync is
// blocked, and being offline. The three calls share one outcome, which must remain untouched
// because a refused upload calls nobody back.
TEST_F(FileManagerTest, RefusalsBeforeAnyRequest)
{
    TODOItem* item = syncedItem();
    TODOItem* unsent = newLocalItem(addProject(QStringLiteral("Work")), QStringLiteral("New"));
    const QUrl file = makeFile(QStringLiteral("a.txt"), 10);
    Outcome outcome;
    EXPECT_FALSE(upload(file, unsent, outcome));
    EXPECT_EQ(files->operationMessage(), QStringLiteral("Save the item before upload a file."));
    rest->blockSyncForItem(item);
    EXPECT_FALSE(upload(file, item, outcome));
    // Lifted again so that the next refusal can be due to being offline and to nothing else.
    rest->unblockSyncForItem(item);
    rest->setIsOnline(false);
    EXPECT_FALSE(upload(file, item, outcome));
    EXPECT_EQ(files->operationMessage(), QStringLiteral("Offline"));
    EXPECT_EQ(server.requestLog().count("POST", "/api/v1/file/"), 0);
    EXPECT_FALSE(outcome.done);
}

TEST_F(FileManagerTest, PendingUploadWaitsInTheStoreForTheItemsServerID)
{
    TODOList* project = addProject();
    TODOItem* item = newLocalItem(project, QStringLiteral("Draft"));
    const QUrl file = makeFile(QStringLiteral("plan.pdf"), 2048);
    // The item has no server id yet, so there is no address to upload to and the request is queued
    // instead of refused.
    files->uploadURLFile(file.toString(), item);
    EXPECT_EQ(files->pendingUploadCount(), 1);
    // Running the queue early must keep the entry: an item without a server id is a reason to
    // wait, not an error.
    files->processOperations();
    EXPECT_EQ(files->pendingUploadCount(), 1);
    // The queued upload is an object in the context, so it survives the restart only if the
    // context is saved.
    ASSERT_TRUE(context->save());
    // The item's first save gave it its lasting name, which the queue writes down at once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !context->hasChanges(); }));

    // The program restarts: the queued upload comes back from the store.
    files.reset();
    // Read before document is destroyed below. The objects go in the order files, client, account,
    // document, users before what they use.
    const QString path = document->fileName();
    rest.reset();
    account.reset();
    document.reset();
    // A failed assertion inside the helper would leave just the helper, so this macro stops the
    // test here too.
    ASSERT_NO_FATAL_FAILURE(openStoreAndClient(path));
    goOnline();
    setQuota(kMB, 100 * kMB, 0);
    // This manager is not given the test's presenter, opener or scheduler, so alerts, opened and
    // expire do not apply to it.
    files = std::make_unique<FileManager>(*rest, *account);
    files->processOperations();
    EXPECT_EQ(files->pendingUploadCount(), 1);
    EXPECT_EQ(server.requestLog().count("POST", "/api/v1/file/"), 0);

    // Once the item has its server id, the next run uploads the file with the link overwrite.
    const QList<TODOItem*> stored = localItems();
    // The old item pointer died with the document, so the item is fetched from the reopened store.
    ASSERT_EQ(stored.size(), 1);
    const qint64 serverID = server.items().seed(serverItem(kProjectID, QStringLiteral("Draft"))).value("id").toInteger();
    // Plays the part of the sync that tells the local item its id on the server.
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { stored.first()->setServerID(serverID); });
    ItemFile* uploaded = nullptr;
    // This call adds a second entry and also runs the queue, so the file from before the restart
    // goes out with it.
    files->uploadURLFile(makeFile(QStringLiteral("second.txt"), 10).toString(), stored.first(),
                         [&](ItemFile* done) { uploaded = done; });
    // Queue and stored entries are already empty here, before the test waits for either upload: an
    // entry is removed when its upload starts, not when it ends.
    EXPECT_EQ(files->pendingUploadCount(), 0);
    EXPECT_EQ(context->count(FetchRequest(PendingFileUpload::entityName())), 0);
    // Both conditions are needed, because the server stores a file before the client has handled
    // the reply.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.state().files.files.size() == 2 && uploaded; }));
    for (const fakeserver::FakeStoredFile& sent : server.state().files.files) {
        EXPECT_TRUE(sent.forcedOverwriteItemURL);
        // The address holds an id the item did not have when plan.pdf was queued, so it is worked
        // out when the upload is sent.
        EXPECT_EQ(sent.itemUri, QStringLiteral("/api/v1/item/%1/").arg(serverID));
    }
    EXPECT_EQ(uploaded->filename(), QStringLiteral("second.txt"));
    EXPECT_EQ(server.state().files.files.first().filename, QStringLiteral("plan.pdf"));
}

TEST_F(FileManagerTest, PendingUploadOfAFileThatFailsTheConstraintsIsDropped)
{
    TODOItem* item = syncedItem();
    // The item has its server id, so the entry is tried at once. A file one byte too large would
    // fail again on each later run, so the entry is removed instead of kept.
    files->uploadURLFile(makeFile(QStringLiteral("huge.bin"), kMB + 1).toString(), item);
    EXPECT_EQ(files->pendingUploadCount(), 0);
    EXPECT_EQ(context->count(FetchRequest(PendingFileUpload::entityName())), 0);
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().informativeText, QStringLiteral("Size for file 'huge.bin' is greater than 1MB"));
}

TEST_F(FileManagerTest, DownloadsKeepToPlainNamesInTheirFolderAndNeverRun)
{
    TODOItem* item = syncedItem();
    Outcome up;
    ASSERT_TRUE(upload(makeFile(QStringLiteral("tool.sh"), 20), item, up));
    ASSERT_TRUE(testsupport::waitUntil([&] { return up.done; }));
    ASSERT_NE(up.file, nullptr);
    const qint64 fileID = up.file->idd();
    // Swaps the 20 uploaded bytes for a script, so the content compared below must have come from
    // the server and not from the local original.
    server.state().files.files[fileID].content = "#!/bin/sh\necho hi\n";
    const QString target = folder.file(QStringLiteral("target"));
    QDir().mkpath(target);

    struct Case
    {
        const char* serverName;
        const char* savedName;
    };
    // The rows run in order and share one folder. A name is cut to what follows its last slash or
    // backslash, so "a/b\c.txt" becomes "c.txt". Nothing usable remains of "..", which becomes
    // "file". The second "report.txt" finds the first one in place and is saved as "report
    // (2).txt" instead of replacing it.
    const QList<Case> cases{{"../../escape.sh", "escape.sh"}, {"..", "file"}, {"a/b\\c.txt", "c.txt"},
                            {"report.txt", "report.txt"}, {"report.txt", "report (2).txt"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.serverName);
        // Changes the local name alone. The server still lists the file as "tool.sh", so the saved
        // name must be derived from the ItemFile.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { up.file->setFilename(QString::fromUtf8(test.serverName)); });
        Outcome outcome;
        ASSERT_TRUE(files->downloadItemFile(
            up.file, QUrl::fromLocalFile(target), [&](const QUrl& saved) { outcome.saved = saved; outcome.done = true; },
            [&](const SyncError& error) { outcome.error = error; outcome.done = true; }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return outcome.done; }));
        ASSERT_FALSE(outcome.error) << outcome.error->description.toStdString();
        const QFileInfo saved(outcome.saved.toLocalFile());
        EXPECT_EQ(saved.absolutePath(), QFileInfo(target).absoluteFilePath());
        EXPECT_EQ(saved.fileName(), QString::fromUtf8(test.savedName));
        // The content starts like a shell script, yet no execute bit may be set for owner, group
        // or others.
        EXPECT_FALSE(saved.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther));
        QFile file(saved.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray("#!/bin/sh\necho hi\n"));
    }
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("escape.sh")}, QDir::Files).size(), 0);

    // A failed download leaves no file behind.
    server.failures().failNext("GET", "file/*", 500);
    Outcome failed;
    files->downloadItemFile(up.file, QUrl::fromLocalFile(target), {}, [&](const SyncError& error) {
        failed.error = error;
        failed.done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return failed.done; }));
    EXPECT_EQ(failed.error->httpStatus, 500);
    // One file for each of the five rows above, so the failed download added neither a whole file
    // nor a partial one.
    EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), 5);
}

TEST_F(FileManagerTest, OpeningDownloadsOnceAndAsksBeforeRunningALauncher)
{
    TODOItem* item = syncedItem();
    struct Case
    {
        const char* name;
        QByteArray content;
        int answer;      // of the question, when one is asked
        bool asked;
        bool opened;
    };
    // A plain text file opens without a question. The script and the desktop entry both raise one,
    // and the answer decides: 1001 leaves the script closed, 1000 opens the entry.
    const QList<Case> cases{
        {"notes.txt", "plain words", 1000, false, true},
        {"run.sh", "#!/bin/sh\nrm -rf ~\n", 1001, true, false},
        {"start.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n", 1000, true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        Outcome up;
        ASSERT_TRUE(upload(makeFile(QString::fromUtf8(test.name), 5), item, up));
        ASSERT_TRUE(testsupport::waitUntil([&] { return up.done; }));
        ASSERT_NE(up.file, nullptr);
        // The download brings this content instead of the five bytes uploaded, so each row judges
        // the file the server hands out.
        server.state().files.files[up.file->idd()].content = test.content;
        alerts.clear();
        opened.clear();
        alertAnswer = test.answer;
        const int downloads = server.requestLog().count("GET", "/api/v1/file/*");
        files->openFile(up.file);
        // The second call arrives while the first download is running and must join it: the id is
        // listed once, and the server sees one request.
        files->openFile(up.file);
        EXPECT_EQ(files->downloadingFiles(), QList<qint64>{up.file->idd()});
        // Question and opening are checked right after this wait, so both must have happened by
        // the time the file leaves the list.
        ASSERT_TRUE(testsupport::waitUntil([&] { return files->downloadingFiles().isEmpty(); }));
        EXPECT_EQ(server.requestLog().count("GET", "/api/v1/file/*"), downloads + 1);
        EXPECT_EQ(alerts.size(), test.asked ? 1 : 0);
        EXPECT_EQ(opened.size(), test.opened ? 1 : 0);
        // The copy is current: opening again uses it without a download.
        files->openFile(up.file);
        EXPECT_EQ(server.requestLog().count("GET", "/api/v1/file/*"), downloads + 1);
    }
}

TEST_F(FileManagerTest, ForeignDownloadsCarryNoClientHeadersOrCookies)
{
    // A second server has another base URL, so it stands for a foreign site while its log shows
    // exactly what was sent.
    fakeserver::FakeSyncServer foreign;
    ASSERT_TRUE(foreign.start());
    TODOItem* item = syncedItem();
    Outcome up;
    ASSERT_TRUE(upload(makeFile(QStringLiteral("shared.txt"), 5), item, up));
    ASSERT_TRUE(testsupport::waitUntil([&] { return up.done; }));
    const QString path = QStringLiteral("/api/v1/file/%1/file/").arg(up.file->idd());

    Outcome own;
    // The last part of this address is "file", so the saved name "shared.txt" cannot have been
    // taken from the address.
    files->downloadURL(server.baseUrl().resolved(QUrl(path)), [&](const QUrl& saved) { own.saved = saved; own.done = true; },
                       [&](const SyncError& error) { own.error = error; own.done = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return own.done; }));
    ASSERT_FALSE(own.error);
    EXPECT_EQ(QFileInfo(own.saved.toLocalFile()).fileName(), QStringLiteral("shared.txt"));
    EXPECT_EQ(QFileInfo(own.saved.toLocalFile()).absolutePath(), QFileInfo(folder.file(QStringLiteral("caches"))).absoluteFilePath());

    Outcome other;
    files->downloadURL(foreign.baseUrl().resolved(QUrl(QStringLiteral("/elsewhere/page.html"))), {},
                       [&](const SyncError& error) { other.error = error; other.done = true; });
    // What the foreign server answers does not matter here, so the wait ends as soon as the
    // request is logged or the download has failed.
    ASSERT_TRUE(testsupport::waitUntil([&] { return other.done || foreign.requestLog().all().size() == 1; }));
    ASSERT_EQ(foreign.requestLog().all().size(), 1);
    const fakeserver::FakeRequest sent = foreign.requestLog().all().first().request;
    // The session cookie signs the user in at the sync server, so sending it along would hand the
    // session to another host.
    EXPECT_TRUE(sent.cookie(QStringLiteral("sessionid")).isEmpty());
    for (const QString& header : fakeserver::FakeSyncServer::clientHeaderNames())
        EXPECT_FALSE(sent.hasHeader(header.toLatin1())) << header.toStdString();
}

TEST_F(FileManagerTest, DeleteAndRenameChangeTheStoreOnlyOnSuccess)
{
    TODOItem* item = syncedItem();
    Outcome up;
    ASSERT_TRUE(upload(makeFile(QStringLiteral("old.txt"), 2 * 1024), item, up));
    ASSERT_TRUE(testsupport::waitUntil([&] { return up.done; }));
    ItemFile* file = up.file;
    ASSERT_NE(file, nullptr);
    const qint64 fileID = file->idd();

    bool renamed = false;
    ASSERT_TRUE(files->renameItemFile(file, QStringLiteral("new.txt"), [&](ItemFile*) { renamed = true; }, {}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return renamed; }));
    EXPECT_EQ(file->filename(), QStringLiteral("new.txt"));
    // The reply to a renaming updates the same object and must not cut its link to the item.
    EXPECT_EQ(file->item(), item);
    EXPECT_EQ(server.state().files.files.value(fileID).filename, QStringLiteral("new.txt"));

    // After a refused deletion the file stays attached and its 2048 bytes stay counted, so the
    // user can try again.
    server.failures().failNext("DELETE", "file/*", 500);
    bool failed = false;
    ASSERT_TRUE(files->deleteItemFile(file, {}, [&](const SyncError&) { failed = true; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return failed; }));
    EXPECT_EQ(item->files().size(), 1);
    EXPECT_EQ(usedBytes(), 2 * 1024);

    // The client's estimate never goes below 0, whatever the server said before.
    setQuota(kMB, 100 * kMB, 1024);
    bool deleted = false;
    // Do not use file after this succeeds: its object leaves the store, as the count of 0 shows.
    ASSERT_TRUE(files->deleteItemFile(file, [&] { deleted = true; }, {}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return deleted; }));
    EXPECT_TRUE(item->files().isEmpty());
    EXPECT_EQ(context->count(FetchRequest(ItemFile::entityName())), 0);
    EXPECT_EQ(usedBytes(), 0);
    EXPECT_EQ(files->operationMessage(), QStringLiteral("Delete successful"));
}

TEST_F(FileManagerTest, MessagesLastFiveSecondsAfterTheLastOneThenTheQuotaReturns)
{
    // 10.5 of 100MB gives "10.50" with two decimals in the text and 10.5 as the percentage.
    setQuota(kMB, 100 * kMB, qint64(10.5 * kMB));
    files->displayRemainingQuota();
    EXPECT_EQ(files->operationMessage(), QStringLiteral("10.50 / 100.00MB used"));
    EXPECT_DOUBLE_EQ(files->pctg(), 10.5);

    files->showMessage(QStringLiteral("first"));
    files->showMessage(QStringLiteral("second"));
    // Each message sets its own timer and does not cancel the earlier one. The count of 2 also
    // shows that displayRemainingQuota sets none.
    ASSERT_EQ(scheduler.pendingCount(), 2u);
    EXPECT_EQ(scheduler.nextDelay(), std::chrono::milliseconds(5000));
    // The timer of "first" runs out while "second" is showing and must leave it alone, or a later
    // message would be cut short.
    expire(1);
    EXPECT_EQ(files->operationMessage(), QStringLiteral("second"));
    // The quota text does not push out a message that is still being shown.
    files->displayRemainingQuota();
    EXPECT_EQ(files->operationMessage(), QStringLiteral("second"));
    expire(1);
    EXPECT_EQ(files->operationMessage(), QStringLiteral("10.50 / 100.00MB used"));
    EXPECT_TRUE(files->upDownOperationMessage().isEmpty());

    // An empty address leaves nobody signed in, so there is no quota to show: the text is empty
    // and the percentage 0.
    account->setUserWithEmail(QString());
    files->displayRemainingQuota();
    EXPECT_TRUE(files->operationMessage().isEmpty());
    EXPECT_EQ(files->pctg(), 0);
}

} // namespace
