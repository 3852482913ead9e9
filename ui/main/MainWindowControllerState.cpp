// The window's state as the other parts see it: panel flags, the active quadrant, the centre view,
// the selected project, filters and orders, counts, and whether objects can be linked.
#include "ui/main/MainWindowController.h"

#include "exchange/PrintDialogController.h"
#include "model/MyDocument.h"
#include "model/Overdue.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/ArrayController.h"
#include "sync/AccountManager.h"
#include "ui/main/ChoicesPanel.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/QuadrantsView.h"
#include "ui/main/SharingRequestsPanel.h"

#include <QStackedLayout>

// ---- Panel flags ------------------------------------------------------------------------------------

bool MainWindowController::isShowingProjects() const
{
    return m_services.defaults->boolValue(kShowingProjects);
}

void MainWindowController::setShowingProjects(bool showing)
{
    m_services.defaults->setValue(kShowingProjects, showing);
}

bool MainWindowController::isShowingDetail() const
{
    return m_services.defaults->boolValue(kShowingDetail);
}

void MainWindowController::setShowingDetail(bool showing)
{
    m_services.defaults->setValue(kShowingDetail, showing);
}

bool MainWindowController::isShowingFeed() const
{
    return m_services.defaults->boolValue(kShowingFeed);
}

void MainWindowController::setShowingFeed(bool showing)
{
    m_services.defaults->setValue(kShowingFeed, showing);
}

bool MainWindowController::isHidingAvatarsInItems() const
{
    return m_services.defaults->boolValue(kHidingAvatarsInItems);
}

bool MainWindowController::isHidingItemIcons() const
{
    return m_services.defaults->boolValue(kHidingItemIcons);
}

bool MainWindowController::isFullScreen() const
{
    return windowState().testFlag(Qt::WindowFullScreen);
}

// ---- Active quadrant and centre view ----------------------------------------------------------------

void MainWindowController::setActiveQuadrant(int quadrant)
{
    m_activeQuadrant = quadrant;
    ArrayController* represented = quadrant >= 0 && quadrant <= 3 ? controllerForQuadrant(quadrant) : nullptr;
    if (m_representedController)
        disconnect(m_representedController, nullptr, this, nullptr);
    m_representedController = represented;
    m_itemPanel->setRepresentedController(represented);
    if (represented)
        connect(represented, &ArrayController::selectionChanged, this, &MainWindowController::showDetailViewForSelection);
    showDetailViewForSelection();
    if (quadrant >= 0 && quadrant <= 3)
        m_quadrants->focusQuadrant(quadrant);
    updateAddMenus();
}

CentreSlot MainWindowController::shownCentreSlot() const
{
    if (m_viewType >= InboxView && m_viewType < ProjectView)
        return CentreSlot(m_viewType);
    const qint64 mode = m_totalViewType >= QuadrantsMode && m_totalViewType <= AnalyticsMode ? m_totalViewType : 0;
    return CentreSlot(int(CentreSlot::ProjectQuadrants) + int(mode));
}

void MainWindowController::showView(int viewType)
{
    if (viewType < InboxView || viewType > ProjectView)
        return;
    m_viewType = viewType;
    m_services.defaults->setValue(kViewSelected, viewType);
    updateView();
}

void MainWindowController::updateView()
{
    const CentreSlot slot = shownCentreSlot();
    CentreView* view = centreView(slot);
    if (!view)
        return;
    if (slot >= CentreSlot::ProjectQuadrants)
        view->setProject(getSelectedProject());
    m_centreLayout->setCurrentWidget(view->widget());
    m_choices->selectRow(m_viewType < ProjectView ? int(m_viewType) : -1);
    view->viewShown();
    // The detail panel edits the list the centre shows.
    if (slot == CentreSlot::Inbox || slot == CentreSlot::MasterList) {
        if (m_representedController)
            disconnect(m_representedController, nullptr, this, nullptr);
        m_representedController = view->itemsController();
        m_itemPanel->setRepresentedController(m_representedController);
        if (m_representedController)
            connect(m_representedController, &ArrayController::selectionChanged, this,
                    &MainWindowController::showDetailViewForSelection);
        showDetailViewForSelection();
    }
}

// ---- Projects, lists, filters and orders ------------------------------------------------------------

TODOList* MainWindowController::getSelectedProject() const
{
    return m_projectList->selectedProject();
}

qint64 MainWindowController::selectProject(TODOList* project, bool showingTotalView)
{
    const qint64 row = m_projectList->selectProject(project);
    if (row != ProjectListView::kNotFound && showingTotalView)
        showView(ProjectView);
    return row;
}

QList<TODOList*> MainWindowController::getAllProjects() const
{
    return m_projectList->allProjects();
}

bool MainWindowController::isFiltering() const
{
    return m_itemFilter->isFiltering();
}

QList<TODOList*> MainWindowController::arrangedProjects() const
{
    return m_projectList->allProjects();
}

ArrayController* MainWindowController::controllerForQuadrant(int quadrant) const
{
    return quadrant >= 0 && quadrant <= 3 ? m_quadrants->controllerForQuadrant(quadrant) : nullptr;
}

ArrayController* MainWindowController::controllerForSelection() const
{
    if (m_viewType == ProjectView && m_activeQuadrant >= 0 && m_activeQuadrant <= 3)
        return controllerForQuadrant(m_activeQuadrant);
    if (m_viewType == InboxView) {
        CentreView* inbox = centreView(CentreSlot::Inbox);
        return inbox && inbox->itemsController() ? inbox->itemsController() : m_inboxArrayController;
    }
    if (m_viewType == MasterListView)
        if (CentreView* masterList = centreView(CentreSlot::MasterList))
            return masterList->itemsController();
    return nullptr;
}

QList<SortDescriptor> MainWindowController::sortDescriptors() const
{
    return m_itemFilter->sortDescriptors();
}

void MainWindowController::updateFilters()
{
    const Predicate user = m_itemFilter->userFilterPredicate();
    const auto narrowed = [&user](const Predicate& base) { return user.isNull() ? base : base && user; };
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        if (ArrayController* controller = controllerForQuadrant(quadrant))
            controller->setFilterPredicate(narrowed(Predicate::key(QStringLiteral("quadrant")) == quadrant));
    m_inboxArrayController->setFilterPredicate(narrowed(Predicate::key(QStringLiteral("list")).isNull()));
    m_projectList->rearrange();
    for (CentreSlot slot : {CentreSlot::GlobalGantt, CentreSlot::ProjectGantt, CentreSlot::GlobalCalendar,
                            CentreSlot::ProjectCalendar})
        if (CentreView* view = centreView(slot))
            view->refresh();
}

void MainWindowController::updateSortDescriptor()
{
    const QList<SortDescriptor> order = sortDescriptors();
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        if (ArrayController* controller = controllerForQuadrant(quadrant))
            controller->setSortDescriptors(order);
}

void MainWindowController::filterAnyTags(const QList<ListTag*>& tags)
{
    m_projectList->filterAnyTags(tags);
    updateFilters();
}

void MainWindowController::updateProjectsSortDescriptor()
{
    for (CentreSlot slot : {CentreSlot::MasterList, CentreSlot::GlobalGantt, CentreSlot::ProjectGantt,
                            CentreSlot::GlobalCalendar, CentreSlot::ProjectCalendar})
        if (CentreView* view = centreView(slot))
            view->refresh();
}

// ---- Counts ------------------------------------------------------------------------------------------

qint64 MainWindowController::totalNumberOfItems() const
{
    qint64 total = 0;
    for (TODOList* project : getAllProjects())
        total += qint64(m_services.document->countItemsForProject(project, Predicate::key(QStringLiteral("state")) == 0));
    return total;
}

qint64 MainWindowController::totalNumberOfLists() const
{
    return m_projectList->numProjects();
}

qint32 MainWindowController::countOverdueItems() const
{
    qint32 total = 0;
    for (TODOList* project : getAllProjects())
        total += countOverdueItemsInProject(project);
    return total;
}

qint32 MainWindowController::countOverdueItemsInProject(TODOList* project) const
{
    std::optional<User> user;
    if (m_services.hasCollaboration && m_services.hasCollaboration())
        user = m_services.account->signedInUser();
    if (user && user->email.isEmpty())
        user.reset();
    qint32 count = 0;
    const QDateTime now = QDateTime::currentDateTime();
    for (TODOItem* item : m_services.document->getAllItemsForTODOList(project, Predicate::key(QStringLiteral("state")) == 0))
        if (isItemOverdue(*item, now) && (!user || item->ownerUsername() == user->username))
            ++count;
    return count;
}

// ---- Links, help project, invitations, print options ------------------------------------------------

bool MainWindowController::checkProjectIsLinkable(TODOList* project)
{
    if (!project)
        return false;
    if (project->isValidUniID())
        return true;
    Alert alert;
    alert.message = tr("Unsynced project");
    alert.informativeText = tr("This project is not synced yet. Please make sure that you are signed in, and that the "
                               "project has synced to our server. Then try again.");
    alert.buttons = {QStringLiteral("OK")};
    m_services.alerts->runModal(alert);
    return false;
}

bool MainWindowController::checkItemIsLinkable(TODOItem* item)
{
    if (!item)
        return false;
    if (item->isValidUniID())
        return true;
    Alert alert;
    alert.message = tr("Unsynced item");
    alert.informativeText = tr("This item is not synced yet. Please make sure that you are signed in, and that the "
                               "item has synced. Then try again.");
    alert.buttons = {QStringLiteral("OK")};
    m_services.alerts->runModal(alert);
    return false;
}

bool MainWindowController::shouldDownloadHelpList() const
{
    return !(m_onboardingWindow && m_onboardingWindow->isVisible());
}

void MainWindowController::checkForSharingRequests()
{
    m_sharingRequests->showPendingRequests(nullptr, true, false);
}

PrintDialogController* MainWindowController::getPrintDialogController()
{
    if (!m_printDialogController)
        m_printDialogController = new PrintDialogController(*m_services.defaults, this);
    return m_printDialogController;
}
