// What the window tells the user: the status text, the reconnection banner, the outcomes of a full
// sync, the badge and the invitations strip.
#include "tests/ui_main/MainWindowFixture.h"

#include "tests/support/WindowPartStandIns.h"

#include <QLabel>
#include <QVariantAnimation>

namespace {

using namespace std::chrono_literals;

class StatusTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Without this each start would add My Project as well, with its own queued work and
        // changes to send.
        defaults.setValue(MainWindowController::kAddedMyProject, true);
    }

    // Runs a running banner animation to its end, as a second of time would.
    void finishBannerAnimation()
    {
        // The animation runs on Qt's own timer, which scheduler.advance() does not move. Setting
        // the time to the full duration applies the end values and stops the animation; where none
        // is running the loop does nothing.
        for (auto* animation : window->findChildren<QVariantAnimation*>(QStringLiteral("bannerAnimation")))
            animation->setCurrentTime(animation->duration());
    }
};

TEST_F(StatusTest, TheStatusTextClearsFifteenSecondsAfterTheLastMessageAndOnlyWhileTheWindowShows)
{
    startAndFinish();
    window->setStatusBarMessage(QStringLiteral("First"));
    scheduler.advance(10s);
    window->setStatusBarMessage(QStringLiteral("Second"));
    // Now 24 s after "First" and 14 s after "Second". Had the first message's 15 s still been
    // running, the text would have gone at 15 s; the next second completes the wait of the second
    // message.
    scheduler.advance(14s);
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Second"));
    scheduler.advance(1s);
    EXPECT_TRUE(window->statusBarMessage().isEmpty());

    // While terminating nothing is cleared.
    window->setStatusBarMessage(QStringLiteral("Quitting"));
    terminating = true;
    // The wait for "Quitting" is over here, but its clearing finds the program terminating and
    // leaves the text.
    scheduler.advance(15s);
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Quitting"));
    terminating = false;

    // Running without its window, the program shows no messages.
    window->hide();
    window->setStatusBarMessage(QStringLiteral("Unseen"));
    // The message is dropped, not kept for later: the label still holds what it showed before the
    // window was hidden.
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Quitting"));
}

TEST_F(StatusTest, TheSyncEnginesStatusIsShownFromASecondAfterTheStartWithoutClearing)
{
    start();
    // Sent between start() and finishStart(), when the window does not yet follow the engine, so
    // this text is lost.
    rest->setStatusMessage(QStringLiteral("Early"));
    EXPECT_TRUE(window->statusBarMessage().isEmpty());
    finishStart();
    rest->setStatusMessage(QStringLiteral("Synced"));
    // Four times the 15 s after which a message set on the window would be cleared.
    scheduler.advance(60s);
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Synced"));
}

TEST_F(StatusTest, TheReconnectionBannerFollowsTheSyncEnginesCalls)
{
    startAndFinish();
    QWidget* container = window->findChild<QWidget*>(QStringLiteral("mainContainerView"));
    QWidget* mainView = window->findChild<QWidget*>(QStringLiteral("mainView"));
    QWidget* banner = window->findChild<QWidget*>(QStringLiteral("bannerContainerView"));
    auto* bannerText = window->findChild<QLabel*>(QStringLiteral("bannerTextField"));
    ASSERT_NE(bannerText, nullptr);
    struct Step
    {
        const char* name;
        std::function<void()> call;
        const char* text;
        bool shown;
    };
    // The steps share one window and build on each other. Hiding the banner leaves its last text
    // in place, which is why "Reconnected" still expects the failure text. The attempt number
    // picks the wording: 0 speaks of connecting, 2 of reconnecting. A wait of 0 sets the text but
    // hides the banner that the step before had shown.
    const Step steps[] = {
        {"LostWithAWait", [&] { window->qxRestManagerWillTryReconnecting(*rest, 30); },
         "Lost Connection. The app will try to reconnect.", true},
        {"AttemptStarts", [&] { window->qxRestManagerDidStartReconnection(*rest, 2); }, "Reconnecting...", true},
        {"AttemptFails", [&] { window->qxRestManagerDidFailReconnection(*rest, 2, std::nullopt); },
         "The app cannot reconnect.", true},
        {"Reconnected", [&] { window->qxRestManagerDidSuccessReconnection(*rest); }, "The app cannot reconnect.", false},
        {"HidingAgainDoesNothing", [&] { window->qxRestManagerDidSuccessReconnection(*rest); }, "The app cannot reconnect.",
         false},
        {"FirstConnection", [&] { window->qxRestManagerDidStartReconnection(*rest, 0); }, "Connecting...", true},
        {"FirstConnectionFails", [&] { window->qxRestManagerDidFailReconnection(*rest, 0, std::nullopt); },
         "The app cannot connect.", true},
        {"NoWait", [&] { window->qxRestManagerWillTryReconnecting(*rest, 0); }, "Reconnecting...", false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.call();
        // Has to come before the checks, as the heights and positions are between their two end
        // values while the banner moves.
        finishBannerAnimation();
        EXPECT_EQ(bannerText->text(), QLatin1String(step.text));
        EXPECT_EQ(banner->isVisible(), step.shown);
        // The content gives up its top strip to the banner, and gets it back.
        EXPECT_EQ(container->height(), mainView->height() - (step.shown ? banner->height() : 0));
        EXPECT_EQ(container->y(), step.shown ? banner->height() : 0);
    }
}

TEST_F(StatusTest, AFailedSyncSignsOutOffersClearDataFromTheSecondFailureAndRunsTheWaitingCompletion)
{
    startAndFinish();
    int resets = 0;
    std::optional<bool> outcome;
    window->setOnDidSync([&](bool succeeded) { outcome = succeeded; });
    window->showGrayOverlay();
    window->syncFailedWithError(QStringLiteral("timed out"));
    // An optional equals false only if it holds false, so this fails as well when the completion
    // was not called.
    EXPECT_EQ(outcome, false);
    EXPECT_FALSE(window->hasOnDidSync());
    EXPECT_FALSE(window->isShowingGrayOverlay());
    EXPECT_FALSE(account->isLoggedIn());
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Syncing failed"));
    EXPECT_EQ(alerts.shown.last().informativeText,
              QStringLiteral("Try clicking Sign Out, and then sign in again. Email support@quexel.app if you need help: timed out"));
    EXPECT_EQ(alerts.shown.last().buttons, QStringList{QStringLiteral("Ok")});
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Sync failed. Try clicking the Sign Out option, and then sign in "
                                                         "again. Email support@quexel.app if you need help."));

    closeWindow();
    // The fixture's services with the reset replaced by a counter, so choosing to clear the data
    // is only counted here.
    MainWindowController::Services withReset = services();
    withReset.resetDataModelAndForceRestart = [&] { ++resets; };
    // Created directly and not through start(), because the changed services have to be passed in.
    window = MainWindowController::create(withReset, withProjectParts());
    window->show();
    window->syncFailedWithError(QStringLiteral("first"));
    // The answer is set only after the first failure, so it goes to the second alert, whose second
    // button is "Clear data".
    alerts.answers = {AlertPresenter::kSecondButton};
    window->syncFailedWithError(QStringLiteral("second"));
    EXPECT_EQ(alerts.shown.last().buttons, (QStringList{QStringLiteral("Ok"), QStringLiteral("Clear data")}));
    EXPECT_EQ(resets, 1);
}

// A full sync that did not finish, failed or cancelled, ends alike: whoever was signed in is signed
// out, the window is uncovered and the one waiting for the sync is told it did not succeed.
TEST_F(StatusTest, AFailedOrACancelledSyncSignsOutUncoversTheWindowAndRunsTheCompletionWithNo)
{
    startAndFinish();
    struct Case
    {
        const char* name;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"failed", [&] { window->syncFailedWithError(QStringLiteral("timed out")); }},
        {"cancelled", [&] { window->syncCancelledWithMessage(QStringLiteral("Cancelled sign in ")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The round before ended signed out. Without signing in again, and the check that it
        // worked, the last expectation of the loop would hold even if the call did nothing.
        account->setUserWithEmail(QStringLiteral("tester@example.com"));
        ASSERT_TRUE(account->isLoggedIn());
        std::optional<bool> outcome;
        window->setOnDidSync([&](bool succeeded) { outcome = succeeded; });
        window->showGrayOverlay();
        c.end();
        EXPECT_EQ(outcome, false);
        EXPECT_FALSE(window->hasOnDidSync());
        EXPECT_FALSE(window->isShowingGrayOverlay());
        EXPECT_FALSE(account->isLoggedIn());
    }
}

TEST_F(StatusTest, SuccessRunsTheCompletionWithYesAndTerminatingRunsNoneButClearsIt)
{
    startAndFinish();
    std::optional<bool> outcome;
    window->setOnDidSync([&](bool succeeded) { outcome = succeeded; });
    window->syncSucceededWithMessage(QString());
    EXPECT_EQ(outcome, true);
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Done syncing your data!"));
    EXPECT_TRUE(alerts.shown.isEmpty());

    // Removes the true left by the success above, so that a value found later can only come from
    // the second completion.
    outcome.reset();
    window->setOnDidSync([&](bool succeeded) { outcome = succeeded; });
    terminating = true;
    window->syncCancelledWithMessage(QStringLiteral("cancelled"));
    // No value means the completion was never called, which is different from being called with
    // false. It is cleared all the same, so it can't run later.
    EXPECT_FALSE(outcome.has_value());
    EXPECT_FALSE(window->hasOnDidSync());
}

TEST_F(StatusTest, TheHelpProjectIsOfferedEveryTwentySecondsAfterASuccessfulSyncUntilTheOfferAsked)
{
    startAndFinish();
    // The fixture's offer counts as having asked at its second call.
    helpListOffersUntilAsked = 2; // the first tick finds the tutorial showing
    // Three intervals without a sync. After the sync the offers come at 20 s and 40 s; the second
    // one asks, so the last 60 s add none.
    scheduler.advance(60s);
    EXPECT_EQ(helpListOffers, 0); // no sync, no offer
    window->syncSucceededWithMessage(QString());
    scheduler.advance(19s);
    EXPECT_EQ(helpListOffers, 0);
    scheduler.advance(1s);
    EXPECT_EQ(helpListOffers, 1);
    scheduler.advance(20s);
    EXPECT_EQ(helpListOffers, 2);
    scheduler.advance(60s);
    EXPECT_EQ(helpListOffers, 2);
}

TEST_F(StatusTest, TheBadgeShowsTheAttentionNeededCountAndNoBadgeForNone)
{
    startAndFinish();
    QList<TODOItem*> items;
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        // 120 is past two digits, so the test also shows that the badge gives the full number and
        // does not stop at 99.
        for (int i = 0; i < 120; ++i)
            items.append(document->newItemForProject(nullptr, QStringLiteral("Look at %1").arg(i)));
    });
    for (TODOItem* item : items)
        item->setState(0);
    attentionNeeded.addObjects(items);
    // The badge is read only after the list has been rearranged, both here and after the removal,
    // where it must be empty and not "0".
    attentionNeeded.rearrangeObjects();
    EXPECT_EQ(dockTile.badgeLabel(), QStringLiteral("120"));
    attentionNeeded.removeObjects(items);
    attentionNeeded.rearrangeObjects();
    EXPECT_TRUE(dockTile.badgeLabel().isEmpty());
}

// Lets a test set the number of pending invitations and keeps the two flags of each check, in the
// order only-if-new, if-empty. Nothing is shown.
class CountedRequests : public SharingRequestsStandIn
{
public:
    int pendingCount() const override { return count; }
    void showPendingRequests(QWidget*, bool reportOnlyIfNew, bool reportIfEmpty) override
    {
        checks.append({reportOnlyIfNew, reportIfEmpty});
    }
    void setCount(int value)
    {
        // Stored before the signal goes out, so that a receiver asking pendingCount() gets the new
        // number.
        count = value;
        Q_EMIT pendingCountChanged(value);
    }
    int count = 0;
    QList<std::pair<bool, bool>> checks;
};

TEST_F(StatusTest, PendingInvitationsUncoverTheStripOnceAndTheCheckRunsEveryMinuteForNewOnes)
{
    CountedRequests* requests = nullptr;
    MainWindowParts parts;
    // The factory also hands its object to the test. The pointer is set once the window has been
    // built, so it must not be used before startAndFinish(), nor after the window is gone.
    parts.sharingRequests = [&](MainWindowController&) { return requests = new CountedRequests; };
    startAndFinish(parts);
    EXPECT_FALSE(window->isShowingSharedAlert());
    requests->setCount(1);
    EXPECT_TRUE(window->isShowingSharedAlert());
    // A further invitation while the strip is open must leave it open and not switch it back.
    requests->setCount(2);
    EXPECT_TRUE(window->isShowingSharedAlert());
    requests->setCount(0);
    EXPECT_FALSE(window->isShowingSharedAlert());

    scheduler.advance(120s);
    // Two minutes, two checks, each reporting only new invitations and staying silent when there
    // are none. As the list holds everything since the window was made, the start itself made no
    // check.
    EXPECT_EQ(requests->checks, (QList<std::pair<bool, bool>>{{true, false}, {true, false}}));
}

} // namespace
