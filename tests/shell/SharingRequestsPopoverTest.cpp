// The window's invitations popover: each check loads the invitations from the server, shows them
// next to the control that asked, says when there are none only when asked, and the periodic check
// shows them only when new ones came.
#include "tests/shell/WindowProgram.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/sync/SyncFixture.h"

#include "collaboration/CollaborationManager.h"
#include "collaboration/PendingSharingRequestsViewController.h"
#include "platform/widgets/Popover.h"
#include "shell/SharingRequestsPopover.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

namespace {

// Runs the popover against the fixture's server with a loaded account, a presenter that records
// alerts, and a window whose button is the asking control. Tests seed with invite(), run check(),
// then read the popover, the pending count and the alerts.
class SharingRequestsPopoverTest : public SyncFixture
{
protected:
    // The account is loaded before the popover is built, because invite() reads the signed-in
    // user's identifier. Both callbacks set the flag, so a failed load also ends the wait.
    void SetUp() override
    {
        SyncFixture::SetUp();
        goOnline();
        bool loaded = false;
        account->reloadMe([&](const User&) { loaded = true; }, [&](const std::optional<SyncError>&) { loaded = true; });
        ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }));
        collaboration = std::make_unique<CollaborationManager>(*rest, *account, Timing::system());
        requests = std::make_unique<SharingRequestsPopover>(*collaboration, *rest, alerts);
        auto* layout = new QVBoxLayout(&window);
        button = new QPushButton(QStringLiteral("Invitations"));
        layout->addWidget(button);
        window.resize(300, 200);
        window.show();
    }
    void TearDown() override
    {
        // The popover is built on the manager, and both on the fixture's objects, so they go in
        // the reverse order of SetUp() and before the fixture's own teardown.
        requests.reset();
        collaboration.reset();
        SyncFixture::TearDown();
    }

    // Seeds one open invitation to the signed-in user. The number is raised first, so a test's
    // first invitation is for project 3001 and its second for 3002.
    void invite(const QString& projectName)
    {
        const qint64 me = account->signedInUser()->identifier.value_or(0);
        server.sharingRequests().seed({{"project", fakeserver::FakeSyncServer::projectUri(++projects)},
                                       {"project_name", projectName},
                                       {"source_username", "bob@example.com"},
                                       {"target_username", kEmail},
                                       {"target_user", QStringLiteral("/api/v1/user/%1/").arg(me)},
                                       {"status", "init"}});
    }

    // One check, until its reload has ended.
    void check(QWidget* anchor, bool onlyIfNew, bool ifEmpty)
    {
        requests->showPendingRequests(anchor, onlyIfNew, ifEmpty);
        // Relies on the reload having begun when showPendingRequests() returns; otherwise the wait
        // would end at once and the test would read the old state.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !requests->panel().isReloading(); }));
    }

    ScriptedAlertPresenter alerts;
    std::unique_ptr<CollaborationManager> collaboration;
    std::unique_ptr<SharingRequestsPopover> requests;
    QWidget window;
    QPushButton* button = nullptr;
    qint64 projects = 3000;
};

TEST_F(SharingRequestsPopoverTest, ChecksShowInvitationsAtTheAskingControlAndSayWhenThereAreNoneOnlyWhenAsked)
{
    QSignalSpy counts(requests.get(), &SharingRequestsPanel::pendingCountChanged);

    check(button, false, true);
    EXPECT_EQ(alerts.messages(), QStringList{"No new projects are currently shared with you"});
    EXPECT_FALSE(requests->popover().isShown());
    check(nullptr, true, false); // the periodic check says nothing
    EXPECT_EQ(alerts.shown.size(), 1);

    invite(QStringLiteral("Garden"));
    check(button, false, false);
    EXPECT_TRUE(requests->popover().isShown());
    EXPECT_EQ(requests->popover().anchor(), button);
    EXPECT_EQ(requests->pendingCount(), 1);
    // Closed by hand, so that the next isShown() result comes from the next check alone.
    requests->popover().close();

    // The periodic check has no control to show them at: it only loads them.
    invite(QStringLiteral("Kitchen"));
    check(nullptr, true, false);
    EXPECT_FALSE(requests->popover().isShown());
    EXPECT_EQ(requests->pendingCount(), 2);
    // Only new ones are shown when asked so: the same two are not shown again.
    check(button, true, false);
    EXPECT_FALSE(requests->popover().isShown());
    check(button, false, false);
    EXPECT_TRUE(requests->popover().isShown());

    // One signal for each of the six checks, also when the number stays the same, as it does in
    // the last three.
    EXPECT_EQ(counts.size(), 6);
    EXPECT_EQ(counts.last().first().toInt(), 2);
    EXPECT_EQ(alerts.shown.size(), 1);
}

TEST_F(SharingRequestsPopoverTest, TheCountFollowsTheReloadAfterAnAnswerSoTheStripGoesWithTheLastInvitation)
{
    // Must come before invite(), which raises the number: both then mean project 3001, so the
    // accepted invitation belongs to a project the server has.
    shelltest::seedProject(server, projects + 1, QStringLiteral("Garden"), QStringLiteral("bob@example.com"));
    invite(QStringLiteral("Garden"));
    check(button, false, false);
    ASSERT_EQ(requests->pendingCount(), 1);
    // Set up after the first check, so it holds only what the answer causes.
    QSignalSpy counts(requests.get(), &SharingRequestsPanel::pendingCountChanged);

    requests->acceptRequestWithIdentifier(requests->panel().requests().first().identifier.value_or(0));
    // The reload may not have begun yet, so isReloading() alone could end the wait too early; the
    // signal shows that a new count was reported.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !counts.isEmpty() && !requests->panel().isReloading(); }));
    EXPECT_EQ(requests->pendingCount(), 0);
    EXPECT_EQ(counts.last().first().toInt(), 0);
    EXPECT_EQ(server.sharingRequests().objects().first().value("status").toString(), QStringLiteral("accepted"));
}

} // namespace
