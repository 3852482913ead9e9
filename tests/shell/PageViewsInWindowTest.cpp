// The embedded pages in the main window's centre, with the whole program's wiring on a temporary
// store (signed out, no sync server), reached as a person reaches them: a click on a project, on a
// tab above the project's view or on a view beside the project list. Which page each gives what,
// the one Gantt chart and the one calendar moving between the centre and the project view, pages
// that start no web engine until they are shown, and pages that say why they cannot be shown where
// the web page module is missing.
#include "tests/shell/WindowProgram.h"

#include "model/TODOList.h"
#include "shell/MainWindowPages.h"
#include "shell/SignInCommands.h"
#include "ui/main/CentreView.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/ProjectListView.h"
#include "ui/signin/SyncViewController.h"
#include "webapps/CalendarViewController.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/GanttViewController.h"
#include "webapps/ProjectAnalyticsViewController.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <functional>
#include <utility>

namespace {

using shelltest::clickProject;
using shelltest::clickProjectViewTab;
using shelltest::clickView;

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

    // The started program's window, laid out and active, so that clicks reach its rows and tabs.
    MainWindowController& startActiveWindow()
    {
        MainWindowController& window = startProgram();
        window.resize(1400, 900);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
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
    MainWindowController& window = startActiveWindow();
    MainWindowPages& pages = MainWindowPages::of(window);
    EXPECT_FALSE(pages.hasGantt()) << "no page before it is shown";
    clickProject(window, QStringLiteral("Alpha"));
    ASSERT_EQ(window.getSelectedProject(), alpha);

    clickProjectViewTab(window, QStringLiteral("Gantt"));
    ASSERT_TRUE(window.isShowingGantt());
    GanttViewController& gantt = pages.gantt();
    EXPECT_EQ(gantt.mode(), GanttViewController::ProjectMode);
    EXPECT_EQ(gantt.representedObject(), alpha);
    EXPECT_TRUE(isIn(window, CentreSlot::ProjectGantt, &gantt));

    // Another project reaches the open chart.
    clickProject(window, QStringLiteral("Beta"));
    EXPECT_EQ(gantt.representedObject(), beta);

    // Through the quadrants to the chart of all projects: the same chart, now in the centre.
    clickProjectViewTab(window, QStringLiteral("Quadrants"));
    ASSERT_TRUE(window.isShowingQuadrants());
    clickView(window, MainWindowController::GlobalGanttView);
    ASSERT_TRUE(window.isShowingGlobalGantt());
    EXPECT_EQ(&pages.gantt(), &gantt);
    EXPECT_EQ(gantt.mode(), GanttViewController::GlobalMode);
    EXPECT_EQ(gantt.representedObject(), nullptr);
    EXPECT_TRUE(isIn(window, CentreSlot::GlobalGantt, &gantt));
    EXPECT_TRUE(gantt.isPageVisible());

    // And back into the project view (the centre's views leave no project selected).
    clickProject(window, QStringLiteral("Beta"));
    ASSERT_TRUE(window.isShowingQuadrants());
    clickProjectViewTab(window, QStringLiteral("Gantt"));
    ASSERT_TRUE(window.isShowingGantt());
    EXPECT_EQ(gantt.mode(), GanttViewController::ProjectMode);
    EXPECT_EQ(gantt.representedObject(), beta);
    EXPECT_TRUE(isIn(window, CentreSlot::ProjectGantt, &gantt));
    EXPECT_TRUE(gantt.isPageVisible());
}

TEST_F(PageViewsInWindowTest, CalendarsShowEveryLiveProjectOrTheSelectedOneAndAnalyticsTheSelectedProject)
{
    MainWindowController& window = startActiveWindow();
    MainWindowPages& pages = MainWindowPages::of(window);
    EXPECT_FALSE(pages.hasCalendar()) << "no page before it is shown";

    clickView(window, MainWindowController::GlobalCalendarView);
    ASSERT_TRUE(window.isShowingGlobalCalendar());
    CalendarViewController& calendar = pages.calendar();
    EXPECT_EQ(calendar.representedObject(), window.getAllProjects());
    EXPECT_TRUE(calendar.representedObject().contains(alpha) && calendar.representedObject().contains(beta));
    EXPECT_TRUE(isIn(window, CentreSlot::GlobalCalendar, &calendar));

    clickProject(window, QStringLiteral("Alpha"));
    clickProjectViewTab(window, QStringLiteral("Calendar"));
    ASSERT_TRUE(window.isShowingCalendar());
    EXPECT_EQ(calendar.representedObject(), QList<TODOList*>{alpha});
    EXPECT_TRUE(isIn(window, CentreSlot::ProjectCalendar, &calendar));
    EXPECT_TRUE(calendar.isCalendarVisible());

    // Another project reaches the open calendar; the calendar of all projects takes the page back
    // with every project, and the project's calendar then shows the selected project again.
    clickProject(window, QStringLiteral("Beta"));
    ASSERT_TRUE(window.isShowingCalendar());
    EXPECT_EQ(calendar.representedObject(), QList<TODOList*>{beta});
    clickView(window, MainWindowController::GlobalCalendarView);
    ASSERT_TRUE(window.isShowingGlobalCalendar());
    EXPECT_EQ(&pages.calendar(), &calendar);
    EXPECT_EQ(calendar.representedObject(), window.getAllProjects());
    EXPECT_TRUE(isIn(window, CentreSlot::GlobalCalendar, &calendar));
    EXPECT_TRUE(calendar.isCalendarVisible());
    clickProject(window, QStringLiteral("Alpha"));
    ASSERT_TRUE(window.isShowingCalendar()) << "the project view comes back in its calendar mode";
    EXPECT_EQ(calendar.representedObject(), QList<TODOList*>{alpha});
    EXPECT_TRUE(isIn(window, CentreSlot::ProjectCalendar, &calendar));
    EXPECT_TRUE(calendar.isCalendarVisible());

    // With the selection taken off the project (a Ctrl+click on its row) the analytics show no
    // project and the project's calendar none.
    clickProject(window, QStringLiteral("Alpha"), Qt::ControlModifier);
    ASSERT_EQ(window.getSelectedProject(), nullptr);
    clickProjectViewTab(window, QStringLiteral("Analytics"));
    ASSERT_TRUE(window.isShowingAnalytics());
    EXPECT_EQ(pages.analytics().representedObject(), nullptr);
    clickProjectViewTab(window, QStringLiteral("Calendar"));
    ASSERT_TRUE(window.isShowingCalendar());
    EXPECT_EQ(calendar.representedObject(), QList<TODOList*>{});
    clickProjectViewTab(window, QStringLiteral("Analytics"));
    clickProject(window, QStringLiteral("Beta"));
    ASSERT_TRUE(window.isShowingAnalytics());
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

// Run as a copy of this program outside the build tree (below), where no web page module is found:
// each page the user opens says why it cannot be shown, its load ends (the progress line above it
// goes), and the window goes on to its other views.
TEST_F(PageViewsInWindowTest, DISABLED_WithoutTheWebPageModuleEachPageSaysWhyInItsPlace)
{
    MainWindowController& window = startActiveWindow();
    // A new store asks for a sign-in once the window is first painted, greying the window and
    // hiding its views until the person puts the sheet away.
    SyncViewController& signIn = wiring->signInCommands()->sheet();
    ASSERT_TRUE(testsupport::waitUntil([&] { return signIn.isVisible(); }));
    QTest::keyClick(&signIn, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !signIn.isVisible(); }));
    MainWindowPages& pages = MainWindowPages::of(window);
    clickProject(window, QStringLiteral("Alpha"));
    const QList<std::pair<QString, std::function<QWidget*()>>> tabs{
        {QStringLiteral("Calendar"), [&] { return static_cast<QWidget*>(&pages.calendar()); }},
        {QStringLiteral("Gantt"), [&] { return static_cast<QWidget*>(&pages.gantt()); }},
    };
    for (const auto& [tab, page] : tabs) {
        SCOPED_TRACE(tab.toStdString());
        clickProjectViewTab(window, tab);
        QWidget* shown = page();
        ASSERT_TRUE(shown->isVisible());
        auto* notice = shown->findChild<QLabel*>(QStringLiteral("webEngineMissingNotice"));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_TRUE(notice->text().startsWith(QStringLiteral("This page cannot be shown.\nThe web page module cannot be loaded")))
            << notice->text().toStdString();
        auto* progress = shown->findChild<QWidget*>(QStringLiteral("webViewProgressIndicator"));
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !progress->isVisible(); }));
    }
    clickProjectViewTab(window, QStringLiteral("Quadrants"));
    EXPECT_TRUE(window.isShowingQuadrants());
}

TEST_F(PageViewsInWindowTest, WithoutTheWebPageModuleEachPageSaysWhyInItsPlace)
{
    testsupport::TempFolder prefix;
    const testsupport::ChildTestRun run = testsupport::runTestOutsideTheBuildTree(
        prefix.path(), QStringLiteral("PageViewsInWindowTest.DISABLED_WithoutTheWebPageModuleEachPageSaysWhyInItsPlace"));
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

} // namespace
