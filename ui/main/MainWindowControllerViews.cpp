// The centre's views: the five views of no project and the selected project's view with its four
// modes; which one is shown, what each switch hands its view, keeps and reports; and the commands
// that move the keyboard focus into the centre, into a quadrant or onto the project list.
#include "ui/main/MainWindowController.h"

#include "platform/Analytics.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "sync/QXRestManager.h"
#include "ui/main/CentreView.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/QuadrantsView.h"

#include <QApplication>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTabBar>
#include <QToolButton>

namespace {

// What a switch to a view reports: the usage ping's path and the analytics event.
struct ViewReport
{
    const char* path;
    const char* event;
    const char* view; // the event's "View", when it has one
};

ViewReport reportOf(CentreSlot slot)
{
    switch (slot) {
    case CentreSlot::Inbox: return {"/key/inbox", "Open Inbox", nullptr};
    case CentreSlot::MasterList: return {"/key/master_list", "Show Master View", nullptr};
    case CentreSlot::Reports: return {"/key/reports_global", "Select View", "Reports"};
    case CentreSlot::GlobalGantt: return {"/key/gantt_global", "Select View", "Global Gantt"};
    case CentreSlot::GlobalCalendar: return {"/key/calendar_global", "Select View", "Global Calendar"};
    case CentreSlot::ProjectGantt: return {"/key/gantt_project", "Select View", "Gantt"};
    case CentreSlot::ProjectCalendar: return {"/key/calendar_project", "Select View", "Calendar"};
    case CentreSlot::ProjectAnalytics: return {"/key/reports_project", "Select View", "Project Analytics"};
    case CentreSlot::ProjectQuadrants: break;
    }
    return {nullptr, nullptr, nullptr};
}

void report(QXRestManager& rest, CentreSlot slot)
{
    const ViewReport what = reportOf(slot);
    if (!what.path)
        return;
    rest.track(QString::fromLatin1(what.path));
    QVariantMap attributes;
    if (what.view)
        attributes.insert(QStringLiteral("View"), QString::fromLatin1(what.view));
    Analytics::recordEvent(QString::fromLatin1(what.event), attributes);
}

constexpr int modeOf(CentreSlot slot)
{
    return int(slot) - int(CentreSlot::ProjectQuadrants);
}

bool isProjectMode(qint64 type)
{
    return type >= MainWindowController::QuadrantsMode && type <= MainWindowController::AnalyticsMode;
}

} // namespace

// ---- The views, made at their first use -----------------------------------------------------------

CentreView* MainWindowController::centreView(CentreSlot slot)
{
    CentreView*& view = m_centreViews[std::size_t(slot)];
    if (view || !m_started)
        return view;
    view = m_parts.centreView(*this, slot);
    if (!view)
        qFatal("The main window was made without its centre view %d", int(slot));
    view->setParent(this);
    // The project view's modes have their place in the project view, the others in the centre.
    const bool projectMode = slot > CentreSlot::ProjectQuadrants;
    QStackedLayout* container = projectMode ? m_totalContainerLayout : m_centreLayout;
    const int index = projectMode ? modeOf(slot) : int(slot);
    QWidget* placeholder = container->widget(index);
    container->removeWidget(placeholder);
    delete placeholder;
    container->insertWidget(index, view->widget());
    return view;
}

// ---- Which view is shown --------------------------------------------------------------------------

bool MainWindowController::isShowingSlot(CentreSlot slot) const
{
    if (!madeCentreView(slot))
        return false;
    if (slot < CentreSlot::ProjectQuadrants)
        return m_centreLayout->currentIndex() == int(slot);
    return m_centreLayout->currentWidget() == m_totalView && m_totalContainerLayout->currentIndex() == modeOf(slot);
}

bool MainWindowController::isShowingInbox() const
{
    return isShowingSlot(CentreSlot::Inbox);
}

bool MainWindowController::isShowingMasterList() const
{
    return isShowingSlot(CentreSlot::MasterList);
}

bool MainWindowController::isShowingReports() const
{
    return isShowingSlot(CentreSlot::Reports);
}

bool MainWindowController::isShowingGlobalGantt() const
{
    return isShowingSlot(CentreSlot::GlobalGantt);
}

bool MainWindowController::isShowingGlobalCalendar() const
{
    return isShowingSlot(CentreSlot::GlobalCalendar);
}

bool MainWindowController::isShowingQuadrants() const
{
    return isShowingSlot(CentreSlot::ProjectQuadrants);
}

bool MainWindowController::isShowingGantt() const
{
    return isShowingSlot(CentreSlot::ProjectGantt);
}

bool MainWindowController::isShowingCalendar() const
{
    return isShowingSlot(CentreSlot::ProjectCalendar);
}

bool MainWindowController::isShowingAnalytics() const
{
    return isShowingSlot(CentreSlot::ProjectAnalytics);
}

// The project view counts as shown in the mode last stored; a stored mode outside 0-3 names none.
bool MainWindowController::isShowingTotalView() const
{
    const qint64 mode = m_services.defaults->integerValue(kTotalViewSelected);
    return isProjectMode(mode) && isShowingSlot(CentreSlot(int(CentreSlot::ProjectQuadrants) + int(mode)));
}

bool MainWindowController::projectsTableIsActive() const
{
    return !m_choices->tableView()->selectionModel()->hasSelection();
}

// ---- Switching the centre -------------------------------------------------------------------------

void MainWindowController::showView(int viewType)
{
    switch (viewType) {
    case InboxView: showInbox(); break;
    case MasterListView: showMasterList(); break;
    case ReportsView: showReports(); break;
    case GlobalGanttView: showGlobalGantt(); break;
    case GlobalCalendarView: showGlobalCalendar(); break;
    case ProjectView: showTotalView(); break;
    default: break; // kept, shows nothing
    }
    m_viewType = viewType;
}

void MainWindowController::updateView()
{
    showView(int(m_viewType));
}

void MainWindowController::showInbox()
{
    showGlobalView(CentreSlot::Inbox);
}

void MainWindowController::showMasterList()
{
    showGlobalView(CentreSlot::MasterList);
}

void MainWindowController::showReports()
{
    showGlobalView(CentreSlot::Reports);
}

void MainWindowController::showGlobalGantt()
{
    showGlobalView(CentreSlot::GlobalGantt);
}

void MainWindowController::showGlobalCalendar()
{
    showGlobalView(CentreSlot::GlobalCalendar);
}

void MainWindowController::showGlobalView(CentreSlot slot)
{
    CentreView* view = centreView(slot);
    if (!view || isShowingSlot(slot))
        return;
    m_centreLayout->setCurrentIndex(int(slot));
    // The detail panel edits the list the inbox or the master list shows; the other views read
    // their content anew.
    if (slot == CentreSlot::Inbox || slot == CentreSlot::MasterList)
        representController(view->itemsController());
    view->viewShown();
    m_projectList->deselectAll();
    const int row = int(slot);
    if (!m_choices->tableView()->selectionModel()->isRowSelected(row))
        m_choices->selectRow(row);
    m_services.defaults->setValue(kViewSelected, row);
    report(*m_services.rest, slot);
}

void MainWindowController::showTotalView()
{
    if (!isShowingTotalView()) {
        m_centreLayout->setCurrentWidget(m_totalView);
        representController(nullptr);
        m_choices->deselectAll();
        m_services.defaults->setValue(kViewSelected, int(ProjectView));
        // Back to quadrants left shown: the detail panel edits the active quadrant again. Unlike
        // setActiveQuadrant, the keyboard stays where it is: on the project list when a click there
        // brought the view back.
        if (isShowingQuadrants()) {
            m_activeQuadrant = m_activeQuadrant >= 0 && m_activeQuadrant <= 3 ? m_activeQuadrant : 0;
            representController(controllerForQuadrant(m_activeQuadrant));
            updateAddMenus();
        }
    }
    updateTotalViewType();
}

void MainWindowController::updateTotalViewType()
{
    showTotalViewType(int(m_services.defaults->integerValue(kTotalViewSelected)));
}

void MainWindowController::showTotalViewType(int type)
{
    // The keyboard in the view about to hide stays with the mode tabs: passed along the window's
    // chain it would land in the choices list, which would then choose the inbox.
    if (QWidget* focused = QApplication::focusWidget(); focused && m_totalView->isAncestorOf(focused))
        m_totalViewSegmentedControl->setFocus(Qt::OtherFocusReason);
    if (isProjectMode(type)) {
        const QSignalBlocker quiet(m_totalViewSegmentedControl);
        m_totalViewSegmentedControl->setCurrentIndex(type);
    }
    switch (type) {
    case QuadrantsMode: showQuadrants(); break;
    case GanttMode: showGantt(); break;
    case CalendarMode: showCalendar(); break;
    case AnalyticsMode: showAnalytics(); break;
    default: break; // kept, shows nothing
    }
    m_totalViewType = type;
}

void MainWindowController::showQuadrants()
{
    if (isShowingQuadrants())
        return;
    m_addItemPopUpButton->show();
    m_totalContainerLayout->setCurrentWidget(m_quadrants->widget());
    m_services.defaults->setValue(kTotalViewSelected, int(QuadrantsMode));
    setActiveQuadrant(m_activeQuadrant >= 0 && m_activeQuadrant <= 3 ? m_activeQuadrant : 0);
}

void MainWindowController::showGantt()
{
    showProjectSubView(CentreSlot::ProjectGantt);
}

void MainWindowController::showCalendar()
{
    showProjectSubView(CentreSlot::ProjectCalendar);
}

void MainWindowController::showAnalytics()
{
    showProjectSubView(CentreSlot::ProjectAnalytics);
}

// A mode already shown only takes the selected project: that is how another project reaches an
// open Gantt chart, calendar or analytics page.
void MainWindowController::showProjectSubView(CentreSlot slot)
{
    CentreView* view = centreView(slot);
    if (!view)
        return;
    if (isShowingSlot(slot)) {
        view->setProject(getSelectedProject());
        return;
    }
    m_totalContainerLayout->setCurrentIndex(modeOf(slot));
    view->setProject(getSelectedProject());
    view->viewShown();
    m_addItemPopUpButton->hide();
    m_services.defaults->setValue(kTotalViewSelected, modeOf(slot));
    report(*m_services.rest, slot);
}

void MainWindowController::representController(ArrayController* controller)
{
    if (m_representedController)
        disconnect(m_representedController, nullptr, this, nullptr);
    m_representedController = controller;
    if (m_itemPanel)
        m_itemPanel->setRepresentedController(controller);
    if (controller)
        connect(controller, &ArrayController::selectionChanged, this, &MainWindowController::showDetailViewForSelection);
    showDetailViewForSelection();
}

// ---- Keyboard focus -------------------------------------------------------------------------------

void MainWindowController::enableCenter()
{
    if (isShowingMasterList())
        centreView(CentreSlot::MasterList)->makeFirstResponder();
    else if (isShowingInbox())
        centreView(CentreSlot::Inbox)->makeFirstResponder();
    else if (isShowingQuadrants())
        enableQuadrant(0, {0});
}

void MainWindowController::enableQuadrant(int quadrant, const QList<int>& rows, bool extendingSelection)
{
    if (quadrant < 0 || quadrant > 3)
        return;
    for (int other = 0; other < 4; ++other)
        if (ArrayController* controller = controllerForQuadrant(other); controller && other != quadrant)
            controller->clearSelection();
    ArrayController* controller = controllerForQuadrant(quadrant);
    if (controller && !rows.isEmpty()) {
        if (extendingSelection)
            controller->addSelectionIndexes(rows);
        else
            controller->setSelectionIndexes(rows);
        m_quadrants->scrollRowToVisible(quadrant, rows.first());
    }
    setActiveQuadrant(quadrant);
}

// The project view is asked for as a view switch (not only shown), so that the selection the
// project list then makes shows the project view and not the view chosen before.
void MainWindowController::enableProjectView()
{
    if (!isShowingTotalView())
        showView(ProjectView);
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        if (ArrayController* controller = controllerForQuadrant(quadrant))
            controller->clearSelection();
    m_projectList->makeFirstResponder();
    m_choices->deselectAll();
}

void MainWindowController::enableToolbarChoicesWithViewType(int row)
{
    ChoicesTableView* choices = m_choices->tableView();
    if (!choices->selectionModel()->hasSelection())
        m_choices->selectRow(row);
    choices->setFocus(Qt::OtherFocusReason);
}

void MainWindowController::maximizeQuadrant(int quadrant)
{
    // Fractions of the width from the left and of the height from the bottom.
    static constexpr double kPoints[4][2] = {{0.9, 0.1}, {0.1, 0.1}, {0.9, 0.9}, {0.1, 0.9}};
    if (quadrant >= 0 && quadrant <= 3)
        m_quadrants->moveCentreHandleTo(kPoints[quadrant][0], kPoints[quadrant][1]);
    else
        m_quadrants->moveCentreHandleTo(0, 0);
}

void MainWindowController::scrollSelectedRowToVisible()
{
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        ArrayController* controller = controllerForQuadrant(quadrant);
        if (controller && controller->selectionIndex() >= 0) {
            m_quadrants->scrollRowToVisible(quadrant, controller->selectionIndex());
            return;
        }
    }
}
