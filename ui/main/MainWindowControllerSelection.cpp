// Finding projects and items and showing them: the project and item lists other parts read, the
// selection of a project or an item (fetching from the sync server what the store lacks), the
// quadrant lists and the selected item, the copy of a project, and what collaboration's windows and
// notifications ask the window to show.
#include "ui/main/MainWindowController.h"

#include "exchange/HelpListController.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/ArrayController.h"
#include "sync/QXRestManager.h"
#include "ui/main/CentreView.h"
#include "ui/main/FeedPanel.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemLists.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/NavigationController.h"
#include "ui/main/ProjectInspector.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/QuadrantsView.h"
#include "ui/main/SharingRequestsPanel.h"

#include <QApplication>

#include <algorithm>
#include <limits>

using namespace std::chrono_literals;

namespace {

constexpr auto kSelectionSettles = 200ms;
constexpr auto kFetchedItemSelection = 2s;
constexpr auto kCollaboratorsMenuDelay = 100ms;

QList<TODOItem*> byIndexDescending(QList<TODOItem*> items)
{
    std::stable_sort(items.begin(), items.end(), [](const TODOItem* a, const TODOItem* b) { return a->index() > b->index(); });
    return items;
}

Alert okAlert(const QString& message, const QString& informativeText)
{
    Alert alert;
    alert.message = message;
    alert.informativeText = informativeText;
    alert.buttons = {QStringLiteral("Ok")};
    return alert;
}

// The help project's download reaches the window through this, as long as the window lives.
class HelpListHost final : public HelpListController::Host
{
public:
    explicit HelpListHost(MainWindowController& window) : m_window(&window) {}
    void rearrangeProjects() override
    {
        if (m_window)
            m_window->rearrangeProjectControllers();
    }
    void selectProject(TODOList* project) override
    {
        if (m_window && project)
            m_window->selectProject(project);
    }
    void showAlert(const QString& message, const QString& informativeText, const QString& button) override
    {
        if (!m_window)
            return;
        Alert alert;
        alert.message = message;
        alert.informativeText = informativeText;
        alert.buttons = {button};
        m_window->services().alerts->runModal(alert);
    }

private:
    QPointer<MainWindowController> m_window;
};

} // namespace

// ---- Projects and their items -----------------------------------------------------------------------

QList<TODOList*> MainWindowController::getAllProjects() const
{
    return m_projectList->allProjects();
}

QList<TODOList*> MainWindowController::arrangedProjects() const
{
    return m_projectList->displayedProjects();
}

QList<TODOItem*> MainWindowController::getAllTODOItemsForTODOList(TODOList* project) const
{
    return byIndexDescending(
        m_services.document->getAllItemsForTODOList(project, Predicate::key(QStringLiteral("state")) != 3));
}

QList<TODOItem*> MainWindowController::getAllTODOItemsInInbox() const
{
    return m_services.document->getAllItemsForTODOList(nullptr, Predicate());
}

TODOList* MainWindowController::getSelectedProject() const
{
    return m_projectList->selectedProject();
}

// ---- Selecting a project ----------------------------------------------------------------------------

qint64 MainWindowController::selectProject(TODOList* project, bool showingTotalView)
{
    const qint64 row = m_projectList->selectProject(project);
    if (row != ProjectListView::kNotFound && showingTotalView)
        showView(ProjectView);
    return row;
}

bool MainWindowController::selectProjectWithID(qint64 projectID, bool showingTotalView)
{
    if (TODOList* project = TODOList::findWithID(projectID, managedObjectContext())) {
        if (project->state() != 3)
            return selectProjectLettingItemFilterGo(project, showingTotalView) != ProjectListView::kNotFound;
        m_services.alerts->runModal(okAlert(QStringLiteral("The project was deleted"), QString()));
        return false;
    }
    // Not in the store: fetched with its items, then selected in the project view.
    setStatusBarMessage(QStringLiteral("Syncing and searching for project..."));
    const Alert notFound = okAlert(QStringLiteral("Not found"), QStringLiteral("The project was not found"));
    const QPointer<MainWindowController> self(this);
    m_services.rest->getProjectWithID(
        projectID, true,
        [self, notFound](TODOList* project) {
            if (!self)
                return;
            if (!project || self->selectProjectLettingItemFilterGo(project, true) == ProjectListView::kNotFound)
                self->m_services.alerts->runModal(notFound);
            self->setStatusBarMessage(QString());
        },
        [self, notFound](const std::optional<SyncError>&) {
            if (!self)
                return;
            self->m_services.alerts->runModal(notFound);
            self->setStatusBarMessage(QString());
        });
    return false;
}

// With empty projects hidden, the item filter hides the projects it finds nothing in. A project the
// user asked for by name (a link, an item opened from elsewhere) is shown once the filter has gone,
// as an item the filter hides in its quadrant is.
qint64 MainWindowController::selectProjectLettingItemFilterGo(TODOList* project, bool showingTotalView)
{
    const qint64 row = selectProject(project, showingTotalView);
    if (row != ProjectListView::kNotFound || !m_itemFilter->isFiltering())
        return row;
    m_itemFilter->reset();
    return selectProject(project, showingTotalView);
}

void MainWindowController::markProject(TODOList* project, int state)
{
    m_projectList->markProject(project, state);
}

// The copy is a new project of its own: no server identity, sent as new. Items the server counts
// as deleted stay behind, or they would be uploaded as new items.
TODOList* MainWindowController::cloneList(TODOList* project, bool withItems)
{
    if (!project)
        return nullptr;
    MyDocument& document = *m_services.document;
    TODOList* copy = document.newProjectToCopy();
    project->copyTo(copy, true, false);
    copy->resetIDs();
    const qint64 index = qint64(project->index()) + 2;
    copy->setIndex(qint32(std::min<qint64>(index, std::numeric_limits<qint32>::max())));
    copy->setEdited_since(1);
    if (withItems) {
        for (TODOItem* item : project->contains()) {
            if (item->state() == 3)
                continue;
            TODOItem* itemCopy = document.newItemForProject(copy);
            item->copyTo(itemCopy, false, true, false, false);
            itemCopy->resetIDs();
            itemCopy->setOwner(QString());
            itemCopy->setOwnerUsername(QString());
            itemCopy->setEdited_since(1);
        }
    }
    m_projectList->adjustIndicesForClone(copy, project);
    m_projectList->rearrange();
    return copy;
}

void MainWindowController::projectSelectionChanged()
{
    TODOList* project = getSelectedProject();
    giveProjectListTheKeysOfDeletedProject();
    if (!m_choosingStartProject)
        m_quadrants->setProject(project);
    updateAddMenus();
    // Quick changes of the selection reach the inspector and the feed once, for the last project.
    // The start's own selection comes before the window's first paint, with no quick changes to
    // wait out: the first picture shows its project in the inspector.
    const auto showInInspector = [this, shown = ObjectHandle<TODOList>(project)] {
        if (getSelectedProject() != shown.get())
            return;
        m_projectInspector->setProject(shown);
        m_feed->setProject(shown);
    };
    if (m_countedAfterFirstPaint)
        m_services.scheduler->callAfter(kSelectionSettles, this, showInInspector);
    else
        showInInspector();
    if (!project)
        return;
    m_navigation->visit(project, false);
    if (project != m_lastSeenProject.get()) {
        m_lastSeenProject = project;
        updateView();
    }
}

// The shown project deleted, here or on another device, leaves nothing to work on in its view: keys
// that were there go to the project list, where the deletion left the selection, as after the
// list's own Delete. Otherwise they would stay in a view of no project, or follow the view's mode
// tabs as the next project is shown, and no key would work before a click.
void MainWindowController::giveProjectListTheKeysOfDeletedProject()
{
    if (!hasGone(m_lastSeenProject))
        return;
    const QWidget* focused = QApplication::focusWidget();
    if (focused && m_totalView->isAncestorOf(focused))
        m_projectList->widget()->setFocus(Qt::OtherFocusReason);
}

// A removed object's handle reads as deleted, or as nothing once the store is gone.
bool MainWindowController::hasGone(const ObjectHandle<TODOList>& project)
{
    return project.key() && (!project.get() || project->isDeleted() || project->state() != 0);
}

// ---- Selecting an item ------------------------------------------------------------------------------

bool MainWindowController::selectItem(TODOItem* item, bool allowingChangingFilters)
{
    if (!item) {
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            if (ArrayController* controller = controllerForQuadrant(quadrant))
                controller->clearSelection();
        return false;
    }
    TODOList* project = item->list();
    if (!project) {
        showInbox();
        CentreView* inbox = centreView(CentreSlot::Inbox);
        return inbox && inbox->selectItem(item, allowingChangingFilters);
    }
    const bool fromItemList = m_viewType == InboxView || m_viewType == MasterListView;
    // An item no list shows (trashed or deleted) is not worth the user's filters.
    const bool filtersMayGo = allowingChangingFilters && item->state() != 2 && item->state() != 3;
    const qint64 row = filtersMayGo ? selectProjectLettingItemFilterGo(project, fromItemList)
                                    : selectProject(project, fromItemList);
    if (row == ProjectListView::kNotFound)
        return false;
    if (selectItemInQuadrant(item))
        return true;
    if (!filtersMayGo)
        return false;
    const Predicate userFilter = m_itemFilter->userFilterPredicate();
    if (!userFilter.isNull() && !userFilter.evaluate(*item)) {
        m_itemFilter->reset();
        if (selectItemInQuadrant(item))
            return true;
    }
    m_services.defaults->setValue(ItemFilter::kItemFilterState, 0);
    return selectItemInQuadrant(item);
}

bool MainWindowController::selectItemInQuadrant(TODOItem* item)
{
    const int quadrant = item->quadrant();
    ArrayController* controller = controllerForQuadrant(quadrant);
    const int row = controller ? controller->indexOf(item) : -1;
    if (row < 0)
        return false;
    enableQuadrant(quadrant, {row}, false);
    return true;
}

bool MainWindowController::selectItemWithServerID(qint64 serverID, bool openingWebURLIfNeeded)
{
    if (m_services.showApplication)
        m_services.showApplication();
    if (TODOItem* item = TODOItem::findWithID(serverID, managedObjectContext())) {
        if (item->state() != 3)
            return selectItem(item);
        m_services.alerts->runModal(okAlert(QStringLiteral("The item was deleted"), QString()));
        return false;
    }
    const Alert notFound = okAlert(QStringLiteral("Not found"),
                                   QStringLiteral("The item was not found. Maybe you don't own that item, it was "
                                                  "already erased or it is being filtered by the UI at this moment."));
    setStatusBarMessage(QStringLiteral("Syncing and searching for item..."));
    const QPointer<MainWindowController> self(this);
    m_services.rest->getItemWithServerID(
        serverID,
        [self, notFound](TODOItem* item) {
            if (self)
                self->runItemFetchedSelection(ObjectHandle<TODOItem>(item), notFound);
        },
        [self, notFound, serverID, openingWebURLIfNeeded](const std::optional<SyncError>& error) {
            if (!self)
                return;
            if (openingWebURLIfNeeded && error && error->is(SyncError::ItemFetchUnauthorized)) {
                Alert refused = notFound;
                refused.message = QStringLiteral("You don't have access to the project");
                refused.informativeText = QStringLiteral("Opening in your browser instead...");
                self->m_services.alerts->runModal(refused);
                if (self && self->m_services.openUrl)
                    self->m_services.openUrl(Utils::webUrlForItemServerID(serverID, true));
            } else {
                self->m_services.alerts->runModal(notFound);
            }
            if (self)
                self->setStatusBarMessage(QString());
        });
    return false;
}

// The merged item is selected a moment after it arrived, once the lists have taken it in.
void MainWindowController::runItemFetchedSelection(const ObjectHandle<TODOItem>& item, const Alert& notFound)
{
    m_services.scheduler->callAfter(kFetchedItemSelection, this, [this, item, notFound] {
        TODOItem* fetched = item.get();
        if (!fetched || fetched->isDeleted() || !selectItem(fetched))
            m_services.alerts->runModal(notFound);
        setStatusBarMessage(QString());
    });
}

// ---- The lists of the selection ---------------------------------------------------------------------

int MainWindowController::quadrantForController(const ArrayController* controller) const
{
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        if (controller && controllerForQuadrant(quadrant) == controller)
            return quadrant;
    return -1;
}

ArrayController* MainWindowController::controllerForQuadrant(int quadrant) const
{
    return quadrant >= 0 && quadrant <= 3 ? m_quadrants->controllerForQuadrant(quadrant) : nullptr;
}

ArrayController* MainWindowController::controllerForSelection() const
{
    if (isShowingTotalView() && m_activeQuadrant >= 0 && m_activeQuadrant <= 3)
        return controllerForQuadrant(m_activeQuadrant);
    if (isShowingInbox()) {
        CentreView* inbox = madeCentreView(CentreSlot::Inbox);
        return inbox->itemsController() ? inbox->itemsController() : m_inboxArrayController;
    }
    if (isShowingMasterList())
        return madeCentreView(CentreSlot::MasterList)->itemsController();
    return nullptr;
}

TODOItem* MainWindowController::getSelectedItem() const
{
    const ArrayController* controller = controllerForSelection();
    return controller ? ItemLists::selectedItem(*controller) : nullptr;
}

void MainWindowController::showCollaborators(QWidget* sender)
{
    if (m_collaboratorsMenuPending)
        return;
    m_collaboratorsMenuPending = true;
    m_services.scheduler->callAfter(kCollaboratorsMenuDelay, this, [this, anchor = QPointer<QWidget>(sender)] {
        m_collaboratorsMenuPending = false;
        itemPanel().showMenuWithAllCollaborators(anchor);
    });
}

// ---- What collaboration asks of the window ----------------------------------------------------------

void MainWindowController::showAttentionNeeded()
{
    if (m_services.showAttentionNeeded)
        m_services.showAttentionNeeded();
}

void MainWindowController::downloadHelpList()
{
    auto* controller = new HelpListController(this);
    auto* host = new HelpListHost(*this);
    connect(controller, &QObject::destroyed, [host] { delete host; });
    controller->runCommand(*host);
}

void MainWindowController::acceptSharingRequestWithIdentifier(qint64 identifier)
{
    m_sharingRequests->acceptRequestWithIdentifier(identifier);
}

TODOItem* MainWindowController::shownItem() const
{
    return m_representedController ? ItemLists::selectedItem(*m_representedController) : nullptr;
}
