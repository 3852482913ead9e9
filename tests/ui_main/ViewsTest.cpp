// The centre's views: what each switch shows, keeps and reports, the project view's modes following
// the selected project, the values kept without a view, and the keyboard moving between the
// choices, the project list and the centre.
#include "tests/ui_main/WindowPartsFixture.h"

#include "ui/main/ChoicesTableView.h"
#include "ui/main/ProjectListView.h"

#include <QTabBar>
#include <QToolButton>

namespace {

class ViewsTest : public WindowPartsFixture
{
};

TEST_F(ViewsTest, EachViewOfNoProjectIsShownReportedAndKeptOnceAndTakesItsChoicesRow)
{
    addProject(QStringLiteral("Home"));
    startWindow();
    ASSERT_NE(window->getSelectedProject(), nullptr);

    struct Case
    {
        int type;
        CentreSlot slot;
        const char* event;
    };
    const Case cases[] = {
        {MainWindowController::InboxView, CentreSlot::Inbox, "Open Inbox"},
        {MainWindowController::MasterListView, CentreSlot::MasterList, "Show Master View"},
        {MainWindowController::ReportsView, CentreSlot::Reports, "Select View View=Reports"},
        {MainWindowController::GlobalGanttView, CentreSlot::GlobalGantt, "Select View View=Global Gantt"},
        {MainWindowController::GlobalCalendarView, CentreSlot::GlobalCalendar, "Select View View=Global Calendar"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        for (int again = 0; again < 2; ++again) {
            window->showView(c.type);
            EXPECT_TRUE(window->centreView(c.slot)->widget()->isVisibleTo(window));
            EXPECT_EQ(window->viewType(), c.type);
            EXPECT_EQ(defaults.integerValue(MainWindowController::kViewSelected), c.type);
            EXPECT_EQ(chosenRow(), c.type);
            EXPECT_EQ(window->getSelectedProject(), nullptr);
            EXPECT_FALSE(window->projectsTableIsActive());
            // A view already shown is not shown, reported or kept again.
            EXPECT_EQ(views.at(c.slot)->shown, 1);
            EXPECT_EQ(events.described().count(QString::fromLatin1(c.event)), 1);
        }
    }
    EXPECT_EQ(pings(5), (QStringList{"/key/inbox", "/key/master_list", "/key/reports_global", "/key/gantt_global",
                                     "/key/calendar_global"}));

    window->showView(MainWindowController::ProjectView);
    EXPECT_TRUE(window->isShowingQuadrants());
    EXPECT_TRUE(window->projectsTableIsActive());
    EXPECT_EQ(defaults.integerValue(MainWindowController::kViewSelected), MainWindowController::ProjectView);
    EXPECT_EQ(pings(5).size(), 5); // the project view reports nothing
}

// The start makes only the view it shows; every other view is made at its first show, once, in its
// own place in the centre.
TEST_F(ViewsTest, TheStartMakesOnlyTheViewItShowsAndEveryOtherAtItsFirstShow)
{
    TODOList* home = addProject(QStringLiteral("Home"));
    defaults.setValue(MainWindowController::kViewSelected, int(MainWindowController::MasterListView));
    startWindow();
    const auto made = [this] {
        QList<CentreSlot> slots;
        for (const auto& [slot, view] : views)
            slots.append(slot);
        return slots;
    };
    EXPECT_EQ(made(), QList<CentreSlot>{CentreSlot::MasterList});
    RecordingView* masterList = views.at(CentreSlot::MasterList);
    EXPECT_TRUE(window->isShowingMasterList());
    EXPECT_TRUE(masterList->widget()->isVisibleTo(window));

    window->showView(MainWindowController::ReportsView);
    window->showView(MainWindowController::MasterListView);
    window->showView(MainWindowController::ReportsView);
    EXPECT_EQ(made(), (QList<CentreSlot>{CentreSlot::MasterList, CentreSlot::Reports}));
    EXPECT_EQ(views.at(CentreSlot::MasterList), masterList);
    EXPECT_TRUE(window->isShowingReports());
    EXPECT_TRUE(views.at(CentreSlot::Reports)->widget()->isVisibleTo(window));
    EXPECT_FALSE(masterList->widget()->isVisibleTo(window));

    // A project mode takes its place in the project view, beside the quadrants.
    window->selectProject(home);
    window->showTotalViewType(MainWindowController::AnalyticsMode);
    EXPECT_EQ(made(), (QList<CentreSlot>{CentreSlot::MasterList, CentreSlot::Reports, CentreSlot::ProjectAnalytics}));
    EXPECT_TRUE(window->isShowingAnalytics());
    EXPECT_TRUE(views.at(CentreSlot::ProjectAnalytics)->widget()->isVisibleTo(window));
    window->showTotalViewType(MainWindowController::QuadrantsMode);
    EXPECT_TRUE(window->isShowingQuadrants());
    EXPECT_TRUE(quadrants->widget()->isVisibleTo(window));
    EXPECT_FALSE(views.at(CentreSlot::ProjectAnalytics)->widget()->isVisibleTo(window));
}

TEST_F(ViewsTest, AProjectModeFollowsTheSelectedProjectAndIsReportedOnlyWhenItIsShown)
{
    TODOList* home = addProject(QStringLiteral("Home"));
    TODOList* work = addProject(QStringLiteral("Work"));
    startWindow();
    window->selectProject(home);
    const qsizetype eventsBefore = events.names().size();
    auto* modes = window->findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl"));
    auto* add = window->findChild<QToolButton*>(QStringLiteral("addItemPopUpButton"));
    ASSERT_TRUE(modes && add);

    // The user picks the calendar among the modes.
    modes->setCurrentIndex(MainWindowController::CalendarMode);
    RecordingView* calendar = views.at(CentreSlot::ProjectCalendar);
    EXPECT_TRUE(window->isShowingCalendar());
    EXPECT_TRUE(window->isShowingTotalView());
    EXPECT_EQ(window->totalViewType(), MainWindowController::CalendarMode);
    EXPECT_EQ(defaults.integerValue(MainWindowController::kTotalViewSelected), MainWindowController::CalendarMode);
    EXPECT_TRUE(add->isHidden());
    EXPECT_EQ(calendar->projects, QStringList{"Home"});

    window->selectProject(work);
    EXPECT_EQ(calendar->projects.last(), QStringLiteral("Work"));
    EXPECT_TRUE(window->isShowingCalendar());

    window->showTotalViewType(MainWindowController::AnalyticsMode);
    window->showTotalViewType(MainWindowController::QuadrantsMode);
    EXPECT_TRUE(window->isShowingQuadrants());
    EXPECT_FALSE(add->isHidden());
    EXPECT_EQ(modes->currentIndex(), MainWindowController::QuadrantsMode);
    EXPECT_EQ(quadrants->focused, window->activeQuadrant());
    EXPECT_EQ(views.at(CentreSlot::ProjectAnalytics)->projects, QStringList{"Work"});
    EXPECT_EQ(events.described().mid(eventsBefore),
              (QStringList{"Select View View=Calendar", "Select View View=Project Analytics"}));
    EXPECT_EQ(pings(2), (QStringList{"/key/calendar_project", "/key/reports_project"}));

    // Leaving for a view of no project and coming back shows the mode left: the quadrants.
    window->showView(MainWindowController::ReportsView);
    window->selectProject(home);
    EXPECT_TRUE(window->isShowingQuadrants());
    EXPECT_EQ(window->viewType(), MainWindowController::ProjectView);
}

TEST_F(ViewsTest, ViewNumbersOutsideTheTablesAreKeptAndShowNothing)
{
    addProject(QStringLiteral("Home"));
    startWindow();
    window->showView(MainWindowController::ReportsView);

    window->showView(7);
    EXPECT_EQ(window->viewType(), 7);
    EXPECT_TRUE(window->isShowingReports());
    EXPECT_EQ(defaults.integerValue(MainWindowController::kViewSelected), MainWindowController::ReportsView);
    window->updateView();
    EXPECT_TRUE(window->isShowingReports());

    window->showView(MainWindowController::ProjectView);
    window->showTotalViewType(9);
    EXPECT_EQ(window->totalViewType(), 9);
    EXPECT_TRUE(window->isShowingQuadrants());
    // A stored mode that names no view: the project view does not count as shown.
    defaults.setValue(MainWindowController::kTotalViewSelected, 9);
    EXPECT_FALSE(window->isShowingTotalView());
}

TEST_F(ViewsTest, TheKeyboardMovesFromTheChoicesToTheProjectsAndIntoTheCentre)
{
    TODOList* home = addProject(QStringLiteral("Home"));
    addProject(QStringLiteral("Work"));
    item(home, QStringLiteral("first"));
    startWindow();
    activate();
    ChoicesTableView* choices = window->choicesTableViewController().tableView();
    QWidget* projects = window->projectList().widget();

    // Tabbing into the choices chooses the inbox; Down walks the views.
    choices->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->isShowingInbox(); }));
    for (int row = 1; row <= 4; ++row) {
        QTest::keyClick(choices, Qt::Key_Down);
        EXPECT_EQ(window->viewType(), row);
    }
    EXPECT_TRUE(window->isShowingGlobalCalendar());

    // Down on the last row: the project list takes the focus and its first project is shown.
    QTest::keyClick(choices, Qt::Key_Down);
    EXPECT_TRUE(projects->hasFocus());
    EXPECT_TRUE(window->isShowingQuadrants());
    EXPECT_EQ(window->viewType(), MainWindowController::ProjectView);
    ASSERT_NE(window->getSelectedProject(), nullptr);
    EXPECT_EQ(chosenRow(), -1);

    // Right: into the first quadrant, its first row selected.
    window->selectProject(home);
    QTest::keyClick(projects, Qt::Key_Right);
    EXPECT_EQ(window->activeQuadrant(), 0);
    EXPECT_EQ(window->getSelectedItem()->name(), QStringLiteral("first"));

    // Up on the first project: back to the choices, on the calendar row.
    projects->setFocus();
    QTest::keyClick(projects, Qt::Key_Up);
    EXPECT_TRUE(choices->hasFocus());
    EXPECT_TRUE(window->isShowingGlobalCalendar());

    // Right from the reports does nothing; a quadrant asked for without rows still becomes active.
    window->showView(MainWindowController::ReportsView);
    QTest::keyClick(choices, Qt::Key_Right);
    EXPECT_TRUE(window->isShowingReports());
    window->showView(MainWindowController::ProjectView);
    window->enableQuadrant(2, {});
    EXPECT_EQ(window->activeQuadrant(), 2);
    EXPECT_EQ(quadrants->focused, 2);
    EXPECT_EQ(window->getSelectedItem(), nullptr);
}

// The window's add commands reach the view that shows: the inbox types a new inbox item whatever the
// active quadrant, the project's calendar and Gantt chart make the item on their page in the active
// quadrant or the shortcut's; only the reports and the calendars print here.
TEST_F(ViewsTest, TheAddAndPrintCommandsReachTheViewThatShows)
{
    collaboration = true;
    TODOList* home = addProject(QStringLiteral("Home"));
    startWindow();
    window->selectProject(home);
    window->setActiveQuadrant(2);
    const qsizetype eventsBefore = events.names().size();

    window->showInbox();
    window->addTODOItem();
    window->addFile();
    window->addScreenshot();
    EXPECT_EQ(views.at(CentreSlot::Inbox)->commands, (QStringList{"add -1", "files", "screenshot"}));

    window->selectProject(home);
    window->showTotalViewType(MainWindowController::CalendarMode);
    ASSERT_TRUE(window->isShowingCalendar());
    window->addTODOItem();
    window->addTODOItemUsingShortcutsToQuadrant(0);
    window->addFile(); // files and screenshots go to the quadrants and the inbox only
    EXPECT_TRUE(window->printShownPage());
    EXPECT_EQ(views.at(CentreSlot::ProjectCalendar)->commands, (QStringList{"add 2", "add 0", "print"}));

    window->showTotalViewType(MainWindowController::GanttMode);
    window->addTODOItem();
    window->addTODOItemUsingShortcutsToQuadrant(3);
    EXPECT_FALSE(window->printShownPage()) << "the chart's printout is the page's own";
    EXPECT_EQ(views.at(CentreSlot::ProjectGantt)->commands, (QStringList{"add 2", "add 3"}));

    window->showView(MainWindowController::ReportsView);
    window->addTODOItem();
    EXPECT_TRUE(window->printShownPage());
    EXPECT_EQ(views.at(CentreSlot::Reports)->commands, QStringList{"print"});

    EXPECT_EQ(events.described().mid(eventsBefore).filter(QRegularExpression(QStringLiteral("^(Create item|ADD_ITEM)"))),
              (QStringList{"Create item Mode=Button Origin=Inbox", "Create item From=File Mode=Button Origin=Inbox",
                           "Create item From=Screenshot Mode=Button Origin=InboxViewController",
                           "Create item Mode=Button Origin=Calendar", "ADD_ITEM_TO_Q1_CALENDAR",
                           "Create item Mode=Button Origin=Gantt", "ADD_ITEM_TO_Q4_GANTT"}));
}

} // namespace
