// The split view: how a new width is shared out among the panels, the window widening for a panel,
// and the panels' widths and visibility kept across restarts.
#include "support/RecordedEvents.h"
#include "model/OnboardingAnnouncement.h"
#include "tests/ui_main/MainWindowFixture.h"

#include "exchange/InstantiateTemplateWindowController.h"
#include "platform/NotificationCenter.h"
#include "ui/main/MainSplitView.h"
#include "tests/support/WindowPartStandIns.h"

#include <QTest>
#include <QToolButton>

namespace {

// Both lists go by pane index from left to right: projects, centre, detail, feed. kMinimums holds
// one width per pane, adding up to 950, while kByPriority holds pane indexes, so an entry is a
// position in the other lists and not a width.
const QList<double> kMinimums{175, 300, 250, 225};
const QList<int> kByPriority{1, 2, 0, 3}; // centre, detail, project panel, feed

// The sharing is a static calculation, so it is checked from a table with no window. A positive
// delta goes whole to the first shown pane in priority order; a negative one is taken from each
// shown pane in turn until that pane is at its minimum.
TEST(ShareOutWidthTest, GrowthGoesToTheCentreAndShrinkingTakesEachPanelDownToItsMinimumInPriorityOrder)
{
    // The three lists run in pane order, not in priority order. unabsorbed carries the sign of
    // delta: it is the part of the change that no pane could take, 0 when the panes took it all.
    struct Case
    {
        const char* name;
        QList<double> widths;
        QList<bool> collapsed;
        double delta;
        QList<double> expected;
        double unabsorbed;
    };
    const QList<bool> allShown{false, false, false, false};
    // In CentreThenDetail the centre gives 50 (350 to 300) and the detail panel the other 150 (400
    // to 250), so projects and feed keep their widths. In ThenTheFeedAndARemainder only the feed
    // has room, 260 to 225, which covers 35 of the 50 and leaves -15. Collapsed panes stay at 0
    // although that is below their minimum: there the centre gives 20 and the feed 25 of the 60,
    // again leaving -15.
    const Case cases[] = {
        {"Widening", {200, 400, 300, 250}, allShown, 100, {200, 500, 300, 250}, 0},
        {"CentreThenDetail", {200, 350, 400, 250}, allShown, -200, {200, 300, 250, 250}, 0},
        {"DetailAtMinimumThenProjectsThenFeed", {200, 350, 250, 250}, allShown, -100, {175, 300, 250, 225}, 0},
        {"ThenTheFeedAndARemainder", {175, 300, 250, 260}, allShown, -50, {175, 300, 250, 225}, -15},
        {"CollapsedPanelsAreLeftOut", {0, 320, 0, 250}, {true, false, true, false}, -60, {0, 300, 0, 225}, -15},
        {"CentreCollapsedGrowthGoesToTheDetail", {200, 0, 300, 250}, {false, true, false, false}, 40, {200, 0, 340, 250}, 0},
    };
    for (const Case& c : cases) {
        // All rows share the same two checks, so the trace names the row that failed.
        SCOPED_TRACE(c.name);
        double unabsorbed = 0;
        EXPECT_EQ(MainWindowController::shareOutWidth(c.widths, c.collapsed, kMinimums, kByPriority, c.delta, &unabsorbed),
                  c.expected);
        EXPECT_DOUBLE_EQ(unabsorbed, c.unabsorbed);
    }
}

class PanelsTest : public MainWindowFixture
{
protected:
    // The flags are stored before a test starts the window, so all three side panels begin open. A
    // test that wants one closed overwrites its flag before calling start.
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        defaults.setValue(MainWindowController::kAddedMyProject, true);
        for (const QString& key :
             {MainWindowController::kShowingProjects, MainWindowController::kShowingDetail, MainWindowController::kShowingFeed})
            defaults.setValue(key, true);
    }

    QList<int> widths() const { return window->splitView()->paneWidths(); }
    // Events are processed after the resize so that the layout has run before a test reads the
    // widths again.
    void resizeBy(int delta)
    {
        window->resize(window->width() + delta, window->height());
        QCoreApplication::processEvents();
    }
};

// Compares the pane widths before and after 100 more pixels: the centre must gain exactly 100 and
// the other three nothing.
TEST_F(PanelsTest, WideningTheWindowWidensOnlyTheCentre)
{
    startAndFinish();
    const QList<int> before = widths();
    // An assertion rather than an expectation, since the at() calls below need all four entries.
    ASSERT_EQ(before.size(), 4);
    // An open feed is needed here: a collapsed one would stay at 0 and its check below would show
    // little.
    EXPECT_GT(before.at(MainWindowController::FeedPane), 0);
    resizeBy(100);
    const QList<int> after = widths();
    EXPECT_EQ(after.at(MainWindowController::CentrePane), before.at(MainWindowController::CentrePane) + 100);
    for (int pane : {0, 2, 3})
        EXPECT_EQ(after.at(pane), before.at(pane)) << pane;
}

TEST_F(PanelsTest, ShowingTheFeedWidensANarrowWindowToWhatTheOpenPanelsNeed)
{
    // Overrides the flag from SetUp, so that the first toggle opens the feed instead of closing
    // it.
    defaults.setValue(MainWindowController::kShowingFeed, false);
    start();
    // Without this the window's own minimum width could stop the resize to 700, and there would be
    // no narrow window to widen.
    window->setMinimumWidth(0);
    window->resize(700, 600);
    QCoreApplication::processEvents();
    window->toggleFeed();
    // The four minimum widths and 5 more come to 955, so the window grows from 700 to just that.
    EXPECT_EQ(window->width(), 175 + 300 + 250 + 225 + 5);
    EXPECT_TRUE(window->isShowingFeed());
    EXPECT_FALSE(window->isPaneCollapsed(MainWindowController::FeedPane));

    // 1200 is already more than the 955 needed, so closing and reopening the feed must leave the
    // window's width alone.
    window->resize(1200, 600);
    QCoreApplication::processEvents();
    window->toggleFeed();
    window->toggleFeed();
    EXPECT_EQ(window->width(), 1200);
}

TEST_F(PanelsTest, APanelClosedWithADoubleClickOnItsDividerStaysClosedAfterARestartWithTheSameShares)
{
    startAndFinish();
    // In a QSplitter, handle(i) is the divider just before widget i, so this is the one between
    // the detail panel and the feed.
    QSplitterHandle* feedDivider = window->splitView()->handle(MainWindowController::FeedPane);
    QTest::mouseDClick(feedDivider, Qt::LeftButton);
    EXPECT_TRUE(window->isPaneCollapsed(MainWindowController::FeedPane));
    // The double click has to reach the stored flag as well as the splitter, because the flag
    // outlives the window.
    EXPECT_FALSE(defaults.boolValue(MainWindowController::kShowingFeed));
    // The user drags the divider after the project panel.
    QList<int> dragged = widths();
    // What one pane gains the other loses, so the total still fits the splitter.
    dragged[MainWindowController::ProjectsPane] += 40;
    dragged[MainWindowController::CentrePane] -= 40;
    window->splitView()->setPaneWidths(dragged);
    // Read back instead of reusing dragged, since the splitter may adjust the widths it is given;
    // the restart is compared with what was really shown.
    const QList<int> left = widths();

    closeWindow();
    startAndFinish();
    EXPECT_EQ(widths(), left);
    EXPECT_TRUE(window->isPaneCollapsed(MainWindowController::FeedPane));
}

TEST_F(PanelsTest, StoredSharesOfAnotherLayoutAreIgnored)
{
    // Two shares cannot describe four panes. With the list ignored, the project and detail panels
    // come up at 175 and 250, the same figures as their entries in kMinimums.
    defaults.setValue(MainWindowController::kPercentagesViewsOfSplitViews, QVariantList{0.5, 0.5});
    startAndFinish();
    const QList<int> shares = widths();
    EXPECT_EQ(shares.at(MainWindowController::ProjectsPane), 175);
    EXPECT_EQ(shares.at(MainWindowController::DetailPane), 250);
}

TEST_F(PanelsTest, AWindowSavedOffEveryScreenComesBackOnOne)
{
    startAndFinish();
    window->move(5000, 5000);
    // Set only around this close and cleared again before the second start, so that the new window
    // does not begin in a terminating state.
    terminating = true;
    window->windowWillClose();
    closeWindow();
    terminating = false;
    startAndFinish();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Touching the screen is enough: the test asks for a window the user can reach, not for a
    // particular position.
    EXPECT_TRUE(screen.intersects(window->frameGeometry()));
}

// The feed panel, noting the modes and projects it is asked to show.
class RecordingFeed : public FeedStandIn
{
public:
    void showFeed(int mode) override { modes.append(mode); }
    // A null project is noted as "none", so a call without a selection still leaves an entry that
    // can be counted and compared.
    void setProject(TODOList* project) override { projects.append(project ? project->name() : QStringLiteral("none")); }
    QList<int> modes;
    QStringList projects;
};

// Follows one window through a series of toggles, each step starting from the state the last one
// left, so the order of the blocks matters.
TEST_F(PanelsTest, TheFeedOpensAndClosesBesideTheDetailPanelAndEveryToggleKeepsTheRealState)
{
    startAndFinish();
    // Reads the splitter anew at each call, so a check never uses widths from before a toggle.
    const auto width = [this](int pane) { return widths().at(pane); };
    // The user widened the detail panel.
    QList<int> dragged = widths();
    dragged[MainWindowController::DetailPane] += 60;
    dragged[MainWindowController::CentrePane] -= 60;
    window->splitView()->setPaneWidths(dragged);

    window->toggleFeed();
    EXPECT_EQ(width(MainWindowController::FeedPane), 0);
    // Closing the feed also puts the detail panel at its standard open width: the 60 pixels
    // dragged above are not kept.
    EXPECT_EQ(width(MainWindowController::DetailPane), MainWindowController::kOpenDetailWidth);
    EXPECT_FALSE(window->isShowingFeed());
    window->toggleFeed();
    EXPECT_EQ(width(MainWindowController::FeedPane), MainWindowController::kOpenFeedWidth);
    EXPECT_EQ(width(MainWindowController::DetailPane), MainWindowController::kOpenDetailWidth);
    EXPECT_TRUE(window->isShowingFeed());

    // With the detail panel closed, the feed comes and goes without opening it.
    window->toggleShowDetail();
    EXPECT_FALSE(window->isShowingDetail());
    // One toggle closes the feed and the next reopens it; the detail panel must still be at 0
    // afterwards.
    window->toggleFeed();
    window->toggleFeed();
    EXPECT_EQ(width(MainWindowController::DetailPane), 0);
    EXPECT_EQ(width(MainWindowController::FeedPane), MainWindowController::kOpenFeedWidth);

    // Closing goes by the stored flag, not by what the split view shows.
    defaults.setValue(MainWindowController::kShowingFeed, false);
    // The flag says closed while the pane is still on screen, so this call does nothing and the
    // feed keeps its width. Once the flag is true again, the same call closes it.
    window->closeFeed();
    EXPECT_EQ(width(MainWindowController::FeedPane), MainWindowController::kOpenFeedWidth);
    defaults.setValue(MainWindowController::kShowingFeed, true);
    window->closeFeed();
    EXPECT_EQ(width(MainWindowController::FeedPane), 0);
    EXPECT_FALSE(window->isShowingFeed());
}

TEST_F(PanelsTest, FeedCommandsOpenThePanelAndShowTheirModeForTheSelectedProject)
{
    defaults.setValue(MainWindowController::kShowingFeed, false);
    RecordedEvents events(folder.file(QStringLiteral("events.log")));
    // Filled in by the factory below while the window is being built, so it may be used only after
    // startAndFinish.
    RecordingFeed* feed = nullptr;
    MainWindowParts parts;
    parts.feed = [&feed](MainWindowController&) { return feed = new RecordingFeed; };
    startAndFinish(parts);
    ASSERT_EQ(window->getSelectedProject(), nullptr);
    QStringList onboarding;
    NotificationCenter::defaultCenter().addObserver(window, kOnboardingStepAccomplished,
                                                    [&](const Notification& notification) {
                                                        onboarding += notification.userInfo.value("uniquesID").toStringList();
                                                    });
    // Starting the window may already have asked the feed for something; the lists are emptied so
    // that they hold only the four commands below.
    feed->modes.clear();
    feed->projects.clear();
    // The event log is not emptied but read from this position on.
    const qsizetype eventsBefore = events.names().size();

    window->showProjectFeed();
    EXPECT_TRUE(window->isShowingFeed());
    EXPECT_FALSE(window->isPaneCollapsed(MainWindowController::FeedPane));
    window->showTeamFeed();
    window->showFollowedItemsFeed();
    window->showFeed(MainWindowController::KeepFeedMode);
    EXPECT_EQ(feed->modes, (QList<int>{1, 0, 2, -1}));
    EXPECT_EQ(feed->projects, (QStringList{"none", "none", "none", "none"}));
    // Each of the four commands announces the step, also when the feed is already open.
    EXPECT_EQ(onboarding, (QStringList{"200", "200", "200", "200"}));
    // The panel is toggled once, by the first command, as the later ones find it open.
    // KeepFeedMode reaches the feed as -1 but logs no event, hence four modes and only three Show
    // Feed entries.
    EXPECT_EQ(events.described().mid(eventsBefore),
              (QStringList{"Toggle Feed Panel", "Show Feed Mode=Project Feed Origin=FeedViewController Menu",
                           "Show Feed Mode=Global Feed Origin=FeedViewController Menu",
                           "Show Feed Mode=Followed Items Origin=FeedViewController Menu"}));
}

TEST_F(PanelsTest, TheOpenProjectsButtonIsThereExactlyWhileTheProjectPanelIsClosedAndOpensIt)
{
    startAndFinish();
    auto* button = window->findChild<QToolButton*>(QStringLiteral("openProjectsButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isVisible());

    window->toggleProjectsPanel();
    EXPECT_TRUE(window->isPaneCollapsed(MainWindowController::ProjectsPane));
    EXPECT_TRUE(button->isVisible());
    window->setShowingProjects(false); // once more: still the one button
    EXPECT_TRUE(button->isVisible());
    // Hiding the panel twice must not build a second button, so the buttons are counted by object
    // name.
    EXPECT_EQ(window->findChildren<QToolButton*>(QStringLiteral("openProjectsButton")).size(), 1);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(window->isPaneCollapsed(MainWindowController::ProjectsPane));
    EXPECT_EQ(widths().at(MainWindowController::ProjectsPane), MainWindowController::kOpenProjectsWidth);
    EXPECT_TRUE(window->isShowingProjects());
    // The button stays visible while it slides, so its hiding is waited for and not checked at
    // once.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !button->isVisible(); })) << "the button slides out";
}

} // namespace
