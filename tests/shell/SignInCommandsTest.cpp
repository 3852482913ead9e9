// The main window's sign-in commands at start and at a reset: a kept session that cannot be put back
// is explained and the sign-in offered, and a reset's sign-out leaves nothing in the keychain.

#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/WindowProgram.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowPartStandIns.h"
#include "tests/ui_signin/MemoryKeychain.h"

#include "model/MyDocument.h"
#include "model/TODOList.h"
#include "platform/MemoryCalendarStore.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "shell/DesktopCalendarSync.h"
#include "shell/ProjectsWiring.h"
#include "shell/SignInCommands.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/NavigationController.h"
#include "ui/signin/SyncViewController.h"
#include "webapps/iCalController.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace {

const QString kEmail = QStringLiteral("tester@example.com");

class SignInCommandsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());
        document = std::make_unique<MyDocument>(folder.file(QStringLiteral("store.sqlite")));
        ASSERT_TRUE(document->isOpen());
        // The program binds its REST client and account to each store as it opens; the window's
        // sign-in commands only bind a client that no store has had yet, which in a test program
        // is the first test's alone. What the last test's client still asks never answers.
        QXRestManager& rest = QXRestManager::sharedInstance();
        rest.stopAllLoops();
        rest.cancelPendingRequests();
        rest.configureWithDataModel(document.get());
        rest.reopenSession();
        AccountManager::sharedInstance().setMoc(document->managedObjectContext());
        // No first project: its upload would show in the status text the tests read.
        defaults.setValue(MainWindowController::kAddedMyProject, true);
        MainWindowController::Services services;
        services.document = document.get();
        services.rest = &QXRestManager::sharedInstance();
        services.account = &AccountManager::sharedInstance();
        services.defaults = &defaults;
        services.alerts = &alerts;
        services.scheduler = &Scheduler::system();
        MainWindowParts parts;
        projects.addParts(parts);
        parts.makeSyncSheet = [this](MainWindowController& made) { commands = new SignInCommands(made, alerts, keychain); };
        parts.calendarSync = [this](MainWindowController& made) {
            DesktopCalendarSync::Services calendar;
            calendar.document = document.get();
            calendar.defaults = &defaults;
            calendar.rest = &QXRestManager::sharedInstance();
            calendar.scheduler = &Scheduler::system();
            calendar.linksFile = folder.file(QStringLiteral("calendar_links.json"));
            auto store = std::make_unique<MemoryCalendarStore>();
            calendarStore = store.get();
            return new DesktopCalendarSync(made, calendar, std::move(store));
        };
        window = MainWindowController::create(services, withStandIns(std::move(parts)));
        window->show();
        AccountManager::sharedInstance().setUserWithEmail(kEmail);
    }

    void TearDown() override
    {
        QXRestManager::sharedInstance().stopAllLoops();
        delete window;
    }

    QPushButton* signInButton() const { return window->findChild<QPushButton*>(QStringLiteral("statusSignInButton")); }
    int configurationRequests() const { return server.requestLog().count("GET", QStringLiteral("rest_config/")); }

    testsupport::TempFolder folder;
    fakeserver::FakeSyncServer server;
    MemoryKeychain keychain;
    ScriptedAlertPresenter alerts;
    UserDefaults defaults{folder.file(QStringLiteral("window-defaults.ini"))};
    ProjectsWiring projects{alerts, defaults};
    std::unique_ptr<MyDocument> document;
    MainWindowController* window = nullptr;
    SignInCommands* commands = nullptr;
    MemoryCalendarStore* calendarStore = nullptr; // the window's calendar sync owns it
};

TEST_F(SignInCommandsTest, InstantSyncStartsOnlyOnceTheKeptSessionIsBackElseTheStatusSaysWhy)
{
    struct Case
    {
        const char* name;
        bool keychainAnswers;
        bool sessionKept;
        const char* status; // empty: instant sync starts
    };
    const Case cases[] = {
        {"NoSessionKept", true, false,
         "Not syncing: the keychain holds no session for tester@example.com. Sign in to sync again."},
        {"NoKeychain", false, true, "Not syncing: the keychain cannot be read: no keychain. Sign in to sync again."},
        {"SessionKept", true, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QXRestManager::sharedInstance().stopAndClean();
        testsupport::spinEventLoop(std::chrono::milliseconds(100));
        server.requestLog().clear();
        window->clearStatusBarMessage();
        keychain.entries.clear();
        keychain.available = c.keychainAnswers;
        const QString session = server.createSession(kEmail);
        if (c.sessionKept)
            keychain.entries.insert(SessionKeeper::sessionAccount(kEmail), session);
        UserDefaults::standardUserDefaults().setValue(QXRestManager::kCurrentSessionIDKey,
                                                      QXRestManager::sessionDigest(session));

        commands->storeOpened(false);
        if (QLatin1String(c.status).isEmpty()) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return QXRestManager::sharedInstance().isOn(); }));
            // Every request of the REST API carries the kept session. (The sign-in page of the case
            // before may still be posting its form: the sheet's page goes on after it is closed.)
            int apiRequests = 0;
            for (const fakeserver::RecordedRequest& record : server.requestLog().all()) {
                if (!record.path().startsWith(QStringLiteral("/api/")))
                    continue;
                ++apiRequests;
                EXPECT_EQ(record.request.sessionEmail, kEmail) << record.path().toStdString();
            }
            EXPECT_GT(apiRequests, 0);
            EXPECT_FALSE(signInButton()->isVisibleTo(window));
            // No problem is told: the status is empty or says where instant sync stands, which it
            // may already do ("Syncing...").
            const QString status = window->statusBarMessage();
            EXPECT_TRUE(status.isEmpty() || status == QXRestManager::sharedInstance().statusMessage()) << status.toStdString();
            continue;
        }
        ASSERT_TRUE(testsupport::waitUntil([&] { return signInButton()->isVisibleTo(window); }));
        EXPECT_EQ(window->statusBarMessage(), QLatin1String(c.status));
        testsupport::spinEventLoop(std::chrono::milliseconds(100));
        EXPECT_EQ(configurationRequests(), 0);
        EXPECT_FALSE(QXRestManager::sharedInstance().isOn());

        // The offered command opens the server's sign-in page, and is offered no more.
        signInButton()->click();
        EXPECT_FALSE(signInButton()->isVisibleTo(window));
        EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Connecting to server..."));
        ASSERT_TRUE(testsupport::waitUntil([&] { return commands->sheet().isVisible(); }, std::chrono::seconds(20)));
        EXPECT_EQ(server.requestLog().count("GET", QStringLiteral("/isloggedindesktop")), 1);
        commands->sheet().closeSheet();
    }
}

TEST_F(SignInCommandsTest, TheSignOutOfAResetEmptiesTheKeychainBeforeItReportsDone)
{
    keychain.entries.insert(kEmail, QStringLiteral("secret"));
    keychain.entries.insert(SessionKeeper::sessionAccount(kEmail), server.createSession(kEmail));
    bool done = false;
    commands->signOut([&] {
        done = true;
        EXPECT_TRUE(keychain.entries.isEmpty());
    });
    EXPECT_FALSE(done); // the keychain answers later
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    EXPECT_FALSE(AccountManager::sharedInstance().isLoggedIn());
    EXPECT_FALSE(UserDefaults::standardUserDefaults().contains(QXRestManager::kCurrentSessionIDKey));
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Signed Out"));
    // Nothing offers a sign-in while the reset runs.
    EXPECT_EQ(server.requestLog().count("GET", QStringLiteral("/isloggedindesktop")), 0);
}

TEST_F(SignInCommandsTest, SigningOutForgetsTheHistoryAndTheCalendarCouplesOfTheUser)
{
    TODOList* project = shelltest::syncedProject(*document, 2001, QStringLiteral("Home"), kEmail);
    ASSERT_TRUE(document->saveContext());
    window->selectProject(project);
    ASSERT_FALSE(window->navigationController().entries().isEmpty());
    auto* calendar = dynamic_cast<DesktopCalendarSync*>(window->calendarSync());
    ASSERT_TRUE(calendar && calendar->controller());
    calendar->controller()->addSynchronisationBetweenProject(project, calendarStore->addCalendar(QStringLiteral("Home")));
    ASSERT_EQ(calendar->controller()->getSynchronizedCouples().value_or(QVariantMap()).size(), 1);

    bool done = false;
    commands->signOut([&] { done = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    EXPECT_TRUE(window->navigationController().entries().isEmpty());
    EXPECT_TRUE(calendar->controller()->getSynchronizedCouples().value_or(QVariantMap()).isEmpty());
    EXPECT_FALSE(calendar->controller()->isObserving());
}

} // namespace
