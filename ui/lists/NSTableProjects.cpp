/*
 * Runs the project list: its table, filter bar, context menu, selection, order, archiving and
 * deletion. Two array controllers feed it: m_projects holds the active projects in index order
 * whatever the filters, while m_displayed is narrowed by tags, archive state and search and sorted
 * in the user's order; the table model sits on m_displayed, so row numbers here refer to that one.
 * A choice of tags goes through filterAnyTags to the tag filter and then to reloadFilters, which
 * rebuilds the predicate and restores the selection. A choice of order goes through the user
 * defaults, whose change signal sorts the list again. The widget is built on first demand, so code
 * that may run earlier tests the widget pointers or calls widget() first.
 */
#include "ui/lists/NSTableProjects.h"

#include "collaboration/CollaborationManager.h"
#include "exchange/QuadrantTemplate.h"
#include "model/IndexAdjuster.h"
#include "model/ListTag.h"
#include "model/MyDocument.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"
#include "platform/widgets/TokenField.h"
#include "platform/widgets/ValueTransformerRegistry.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "ui/lists/NameProjectTableCellView.h"
#include "ui/lists/NewProjectFactory.h"
#include "ui/lists/ProjectArchive.h"
#include "ui/lists/ProjectCountersTableCellView.h"
#include "ui/lists/ProjectCountingQueue.h"
#include "ui/lists/ProjectDeletion.h"
#include "ui/lists/ProjectTagFilter.h"
#include "ui/lists/ProjectsTableView.h"
#include "ui/main/AttributedText.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/NavigationController.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace {

// Projects carrying this tag are hidden unless the tag is among the chosen names, so the same word
// serves the predicates, the saved choice of tags and the lookups in the tag manager.
const QString kArchivedTagName = QStringLiteral("archived");
// The notice carries a boolean under kArchivedKey, which archivedTag copies to the archive button.
const QString kArchivedTagNotification = QStringLiteral("ARCHIVED_TAG_NOTIFICATION");
const QString kArchivedKey = QStringLiteral("archived");
const QString kState = QStringLiteral("state");
const QString kTagNames = QStringLiteral("tags.name");

// Matches projects whose state is 0. markProject writes another state and rearranges both
// controllers, and a project with such a state is left out of them although its object is not
// removed here.
Predicate activeProjects()
{
    return Predicate::key(kState) == 0;
}

// A QSet has no fixed iteration order, so the names are sorted before they are stored; the same
// choice of tags then gives the same saved list.
QStringList sortedNames(const QSet<QString>& names)
{
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The values keep the set's arbitrary order, which does no harm because they serve a membership
// test.
QVariantList variantList(const QSet<QString>& names)
{
    QVariantList values;
    for (const QString& name : names)
        values.append(name);
    return values;
}

} // namespace

// Wires the model, the drag helper and the listeners, but builds no widget and fetches no project:
// those wait for widget() and fetch(). The model and the drag helper are given the controllers by
// dereferencing their pointers, so the class must declare the controllers ahead of them, as C++
// initialises members in the order of declaration.
NSTableProjects::NSTableProjects(MainWindowController& window, Services services, QObject* parent)
    : ProjectListView(parent), m_window(window), m_services(std::move(services)),
      m_projects(new ArrayController(this)), m_displayed(new ArrayController(this)),
      m_model(new ArrayTableModel(*m_displayed, this)), m_dragAndDrop(*m_displayed, *m_projects),
      m_archiveAdvice({window.managedObjectContext(), window.services().defaults, window.services().alerts,
                       m_services.clock, [account = window.services().account] {
                           // Asked at the time of the call, so a sign-in or sign-out after
                           // construction counts; signed out gives an empty address.
                           const std::optional<User> user = account->signedInUser();
                           return user ? user->email : QString();
                       }})
{
    // Both columns are painted by the row delegate; each carries its text for screen readers.
    m_model->addColumn({QStringLiteral("Counters"),
                        [this](const ManagedObject& object, int role) -> QVariant {
                            if (role != Qt::AccessibleTextRole)
                                return {};
                            // The model hands out const objects, while counterCell needs a mutable
                            // pointer as its cache key and for the cell's project.
                            auto& project = const_cast<TODOList&>(static_cast<const TODOList&>(object));
                            return counterCell(&project)->spokenCounts();
                        },
                        {}, Qt::ItemIsDragEnabled});
    m_model->addColumn({QStringLiteral("Name"),
                        [](const ManagedObject& object, int role) -> QVariant {
                            if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)
                                return {};
                            return static_cast<const TODOList&>(object).name();
                        },
                        {},
                        Qt::ItemIsDragEnabled});
    // The same descriptor as the manual order in getSortDescriptor. allProjects reports in this
    // order whatever order the user picked for the display, and adjustIndicesForClone relies on
    // that when it renumbers.
    m_projects->setSortDescriptors({SortDescriptor{QStringLiteral("index"), false, Predicate::None, {}}});
    applyOrder();

    UserDefaults& defaults = *window.services().defaults;
    // The order menu just writes the default and the sorting happens here, so a change made
    // elsewhere through the same defaults object has the same effect.
    connect(&defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == kProjectOrderValue)
            updateProjectsSortDescriptors();
    });
    NotificationCenter::defaultCenter().addObserver(this, kArchivedTagNotification, [this](const Notification& notice) {
        archivedTag(notice.userInfo.value(kArchivedKey).toBool());
    });
    connect(m_displayed, &ArrayController::selectionChanged, this, &NSTableProjects::selectionDidChange);
    if (ObjectContext* context = window.managedObjectContext())
        connect(context, &ObjectContext::objectsDidChange, this, [this](const ObjectChanges& changes) {
            // The cell caches are keyed by raw pointer. Entries of deleted projects have to go, or
            // a new project allocated at the same address would be given the old one's cell.
            // take() yields null for a project without a cell, and deleting null does nothing.
            for (ManagedObject* object : changes.deleted) {
                if (object->entity().name() != TODOList::entityName())
                    continue;
                auto* project = static_cast<TODOList*>(object);
                delete m_projectCountersCellCache.take(project);
                delete m_nameProjectCellCache.take(project);
            }
        });
}

NSTableProjects::~NSTableProjects()
{
    // A widget the window never took stays with the list.
    if (m_widget && !m_widget->parent())
        delete m_widget;
}

// ---- The widget ---------------------------------------------------------------------------------------

QWidget* NSTableProjects::widget()
{
    // Later calls return the same widget. Methods that need m_tableView, m_tokenField or
    // m_orderMenu call widget() for this effect and ignore its result.
    if (!m_widget)
        buildWidget();
    return m_widget;
}

// Runs once, from widget(). The table itself is the list's widget, and the two bars are handed to
// it when they are complete. The context menu comes last, because it takes m_widget as its parent.
void NSTableProjects::buildWidget()
{
    m_tableView = new ProjectsTableView(*this);
    m_widget = m_tableView;
    m_tableView->setObjectName(QStringLiteral("projectsTableView"));
    m_tableView->setAccessibleName(QStringLiteral("Projects"));
    m_tableView->setModel(m_model);
    // Has to follow setModel, which gives a Qt view a fresh selection model and would replace this
    // one. Sharing the model's own selection lets the methods here select rows through
    // m_displayed.
    m_tableView->setSelectionModel(m_model->selectionModel());
    m_tableView->setItemDelegate(new ProjectRowDelegate(*this, m_tableView));
    // The counter column is as wide as a row is high, which makes its cells square; the name
    // column takes the rest of the width.
    m_tableView->horizontalHeader()->resizeSection(kCounterColumn, kRowHeight);
    m_tableView->horizontalHeader()->setSectionResizeMode(kCounterColumn, QHeaderView::Fixed);
    m_tableView->horizontalHeader()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);

    // Above the rows: the tag filter's field, its popover and the archived switch, and the order.
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("projectListBar"));
    // The field on a row of its own, so that a narrow list keeps the buttons' whole titles.
    auto* rows = new QVBoxLayout(bar);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_tokenField = new TokenField;
    m_tokenField->setObjectName(QStringLiteral("projectFilterTokenField"));
    m_tokenField->setAccessibleName(QStringLiteral("Project tag filter"));
    rows->addWidget(m_tokenField);
    rows->addLayout(layout);
    auto* tagsButton = new QToolButton;
    tagsButton->setObjectName(QStringLiteral("projectTagsButton"));
    tagsButton->setText(QStringLiteral("Tags"));
    tagsButton->setAccessibleName(QStringLiteral("Project tags"));
    layout->addWidget(tagsButton);
    m_toggleArchiveButton = new QToolButton;
    m_toggleArchiveButton->setObjectName(QStringLiteral("toggleArchiveButton"));
    m_toggleArchiveButton->setText(QStringLiteral("Archived"));
    m_toggleArchiveButton->setAccessibleName(QStringLiteral("Show archived projects"));
    m_toggleArchiveButton->setCheckable(true);
    layout->addWidget(m_toggleArchiveButton);
    auto* clearTagsButton = new QToolButton;
    clearTagsButton->setObjectName(QStringLiteral("clearProjectTagsButton"));
    clearTagsButton->setText(QStringLiteral("Clear"));
    clearTagsButton->setAccessibleName(QStringLiteral("Clear project tags"));
    clearTagsButton->setToolTip(QStringLiteral("Clear project tags"));
    // On a row of its own: beside the field or the other buttons it would cut their text.
    rows->addWidget(clearTagsButton, 0, Qt::AlignLeft);
    auto* orderButton = new QToolButton;
    orderButton->setObjectName(QStringLiteral("projectOrderButton"));
    orderButton->setText(QStringLiteral("Order"));
    orderButton->setAccessibleName(QStringLiteral("Project order"));
    layout->addWidget(orderButton);
    layout->addStretch(1);
    // The tag filter is an optional service. Without it the controls that depend on it are still
    // built and merely hidden, so m_tokenField and m_toggleArchiveButton remain valid pointers for
    // the other methods.
    if (ProjectTagFilter* filter = m_services.tagFilter) {
        filter->setTokenField(m_tokenField);
        connect(tagsButton, &QToolButton::clicked, this, [filter, tagsButton] { filter->showTagFilterViewController(tagsButton); });
        connect(clearTagsButton, &QToolButton::clicked, this, &NSTableProjects::clearProjectTags);
        // The button shows what the filter shows; the filter's notice sets it.
        connect(m_toggleArchiveButton, &QToolButton::clicked, this, [this, filter] {
            // A checkable button has already flipped its state when clicked arrives. Flipping it
            // back keeps the old state until the filter's notice reports the new one through
            // archivedTag, so the button does not run ahead of the filter.
            m_toggleArchiveButton->setChecked(!m_toggleArchiveButton->isChecked());
            filter->toggleArchived();
        });
    } else {
        m_tokenField->hide();
        tagsButton->hide();
        clearTagsButton->hide();
        m_toggleArchiveButton->hide();
    }
    connect(orderButton, &QToolButton::clicked, this, [this, orderButton] { showProjectOrderMenu(orderButton); });

    // While filters hide projects: how many the list shows, and a menu that shows them all again.
    m_counterButton = new QToolButton;
    m_counterButton->setObjectName(QStringLiteral("projectCounterButton"));
    m_counterButton->setAccessibleName(QStringLiteral("Hidden projects"));
    m_counterButton->setAutoRaise(true);
    m_counterButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* resetMenu = new QMenu(m_counterButton);
    resetMenu->setObjectName(QStringLiteral("projectResetFilterMenu"));
    resetMenu->addAction(QStringLiteral("Reset Filters"), this, [this] { m_window.resetAllFilters(); })
        ->setObjectName(QStringLiteral("resetProjectFiltersAction"));
    // With QToolButton's default delayed popup, holding the button down opens this menu, while a
    // plain click goes to the window's quick reset below.
    m_counterButton->setMenu(resetMenu);
    connect(m_counterButton, &QToolButton::clicked, this, [this] { m_window.showProjectResetFilterQuick(m_counterButton); });
    rows->addWidget(m_counterButton);
    // The message depends on the number of displayed projects, so it is refreshed on
    // rearrangement, insertion and removal. The direct call after the connections covers a list
    // that was filled before the widget existed.
    connect(m_displayed, &ArrayController::rearranged, this, &NSTableProjects::updateCounterButton);
    connect(m_displayed, &ArrayController::inserted, this, &NSTableProjects::updateCounterButton);
    connect(m_displayed, &ArrayController::removed, this, &NSTableProjects::updateCounterButton);
    updateCounterButton();
    m_tableView->setTopBar(bar);

    // Below the rows: the new project's "+", where the welcome tour points.
    auto* bottom = new QWidget;
    bottom->setObjectName(QStringLiteral("projectListBottomBar"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(4, 2, 4, 2);
    auto* newProject = new QToolButton;
    newProject->setObjectName(QStringLiteral("newProjectButton"));
    newProject->setText(QStringLiteral("+"));
    newProject->setAccessibleName(QStringLiteral("New Project"));
    newProject->setToolTip(QStringLiteral("New Project"));
    bottomLayout->addWidget(newProject);
    bottomLayout->addStretch(1);
    connect(newProject, &QToolButton::clicked, this, &NSTableProjects::newProjectRequested);
    m_tableView->setBottomBar(bottom);

    buildContextMenu();
}

// The entries look up their project when they are triggered, not when the menu is built, so one
// menu serves whichever row it was opened on. Just before it shows, fitProjectCommands adapts the
// delete and archive entries to that project.
void NSTableProjects::buildContextMenu()
{
    m_contextMenu = new QMenu(m_widget);
    m_contextMenu->setObjectName(QStringLiteral("projectListMenu"));
    QAction* newProject = m_contextMenu->addAction(QStringLiteral("New Project"), this, &NSTableProjects::newProjectRequested);
    newProject->setObjectName(QStringLiteral("newProjectAction"));
    QAction* remove = m_contextMenu->addAction(QStringLiteral("Delete project"), this, [this] { markProjectAsDeleted(); });
    remove->setObjectName(QStringLiteral("deleteProjectAction"));
    m_contextMenu->addSeparator();
    m_contextMenu->addAction(QStringLiteral("Clone Project"), this, [this] { cloneProject(projectForCommand(), true); })
        ->setObjectName(QStringLiteral("cloneProjectAction"));
    m_contextMenu->addAction(QStringLiteral("Clone Project Without Items"), this, [this] {
        cloneProject(projectForCommand(), false);
    })->setObjectName(QStringLiteral("cloneProjectWithoutItemsAction"));
    m_contextMenu->addSeparator();
    QAction* archive = m_contextMenu->addAction(QStringLiteral("Archive Project"), this, [this] {
        archiveProject(projectForCommand());
    });
    archive->setObjectName(QStringLiteral("archiveProjectAction"));
    QAction* unarchive = m_contextMenu->addAction(QStringLiteral("Unarchive Project"), this, [this] {
        unarchiveProject(projectForCommand());
    });
    unarchive->setObjectName(QStringLiteral("unarchiveProjectAction"));
    QAction* toggleArchived = m_contextMenu->addAction(QStringLiteral("Toggle showing archived projects"), this, [this] {
        if (m_services.tagFilter)
            m_services.tagFilter->toggleArchived();
    });
    toggleArchived->setObjectName(QStringLiteral("toggleArchivedAction"));
    toggleArchived->setVisible(m_services.tagFilter != nullptr);
    m_contextMenu->addAction(QStringLiteral("Archive Inactive Projects…"), this, [this] {
        recommendArchivingProjectsManually(true);
    })->setObjectName(QStringLiteral("archiveInactiveProjectsAction"));
    m_contextMenu->addSeparator();

    m_orderMenu = m_contextMenu->addMenu(QStringLiteral("order"));
    m_orderMenu->setObjectName(QStringLiteral("projectOrderMenu"));
    auto* orders = new QActionGroup(m_orderMenu);
    const QStringList titles{QStringLiteral("Manual"), QStringLiteral("Alphabetical"), QStringLiteral("Last modified")};
    // The position of a title is written to the defaults as the order value: picking the third
    // entry stores 2. The titles therefore have to follow the numbering of the order constants
    // that getSortDescriptor switches on.
    for (int order = 0; order < titles.size(); ++order) {
        QAction* entry = m_orderMenu->addAction(titles[order], this, [this, order] { changeOrderType(order); });
        entry->setCheckable(true);
        orders->addAction(entry);
    }
    // The check mark is read from the defaults whenever the menu opens, since the order can change
    // without this menu. A stored value that matches no position leaves the entries unchecked,
    // although getSortDescriptor then falls back to index order.
    connect(m_orderMenu, &QMenu::aboutToShow, this, [this] {
        const qint64 order = projectOrder(*m_window.services().defaults);
        const QList<QAction*> entries = m_orderMenu->actions();
        for (int index = 0; index < entries.size(); ++index)
            entries[index]->setChecked(index == order);
    });
    connect(m_contextMenu, &QMenu::aboutToShow, this,
            [this, remove, archive, unarchive] { fitProjectCommands(*remove, *archive, *unarchive); });
}

// The window makes its item filter after its project list; the list counts and colours by it from
// the window's start on.
void NSTableProjects::fetch()
{
    ObjectContext* context = m_window.managedObjectContext();
    if (!context)
        return;
    // A repeated fetch keeps the queue and the connection below, so the repaints do not multiply.
    if (!m_queue) {
        m_queue = new ProjectCountingQueue({context, &m_window.itemFilter(), m_services.clock}, this);
        // A search text colours the names that hold it.
        connect(&m_window.itemFilter(), &ItemFilter::filtersChanged, this, [this] {
            if (m_tableView)
                m_tableView->viewport()->update();
        });
    }
    // m_projects limits its request to active projects. m_displayed requests projects of every
    // state and leaves the choice to its filter predicate, so that predicate is set before the
    // request; reloadFilters then replaces it with the full one.
    m_projects->setFetchRequest(context, FetchRequest(TODOList::entityName(), activeProjects()));
    m_displayed->setFilterPredicate(activeProjects());
    m_displayed->setFetchRequest(context, FetchRequest(TODOList::entityName()));
    reloadFilters();
}

// ---- Queries ------------------------------------------------------------------------------------------

qint64 NSTableProjects::numProjects() const
{
    // Counts the active projects whatever the filters. The number of rows on screen is
    // m_displayed's count.
    return m_projects->count();
}

// Includes projects the filters hide, in index order even when the table is sorted otherwise.
QList<TODOList*> NSTableProjects::allProjects() const
{
    QList<TODOList*> projects;
    for (ManagedObject* object : m_projects->arrangedObjects())
        projects.append(static_cast<TODOList*>(object));
    return projects;
}

// Follows the rows of the table: filtered, and in the user's order.
QList<TODOList*> NSTableProjects::displayedProjects() const
{
    QList<TODOList*> projects;
    for (ManagedObject* object : m_displayed->arrangedObjects())
        projects.append(static_cast<TODOList*>(object));
    return projects;
}

// Callers count on null for a row outside the list: markProjectAsDeleted passes on -1 when there
// is no project, and the result is tested afterwards.
TODOList* NSTableProjects::getProjectAtRow(int row) const
{
    return static_cast<TODOList*>(m_displayed->objectAt(row));
}

TODOList* NSTableProjects::selectedProject() const
{
    // Several selected rows give null just as an empty selection does, so a command for a single
    // project has no target then.
    const ArrayController::Objects selected = m_displayed->selectedObjects();
    return selected.size() == 1 ? static_cast<TODOList*>(selected.first()) : nullptr;
}

// Every command acts on the project the user sees: the row of the context menu, or the selected
// project (whatever control sent the command).
TODOList* NSTableProjects::projectForCommand() const
{
    if (m_clickedRow >= 0)
        return getProjectAtRow(m_clickedRow);
    return selectedProject();
}

// ---- Selection ----------------------------------------------------------------------------------------

qint64 NSTableProjects::selectProject(TODOList* project)
{
    // The window decides whether the project view is shown.
    return selectProject(project, false);
}

// Selects the project's row and returns it, or returns kNotFound for null and for a project the
// filters hide; the filters themselves stay as they are. A project that is already selected is not
// selected again, the table merely takes the focus. The window turns to the project view on
// request, and only after the row was found.
qint64 NSTableProjects::findAndGoToProject(TODOList* project, bool showingTotalView)
{
    if (!project)
        return kNotFound;
    int row = -1;
    if (project == selectedProject()) {
        if (m_tableView)
            m_tableView->setFocus(Qt::OtherFocusReason);
        row = m_displayed->indexOf(project);
    } else {
        // The project itself first: the list holds it unless the project is a copy from another
        // context, which its URI finds. Comparing every row's URI costs more than the rest of
        // finding the row.
        const ArrayController::Objects& displayed = m_displayed->arrangedObjects();
        row = int(displayed.indexOf(project));
        if (row < 0) {
            const QUrl uri = project->objectID();
            for (int index = 0; index < displayed.size(); ++index)
                if (displayed[index]->isNamedBy(uri)) {
                    row = index;
                    break;
                }
        }
        if (row < 0)
            return kNotFound;
        // The selection has to change before the scrolling, because scrollToSelectedProject reads
        // the row back from the controller.
        m_displayed->setSelectionIndex(row);
        scrollToSelectedProject();
    }
    if (showingTotalView)
        m_window.showView(MainWindowController::ProjectView);
    return row;
}

// Loosens the tag filter step by step until the project has a row: the current tags, then no tags,
// then the archived tag alone. Take an archived project while the tag "work" is chosen, which it
// lacks: the first try fails, the second fails because reloadFilters leaves out archived projects,
// and the third finds it. The list then stays on the filter that succeeded.
qint64 NSTableProjects::selectProject(TODOList* project, bool showingTotalView)
{
    qint64 row = findAndGoToProject(project, showingTotalView);
    // A null project also ends here, so it cannot cost the user the chosen tags.
    if (row != kNotFound || !project || !m_services.tagFilter)
        return row;
    // Kept for the last step below, since filterAnyTags overwrites the choice the tag filter
    // holds.
    const QList<ListTag*> usersTags = m_services.tagFilter->getSelectedTags();
    if (!usersTags.isEmpty()) {
        filterAnyTags({});
        row = findAndGoToProject(project, showingTotalView);
        if (row != kNotFound)
            return row;
    }
    // An archived project shows among the archived ones.
    TagManager& tags = TagManager::sharedInstance();
    if (tags.list(project, kArchivedTagName)) {
        filterAnyTags({tags.getListTagForName(kArchivedTagName, m_window.managedObjectContext())});
        row = findAndGoToProject(project, showingTotalView);
        if (row != kNotFound)
            return row;
    }
    // The project cannot be shown at all: the list stays filtered as the user had it.
    if (m_services.tagFilter->getSelectedTags() != usersTags)
        filterAnyTags(usersTags);
    return kNotFound;
}

void NSTableProjects::deselectAll()
{
    m_displayed->clearSelection();
}

// Puts the keyboard focus on the table and makes sure a row is selected, as keyPressed works from
// the selected row. An empty list stays without a selection.
void NSTableProjects::makeFirstResponder()
{
    widget();
    m_tableView->setFocus(Qt::OtherFocusReason);
    selectFirstWhenNone();
    scrollToSelectedProject();
}

// Leaves an existing selection alone, even one of several rows, and does nothing on an empty list.
void NSTableProjects::selectFirstWhenNone()
{
    if (m_displayed->selectionIndexes().isEmpty() && m_displayed->count() > 0)
        m_displayed->setSelectionIndex(0);
}

void NSTableProjects::scrollToSelectedProject()
{
    // Calls can arrive before the widget is built, for instance from filterAnyTags, and a negative
    // row means that nothing is selected.
    const int row = m_displayed->selectionIndex();
    if (m_tableView && row >= 0)
        m_tableView->scrollTo(m_model->index(row, kNameColumn));
}

// Passes every change of selection on to listeners, but does further work only if the project
// differs from the last one remembered. An empty selection clears the label without forgetting
// that project, so going from A to nothing and back to A starts no second fetch or timer.
void NSTableProjects::selectionDidChange()
{
    Q_EMIT selectionChanged();
    TODOList* project = selectedProject();
    if (project == m_lastSelectedProject.get())
        return;
    // Cleared before fetchItemsIfNeeded, which may set a message for the new project.
    m_window.setNoQuadrantsMessageLabel(QString());
    if (!project)
        return;
    m_lastSelectedProject = project;
    fetchItemsIfNeeded(project);
    // A project changed by others stays marked until the user has looked at it for a moment.
    m_window.services().scheduler->callAfter(std::chrono::seconds(1), this, [shown = ObjectHandle<TODOList>(project)] {
        if (shown && !shown->isDeleted() && shown->highlight())
            shown->setHighlight(false);
    });
}

// Loads a project's contents when it is selected, provided it is marked for lazy fetching, has a
// valid id and there is a REST service. m_fetchingIDProjects holds the ids under way, so returning
// to a project before its answer arrives sends no second request.
void NSTableProjects::fetchItemsIfNeeded(TODOList* project)
{
    QXRestManager* rest = m_window.services().rest;
    if (!project->lazyFetch() || !project->isValidUniID() || !rest)
        return;
    // Id and name are copied for the callbacks, which may run when the project object is already
    // gone.
    const qint64 id = project->id_();
    const QString name = project->name();
    // Set even when a request is already under way, because selectionDidChange has just emptied
    // the label.
    m_window.setNoQuadrantsMessageLabel(QStringLiteral("Fetching project \"%1\"").arg(name));
    if (m_fetchingIDProjects.contains(id))
        return;
    m_fetchingIDProjects.insert(id);
    // The answer tells the quadrants only while the user still looks at this project.
    const auto stillSelected = [this, id] {
        const TODOList* selected = selectedProject();
        return selected && selected->id_() == id;
    };
    // The request can outlive the list. The QPointer turns null when the list is destroyed, and
    // both callbacks test it before touching a member. stillSelected holds a plain this, so it may
    // be called only after that test.
    QPointer<NSTableProjects> self(this);
    rest->getProjectWithID(
        id, true,
        [self, id, stillSelected](TODOList* fetched) {
            if (!self)
                return;
            self->m_fetchingIDProjects.remove(id);
            // An answer without a project leaves the mark in place, so a later selection asks
            // again.
            if (fetched)
                fetched->setLazyFetch(false);
            // The contents that arrived can decide whether the project passes the filter on empty
            // projects, so the predicate is applied afresh.
            self->reloadFilters();
            if (stillSelected())
                self->m_window.setNoQuadrantsMessageLabel(QString());
        },
        [self, id, name, stillSelected](const std::optional<SyncError>&) {
            if (!self)
                return;
            // The id must leave the set on failure too, or the project could not be requested
            // again. Its lazy mark stays, so selecting another project and coming back makes a new
            // attempt.
            self->m_fetchingIDProjects.remove(id);
            if (stillSelected())
                self->m_window.setNoQuadrantsMessageLabel(
                    QStringLiteral("At this moment, we cannot fetch project \"%1\"").arg(name));
        });
}

// Text and colour come from a registered value transformer that is given the displayed count. An
// empty text hides the button, so it is the transformer that decides when there is something to
// report.
void NSTableProjects::updateCounterButton()
{
    if (!m_counterButton)
        return;
    const AttributedText message = ValueTransformerRegistry::shared()
                                       .transformedValue(QStringLiteral("FilterProjectMessageValueTransformer"),
                                                         QVariant::fromValue(qint64(m_displayed->count())))
                                       .value<AttributedText>();
    m_counterButton->setText(message.text);
    QPalette palette = m_counterButton->palette();
    palette.setColor(QPalette::ButtonText, message.foreground.value_or(palette.color(QPalette::ButtonText)));
    m_counterButton->setPalette(palette);
    m_counterButton->setVisible(!message.text.isEmpty());
}

// ---- Creation and copies ------------------------------------------------------------------------------

TODOList* NSTableProjects::addNewProject(const QString& name)
{
    // The window's first project of an installation is the one it shows.
    TODOList* project = addNewProjectWithName(name, nullptr);
    selectFirstWhenNone();
    return project;
}

// A null template is passed on to the factory as it is; addNewProject uses that for a project made
// from a name alone.
TODOList* NSTableProjects::addNewProjectWithName(const QString& name, const QuadrantTemplate* quadrantTemplate)
{
    NewProjectFactory factory({m_window.myDocument(), [this] { m_window.clearFilters(); }});
    TODOList* project = factory.addNewProject(name, quadrantTemplate);
    // Both controllers are rearranged at once, so that the new project can have a row when the
    // caller looks for it. findAndEditProject gives up on a project without one.
    m_projects->rearrangeObjects();
    m_displayed->rearrangeObjects();
    return project;
}

TODOList* NSTableProjects::addNewProjectWithTemplate(const QuadrantTemplate& quadrantTemplate)
{
    // The filters go first, because a new project that lacks the chosen tags would have no row to
    // open for typing.
    clearAllFilters();
    // A name being typed is ended (and kept) before the new project takes the focus.
    widget();
    m_tableView->setFocus(Qt::OtherFocusReason);
    TODOList* project = addNewProjectWithName(quadrantTemplate.title, &quadrantTemplate);
    findAndEditProject(project);
    return project;
}

// Selects the project's row and opens an editor over its name cell. Nothing happens for null or
// for a project the filters hide.
void NSTableProjects::findAndEditProject(TODOList* project)
{
    const int row = m_displayed->indexOf(project);
    if (!project || row < 0)
        return;
    // Read before the selection moves, as it is the project the user is leaving; it goes to the
    // navigation controller at the end.
    TODOList* previous = selectedProject();
    m_displayed->setSelectionIndex(row);
    widget();
    const QModelIndex index = m_model->index(row, kNameColumn);
    // Scrolling comes before visualRect is asked. The rectangle is in viewport coordinates, so a
    // later scroll would leave the editor away from its row.
    m_tableView->scrollTo(index);
    FTextField* editor = nameCell(project)->createEditor(m_tableView->viewport(), m_tableView->visualRect(index));
    editor->setFocus(Qt::OtherFocusReason);
    if (previous)
        m_window.navigationController().visit(previous, false);
}

void NSTableProjects::cloneProject(TODOList* project, bool withItems)
{
    if (!project)
        return;
    // With a tag still chosen, the copy could be filtered out, and findAndEditProject would find
    // no row for it.
    filterAnyTags({});
    TODOList* copy = m_window.cloneList(project, withItems);
    // The copy is new to the store: the shown list fetches it before its name opens for typing
    // (a copy without items brings no other change that would have made the list fetch again).
    m_displayed->rearrangeObjects();
    findAndEditProject(copy);
}

// ---- Deletion and archive -----------------------------------------------------------------------------

void NSTableProjects::markProject(TODOList* project, int state)
{
    if (!project)
        return;
    // The row is noted before the state changes, since a project that leaves the list takes its
    // row with it. For a project that is not selected it is -1, which leaves the selection to the
    // controller.
    const int row = project == selectedProject() ? m_displayed->indexOf(project) : -1;
    project->setState(state);
    m_projects->rearrangeObjects();
    m_displayed->rearrangeObjects();
    // The selection moves to the row that slid into the gap, or to the new last one. With five
    // rows and row 4 gone, the count is 4 and min(4, 3) gives row 3; with row 1 gone, row 1 now
    // holds the former row 2.
    if (row >= 0 && m_displayed->selectionIndexes().isEmpty() && m_displayed->count() > 0)
        m_displayed->setSelectionIndex(std::min(row, m_displayed->count() - 1));
}

void NSTableProjects::markProjectAsDeleted()
{
    TODOList* project = projectForCommand();
    // A missing project becomes row -1, which ends in the warning of markProjectAsDeletedInRow
    // without a question to the user.
    markProjectAsDeletedInRow(project ? m_displayed->indexOf(project) : -1);
}

void NSTableProjects::markProjectAsDeletedInRow(int row)
{
    TODOList* project = getProjectAtRow(row);
    if (!project) {
        qWarning("Cannot delete more than one list at a time");
        return;
    }
    // The answer is itself the state to store, so kKeep is the one value that must not reach
    // markProject.
    const int state = userConfirmsProjectDeletion(project);
    if (state == ProjectDeletion::kKeep)
        return;
    markProject(project, state);
    // Takes the place of the deleted row whichever project was selected before, whereas
    // markProject acts only if the deleted project was the selected one.
    if (m_displayed->count() > 0)
        m_displayed->setSelectionIndex(std::min(row, m_displayed->count() - 1));
    scrollToSelectedProject();
}

int NSTableProjects::userConfirmsProjectDeletion(TODOList* project)
{
    if (!project)
        return ProjectDeletion::kKeep;
    return ProjectDeletion::userConfirmsProjectDeletion(*m_window.services().alerts, *project, signedInUsername(),
                                                        ownerCount(project));
}

QString NSTableProjects::deleteCommandTitle() const
{
    const TODOList* project = projectForCommand();
    return ProjectDeletion::deleteCommandTitle(project, signedInUsername(), project ? ownerCount(project) : 0);
}

// Runs as the context menu opens. Either Archive or Unarchive is visible, not both: Unarchive for
// an archived project, Archive otherwise, greyed out when there is no project at all.
void NSTableProjects::fitProjectCommands(QAction& remove, QAction& archive, QAction& unarchive) const
{
    TODOList* project = projectForCommand();
    remove.setText(deleteCommandTitle());
    remove.setEnabled(project);
    const bool archived = project && project->isArchived();
    archive.setVisible(!archived);
    archive.setEnabled(project);
    unarchive.setVisible(archived);
}

QString NSTableProjects::signedInUsername() const
{
    const std::optional<User> user = m_window.services().account->signedInUser();
    return user ? user->username : QString();
}

// Zero without a collaboration service. The figure comes from the cached owners, so it is as
// recent as that cache.
int NSTableProjects::ownerCount(const TODOList* project) const
{
    return m_services.collaboration ? int(m_services.collaboration->getCachedOwnersForProject(project).size()) : 0;
}

void NSTableProjects::archiveProject(TODOList* project)
{
    if (!project)
        return;
    ProjectArchive::archiveProject(project);
    // Archiving affects whether a project passes the predicate, so the filters are applied again
    // at once: unless the archived tag is chosen, a project that now carries it drops out of the
    // list.
    reloadFilters();
}

void NSTableProjects::unarchiveProject(TODOList* project)
{
    if (!project)
        return;
    ProjectArchive::unarchiveProject(project);
    reloadFilters();
}

// setChecked sends no clicked signal, so showing the filter's state here does not toggle the
// filter again. The notice may come before the button is built, hence the test.
void NSTableProjects::archivedTag(bool shown)
{
    if (m_toggleArchiveButton)
        m_toggleArchiveButton->setChecked(shown);
}

// The menu command passes true, and the first click on a row passes false.
void NSTableProjects::recommendArchivingProjectsManually(bool manual)
{
    m_archiveAdvice.recommendArchivingProjects(manual);
}

// ---- Filters and order --------------------------------------------------------------------------------

QString NSTableProjects::searchText() const
{
    // Lower-cased and trimmed for nameCell, which looks for it in the lower-cased project name.
    return m_window.itemFilter().searchString().toLower().trimmed();
}

// Builds the display predicate anew from the active state, the chosen tags, the archive rule and
// the rule on empty projects, which must all hold. The tags among themselves are alternatives:
// with "home" and "work" chosen, a project with either one passes, unless it also carries the
// archived tag, which was not chosen.
void NSTableProjects::reloadFilters()
{
    // Taken before the predicate changes, since refiltering can drop the selection. The first of
    // several selected projects is enough, because a single row is selected at the end.
    TODOList* remembered = nullptr;
    if (const ArrayController::Objects selected = m_displayed->selectedObjects(); !selected.isEmpty())
        remembered = static_cast<TODOList*>(selected.first());

    const QSet<QString> names = m_services.tagFilter ? m_services.tagFilter->getSelectedTagNames() : QSet<QString>();
    Predicate predicate = activeProjects();
    if (!names.isEmpty())
        predicate = predicate && Predicate::anyKey(kTagNames).in(variantList(names));
    // Archived projects show only while their tag is chosen.
    ObjectContext* context = m_window.managedObjectContext();
    // As long as the archived tag does not exist there is no project that could carry it, and the
    // extra condition is left out.
    if (!names.contains(kArchivedTagName) && TagManager::sharedInstance().existsListTagForName(kArchivedTagName, context))
        predicate = predicate && !Predicate::anyKey(kTagNames).in({kArchivedTagName});
    m_window.setIsShowingArchived(names.contains(kArchivedTagName));
    // Applies only while the item filter is at work and the user has chosen to hide empty
    // projects. A name containing the search text counts as an alternative to the item test, so a
    // project can be found by its name even if that test would drop it.
    if (m_window.itemFilter().isFiltering() && m_window.services().defaults->boolValue(kHideEmptyProjects)) {
        Predicate withItems = m_services.emptyProjectPredicate ? m_services.emptyProjectPredicate() : Predicate();
        const QString search = m_window.itemFilter().searchString();
        if (!search.isEmpty())
            withItems = Predicate::key(QStringLiteral("name")).contains(search, Predicate::CaseInsensitive) || withItems;
        predicate = predicate && withItems;
    }
    m_displayed->setFilterPredicate(predicate);

    // While the projects table is active, a list with rows keeps a selection. If the remembered
    // project is now hidden, indexOf gives -1, which max raises to 0, so the first row is taken.
    // Otherwise the selection is left to the controller.
    if (m_window.projectsTableIsActive() && m_displayed->count() > 0) {
        const int row = remembered ? m_displayed->indexOf(remembered) : 0;
        m_displayed->setSelectionIndex(std::max(row, 0));
    }
}

void NSTableProjects::rearrange()
{
    m_projects->rearrangeObjects();
    reloadFilters();
}

// Applies a choice of tags to the window's archived flag, the tag filter and the list; an empty
// list of tags clears the choice. m_filteringTags breaks the circle: when setSelectedTags leads
// back here, the inner call returns at once and the outer one finishes the work.
void NSTableProjects::filterAnyTags(const QList<ListTag*>& tags)
{
    // The tag filter tells the window of its new choice, and the window tells the list.
    if (m_filteringTags)
        return;
    m_filteringTags = true;
    QSet<QString> names;
    for (const ListTag* tag : tags)
        names.insert(tag->name());
    m_window.setIsShowingArchived(names.contains(kArchivedTagName));
    // Kept for canStartDrag, as permission to drag rows depends on it.
    m_isFilteringWithTags = !names.isEmpty();
    if (m_services.tagFilter)
        m_services.tagFilter->setSelectedTags(tags);
    // Has to come after setSelectedTags, because reloadFilters asks the tag filter for the chosen
    // names and does not see the argument of this method.
    reloadFilters();
    selectFirstWhenNone();
    scrollToSelectedProject();
    m_filteringTags = false;
}

// Drops the chosen tags; the search text of the item filter is not touched here.
void NSTableProjects::clearAllFilters()
{
    filterAnyTags({});
    // filterAnyTags returns without reloading when a tag change is already under way; this call
    // rebuilds the predicate in that case too.
    reloadFilters();
}

void NSTableProjects::clearProjectTags()
{
    if (m_services.tagFilter)
        m_services.tagFilter->reset();
    widget();
    m_tokenField->setFocus(Qt::OtherFocusReason);
}

// Brings back the tags stored by saveInitialSelectedTags. If nothing was ever stored, the window
// is told that archived projects are hidden, and the filters stay as they are.
void NSTableProjects::loadInitialSelectedTags()
{
    const UserDefaults& defaults = *m_window.services().defaults;
    if (!defaults.contains(kLastSelectedTagNames)) {
        m_window.setIsShowingArchived(false);
        return;
    }
    const QStringList names = defaults.value(kLastSelectedTagNames).toStringList();
    m_window.setIsShowingArchived(names.contains(kArchivedTagName));
    if (!m_services.tagFilter)
        return;
    // The token field exists only once the widget is built, and it is filled next.
    widget();
    m_tokenField->setTokens(names);
    m_services.tagFilter->updateTags(names);
    // Asks the filter which tags it took on instead of testing the stored names, since a stored
    // name need not match a tag that still exists.
    m_isFilteringWithTags = !m_services.tagFilter->getSelectedTags().isEmpty();
    reloadFilters();
}

// Names are stored rather than tag objects, so that the choice can be matched with the tags again
// in a later run.
void NSTableProjects::saveInitialSelectedTags()
{
    if (m_services.tagFilter)
        m_window.services().defaults->setValue(kLastSelectedTagNames,
                                               sortedNames(m_services.tagFilter->getSelectedTagNames()));
}

qint64 NSTableProjects::projectOrder(const UserDefaults& defaults)
{
    return defaults.integerValue(kProjectOrderValue);
}

// The second field gives the direction: names ascend, while time stamps and indices descend, which
// puts the latest change or the highest index on top.
SortDescriptor NSTableProjects::getSortDescriptor(const UserDefaults& defaults)
{
    switch (projectOrder(defaults)) {
    case LastModifiedOrder:
        return SortDescriptor{QStringLiteral("timestamp"), false, Predicate::None, {}};
    case AlphabeticalOrder:
        // Lower-casing and the locale's rules put "apple" before "Banana"; a comparison by
        // character code would place the capital B first.
        return SortDescriptor{QStringLiteral("name"), true, Predicate::None,
                              [](const ManagedObject& a, const ManagedObject& b) {
                                  return QString::localeAwareCompare(static_cast<const TODOList&>(a).name().toLower(),
                                                                     static_cast<const TODOList&>(b).name().toLower());
                              }};
    // Covers the manual order and also any stored value that matches no known order.
    default:
        return SortDescriptor{QStringLiteral("index"), false, Predicate::None, {}};
    }
}

// The user's order goes to m_displayed alone. m_projects keeps its index order and is only sorted
// afresh, so that indices changed in the meantime take effect.
void NSTableProjects::applyOrder()
{
    m_displayed->setSortDescriptors({getSortDescriptor(*m_window.services().defaults)});
    m_projects->rearrangeObjects();
}

void NSTableProjects::updateProjectsSortDescriptors()
{
    applyOrder();
    // After sorting, the selected project may have moved to a row outside the visible part.
    scrollToSelectedProject();
    m_window.updateProjectsSortDescriptor();
}

// Places the clone right before its source and renumbers the indices. The other orders do not sort
// by index, so nothing is done for them.
void NSTableProjects::adjustIndicesForClone(TODOList* clone, TODOList* source)
{
    if (projectOrder(*m_window.services().defaults) != ManualOrder)
        return;
    m_projects->rearrangeObjects();
    QList<TODOList*> order = allProjects();
    // The clone is taken out before the source is looked up, as its removal can shift the source's
    // row. From A, B, C with a clone of B, the source is at 1, and inserting there gives A, clone,
    // B, C. A source that is not in the list puts the clone first.
    order.removeAll(clone);
    const qsizetype sourceRow = order.indexOf(source);
    order.insert(sourceRow < 0 ? 0 : sourceRow, clone);
    IndexAdjuster::adjustListIndices(order);
}

void NSTableProjects::showProjectOrderMenu(QWidget* sender)
{
    // The order menu is made together with the widget, so the widget has to exist before the menu
    // can open.
    widget();
    m_orderMenu->popup(sender ? sender->mapToGlobal(QPoint(0, sender->height())) : QCursor::pos());
}

// Sorts nothing itself: the valueChanged listener set up in the constructor reacts to the stored
// value and calls updateProjectsSortDescriptors.
void NSTableProjects::changeOrderType(int order)
{
    m_window.services().defaults->setValue(kProjectOrderValue, order);
}

// ---- Cells --------------------------------------------------------------------------------------------

ProjectCountersTableCellView* NSTableProjects::counterCell(TODOList* project)
{
    // The lookup adds a null entry for a project seen for the first time, and the reference lets
    // the new cell be stored in that entry. A cell stays until its project is reported as deleted;
    // the rest are children of the list and go with it.
    ProjectCountersTableCellView*& cell = m_projectCountersCellCache[project];
    if (!cell) {
        cell = new ProjectCountersTableCellView(this);
        cell->setQueue(m_queue);
        // cell is a reference into the cache, but capturing it by value copies the pointer, so the
        // lambda does not depend on where the entry lies in the cache.
        connect(cell, &ProjectCountersTableCellView::needsDisplay, this, [this, cell] {
            // The row is looked up when the signal arrives, because sorting and filtering move
            // projects about; a hidden project has no row to repaint.
            const int row = m_displayed->indexOf(cell->project());
            if (m_tableView && row >= 0)
                m_tableView->update(m_model->index(row, kCounterColumn));
        });
    }
    cell->setProject(project);
    return cell;
}

// Caches cells in the same way as counterCell. The colour is worked out at every call, since the
// search text can change while the cell stays cached.
NameProjectTableCellView* NSTableProjects::nameCell(TODOList* project)
{
    NameProjectTableCellView*& cell = m_nameProjectCellCache[project];
    if (!cell) {
        cell = new NameProjectTableCellView({m_window.services().defaults, m_window.services().rest}, this);
        cell->setProject(project);
        connect(cell, &NameProjectTableCellView::needsDisplay, this, [this, cell] {
            const int row = m_displayed->indexOf(cell->project());
            if (m_tableView && row >= 0)
                m_tableView->update(m_model->index(row, kNameColumn));
        });
        // When typing ends, the focus returns to the table, so that the keys act on its rows
        // again.
        connect(cell, &NameProjectTableCellView::editingEnded, this, [this] {
            if (m_tableView)
                m_tableView->setFocus(Qt::OtherFocusReason);
        });
    }
    // The name is red while it holds the search text.
    const QString search = searchText();
    cell->setNameColor(!search.isEmpty() && project->name().toLower().contains(search) ? Qt::red : Qt::black);
    return cell;
}

// ---- What the table view reports ----------------------------------------------------------------------

void NSTableProjects::rowClicked()
{
    m_window.showView(MainWindowController::ProjectView);
    m_window.selectItem(nullptr, false);
    // Archiving advice is offered once in the life of this list, after the first click on a row.
    // The flag is set before the call is scheduled, so a second click cannot queue another, and
    // the zero delay lets the click be dealt with first.
    if (!m_archiveAdviceGiven) {
        m_archiveAdviceGiven = true;
        m_window.services().scheduler->callAfter(std::chrono::milliseconds(0), this,
                                                 [this] { recommendArchivingProjectsManually(false); });
    }
}

void NSTableProjects::emptySpaceClicked()
{
    // Waits for the next turn of the event loop, because the table's own handling of the click may
    // still clear the selection.
    m_window.services().scheduler->callAfter(std::chrono::milliseconds(0), this, [this] { selectFirstWhenNone(); });
}

void NSTableProjects::emptySpaceDoubleClicked()
{
    Q_EMIT newProjectRequested();
}

void NSTableProjects::becameFirstResponder()
{
    TODOList* project = selectedProject();
    if (!project)
        return;
    // Delayed until the focus change is over. The handle and the tests inside cover a project
    // deleted in between.
    m_window.services().scheduler->callAfter(std::chrono::milliseconds(0), this, [this, shown = ObjectHandle<TODOList>(project)] {
        if (shown && !shown->isDeleted())
            m_window.navigationController().visit(shown, true);
    });
}

// True means the key was used up here, false leaves it to the caller. Up and Down therefore leave
// the list only at its first and last row, where the toolbar choices take over; with three
// projects that is row 0 for Up and row 2 for Down. Elsewhere they just make sure the project view
// is shown.
bool NSTableProjects::keyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    Q_UNUSED(modifiers);
    const int row = m_displayed->selectionIndex();
    switch (key) {
    case Qt::Key_Space:
        m_window.toggleFeed();
        return false;
    case Qt::Key_Right:
        m_window.enableCenter();
        return true;
    case Qt::Key_Up:
        if (row == 0) {
            m_window.enableToolbarChoicesWithViewType(4);
            return true;
        }
        m_window.showView(MainWindowController::ProjectView);
        return false;
    case Qt::Key_Down:
        if (row == m_displayed->count() - 1) {
            m_window.enableToolbarChoicesWithViewType(0);
            return true;
        }
        m_window.showView(MainWindowController::ProjectView);
        return false;
    default:
        return false;
    }
}

bool NSTableProjects::canStartDrag() const
{
    // Both the stored order and the tag filter bear on the answer, since they settle whether the
    // rows on screen are the whole list in index order.
    return ProjectListDragAndDrop::canStartDrag(projectOrder(*m_window.services().defaults), m_isFilteringWithTags);
}

QMimeData* NSTableProjects::dragData(const QList<int>& rows) const
{
    return m_dragAndDrop.dragData(rows);
}

// Drops outside the existing rows are refused, and dragged project rows are offered a move. Other
// data is offered a link to the project under the pointer, which is selected and shown at once, so
// the selection already changes while the user is still dragging.
Qt::DropAction NSTableProjects::validateDrop(const QMimeData& data, const ProjectListDragAndDrop::Target& target)
{
    if (target.row < 0 || target.row >= m_displayed->count())
        return Qt::IgnoreAction;
    if (ProjectListDragAndDrop::hasProjectRows(data))
        return Qt::MoveAction;
    m_window.showView(MainWindowController::ProjectView);
    m_window.selectItem(nullptr, false);
    m_displayed->setSelectionIndex(target.row);
    return Qt::LinkAction;
}

bool NSTableProjects::acceptDrop(const QMimeData& data, const ProjectListDragAndDrop::Target& target)
{
    return m_dragAndDrop.acceptDrop(data, target);
}
