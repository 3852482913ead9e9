// A start with a kept session whose keychain is slow to give it back, as a person meets it in the
// whole program's window: the shown project's members are asked for only once the session is back,
// so the server never refuses a request for want of it and instant sync, once started, keeps running.
// A keychain that has lost the session leaves the program offline, says why and offers the sign-in;
// the password kept beside it then signs in unseen, and one the server refuses brings up the sheet.
#include "tests/shell/WindowProgram.h"

#include "collaboration/SimpleCollaboratorsController.h"
#include "model/TODOList.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowWiring.h"
#include "shell/ProjectsWiring.h"
#include "shell/SignInCommands.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/FullSyncEndpoint.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectsTableView.h"
#include "ui/main/MainWindowController.h"
#include "ui/signin/SyncViewController.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Every message logged while it lives.
class LoggedMessages
{
public:
    LoggedMessages() { s_previous = qInstallMessageHandler(&record); }
    ~LoggedMessages()
    {
        qInstallMessageHandler(s_previous);
        s_logged.clear();
    }
    const QStringList& messages() const { return s_logged; }

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        s_logged.append(message);
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QStringList s_logged;
    static inline QtMessageHandler s_previous = nullptr;
};

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;

class SlowKeychainJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true;
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
        server.collaboration().owners.insert(kLaunch, {kEmail});
        keepSessionOn(server, kEmail);
        saveStore(kEmail, [](MyDocument& store) {
            shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail);
        });
    }

    // The requests the server received without the kept session, one line each.
    QStringList askedWithoutSession() const
    {
        QStringList asked;
        for (const fakeserver::RecordedRequest& record : server.requestLog().all())
            if (record.request.sessionEmail.isEmpty())
                asked.append(QString::fromLatin1(record.method()) + QLatin1Char(' ') + record.path());
        return asked;
    }

    // The status bar offers the sign-in and says that the keychain holds no session for `email`,
    // and nothing syncs once whatever went out meanwhile has had time to be answered. The button,
    // or nothing when it never showed.
    QPushButton* signInOfferedFor(MainWindowController& window, const QString& email)
    {
        QApplication::setActiveWindow(&window);
        auto* signIn = window.findChild<QPushButton*>(QStringLiteral("statusSignInButton"));
        if (!signIn || !testsupport::waitUntil([&] { return signIn->isVisibleTo(&window); }, 20s))
            return nullptr;
        EXPECT_EQ(window.statusBarMessage(),
                  QStringLiteral("Not syncing: the keychain holds no session for %1. Sign in to sync again.").arg(email));
        testsupport::spinEventLoop(500ms);
        EXPECT_FALSE(QXRestManager::sharedInstance().isOn());
        return signIn;
    }

    fakeserver::FakeSyncServer server;
};

TEST_F(SlowKeychainJourneyTest, TheShownProjectsMembersWaitForTheKeptSessionAndInstantSyncThenKeepsRunning)
{
    keychain.holdAnswers = true;
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);

    // The person picks Launch while the keychain is still locked: its members panel takes it.
    NSTableProjects& list = *wiring->projects().projectList();
    TODOList* launch = TODOList::findWithID(kLaunch, document().managedObjectContext());
    ASSERT_NE(launch, nullptr);
    ProjectsTableView& table = *list.tableView();
    const int row = int(list.displayedProjects().indexOf(launch));
    ASSERT_GE(row, 0);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.visualRect(table.model()->index(row, NSTableProjects::kNameColumn)).center());
    auto* members = window.findChild<SimpleCollaboratorsController*>();
    ASSERT_NE(members, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->project() == launch; }, 20s));
    // Whatever went out meanwhile has had time to be answered.
    testsupport::spinEventLoop(500ms);
    EXPECT_EQ(askedWithoutSession(), QStringList());
    EXPECT_FALSE(QXRestManager::sharedInstance().isOn());

    // The keychain opens: instant sync starts, the members are asked for with the session and the
    // server's answer reaches the panel.
    keychain.releaseHeldAnswers();
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }, 30s));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return server.requestLog().count("GET", QStringLiteral("project/%1/owners/").arg(kLaunch)) >= 1; }, 30s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("GET", QStringLiteral("me/collaborators/")) >= 1; }, 30s));
    testsupport::spinEventLoop(500ms);
    EXPECT_TRUE(QXRestManager::sharedInstance().isOn()) << "instant sync was stopped by a refused request";
    EXPECT_EQ(askedWithoutSession(), QStringList());
}

TEST_F(SlowKeychainJourneyTest, AKeychainWithoutTheSessionLeavesTheProgramOfflineAndOffersTheSignIn)
{
    keychain.entries.remove(SessionKeeper::sessionAccount(kEmail));
    MainWindowController& window = startProgram();
    QPushButton* signIn = signInOfferedFor(window, kEmail);
    ASSERT_NE(signIn, nullptr) << "the status bar offers no sign-in";
    EXPECT_EQ(askedWithoutSession(), QStringList()) << "nothing is asked of the server without a session";

    // The button opens the sign-in page.
    QTest::mouseClick(signIn, Qt::LeftButton);
    EXPECT_FALSE(signIn->isVisibleTo(&window));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return server.requestLog().count("GET", QStringLiteral("/isloggedindesktop")) == 1; }, 20s));
}

// Another account's store opened after a signed-in one closed, in the same process: the first
// account's session goes with its store. The second store's keychain holds no session of its own,
// so the program stays offline and offers the sign-in, and asks the server nothing in the first
// account's name meanwhile (its collaborators, invitations and members would land in this store).
TEST_F(SlowKeychainJourneyTest, AStoreOfAnotherAccountOpenedAfterASignedInOneAsksNothingWithItsSession)
{
    const QString other = QStringLiteral("other@example.com");
    startProgram();
    waitForSyncOn();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return server.requestLog().count("GET", QStringLiteral("me/collaborators/")) >= 1; }, 30s));
    // Its change channel is open, so that no request of the first store reaches the server late.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 1; }, 30s));
    quit();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 0; }));

    saveStore(other, [](MyDocument& store) { shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail); });
    const qsizetype before = server.requestLog().all().size();
    ASSERT_NE(signInOfferedFor(startProgram(), other), nullptr) << "the status bar offers no sign-in";
    QStringList asked;
    for (const fakeserver::RecordedRequest& record : server.requestLog().all().mid(before))
        asked.append(QStringLiteral("%1 %2 as %3")
                         .arg(QString::fromLatin1(record.method()), record.path(), record.request.sessionEmail));
    EXPECT_EQ(asked, QStringList());
}

// The session is gone from the keychain but the password of the last sign-in is kept beside it.
// The status bar's Sign In fills the server's page with it and submits it out of sight: a password
// the server takes signs in and starts the full sync without the sheet; one it refuses (changed on
// another device since) brings up the sheet with the server's page once, says so in the status
// line, and is never submitted again in a circle. Neither password is ever written to the log.
TEST_F(SlowKeychainJourneyTest, TheKeptPasswordSignsInUnseenAndARefusedOneBringsUpTheSheet)
{
    const QString kept = QStringLiteral("Kept-pa55word");
    struct Case
    {
        const char* name;
        QString onServer;
        bool signsIn;
    };
    const Case cases[] = {{"the password was changed elsewhere", QStringLiteral("Changed-pa55word"), false},
                          {"the server takes the kept password", kept, true}};
    // A machine that has shown the sheet before: a full sync ends without the server's welcome page.
    UserDefaults::standardUserDefaults().setValue(SyncViewController::kShowedLoggedInScreenKey, true);
    for (const Case& with : cases) {
        SCOPED_TRACE(with.name);
        server.state().passwords.insert(kEmail, with.onServer);
        keychain.entries.remove(SessionKeeper::sessionAccount(kEmail));
        keychain.entries.insert(kEmail, kept);
        const int postsBefore = server.requestLog().count("POST", QStringLiteral("/desktoplogin"));
        const int uploadsBefore = int(server.fullSync().uploads().size());
        const LoggedMessages logged;

        MainWindowController& window = startProgram();
        QApplication::setActiveWindow(&window);
        SyncViewController& sheet = wiring->signInCommands()->sheet();
        auto* signIn = window.findChild<QPushButton*>(QStringLiteral("statusSignInButton"));
        ASSERT_NE(signIn, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return signIn->isVisibleTo(&window); }, 20s));
        QTest::mouseClick(signIn, Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return server.requestLog().count("POST", QStringLiteral("/desktoplogin")) > postsBefore; }, 30s));

        if (with.signsIn) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return int(server.fullSync().uploads().size()) > uploadsBefore; }, 30s));
            EXPECT_FALSE(sheet.isVisible());
            EXPECT_TRUE(testsupport::waitUntil(
                [&] { return !keychain.entries.value(SessionKeeper::sessionAccount(kEmail)).isEmpty(); }));
        } else {
            ASSERT_TRUE(testsupport::waitUntil([&] { return sheet.isVisible(); },
                                               SyncViewController::kKeptPasswordAnswerTime + 20s));
            EXPECT_EQ(window.statusBarMessage(),
                      QStringLiteral("The password kept for %1 did not sign you in. Please sign in.").arg(kEmail));
            // Past another wait for an answer, the sheet still waits for the user.
            testsupport::spinEventLoop(SyncViewController::kKeptPasswordAnswerTime + 1s);
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_EQ(int(server.fullSync().uploads().size()), uploadsBefore);
            EXPECT_TRUE(keychain.entries.value(SessionKeeper::sessionAccount(kEmail)).isEmpty());
            QTest::keyClick(&sheet, Qt::Key_Escape);
            EXPECT_FALSE(sheet.isVisible());
        }
        EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("/desktoplogin")), postsBefore + 1)
            << "the kept password is submitted once";
        quit();
        for (const QString& message : logged.messages())
            EXPECT_FALSE(message.contains(kept) || message.contains(with.onServer)) << message.toStdString();
    }
}

} // namespace
