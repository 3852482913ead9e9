// The embedded pages in the main window's centre and feed panel, with the whole program's wiring on
// a temporary store (signed out, no sync server): which page controller each switch of the window
// gives what, the one Gantt chart and the one calendar moving between the centre and the project
// view, pages that start no web engine until they are shown, and what the pages ask of the window.
#include "tests/shell/ProgramInProcess.h"
#include "tests/ui_signin/MemoryKeychain.h"

#include "model/TODOList.h"
#include "shell/MainWindowPages.h"
#include "shell/MainWindowWiring.h"
#include "ui/main/CentreView.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/ProjectListView.h"
#include "webapps/CalendarViewController.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/FeedViewController.h"
#include "webapps/GanttViewController.h"
#include "webapps/ProjectAnalyticsViewController.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace {

class PageViewsInWindowTest : public shelltest::ProgramInProcess
{
protected:
    MainWindowController& startProgram()
    {
        stop();
        store = std::make_unique<DocumentStoreOpener>();
        delegate = std::make_unique<AppDelegate>(environment(), defaults, *store, alerts);
        delegate->setQuitApplication([this] { ++quits; });
        wiring = new MainWindowWiring(*delegate, alerts, keychain);
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        MainWindowController* window = wiring->window();
        EXPECT_NE(window, nullptr);
        alpha = window->projectList().addNewProject(QStringLiteral("Alpha"));
        beta = window->projectList().addNewProject(QStringLiteral("Beta"));
        return *window;
    }

    // Whether the page's widget sits in the slot's area of the window.
    static bool isIn(MainWindowController& window, CentreSlot slot, QWidget* page)
    {
        return page->parentWidget() == window.centreView(slot)->widget();
    }

    MemoryKeychain keychain;
    MainWindowWiring* wiring = nullptr; // a child of the delegate
    TODOList* alpha = nullptr;
    TODOList* beta = nullptr;
};

TEST_F(PageViewsInWindowTest, TheOneGanttChartMovesBetweenTheProjectViewAndTheCentreInItsMode)
{
    MainWindowController& window = startProgram();
    MainWindowPages& pages = MainWindowPages::of(window);
    EXPECT_FALSE(pages.hasGantt()) << "no page before it is shown";
    window.selectProject(alpha);

    window.showTotalViewType(MainWindowController::GanttMode);
    ASSERT_TRUE(window.isShowingGantt());
    GanttViewController& gantt = pages.gantt();
    EXPECT_EQ(gantt.mode(), GanttViewController::ProjectMode);
    EXPECT_EQ(gantt.representedObject(), alpha);
    EXPECT_TRUE(isIn(window, CentreSlot::ProjectGantt, &gantt));

    // Another project reaches the open chart.
    window.selectProject(beta);
    EXPECT_EQ(gantt.representedObject(), beta);

    // Through the quadrants to the chart of all projects: the same chart, now in the centre.
    window.showQuadrants();
    window.showView(MainWindowController::GlobalGanttView);
    ASSERT_TRUE(window.isShowingGlobalGantt());
    EXPECT_EQ(&pages.gantt(), &gantt);
    EXPECT_EQ(gantt.mode(), GanttViewController::GlobalMode);
    EXPECT_EQ(gantt.representedObject(), nullptr);
    EXPECT_TRUE(isIn(window, CentreSlot::GlobalGantt, &gantt));
    EXPECT_TRUE(gantt.isPageVisible());

    // And back into the project view (the centre's views leave no project selected).
    window.selectProject(beta);
    window.showTotalViewType(MainWindowController::GanttMode);
    EXPECT_EQ(gantt.mode(), GanttViewController::ProjectMode);
    EXPECT_EQ(gantt.representedObject(), beta);
    EXPECT_TRUE(isIn(window, CentreSlot::ProjectGantt, &gantt));
    EXPECT_TRUE(gantt.isPageVisible());
}

TEST_F(PageViewsInWindowTest, CalendarsShowEveryLiveProjectOrTheSelectedOneAndAnalyticsTheSelectedProject)
{
    MainWindowController& window = startProgram();
    MainWindowPages& pages = MainWindowPages::of(window);
    EXPECT_FALSE(pages.hasCalendar()) << "no page before it is shown";

    window.showView(MainWindowController::GlobalCalendarView);
    ASSERT_TRUE(window.isShowingGlobalCalendar());
    CalendarViewController& calendar = pages.calendar();
    EXPECT_EQ(calendar.representedObject(), window.getAllProjects());
    EXPECT_TRUE(calendar.representedObject().contains(alpha) && calendar.representedObject().contains(beta));
    EXPECT_TRUE(isIn(window, CentreSlot::GlobalCalendar, &calendar));

    window.selectProject(alpha);
    window.showTotalViewType(MainWindowController::CalendarMode);
    ASSERT_TRUE(window.isShowingCalendar());
    EXPECT_EQ(calendar.representedObject(), QList<TODOList*>{alpha});
    EXPECT_TRUE(isIn(window, CentreSlot::ProjectCalendar, &calendar));
    EXPECT_TRUE(calendar.isCalendarVisible());

    // With no project selected the project's calendar shows none and the analytics no project.
    window.projectList().deselectAll();
    window.showCalendar();
    EXPECT_EQ(calendar.representedObject(), QList<TODOList*>{});
    window.showTotalViewType(MainWindowController::AnalyticsMode);
    ASSERT_TRUE(window.isShowingAnalytics());
    EXPECT_EQ(pages.analytics().representedObject(), nullptr);
    window.selectProject(beta);
    window.showAnalytics();
    EXPECT_EQ(pages.analytics().representedObject(), beta);
}

TEST_F(PageViewsInWindowTest, AStartMakesNoPageView)
{
    // A page view starts the web engine, which the window's first paint must not wait for; signed
    // out, not even the item panel's conversation has anything to load.
    MainWindowController& window = startProgram();
    window.show();
    QApplication::processEvents();
    EXPECT_TRUE(window.findChildren<EmbeddedPageView*>().isEmpty());
}

TEST_F(PageViewsInWindowTest, TheFeedPageIsMadeWhenItsPanelShowsAndFollowsTheFeedCommands)
{
    MainWindowController& window = startProgram();
    ASSERT_FALSE(window.isShowingFeed());
    EXPECT_EQ(window.findChild<FeedViewController*>(), nullptr) << "the closed panel starts no web engine";
    window.selectProject(alpha);

    // Opening the panel shows the feed the start asked for.
    window.toggleFeed();
    ASSERT_TRUE(window.isShowingFeed());
    auto* feed = window.findChild<FeedViewController*>();
    ASSERT_NE(feed, nullptr);
    EXPECT_EQ(feed->mode(), MainWindowController::TeamFeed);

    window.showProjectFeed();
    EXPECT_EQ(feed->mode(), MainWindowController::ProjectFeed);
    EXPECT_EQ(feed->representedObject(), alpha);
    EXPECT_EQ(defaults.integerValue(FeedViewController::kFeedModeKey), MainWindowController::ProjectFeed);

    window.selectProject(beta);
    window.showFeed(MainWindowController::KeepFeedMode);
    EXPECT_EQ(feed->mode(), MainWindowController::ProjectFeed);
    EXPECT_EQ(feed->representedObject(), beta);
    window.showFollowedItemsFeed();
    EXPECT_EQ(window.findChild<FeedViewController*>(), feed) << "one feed for the window's life";
    EXPECT_EQ(feed->mode(), MainWindowController::FollowedItemsFeed);
}

TEST_F(PageViewsInWindowTest, PagesAskTheWindowForTheListedProjectsAndRouteProgramLinksThroughTheApplication)
{
    MainWindowController& window = startProgram();
    EmbeddedPageWindow& pages = MainWindowPages::of(window);
    EXPECT_EQ(pages.listedProjects(), window.arrangedProjects());

    const QUrl link(QStringLiteral("quexel://sync.quexel.test/api/v1/item/42/"));
    pages.openProgramLink(link);
    EXPECT_EQ(delegate->invokeURL(), link);
}

// The save panel of the pages' PDFs: the proposed name with its extension, the chosen path back,
// nothing when the user cancels.
TEST_F(PageViewsInWindowTest, TheSavePanelProposesTheNameAndGivesTheChosenPathOrNothing)
{
    MainWindowController& window = startProgram();
    EmbeddedPageWindow& pages = MainWindowPages::of(window);
    const QString chosen = home.file(QStringLiteral("Gantt_Alpha.pdf"));
    QString proposed;
    const auto answerWith = [&](bool save) {
        QTimer::singleShot(0, [&, save] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            proposed = name->text();
            if (!save) {
                dialog->reject();
                return;
            }
            name->setText(chosen);
            QTest::keyClick(name, Qt::Key_Return);
        });
    };

    answerWith(true);
    EXPECT_EQ(pages.askSaveFile(QStringLiteral("Gantt_Alpha"), QStringLiteral("pdf")), std::optional<QString>(chosen));
    EXPECT_EQ(proposed, QStringLiteral("Gantt_Alpha.pdf"));
    answerWith(false);
    EXPECT_EQ(pages.askSaveFile(QStringLiteral("Calendar"), QStringLiteral("pdf")), std::nullopt);
    EXPECT_EQ(proposed, QStringLiteral("Calendar.pdf"));
}

} // namespace
