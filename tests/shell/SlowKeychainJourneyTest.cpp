// A start with a kept session whose keychain is slow to give it back, as a person meets it in the
// whole program's window: the shown project's members are asked for only once the session is back,
// so the server never refuses a request for want of it and instant sync, once started, keeps running.
// A keychain that has lost the session leaves the program offline, says why and offers the sign-in.
#include "tests/shell/WindowProgram.h"

#include "collaboration/SimpleCollaboratorsController.h"
#include "model/TODOList.h"
#include "shell/MainWindowWiring.h"
#include "shell/ProjectsWiring.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectsTableView.h"
#include "ui/main/MainWindowController.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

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
    QApplication::setActiveWindow(&window);
    auto* signIn = window.findChild<QPushButton*>(QStringLiteral("statusSignInButton"));
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return signIn->isVisibleTo(&window); }, 20s));
    EXPECT_EQ(window.statusBarMessage(),
              QStringLiteral("Not syncing: the keychain holds no session for %1. Sign in to sync again.").arg(kEmail));
    testsupport::spinEventLoop(500ms);
    EXPECT_FALSE(QXRestManager::sharedInstance().isOn());
    EXPECT_EQ(askedWithoutSession(), QStringList()) << "nothing is asked of the server without a session";

    // The button opens the sign-in page.
    QTest::mouseClick(signIn, Qt::LeftButton);
    EXPECT_FALSE(signIn->isVisibleTo(&window));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return server.requestLog().count("GET", QStringLiteral("/isloggedindesktop")) == 1; }, 20s));
}

} // namespace
