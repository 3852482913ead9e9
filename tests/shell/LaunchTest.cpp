/*
 * Drives AppDelegate through whole program lives, from launch to termination, inside a temporary
 * home folder, and checks what each leaves in the store files, the settings, the desktop entries
 * and the alerts. The fixture's launch() builds a delegate, replaces its outside effects with
 * recorders and runs the two launch steps in order; tests that need something between or before
 * those steps build the delegate themselves. Settings, files, scripted alerts and counters live in
 * the fixture, so several launches in one test behave like successive runs on one machine. Answers
 * for an alert must be queued before the call that raises it.
 */
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/support/ManualScheduler.h"
#include "tests/support/TestSupport.h"

#include "platform/Analytics.h"
#include "sync/AccountManager.h"
#include "model/CurrentUser.h"

#include "platform/UserDefaults.h"
#include "shell/AppDelegate.h"
#include "shell/DeleteCacheWindowController.h"
#include "shell/DesktopEntry.h"
#include "shell/ShellDefaults.h"
#include "shell/DocumentStoreOpener.h"
#include "model/MyDocument.h"
#include "platform/ObjectContext.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using shelltest::makeStore;
using shelltest::markerOf;

namespace {

// A file that cannot be opened reads as an empty string, so a contains check on a missing file
// fails instead of stopping the test, and a wait can poll for a file that is yet to be written.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Holds what outlasts a single program run: the folder, the settings, the scripted alerts and the
// recorded effects. A delegate belongs to the test body, so it is destroyed before these members
// are.
class LaunchTest : public ::testing::Test
{
protected:
    // Points each path the delegate gets into the temporary home, so that a test run leaves the
    // real user's folders alone. The settings file is the same one the fixture's defaults object
    // uses, which lets tests compare the object with the disk.
    ShellEnvironment environment() const
    {
        ShellEnvironment environment;
        environment.dataHome = home.file(QStringLiteral("data"));
        environment.configHome = home.file(QStringLiteral("config"));
        environment.applicationsFolder = home.file(QStringLiteral("data/applications"));
        environment.cacheFolder = home.file(QStringLiteral("cache"));
        environment.desktopFolder = home.file(QStringLiteral("Desktop"));
        environment.homeFolder = home.path();
        environment.programPath = home.file(QStringLiteral("build/quexel"));
        environment.defaultsFile = home.file(QStringLiteral("defaults.ini"));
        return environment;
    }
    // Called with an empty name it gives the data folder itself, which is how tests create that
    // folder before planting a store in it.
    QString dataFile(const QString& name) const { return home.file(QStringLiteral("data/Vornhalt/Quexel/") + name); }

    // One launch of the program up to an open store; quitting is recorded instead of done.
    std::unique_ptr<AppDelegate> launch(bool extensionOfferDue = false)
    {
        // Each launch gets a fresh opener, as a new process would. The assignment destroys the
        // opener of the launch before, while the settings and the recorders carry over.
        store = std::make_unique<DocumentStoreOpener>();
        auto delegate = std::make_unique<AppDelegate>(environment(), defaults, *store, alerts);
        // The browser-extension offer of the third launch has tests of its own.
        if (extensionOfferDue)
            defaults.removeValue(QStringLiteral("ASK_CHROME_EXTENSION"));
        else
            defaults.setValue(QStringLiteral("ASK_CHROME_EXTENSION"), true);
        // The replacements go in before the launch steps because a launch can already use them:
        // with an unusable data folder it quits, and an accepted extension offer opens a link.
        delegate->setQuitApplication([this] { ++quits; });
        delegate->setRelaunch([this] { ++relaunches; });
        delegate->setRevealFile([](const QString&) { return true; });
        delegate->setOpenUrl([this](const QUrl& url) {
            openedUrls.append(url);
            return true;
        });
        // Connected before the launch steps, since the store opens while they run. The recorded
        // flag tells a new store (true) from an existing one (false).
        QObject::connect(delegate.get(), &AppDelegate::storeOpened, [this](bool newlyCreated) {
            opened.append(newlyCreated);
            if (whenStoreOpened)
                whenStoreOpened();
        });
        // The order matters: links that arrive after this step are held, and the next one opens
        // the store and delivers the held link.
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        return delegate;
    }

    testsupport::TempFolder home;
    // Initialised from home, so home has to stay declared above it.
    UserDefaults defaults{home.file(QStringLiteral("defaults.ini"))};
    std::unique_ptr<DocumentStoreOpener> store;
    ScriptedAlertPresenter alerts;
    // One entry for each opened store, in launch order: a first run followed by a second gives
    // true, false. It stays empty when the store could not be opened.
    QList<bool> opened;
    // Runs inside the storeOpened signal, for tests that must look at the disk at that very moment
    // and not after the launch has returned.
    std::function<void()> whenStoreOpened;
    QList<QUrl> openedUrls;
    int quits = 0;
    int relaunches = 0;
};

TEST_F(LaunchTest, TheFirstLaunchCreatesTheStoreAndLaterLaunchesOpenIt)
{
    // A value other than the expected 14, so the check below proves that the first launch sets the
    // font size and does not just find it.
    defaults.setValue(ShellDefaults::kFontSize, 20);
    auto first = launch();
    // Taken while one program is alive. The same number after the second launch shows that the
    // first delegate removed its steps when it was destroyed; leftovers would make the count grow.
    const size_t stepsOfOneProgram = MyDocument::services().windowControllerSteps.size();
    EXPECT_EQ(opened, QList<bool>{true});
    EXPECT_TRUE(first->initialized());
    EXPECT_TRUE(first->isQXTeam());
    EXPECT_FALSE(first->migrating());
    EXPECT_TRUE(QFileInfo::exists(dataFile(QStringLiteral("quexel_2_25.sqlite"))));
    EXPECT_EQ(defaults.integerValue(ShellDefaults::kNumberOfRuns), 1);
    EXPECT_EQ(first->launchAmounts(), 1);
    EXPECT_EQ(defaults.integerValue(ShellDefaults::kFontSize), 14);
    EXPECT_TRUE(defaults.boolValue(ShellDefaults::kCrashOnExceptions));
    // Registered from the resource, not written.
    EXPECT_FALSE(defaults.stringValue(ShellDefaults::kSupportEmail).isEmpty());
    EXPECT_TRUE(defaults.stringValue(ShellDefaults::kUpdateFeedURL).isEmpty());
    // The launch leaves this count at 1 and terminate() removes it, so a value found at the next
    // start means that an earlier run did not end normally.
    EXPECT_EQ(defaults.integerValue(ShellDefaults::kIsRunning), 1);
    EXPECT_TRUE(alerts.shown.isEmpty());

    first->terminate();
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(first->terminating());
    EXPECT_FALSE(defaults.contains(ShellDefaults::kIsRunning));
    // Termination writes the backup of the store into slot 0.
    EXPECT_TRUE(QFileInfo::exists(dataFile(QStringLiteral("save_backup0_quexel_2_25.sqlite"))));
    first->terminate(); // once only
    EXPECT_EQ(quits, 1);
    // Destroyed before the next launch, as the end of the process would do; the step count at the
    // end of the test depends on it.
    first.reset();

    auto second = launch();
    EXPECT_EQ(opened, (QList<bool>{true, false}));
    EXPECT_EQ(defaults.integerValue(ShellDefaults::kNumberOfRuns), 2);
    EXPECT_EQ(second->launchAmounts(), 2);
    EXPECT_TRUE(alerts.shown.isEmpty());
    // The first program's steps for an opened store went with it: the store was bound once.
    EXPECT_EQ(MyDocument::services().windowControllerSteps.size(), stepsOfOneProgram);
}

// Typing marks the document as busy, an autosave in that state is refused with the user-cancelled
// code and keeps the changes pending, and a click lifts the mark.
TEST_F(LaunchTest, TypingInTheProgramHoldsTheAutosaveBackUntilTheNextClick)
{
    auto delegate = launch();
    MyDocument* document = MyDocument::sharedInstance();
    ASSERT_TRUE(document);
    // Gives the context an unsaved change, without which hasChanges() could not tell a refused
    // save from a finished one.
    document->newItemForProject(nullptr, QStringLiteral("typed"));
    QLineEdit field;
    field.show();
    // The callback writes into a local variable, so this helper relies on saveToURL reporting
    // before it returns. An empty result stands for a save without error.
    const auto autosave = [document] {
        std::optional<DocumentError> result;
        document->saveToURL(MyDocument::SaveOperation::AutosaveInPlace,
                            [&result](std::optional<DocumentError> error) { result = error; });
        return result;
    };

    // The field belongs to no window of the program, so the key press counts as typing wherever in
    // the application it lands.
    QTest::keyClick(&field, Qt::Key_A);
    EXPECT_TRUE(document->isUserTyping());
    const std::optional<DocumentError> refused = autosave();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, MyDocument::kUserCancelledError);
    EXPECT_TRUE(document->managedObjectContext()->hasChanges());

    QTest::mouseClick(&field, Qt::LeftButton);
    EXPECT_FALSE(document->isUserTyping());
    EXPECT_FALSE(autosave());
    EXPECT_FALSE(document->managedObjectContext()->hasChanges());
}

TEST_F(LaunchTest, TheLaunchRegistersTheDesktopHandlerOfQuexelLinksAndProjectFiles)
{
    auto delegate = launch();
    const QString program = home.file(QStringLiteral("build/quexel"));
    DesktopEntry entry;
    ASSERT_TRUE(entry.read(home.file(QStringLiteral("data/applications/quexel.desktop"))));
    EXPECT_EQ(entry.value(QStringLiteral("MimeType")), QStringLiteral("x-scheme-handler/quexel;application/x-qxgrid;"));
    EXPECT_EQ(entry.execArguments(), (QStringList{program, QStringLiteral("%U")}));
    EXPECT_EQ(entry.value(QStringLiteral("Actions")), QStringLiteral("add-to-inbox;"));
    DesktopEntry action;
    // Reads the same file again, this time the group of the named action, which carries its own
    // name and command line.
    ASSERT_TRUE(action.read(home.file(QStringLiteral("data/applications/quexel.desktop")), QStringLiteral("add-to-inbox")));
    EXPECT_FALSE(action.value(QStringLiteral("Name")).isEmpty());
    EXPECT_EQ(action.execArguments(), (QStringList{program, QStringLiteral("--add-to-inbox")}));

    // The project files' type, in the user's MIME database.
    const QString package = readAll(home.file(QStringLiteral("data/mime/packages/quexel.xml")));
    EXPECT_TRUE(package.contains(QStringLiteral("<mime-type type=\"application/x-qxgrid\">")));
    EXPECT_TRUE(package.contains(QStringLiteral("<glob pattern=\"*.qxgrid\"/>")));
    // The index is built by a system tool, so it is checked only where that tool is installed.
    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) {
        // The index is brought up to date in the background.
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return readAll(home.file(QStringLiteral("data/mime/globs2"))).contains(QStringLiteral("application/x-qxgrid:*.qxgrid")); },
            std::chrono::seconds(20)));
    }
    // Without xdg-mime the launch writes the list of default handlers itself, which makes its
    // exact text predictable. Where the tool exists, this test leaves the list unchecked.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty()) {
        EXPECT_TRUE(readAll(home.file(QStringLiteral("config/mimeapps.list")))
                        .contains(QStringLiteral("[Default Applications]\nx-scheme-handler/quexel=quexel.desktop\n"
                                                 "application/x-qxgrid=quexel.desktop\n")));
    }
}

TEST_F(LaunchTest, EachActivationAfterTheStoreOpenedTellsTheUsageLogWhoIsSignedInASecondLater)
{
    // Time moves only through advance(), so the delay of one second is checked to the millisecond
    // without waiting for it.
    ManualScheduler scheduler;
    store = std::make_unique<DocumentStoreOpener>();
    // This delegate never goes through the launch steps, so its store is not open and the
    // activation must schedule nothing.
    AppDelegate early(environment(), defaults, *store, alerts);
    early.setScheduler(scheduler);
    early.applicationDidBecomeActive();
    EXPECT_FALSE(scheduler.hasPending()) << "before the store is open nothing is set";

    auto delegate = launch();
    delegate->setScheduler(scheduler);
    AccountManager::sharedInstance().setUserWithEmail(QStringLiteral("ann@example.com"));
    // Clears the logged address, so that the one found later can only come from the activation.
    Analytics::setUserDetails(QString(), QString());
    delegate->applicationDidBecomeActive();
    // At 999 ms nothing may have happened yet; the one further millisecond below completes the
    // 1000 ms.
    scheduler.advance(std::chrono::milliseconds(999));
    EXPECT_TRUE(Analytics::userEmail().isEmpty());
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(Analytics::userEmail(), QStringLiteral("ann@example.com"));

    // With nobody signed in, the next activation must clear the address and not leave the previous
    // one in the log.
    AccountManager::sharedInstance().setUserWithEmail(QString());
    delegate->applicationDidBecomeActive();
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(Analytics::userEmail().isEmpty());
}

TEST_F(LaunchTest, TheHandlerIsAddedToAnExistingMimeAppsListWithoutDisturbingIt)
{
    if (!QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime keeps the list on this machine";
    QDir().mkpath(home.file(QStringLiteral("config")));
    QFile list(home.file(QStringLiteral("config/mimeapps.list")));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    // Holds a foreign section, a foreign default and an outdated handler for the program's links,
    // so that each kind of line is seen to be kept or replaced.
    list.write("[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
               "x-scheme-handler/quexel=old.desktop\ntext/html=browser.desktop\n");
    list.close();
    auto delegate = launch();
    // The old link handler is replaced on its own line, the missing project file type is added at
    // the end of the section, and the other lines keep their text and order.
    const QString registered = QStringLiteral("[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
                                              "x-scheme-handler/quexel=quexel.desktop\ntext/html=browser.desktop\n"
                                              "application/x-qxgrid=quexel.desktop\n");
    EXPECT_EQ(readAll(home.file(QStringLiteral("config/mimeapps.list"))), registered);

    // A later start finds the handler registered and leaves the file alone.
    delegate->terminate();
    delegate.reset();
    // A time three days back makes a rewrite visible even when it would write the same text, since
    // writing would move the time to now.
    const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-3);
    // Opened for reading and writing because write-only would empty the file, and setting a file
    // time needs an open file.
    ASSERT_TRUE(list.open(QIODevice::ReadWrite));
    ASSERT_TRUE(list.setFileTime(longAgo, QFileDevice::FileModificationTime));
    list.close();
    delegate = launch();
    EXPECT_EQ(readAll(home.file(QStringLiteral("config/mimeapps.list"))), registered);
    // Compared in whole seconds, as file systems differ in how finely they store times.
    EXPECT_EQ(QFileInfo(list.fileName()).lastModified().toSecsSinceEpoch(), longAgo.toSecsSinceEpoch());
}

TEST_F(LaunchTest, OnlyAn2_14StoreIsCarriedForwardBeforeItIsOpened)
{
    QDir().mkpath(dataFile(QString()));
    ASSERT_TRUE(makeStore(dataFile(QStringLiteral("quexel_2_14.sqlite")), QStringLiteral("kept")));
    auto delegate = launch();
    // The store counts as an existing one, because its content was carried over and not created.
    EXPECT_EQ(opened, QList<bool>{false});
    EXPECT_EQ(markerOf(dataFile(QStringLiteral("quexel_2_25.sqlite"))), QStringLiteral("kept"));
    // The stores passed through on the way to 2_25 stay behind as .bck copies. The starting 2_14
    // store is the exception: neither it nor a copy of it remains, as the two checks below show.
    for (const char* copy : {"quexel_2_15", "quexel_2_16", "quexel_2_17", "quexel_2_18", "quexel_2_21", "quexel_2_22",
                             "quexel_2_23", "quexel_2_24"})
        EXPECT_TRUE(QFileInfo::exists(dataFile(QLatin1String(copy) + QStringLiteral(".sqlite.bck")))) << copy;
    EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("quexel_2_14.sqlite.bck"))));
    EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("quexel_2_14.sqlite"))));
}

TEST_F(LaunchTest, ADamagedStoreIsKeptAsideReplacedAndItsBackupsLeftAlone)
{
    QDir().mkpath(dataFile(QString()));
    QFile broken(dataFile(QStringLiteral("quexel_2_25.sqlite")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Plain x bytes lack the header of an SQLite file, so the store cannot be opened as a
    // database.
    broken.write(QByteArray(4096, 'x'));
    broken.close();
    // A readable backup in slot 0, the slot an ordinary termination writes to. Its marker shows at
    // the end whether it was overwritten.
    ASSERT_TRUE(makeStore(dataFile(QStringLiteral("save_backup0_quexel_2_25.sqlite")), QStringLiteral("good")));

    alerts.answers = {AlertPresenter::kThirdButton}; // Decide Later
    auto delegate = launch();
    // Although the damaged file was replaced, the opening is not reported as that of a newly
    // created store.
    EXPECT_EQ(opened, QList<bool>{false});
    EXPECT_TRUE(delegate->initialized());
    ASSERT_FALSE(alerts.shown.isEmpty());
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Your local data file was damaged."));
    // The kept file has a varying ending after "damaged-", so it is found by pattern, and exactly
    // one is expected.
    const QStringList keptAside = QDir(dataFile(QString())).entryList({QStringLiteral("quexel_2_25.sqlite.damaged-*")});
    ASSERT_EQ(keptAside.size(), 1);
    QFile kept(dataFile(keptAside.first()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray(4096, 'x'));
    // Termination would normally back up into slot 0, but after a damaged store it must leave the
    // good backup and the slot counter untouched.
    delegate->terminate();
    EXPECT_EQ(markerOf(dataFile(QStringLiteral("save_backup0_quexel_2_25.sqlite"))), QStringLiteral("good"));
    EXPECT_FALSE(defaults.contains(StoreFiles::slotCounterKey(QStringLiteral("save"))));
}

TEST_F(LaunchTest, AnUnusableDataFolderIsReportedAndTheProgramEnds)
{
    QDir().mkpath(home.file(QStringLiteral("data")));
    // An ordinary file where a parent folder is needed makes it impossible to create the data
    // folder.
    QFile blocker(home.file(QStringLiteral("data/Vornhalt")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    defaults.setValue(ShellDefaults::kIsRunning, 1); // the run before this one failed
    auto delegate = launch();
    // This run ended normally, after telling why: it counts as no failed start.
    EXPECT_FALSE(defaults.contains(ShellDefaults::kIsRunning));
    ASSERT_FALSE(alerts.shown.isEmpty());
    EXPECT_EQ(alerts.shown.first().style, Alert::Style::Critical);
    EXPECT_TRUE(alerts.shown.first().informativeText.startsWith(
        QStringLiteral("The file path is ") + home.file(QStringLiteral("data/Vornhalt/Quexel")) + QStringLiteral(". ")));
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(LaunchTest, TwoShortLivedLaunchesInARowLeadToTheOfferToClearLocalData)
{
    // The returned delegate is a temporary that is destroyed at the end of the statement without
    // terminate(), so the failed-start count stays: 1 after this line, 2 after the next.
    launch(); // ends without a normal termination
    launch(); // so does this one
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_EQ(defaults.integerValue(ShellDefaults::kIsRunning), 2);

    alerts.answers = {AlertPresenter::kFirstButton};
    // This start finds a count of 2, asks, and then counts itself as well, which gives the 3
    // checked below.
    auto third = launch();
    ASSERT_EQ(alerts.shown.size(), 1);
    const Alert& question = alerts.shown.first();
    EXPECT_EQ(question.message, QStringLiteral("Well, this is so embarrassing..."));
    EXPECT_EQ(question.buttons, (QStringList{"No, run normally", "Yes, clear local data"}));
    EXPECT_TRUE(question.informativeText.startsWith(QStringLiteral("It seems like Quexel didn't close properly")));
    EXPECT_TRUE(question.informativeText.contains(defaults.stringValue(ShellDefaults::kWebAppAddress) + QStringLiteral(" before proceeding.")));
    EXPECT_TRUE(question.informativeText.endsWith(QStringLiteral("\n\nDo you want to clear your local data?")));
    EXPECT_EQ(defaults.integerValue(ShellDefaults::kIsRunning), 3);
    // Lets queued work run, so that a relaunch that was merely postponed would show up before the
    // checks.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(relaunches, 0);
    EXPECT_TRUE(QFileInfo::exists(dataFile(QStringLiteral("quexel_2_25.sqlite"))));

    // A normal termination ends the series.
    third->terminate();
    alerts.shown.clear();
    launch();
    EXPECT_TRUE(alerts.shown.isEmpty());
}

// The start holds its other settings until its window is drawn (nothing draws one here). A start
// that dies before then still leaves, as another program reads the file, the run mark (sync may
// follow) and the failed-start count by the time the store is open: a store whose load kills the
// program leads to the offer to clear the local data like any other start that did not last.
TEST_F(LaunchTest, AStartCutShortBeforeItsWindowIsDrawnLeavesItsRunMarkAndFailedStartCountOnDisk)
{
    // Reads the file and not the defaults object, which could answer with values it has yet to
    // write. Whole lines are compared, so "=1" does not match "=10".
    const auto onDisk = [this](const QString& line) {
        return readAll(environment().defaultsFile).split(QLatin1Char('\n')).contains(line);
    };
    bool markedWhenOpened = false;
    bool countedWhenOpened = false;
    whenStoreOpened = [&] {
        markedWhenOpened = onDisk(ShellDefaults::kRunInProgress + QStringLiteral("=true"));
        countedWhenOpened = onDisk(ShellDefaults::kIsRunning + QStringLiteral("=1"));
    };
    auto delegate = launch();
    EXPECT_TRUE(markedWhenOpened);
    EXPECT_TRUE(countedWhenOpened);
    EXPECT_TRUE(onDisk(ShellDefaults::kIsRunning + QStringLiteral("=1")));
    // The function refers to local variables of this test, so it is dropped before they go out of
    // scope.
    whenStoreOpened = nullptr;
}

TEST_F(LaunchTest, AStartAfterACrashAsksOnlyAboutTheCrashAndOffersTheExtensionAtTheNextStart)
{
    launch();
    launch();
    alerts.answers = {AlertPresenter::kFirstButton}; // run normally
    // The extension offer is due as well, yet only the question about the crash may appear and no
    // link may open.
    auto third = launch(true);
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Well, this is so embarrassing...")});
    EXPECT_TRUE(openedUrls.isEmpty());

    third->terminate();
    alerts.shown.clear();
    alerts.answers = {AlertPresenter::kFirstButton}; // install it
    // The termination in between ended the failed series, so the offer held back before is made
    // now.
    auto fourth = launch(true);
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Install Quexel for Chrome?")});
    EXPECT_EQ(openedUrls.size(), 1);
}

TEST_F(LaunchTest, ClearingLocalDataPacksTheSessionRemovesTheStoreAndStartsAgain)
{
    // Stands for two failed starts in a row, enough for this start to offer the clean-up.
    defaults.setValue(ShellDefaults::kIsRunning, 2);
    defaults.setValue(ShellDefaults::kCurrentSessionID, QStringLiteral("secret-session"));
    QDir().mkpath(dataFile(QString()));
    ASSERT_TRUE(makeStore(dataFile(QStringLiteral("quexel_2_25.sqlite")), QStringLiteral("local")));
    QDir().mkpath(home.file(QStringLiteral("cache/tmp/drops")));
    // The second button is "Yes, clear local data".
    alerts.answers = {AlertPresenter::kSecondButton};
    int stops = 0;
    int signOuts = 0;
    std::function<void()> signedOut;

    // Built by hand and not through launch(), because the sign-out replacement must be in place
    // before the start raises the question.
    store = std::make_unique<DocumentStoreOpener>();
    AppDelegate delegate(environment(), defaults, *store, alerts);
    delegate.setQuitApplication([this] { ++quits; });
    delegate.setRelaunch([this] { ++relaunches; });
    // The keychain answers late: the program neither ends nor starts again before it has.
    delegate.setSignOut([&](std::function<void()> done) {
        // Keeps the completion callback without calling it, which leaves the sign-out pending
        // until the test decides to finish it.
        ++signOuts;
        signedOut = std::move(done);
    });
    QObject::connect(&delegate, &AppDelegate::stopSyncRequested, [&stops] { ++stops; });
    delegate.applicationWillFinishLaunching();
    delegate.applicationDidFinishLaunching();

    // The store goes early in the clean-up, whose end its progress sheet tells by its result.
    const auto cleanUpEnded = [] {
        const QWidgetList widgets = QApplication::allWidgets();
        // Holds when no progress sheet is still unfinished, and so also before a sheet exists.
        // That is why the wait below asks for the missing store file too.
        return std::none_of(widgets.cbegin(), widgets.cend(), [](QWidget* widget) {
            const auto* sheet = qobject_cast<DeleteCacheWindowController*>(widget);
            return sheet && sheet->result() != QDialog::Accepted;
        });
    };
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !QFileInfo::exists(dataFile(QStringLiteral("quexel_2_25.sqlite"))) && cleanUpEnded(); },
        std::chrono::seconds(10)));
    // Leaves time for a quit or relaunch that does not wait for the sign-out; both counts must
    // still be zero.
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(relaunches, 0);
    ASSERT_TRUE(signedOut);
    // Finishes the sign-out. Quit and relaunch follow within this call, once each.
    signedOut();
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(signOuts, 1);
    EXPECT_GE(stops, 1);
    EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("quexel_2_25.sqlite"))));
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("cache/tmp"))));
    EXPECT_FALSE(defaults.contains(ShellDefaults::kCurrentSessionID));
    EXPECT_FALSE(defaults.contains(ShellDefaults::kIsRunning));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("Desktop/QXSession.zip"))));
    // The closed store is neither saved nor backed up on the way out.
    EXPECT_FALSE(QFileInfo::exists(dataFile(QStringLiteral("save_backup0_quexel_2_25.sqlite"))));
}

TEST_F(LaunchTest, AskingForAResetAndAnsweringNoKeepsEverything)
{
    auto delegate = launch();
    // The first button is "No".
    alerts.answers = {AlertPresenter::kFirstButton};
    delegate->resetDataModelAndForceRestart();
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.first().message, QStringLiteral("Reset all your data?"));
    EXPECT_EQ(alerts.shown.first().buttons, (QStringList{"No", "Yes"}));
    EXPECT_TRUE(alerts.shown.first().informativeText.endsWith(QStringLiteral("Continue to reset %1?").arg(QCoreApplication::applicationName())));
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(store->isOpen());
}

TEST_F(LaunchTest, LinksWaitUntilTheStoreIsOpenAndInvalidOnesAreDropped)
{
    // Built by hand because the links have to arrive between the two launch steps, which launch()
    // runs back to back.
    store = std::make_unique<DocumentStoreOpener>();
    AppDelegate delegate(environment(), defaults, *store, alerts);
    QSignalSpy links(&delegate, &AppDelegate::urlReceived);
    delegate.applicationWillFinishLaunching();
    delegate.handleURLEvent(QStringLiteral("quexel://sync.quexel.app/api/v1/project/5/"));
    delegate.handleURLEvent(QStringLiteral("quexel://sync.quexel.app/api/v1/item/9/"));
    // The invalid text must not push out the valid link before it: of the three, item/9 stays as
    // the one to deliver.
    delegate.handleURLEvent(QStringLiteral("not a link"));
    EXPECT_EQ(links.count(), 0);
    EXPECT_EQ(delegate.invokeURL(), QUrl(QStringLiteral("quexel://sync.quexel.app/api/v1/item/9/")));

    delegate.applicationDidFinishLaunching();
    // One signal for two valid links, because a later link replaces the waiting one. Once the
    // store is open, a link is passed on at once.
    ASSERT_EQ(links.count(), 1);
    EXPECT_EQ(links.at(0).at(0).toUrl(), QUrl(QStringLiteral("quexel://sync.quexel.app/api/v1/item/9/")));
    delegate.handleURLEvent(QStringLiteral("quexel://sync.quexel.app/inbox"));
    EXPECT_EQ(links.count(), 2);
}

TEST_F(LaunchTest, TheLaunchAtLoginSettingIsFollowedByTheAutostartEntry)
{
    auto delegate = launch();
    const QString entry = home.file(QStringLiteral("config/autostart/quexel.desktop"));
    EXPECT_FALSE(QFileInfo::exists(entry));
    // The running program follows the change directly: the entry is read right after the setting
    // is written, with no event loop in between.
    defaults.setValue(ShellDefaults::kLaunchOnStart, true);
    EXPECT_TRUE(readAll(entry).contains(QStringLiteral("Exec=") + home.file(QStringLiteral("build/quexel"))));
    defaults.setValue(ShellDefaults::kLaunchOnStart, false);
    EXPECT_FALSE(QFileInfo::exists(entry));
}

TEST_F(LaunchTest, AnAgentWithoutAStatusAreaKeepsItsWindowWithinReach)
{
    auto delegate = launch();
    QMainWindow window;
    delegate->setMainWindow(&window);
    window.show();
    ASSERT_EQ(delegate->statusPopover(), nullptr); // no status area offscreen
    delegate->makeAgent();
    EXPECT_TRUE(delegate->isAgent());
    // Qt counts a minimised window as visible, so both checks hold together: the window is out of
    // the way but can still be reached without a status area.
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
    delegate->makeDock();
    EXPECT_FALSE(delegate->isAgent());
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(LaunchTest, TheSupportExportAsksWritesTheFileAndOffersTheNextSteps)
{
    auto delegate = launch();
    // The second button declines the export, so no further alert follows and no file is written.
    alerts.answers = {AlertPresenter::kSecondButton};
    delegate->supportAssistance();
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Export session data?")});
    EXPECT_FALSE(QFileInfo::exists(home.file(QStringLiteral("Desktop/QXSession.zip"))));

    alerts.shown.clear();
    // Two answers are queued because an accepted export raises a second alert once the file is
    // written.
    alerts.answers = {AlertPresenter::kFirstButton, AlertPresenter::kFirstButton};
    delegate->supportAssistance();
    EXPECT_EQ(alerts.messages(), (QStringList{"Export session data?", "Session data exported"}));
    EXPECT_TRUE(alerts.shown.at(1).informativeText.startsWith(
        QStringLiteral("Your data has been saved to %1, and your next step").arg(home.file(QStringLiteral("Desktop/QXSession.zip")))));
    EXPECT_TRUE(QFileInfo::exists(home.file(QStringLiteral("Desktop/QXSession.zip"))));
    // The order is checked too: the address for incoming files opens first, the prepared mail
    // second.
    ASSERT_EQ(openedUrls.size(), 2);
    EXPECT_EQ(openedUrls.at(0), QUrl(defaults.stringValue(ShellDefaults::kIncomingFilesAddress)));
    EXPECT_EQ(openedUrls.at(1).scheme(), QStringLiteral("mailto"));
    // The query is decoded fully, since the spaces of the subject are percent-encoded in the link.
    EXPECT_TRUE(openedUrls.at(1).query(QUrl::FullyDecoded).contains(QStringLiteral("subject=Uploading session data for Rur Orazovavudav v")));

    // The subject names the signed-in person.
    User ann;
    ann.email = QStringLiteral("ann@example.com");
    ann.fullName = QStringLiteral("Ann Example");
    ASSERT_NE(AccountManager::sharedInstance().currentUser(), nullptr);
    AccountManager::sharedInstance().currentUser()->setMe(ann);
    openedUrls.clear();
    alerts.shown.clear();
    alerts.answers = {AlertPresenter::kFirstButton, AlertPresenter::kFirstButton};
    delegate->supportAssistance();
    // The account manager is shared by the whole process, so the user is signed out here to keep
    // later tests from starting with one.
    AccountManager::sharedInstance().setUserWithEmail(QString());
    ASSERT_EQ(openedUrls.size(), 2);
    EXPECT_TRUE(openedUrls.at(1).query(QUrl::FullyDecoded).endsWith(QStringLiteral(", from Ann Example")));
}

TEST_F(LaunchTest, ASupportExportThatCannotBeWrittenIsReported)
{
    auto delegate = launch();
    // Placed only after the launch, so the start itself runs undisturbed and just the writing of
    // the export fails.
    QFile blocker(home.file(QStringLiteral("Desktop")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    delegate->supportAssistance();
    EXPECT_EQ(alerts.messages(), (QStringList{"Export session data?", "Problem saving session data"}));
    EXPECT_EQ(alerts.shown.at(1).style, Alert::Style::Warning);
    EXPECT_TRUE(alerts.shown.at(1).informativeText.endsWith(defaults.stringValue(ShellDefaults::kSupportEmail) + QStringLiteral(".")));
}

} // namespace
