// The item files panel against the fake server's file store: quota and size rules, drops of files,
// folders and web addresses, same-name questions, renaming, deleting, links, opening, screenshots
// and uploads that wait for an unsynced item.
#include "../sync/SyncFixture.h"
#include "DatePrinting.h"
#include "tests/support/TestSupport.h"

#include "exchange/AlertUploadQuestions.h"
#include "model/ItemFile.h"
#include "model/PendingFileUpload.h"
#include "platform/UndoManager.h"
#include "platform/widgets/ArrayController.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedAlertPresenter.h"
#include "support/ScriptedScreenCapture.h"
#include "sync/FileManager.h"
#include "ui/item/IconCollectionView.h"
#include "ui/item/ItemFilesViewController.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

namespace {

constexpr qint64 kMB = FileManager::kMegabyte;

// Tests steer the panel through scripted parts: they fill `alerts.answers` before an action, read
// `alerts.shown` after it, and choose the target item by selecting it in `list`. The manager's
// timers run on `scheduler`, which a test advances by hand.
class ItemFilesTest : public SyncFixture
{
protected:
    // The base fixture goes first because the manager and the panel are built from its `rest` and
    // `account`. The manager must exist before the panel, which is handed a reference to it.
    void SetUp() override
    {
        SyncFixture::SetUp();
        goOnline();
        files = std::make_unique<FileManager>(*rest, *account);
        files->setScheduler(scheduler);
        // Alerts raised through Utils have their own type. Copying them into the presenter's Alert
        // puts them in the same record as those the panel raises, so a test scripts and checks one
        // list.
        const Utils::AlertPresenter presenter = [this](const Utils::Alert& alert) {
            Alert shown;
            shown.message = alert.messageText;
            shown.informativeText = alert.informativeText;
            shown.buttons = alert.buttons;
            return alerts.runModal(shown);
        };
        files->setAlertPresenter(presenter);
        // This presenter is global and the lambda captures `this`, so TearDown has to remove it
        // before the fixture dies.
        Utils::setAlertPresenter(presenter);
        files->setFileOpener([this](const QUrl& file) {
            opened.append(file.fileName());
            return true;
        });
        files->setCachesFolder(folder.file(QStringLiteral("caches")));
        setQuota(30 * kMB, 100 * kMB, 0);

        ItemFilesViewController::Hooks hooks;
        // The hooks read the fixture when they are called, so a test may fill `chosen` just before
        // it opens the dialog.
        hooks.chooseFiles = [this] { return chosen; };
        hooks.chooseFolder = [this] { return QUrl::fromLocalFile(folder.file(QStringLiteral("saved"))); };
        hooks.mainWindow = &window;
        panel = new ItemFilesViewController(*files, *account, *rest, alerts, questions, hooks, &window);
        (new QVBoxLayout(&window))->addWidget(panel);
        panel->setRepresentedObject(&list);
        addProject();
        window.resize(480, 320);
    }

    // The panel goes first because it refers to the manager, then the manager because it refers to
    // `rest` and `account`, and the base fixture last. The panel is a child of `window`, which
    // outlives this method, so it is deleted by hand; its destructor also takes it off the
    // window's child list, which prevents a second delete.
    void TearDown() override
    {
        delete panel;
        files.reset();
        Utils::setAlertPresenter({});
        SyncFixture::TearDown();
    }

    // Resizing gives the file exactly `size` bytes, so even a huge one needs no buffer. Without
    // `in` it lands in the fixture's `folder`. A name used twice in one folder is truncated and
    // made anew.
    QUrl makeFile(const QString& name, qint64 size, const QString& in = QString())
    {
        const QString path = in.isEmpty() ? folder.file(name) : QDir(in).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return QUrl::fromLocalFile(path);
    }

    // Seeds the item on the server and pulls it by the id the server gave it, so its files can go
    // up at once. It then becomes the only selected item: a second call moves the panel to the new
    // one.
    TODOItem* showSyncedItem(const QString& name = QStringLiteral("Report"))
    {
        const QJsonObject seeded = server.items().seed(serverItem(kProjectID, name));
        TODOItem* item = pullItem(seeded.value(QStringLiteral("id")).toInteger());
        list.addObject(item);
        list.setSelectedObjects({item});
        return item;
    }

    // Sorted, so a comparison doesn't depend on the order in which uploads arrive. A leading dot
    // sorts before letters.
    QStringList storedNames()
    {
        QStringList names;
        for (const fakeserver::FakeStoredFile& file : server.state().files.files)
            names.append(file.filename);
        names.sort();
        return names;
    }

    int uploads() const { return server.requestLog().count("POST", QStringLiteral("file/")); }

    // Processing the changes after the last transfer brings item files and the grid up to date for
    // the checks that follow. The ASSERT leaves only this helper: after a timeout the test is
    // marked as failed but its remaining lines still run.
    void settleTransfers(std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return files->currentTaskCount() == 0; }, timeout));
        context->processPendingChanges();
    }

    // The caller owns the data. A temporary passed as `fileDrop(...).get()` lives until the end of
    // the full expression, long enough for acceptDrop to return.
    static std::unique_ptr<QMimeData> fileDrop(const QList<QUrl>& urls)
    {
        auto data = std::make_unique<QMimeData>();
        data->setUrls(urls);
        return data;
    }

    std::unique_ptr<FileManager> files;
    ManualScheduler scheduler;
    ScriptedAlertPresenter alerts;
    AlertUploadQuestions questions{[] { return true; }};
    QWidget window;
    ItemFilesViewController* panel = nullptr;
    ArrayController list;
    QList<QUrl> chosen;
    QStringList opened;
};

TEST_F(ItemFilesTest, ABatchOverTheRemainingQuotaUploadsNothing)
{
    showSyncedItem();
    struct Case
    {
        const char* name;
        qint64 total, used;
        QList<QUrl> batch;
        bool exceeds;
    };
    const QUrl fiveMB = makeFile(QStringLiteral("five.bin"), 5 * kMB);
    const QUrl oneMB = makeFile(QStringLiteral("one.bin"), kMB);
    // With 10 MB in total, 6 MB used leaves 4, too little for 5; 5 MB used leaves 5, which just
    // fits. With 12 MB used even 1 MB is too much, yet an address that names no local file adds 0
    // and passes.
    const QList<Case> cases{
        {"5 MB with 4 MB left", 10 * kMB, 6 * kMB, {fiveMB}, true},
        {"5 MB with 5 MB left", 10 * kMB, 5 * kMB, {fiveMB}, false},
        {"more used than the total counts as full", 10 * kMB, 12 * kMB, {oneMB}, true},
        {"addresses that are no files weigh nothing", 10 * kMB, 12 * kMB, {QUrl("https://example.org/a.png")}, false},
    };
    for (const Case& c : cases) {
        setQuota(30 * kMB, c.total, c.used);
        EXPECT_EQ(panel->doesArrayOfFilesExceedQuota(c.batch), c.exceeds) << c.name;
    }

    // 5 MB and 1 MB make 6 against 4 left. The small file alone would fit, but the batch is judged
    // as a whole.
    setQuota(30 * kMB, 10 * kMB, 6 * kMB);
    EXPECT_FALSE(panel->uploadFileURLs({fiveMB, oneMB}));
    ASSERT_EQ(alerts.messages(), QStringList{"No space left"});
    EXPECT_EQ(alerts.shown.first().informativeText,
              QStringLiteral("The total size of the files you want to upload exceeds your quota. Please contact "
                             "support@quexel.app to learn about your options."));
    EXPECT_EQ(uploads(), 0);
}

// Twenty million bytes through the loopback server take seconds in a sanitized build on a busy machine.
constexpr std::chrono::seconds kBigUploadTimeout(60);

// The limit itself is still allowed; a single byte more brings the question. Both files fit in the
// 100 MB quota from SetUp, so only the size rule is at work.
TEST_F(ItemFilesTest, DroppedFilesAboveTwentyMillionBytesAskFirst)
{
    TODOItem* item = showSyncedItem();
    const QUrl limit = makeFile(QStringLiteral("limit.bin"), ItemFilesViewController::kBigFileLimit);
    const QUrl over = makeFile(QStringLiteral("over.bin"), ItemFilesViewController::kBigFileLimit + 1);

    EXPECT_TRUE(panel->acceptDrop(fileDrop({limit}).get()));
    EXPECT_TRUE(alerts.shown.isEmpty());
    settleTransfers(kBigUploadTimeout);
    EXPECT_EQ(storedNames(), QStringList{"limit.bin"});

    alerts.answers = {AlertPresenter::kSecondButton}; // "Don't upload"
    EXPECT_FALSE(panel->acceptDrop(fileDrop({over}).get())) << "a drop that uploads nothing fails";
    ASSERT_EQ(alerts.messages(), QStringList{"Big file warning"});
    EXPECT_TRUE(alerts.shown.first().informativeText.contains(QStringLiteral("over.bin")));
    EXPECT_EQ(uploads(), 1);

    alerts.answers = {AlertPresenter::kFirstButton}; // "Upload anyway"
    EXPECT_TRUE(panel->acceptDrop(fileDrop({over}).get()));
    settleTransfers(kBigUploadTimeout);
    EXPECT_EQ(storedNames(), (QStringList{"limit.bin", "over.bin"}));
    EXPECT_EQ(item->files().size(), 2);
    EXPECT_EQ(panel->iconArrayController()->count(), 2);
}

// A folder stands for the files one level down: maps/inner.txt stays behind because subfolders
// aren't entered.
TEST_F(ItemFilesTest, ADroppedFolderUploadsTheFilesDirectlyInsideHiddenOnesToo)
{
    showSyncedItem();
    QDir(folder.path()).mkpath(QStringLiteral("Trip/maps"));
    QDir(folder.path()).mkpath(QStringLiteral("Empty"));
    const QString trip = folder.file(QStringLiteral("Trip"));
    makeFile(QStringLiteral("plan.txt"), 100, trip);
    makeFile(QStringLiteral(".secret"), 100, trip);
    makeFile(QStringLiteral("inner.txt"), 100, trip + QStringLiteral("/maps"));

    EXPECT_FALSE(panel->acceptDrop(fileDrop({QUrl::fromLocalFile(folder.file(QStringLiteral("Empty")))}).get()));
    EXPECT_TRUE(alerts.shown.isEmpty()) << "an empty folder is skipped without a question";

    EXPECT_TRUE(panel->acceptDrop(fileDrop({QUrl::fromLocalFile(trip)}).get()));
    // One question covers both files of the folder. No answer is scripted, so the presenter's
    // default reply has to let the upload go ahead.
    EXPECT_EQ(alerts.messages(), QStringList{"Upload file?"});
    settleTransfers();
    EXPECT_EQ(storedNames(), (QStringList{".secret", "plan.txt"}));
}

TEST_F(ItemFilesTest, OnlyTheFileOfAnAttachedNameAsksToOverwrite)
{
    TODOItem* item = showSyncedItem();
    const QUrl notes = makeFile(QStringLiteral("notes.txt"), 10);
    ASSERT_TRUE(panel->uploadFileURLs({notes}));
    settleTransfers();
    ASSERT_EQ(item->files().size(), 1);

    // Cancel takes only the file in question out of the batch. photo.png still goes up, which is
    // why the call returns true.
    alerts.answers = {AlertPresenter::kFirstButton}; // "Cancel"
    const QUrl photo = makeFile(QStringLiteral("photo.png"), 20);
    EXPECT_TRUE(panel->uploadFileURLs({notes, photo}));
    ASSERT_EQ(alerts.messages(), QStringList{"Confirm overwriting file"});
    EXPECT_EQ(alerts.shown.first().informativeText,
              QStringLiteral("Do you want to overwrite file 'notes.txt'? Overwritten files cannot be recovered."));
    settleTransfers();
    EXPECT_EQ(storedNames(), (QStringList{"notes.txt", "photo.png"}));
}

TEST_F(ItemFilesTest, ABatchWithThreeFailuresShowsOneSheet)
{
    showSyncedItem();
    // One refusal for each of the three uploads. Sheets are recorded apart from the modal
    // questions in `alerts.shown`, and this one must hang on the window given as the `mainWindow`
    // hook.
    server.failures().failNext("POST", "file/", 500, 3);
    EXPECT_TRUE(panel->uploadFileURLs({makeFile(QStringLiteral("a.txt"), 1), makeFile(QStringLiteral("b.txt"), 1),
                                       makeFile(QStringLiteral("c.txt"), 1)}));
    settleTransfers();
    ASSERT_EQ(alerts.sheets.size(), 1);
    EXPECT_EQ(alerts.sheets.first().message, QStringLiteral("Error uploading"));
    EXPECT_EQ(alerts.sheetWindows.first(), &window);
}

TEST_F(ItemFilesTest, StopShowsWhileAnUploadRunsGoesWhenItEndsAndStopsIt)
{
    TODOItem* item = showSyncedItem();
    // isVisible is false for any child of a hidden window, so without this the checks on the
    // button would mean nothing.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* stop = panel->findChild<QPushButton*>(QStringLiteral("cancelTransfersButton"));
    ASSERT_NE(stop, nullptr);
    EXPECT_FALSE(stop->isVisible()) << "nothing runs";

    struct Ending
    {
        const char* name;
        int status; // 0: the server takes the file
        const char* message;
    };
    // The refused file isn't attached, so after both rounds the item holds only taken.txt, which
    // the count at the end of the test relies on.
    for (const Ending& ending : {Ending{"taken", 0, "Upload successful"}, Ending{"refused", 500, "Failed"}}) {
        if (ending.status != 0)
            server.failures().failNext("POST", "file/", ending.status);
        ASSERT_TRUE(panel->uploadFileURLs({makeFile(QString::fromLatin1(ending.name) + QStringLiteral(".txt"), 1)}));
        EXPECT_TRUE(stop->isVisible()) << ending.name;
        settleTransfers();
        EXPECT_EQ(panel->messageLine()->text(), QString::fromLatin1(ending.message)) << ending.name;
        EXPECT_FALSE(stop->isVisible()) << ending.name;
    }

    // An upload the server is slow to take ends with a click on Stop.
    server.failures().delayNext("POST", "file/", std::chrono::minutes(5));
    ASSERT_TRUE(panel->uploadFileURLs({makeFile(QStringLiteral("slow.txt"), 1)}));
    ASSERT_TRUE(stop->isVisible());
    // The click is handled before mouseClick returns, so the task count and the button are checked
    // at once. The message may change later and is waited for.
    QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_EQ(files->currentTaskCount(), 0);
    EXPECT_FALSE(stop->isVisible());
    EXPECT_TRUE(testsupport::waitUntil([&] { return panel->messageLine()->text() == QStringLiteral("Failed"); }));
    ASSERT_EQ(item->files().size(), 1);
    EXPECT_EQ(item->files().first()->filename(), QStringLiteral("taken.txt"));
}

TEST_F(ItemFilesTest, RenamesAreConfirmedAndOneRunsAtATime)
{
    TODOItem* item = showSyncedItem();
    ASSERT_TRUE(panel->uploadFileURLs({makeFile(QStringLiteral("a.txt"), 1), makeFile(QStringLiteral("b.txt"), 1)}));
    settleTransfers();
    ItemFile* a = nullptr;
    ItemFile* b = nullptr;
    for (ItemFile* file : item->files())
        (file->filename() == QLatin1String("a.txt") ? a : b) = file;
    ASSERT_TRUE(a && b);

    alerts.answers = {AlertPresenter::kFirstButton}; // "No"
    // The edit comes before the call: the model already holds the new name, and the argument is
    // the old one, needed for the question and for putting the name back.
    a->setFilename(QStringLiteral("x.txt"));
    panel->filenameRenamed(a, QStringLiteral("a.txt"));
    // The question comes up from the event loop, not inside filenameRenamed, so the loop has to
    // turn before the checks.
    testsupport::spinEventLoop();
    ASSERT_EQ(alerts.messages(), QStringList{"Confirm renaming file"});
    EXPECT_EQ(alerts.shown.first().informativeText, QStringLiteral("Are you sure you want to rename file 'a.txt' to 'x.txt'?"));
    EXPECT_EQ(a->filename(), QStringLiteral("a.txt"));

    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    server.failures().delayNext("POST", "file/*/rename/", std::chrono::milliseconds(300)); // still running below
    a->setFilename(QStringLiteral("y.txt"));
    panel->filenameRenamed(a, QStringLiteral("a.txt"));
    // This turn answers the question and starts the request; the 300 ms delay then keeps the
    // rename open while b is tried.
    testsupport::spinEventLoop();
    ASSERT_TRUE(panel->isRenaming());
    // A second rename while the first runs: the old name comes back.
    b->setFilename(QStringLiteral("z.txt"));
    // The loop doesn't turn before the check: b gets its old name back inside the call, without
    // waiting for a's rename.
    panel->filenameRenamed(b, QStringLiteral("b.txt"));
    EXPECT_EQ(b->filename(), QStringLiteral("b.txt"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->isRenaming(); }));
    EXPECT_EQ(storedNames(), (QStringList{"b.txt", "y.txt"}));
    EXPECT_EQ(a->filename(), QStringLiteral("y.txt"));

    // Offline, nothing goes out: the old name is back and the next rename may run.
    rest->setIsOnline(false);
    a->setFilename(QStringLiteral("w.txt"));
    panel->filenameRenamed(a, QStringLiteral("y.txt"));
    testsupport::spinEventLoop();
    EXPECT_EQ(a->filename(), QStringLiteral("y.txt"));
    EXPECT_FALSE(panel->isRenaming());
}

TEST_F(ItemFilesTest, AFileDeletedForGoodWhileItsRenameWaitsIsLeftAlone)
{
    // A full sync deletes the file with no undo step and the save frees what nothing holds: before
    // the rename's question comes up, or while the server works on it (and then refuses).
    const auto deleteForGood = [this](ItemFile* file) {
        // Registration stays off until the deletion is processed, so that no undo step is left
        // holding the file. After the save `file` must be treated as gone, which is why the checks
        // below go through `item`.
        context->undoManager()->disableUndoRegistration();
        context->deleteObject(file);
        context->processPendingChanges();
        context->undoManager()->enableUndoRegistration();
        ASSERT_TRUE(context->save());
    };
    struct Case
    {
        const char* name;
        bool whileTheServerWorks;
        int renameRequests;
    };
    const Case cases[] = {{"before the question", false, 0}, {"before the server's refusal", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TODOItem* item = showSyncedItem(QString::fromLatin1(c.name));
        ASSERT_TRUE(panel->uploadFileURLs({makeFile(QStringLiteral("a.txt"), 1)}));
        settleTransfers();
        ASSERT_EQ(item->files().size(), 1);
        ItemFile* file = item->files().first();
        // The request log runs on through both rounds, so renames are counted as a difference.
        const int renamesBefore = server.requestLog().count("POST", QStringLiteral("file/*/rename/"));
        alerts.shown.clear();
        alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"

        file->setFilename(QStringLiteral("renamed.txt"));
        panel->filenameRenamed(file, QStringLiteral("a.txt"));
        if (c.whileTheServerWorks) {
            // The deletion runs just before the server handles the next rename, and the failure
            // then refuses that same request. The refusal thus reaches the panel when the file
            // whose name it would put back no longer exists.
            server.failures().changeBeforeNext("POST", QStringLiteral("file/*/rename/"), [&] { deleteForGood(file); });
            server.failures().failNext("POST", QStringLiteral("file/*/rename/"), 500);
        } else {
            deleteForGood(file);
        }
        testsupport::spinEventLoop();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->isRenaming(); }));
        // With the file gone first, the question is dropped and no request follows. Otherwise the
        // one alert is the question itself; the refusal adds no second one.
        EXPECT_EQ(alerts.shown.size(), c.whileTheServerWorks ? 1 : 0);
        EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("file/*/rename/")) - renamesBefore, c.renameRequests);
        EXPECT_TRUE(item->files().isEmpty());
    }
}

TEST_F(ItemFilesTest, DeletingAsksAndOpeningNeedsOneFile)
{
    TODOItem* item = showSyncedItem();
    ASSERT_TRUE(panel->uploadFileURLs({makeFile(QStringLiteral("a.txt"), 1), makeFile(QStringLiteral("b.txt"), 1),
                                       makeFile(QStringLiteral("c.txt"), 1)}));
    settleTransfers();
    // Names run in descending order, so index 0 is c.txt, 1 is b.txt and 2 is a.txt; the
    // selections below use these indexes.
    ArrayController* grid = panel->iconArrayController();
    ASSERT_EQ(grid->count(), 3);
    EXPECT_EQ(static_cast<ItemFile*>(grid->objectAt(0))->filename(), QStringLiteral("c.txt")) << "names descending";

    grid->setSelectionIndexes({0, 1});
    panel->doubleClick();
    EXPECT_TRUE(opened.isEmpty());
    grid->setSelectionIndexes({2});
    panel->doubleClick();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QStringList{"a.txt"});

    // The question names the first selected file and counts the rest: three selected give 'c.txt'
    // and 2 others.
    grid->setSelectionIndexes({0, 1, 2});
    alerts.answers = {AlertPresenter::kFirstButton}; // "No"
    panel->deleteSelectedFiles();
    ASSERT_EQ(alerts.messages(), QStringList{"Confirm file deletion"});
    EXPECT_EQ(alerts.shown.first().informativeText,
              QStringLiteral("Are you sure you want to delete file 'c.txt'? and 2 others? Deleted files cannot be recovered."));
    EXPECT_EQ(item->files().size(), 3);

    grid->setSelectionIndexes({0});
    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    panel->deleteSelectedFiles();
    settleTransfers();
    EXPECT_EQ(storedNames(), (QStringList{"a.txt", "b.txt"}));
    EXPECT_EQ(item->files().size(), 2);

    grid->clearSelection();
    panel->deleteSelectedFiles();
    EXPECT_EQ(alerts.shown.size(), 2) << "nothing selected: no question";
}

TEST_F(ItemFilesTest, CopiedLinksGoToTheClipboardAndTheStatusLine)
{
    TODOItem* item = showSyncedItem();
    ItemFile* file = nullptr;
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        file = document->newFileForItem(item);
        file->setIdd(3001);
        file->setFilename(QStringLiteral("plan.pdf"));
        file->setUrl(QStringLiteral("//files.example.org/3001/plan.pdf"));
    });
    panel->iconArrayController()->setSelectedObjects({file});

    // The stored address starts with `//` and has no scheme, so `https:` is put in front.
    panel->copyPublicLinkToPasteboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://files.example.org/3001/plan.pdf"));
    const QString copied = QStringLiteral("Copied: https://files.example.org/3001/plan.pdf");
    // "Copied: " is 8 characters and the link 39, together 47, so this message is under 60 and
    // stays whole.
    EXPECT_EQ(rest->statusMessage(), copied.left(60).size() == copied.size() ? copied : copied.left(60) + " [...]");

    panel->copyPrivateLinkToPasteboard();
    const QString privateLink = server.baseUrl().toString() + QStringLiteral("/api/v1/file/3001/file/");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), privateLink);

    // `length` is that of the whole message, the 8 characters of "Copied: " included. 60 means a
    // link of 52, left as it is; 70 means a link of 62, cut to its first 52 with " [...]" after
    // it.
    struct Case
    {
        int length;
        bool cut;
    };
    for (const Case c : {Case{60, false}, Case{70, true}}) {
        const QString link = QString(c.length - 8, QLatin1Char('x'));
        panel->copyLink(link);
        EXPECT_EQ(rest->statusMessage(), c.cut ? QStringLiteral("Copied: ") + link.left(52) + " [...]" : "Copied: " + link)
            << c.length;
    }
    // An address that already has its scheme is copied unchanged, not prefixed twice.
    file->setUrl(QStringLiteral("https://files.example.org/3001/plan.pdf"));
    panel->copyPublicLinkToPasteboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://files.example.org/3001/plan.pdf"));
}

// The fake server doubles as the web host: a file uploaded for the first item is dropped by its
// address on the second, which is selected by then.
TEST_F(ItemFilesTest, ADroppedWebAddressIsFetchedAndUploaded)
{
    TODOItem* other = showSyncedItem(QStringLiteral("Source"));
    ASSERT_TRUE(panel->uploadFileURLs({makeFile(QStringLiteral("map.png"), 64)}));
    settleTransfers();
    const qint64 fileID = other->files().first()->idd();
    TODOItem* item = showSyncedItem(QStringLiteral("Target"));

    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("ftp://example.org/map.png"));
    EXPECT_FALSE(panel->acceptDrop(text.get())) << "only web addresses are fetched";

    // The address ends in `file/`, so the name map.png expected below can't come from its last
    // part.
    text->setText(server.baseUrl().toString() + QStringLiteral("/api/v1/file/%1/file/").arg(fileID));
    EXPECT_TRUE(panel->acceptDrop(text.get()));
    // acceptDrop returns true before the outcome of the fetch is known. Waiting for the question
    // comes first, as there may be no transfer to settle yet.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !alerts.shown.isEmpty(); }));
    EXPECT_EQ(alerts.messages(), QStringList{"Upload file?"});
    settleTransfers();
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->files().size() == 1; }));
    EXPECT_EQ(item->files().first()->filename(), QStringLiteral("map.png"));
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("caches/map.png")))) << "the downloaded copy goes";

    // No file is stored under this id. The drop is still accepted, and the failure shows up later
    // as a second alert.
    text->setText(server.baseUrl().toString() + QStringLiteral("/api/v1/file/999/file/"));
    EXPECT_TRUE(panel->acceptDrop(text.get()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.shown.size() == 2; }));
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Problem with the URL"));
    EXPECT_EQ(alerts.shown.last().informativeText, QStringLiteral("It isn't an image"));
}

// The item was made locally and the server doesn't know it yet, so the upload is kept as a
// PendingFileUpload object in the context, beside the manager's own count, and no request is made.
TEST_F(ItemFilesTest, FilesOfAnUnsyncedItemWaitInTheStore)
{
    TODOItem* item = document->newItemForProject(context->fetchObjects<TODOList>(TODOList::fetchRequest()).first(),
                                                  QStringLiteral("New"));
    list.addObject(item);
    list.setSelectedObjects({item});
    chosen = {makeFile(QStringLiteral("draft.txt"), 10)};
    panel->showFileUploadDialog();
    EXPECT_EQ(files->pendingUploadCount(), 1);
    EXPECT_EQ(context->count(FetchRequest(PendingFileUpload::entityName())), 1);
    EXPECT_EQ(uploads(), 0);
}

TEST_F(ItemFilesTest, AScreenshotIsWrittenPrivatelyAndUploaded)
{
    TODOItem* item = showSyncedItem();
    QImage image(40, 30, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The scripted capture is passed to nobody, so it has to exist before the panel asks for a
    // picture.
    ScriptedScreenCapture capture;
    panel->captureSelectionFromScreen();
    ASSERT_TRUE(capture.answer({image, image}));
    EXPECT_EQ(uploads(), 0) << "two pictures are not one screenshot";

    panel->captureSelectionFromScreen();
    ASSERT_TRUE(capture.answer({image}));
    settleTransfers();
    ASSERT_EQ(item->files().size(), 1);
    const QString name = item->files().first()->filename();
    // The time has an hour of one or two digits, dots between its parts and AM or PM, as in
    // `9.07.30 PM`.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Screen Shot \\d{4}-\\d\\d-\\d\\d at \\d{1,2}\\.\\d\\d\\.\\d\\d (AM|PM)\\.png$"))
                    .match(name).hasMatch()) << name.toStdString();
}

TEST_F(ItemFilesTest, ThePanelShowsTheFilesAndTheQuota)
{
    showSyncedItem();
    setQuota(30 * kMB, 100 * kMB, 25 * kMB);
    ASSERT_TRUE(panel->uploadFileURLs({makeFile(QStringLiteral("budget.xlsx"), 10), makeFile(QStringLiteral("photo.png"), 10)}));
    settleTransfers();
    QSignalSpy closed(panel, &ItemFilesViewController::unstackFiles);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The upload's own message holds the line for its lifetime. The manual scheduler has to be
    // moved past it before the text about used space can return.
    scheduler.advance(std::chrono::milliseconds(FileManager::kMessageLifetimeMs));
    ASSERT_TRUE(testsupport::waitUntil([&] { return panel->messageLine()->text().contains(QStringLiteral("MB used")); }));
    // From here on `files` is the grid's model and hides the fixture's manager of the same name.
    const QAbstractItemModel* files = panel->collectionView()->model();
    ASSERT_EQ(files->rowCount(), 2);
    for (int row = 0; row < files->rowCount(); ++row)
        EXPECT_FALSE(files->index(row, 0).data(Qt::DecorationRole).value<QIcon>().isNull()) << "every file shows an icon";
    QDir().mkpath(testsupport::artifactsDirectory());
    window.grab().save(testsupport::artifactsDirectory() + QStringLiteral("/item-files-panel.png"));
    QTest::keyClick(panel, Qt::Key_Escape);
    EXPECT_EQ(closed.size(), 1);
}

} // namespace
