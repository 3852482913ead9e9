// The project list in the main window on a store of its own: which projects it shows (tags,
// archive, state, the item filter with hidden empty projects), its three orders, selecting hidden
// projects, deleting rows, and reordering by dragging with the rows' indexes kept descending.
#include "tests/ui_main/MainWindowFixture.h"

#include "model/ListTag.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/Popover.h"
#include "ui/item/EmptyProjectPredicate.h"
#include "ui/item/ProjectTagFilterViewController.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectArchive.h"
#include "ui/lists/ProjectListDragAndDrop.h"
#include "ui/lists/ProjectsTableView.h"
#include "tests/support/WindowPartStandIns.h"

#include <QApplication>
#include <QMimeData>
#include <QScrollBar>
#include <QWheelEvent>

#include <memory>

namespace {

// An item filter that narrows to items whose name holds the search text.
class SearchFilter : public ItemFilterStandIn
{
public:
    using ItemFilterStandIn::ItemFilterStandIn;
    Predicate userFilterPredicate() const override
    {
        // An empty search gives a default Predicate, so nothing is narrowed. Otherwise case is
        // ignored: "ROSE" finds an item named "Plant roses".
        return search.isEmpty() ? Predicate() : Predicate::key(QStringLiteral("name")).contains(search, Predicate::CaseInsensitive);
    }
    bool isFiltering() const override { return !search.isEmpty(); }
    QString searchString() const override { return search; }

    // Tests write this directly, which tells the list nothing: they call rearrange() afterwards to
    // have the new text take effect.
    QString search;
};

// Each test makes its projects in the store, starts the window with startList(), then compares
// what the list displays. Projects made after the start show only once the list is rearranged, as
// the drop test does.
class ProjectListTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Set before startList() makes the window. The tests compare the complete list of names,
        // so a project they did not make themselves would fail them.
        defaults.setValue(MainWindowController::kAddedMyProject, true);
    }

    // Starts the window with this fixture's own factories for the item filter and the project
    // list. The factories also store what they make, so `filter`, `tagFilter` and `list` can be
    // used only after this returns.
    void startList()
    {
        MainWindowParts parts;
        parts.itemFilter = [this](MainWindowController&) { return filter = new SearchFilter; };
        parts.projectList = [this](MainWindowController& owner) {
            tagFilter = new ProjectTagFilterViewController(owner.managedObjectContext(), alerts, &owner);
            NSTableProjects::Services services;
            services.tagFilter = tagFilter;
            // The item filter is looked up inside the inner function, when the predicate is
            // evaluated and not when the list is made, so a search text changed later is seen.
            services.emptyProjectPredicate = [&owner] {
                return EmptyProjectPredicate(*owner.myDocument(), [&owner] { return owner.itemFilter().userFilterPredicate(); })
                    .predicate();
            };
            return list = new NSTableProjects(owner, services);
        };
        startAndFinish(parts);
    }

    // The defaults give an active project. A state other than 0 keeps it out of the list, as the
    // tests with states 1 and 2 show. Nothing is saved or announced here.
    TODOList* project(const QString& name, int index, qint64 timestamp = 0, int state = 0)
    {
        TODOList* made = document->newProject();
        made->setName(name);
        made->setIndex(index);
        made->setTimestamp(timestamp);
        made->setState(state);
        return made;
    }

    // Names from the top row to the bottom one, so a comparison checks the order as well as which
    // projects are there.
    QStringList shown() const
    {
        QStringList names;
        for (const TODOList* shownProject : list->displayedProjects())
            names << shownProject->name();
        return names;
    }
    QList<int> shownIndexes() const
    {
        QList<int> indexes;
        for (const TODOList* shownProject : list->displayedProjects())
            indexes << shownProject->index();
        return indexes;
    }

    // The caller owns what dragData() returns; the unique_ptr frees it when the test is done with
    // the drag.
    std::unique_ptr<QMimeData> dragOf(const QList<int>& rows) const { return std::unique_ptr<QMimeData>(list->dragData(rows)); }

    NSTableProjects* list = nullptr;
    ProjectTagFilterViewController* tagFilter = nullptr;
    SearchFilter* filter = nullptr;
};

// The indexes, names and timestamps are chosen so that each of the three orders gives a different
// list. Manual puts the highest index first (3000, 2000, 1000), last modified the highest
// timestamp (300, 200, 100).
TEST_F(ProjectListTest, KeepsTheProjectsInTheChosenOrder)
{
    project(QStringLiteral("banana"), 2000, 300);
    project(QStringLiteral("Apple"), 1000, 100);
    project(QStringLiteral("cherry"), 3000, 200);
    startList();

    struct OrderCase
    {
        int order;
        QStringList names;
    };
    const QList<OrderCase> cases{
        {NSTableProjects::ManualOrder, {"cherry", "banana", "Apple"}},
        {NSTableProjects::AlphabeticalOrder, {"Apple", "banana", "cherry"}},
        {NSTableProjects::LastModifiedOrder, {"banana", "cherry", "Apple"}},
        {7, {"cherry", "banana", "Apple"}}, // an unknown order is the manual one
    };
    // The cases run on one list, so their sequence matters: order 7 comes after the last modified
    // order, and a list that merely ignored it would still begin with "banana".
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.order);
        list->changeOrderType(c.order);
        EXPECT_EQ(shown(), c.names);
    }
}

TEST_F(ProjectListTest, ShowsActiveProjectsThroughTheTagFilterAndArchivedOnesOnlyWhenAsked)
{
    TODOList* home = project(QStringLiteral("Home"), 3000);
    TODOList* work = project(QStringLiteral("Work"), 2000);
    TODOList* old = project(QStringLiteral("Old"), 1000);
    TODOList* gone = project(QStringLiteral("Gone"), 500, 0, 1);
    ListTag* tag = document->newTagWithName(QStringLiteral("family"), home);
    ProjectArchive::archiveProject(old);
    startList();
    EXPECT_EQ(shown(), (QStringList{"Home", "Work"}));

    // Only Home carries the tag, so Work disappears although it is active.
    list->filterAnyTags({tag});
    EXPECT_EQ(shown(), QStringList{"Home"});
    EXPECT_TRUE(list->isFilteringWithTags());

    // Selecting a project the tags hide clears the tags; an archived one shows the archived projects.
    EXPECT_EQ(list->selectProject(work), 1);
    EXPECT_EQ(shown(), (QStringList{"Home", "Work"}));
    // Only a found row is asked for here, not which one; the next two checks show that Old is
    // alone in the list and selected.
    EXPECT_GE(list->selectProject(old), 0);
    EXPECT_EQ(shown(), QStringList{"Old"});
    EXPECT_EQ(list->selectedProject(), old);
    // Gone has state 1, so it can't be brought into view the way the hidden Work and the archived
    // Old were.
    EXPECT_EQ(list->selectProject(gone), ProjectListView::kNotFound);
    // Home, Work and Old count although only Old is displayed at this point; Gone does not.
    EXPECT_EQ(list->numProjects(), 3);
}

// Each project covers one reason. Garden has a matching item, Roses and more matches by its own
// name though its item "Water" does not, Kitchen has neither, and Remote has no items here but is
// marked as fetched lazily.
TEST_F(ProjectListTest, WithEmptyProjectsHiddenAProjectStaysForAMatchingItemOrNameOrItemsNotDownloaded)
{
    TODOList* garden = project(QStringLiteral("Garden"), 4000);
    document->newItemForProject(garden, QStringLiteral("Plant roses"), 0, 1);
    TODOList* roses = project(QStringLiteral("Roses and more"), 3000);
    document->newItemForProject(roses, QStringLiteral("Water"), 0, 1);
    TODOList* kitchen = project(QStringLiteral("Kitchen"), 2000);
    document->newItemForProject(kitchen, QStringLiteral("Paint"), 0, 1);
    TODOList* remote = project(QStringLiteral("Remote"), 1000);
    remote->setLazyFetch(true);
    startList();

    filter->search = QStringLiteral("ROSE");
    list->rearrange();
    EXPECT_EQ(shown(), (QStringList{"Garden", "Roses and more", "Kitchen", "Remote"})) << "the setting is off";

    defaults.setValue(NSTableProjects::kHideEmptyProjects, true);
    list->rearrange();
    EXPECT_EQ(shown(), (QStringList{"Garden", "Roses and more", "Remote"}));

    // With no search text Kitchen's item "Paint" counts again, so all four projects return while
    // the setting stays on.
    filter->search.clear();
    list->rearrange();
    EXPECT_EQ(shown().size(), 4);
}

TEST_F(ProjectListTest, DeletingTheLastRowSelectsTheNewLastRowAndTheOnlyProjectLeavesNoSelection)
{
    project(QStringLiteral("A"), 3000);
    TODOList* b = project(QStringLiteral("B"), 2000);
    TODOList* c = project(QStringLiteral("C"), 1000);
    startList();

    list->selectProject(c);
    // C was the last of three rows. Its row number no longer exists afterwards, so the selection
    // has to move up to B.
    list->markProject(c, 1);
    EXPECT_EQ(list->selectedProject(), b);
    EXPECT_EQ(shown(), (QStringList{"A", "B"}));

    for (TODOList* left : list->displayedProjects())
        if (left != b)
            list->markProject(left, 1);
    // Selected again so that the project about to go is surely the selected one, whatever removing
    // A did to the selection.
    list->selectProject(b);
    // State 2 takes a project off the list just as state 1 did above. No row is left to select,
    // hence the null selection.
    list->markProject(b, 2);
    EXPECT_EQ(list->selectedProject(), nullptr);
    EXPECT_TRUE(shown().isEmpty());
}

TEST_F(ProjectListTest, ADragStartsOnlyWhereItsDropCanShow)
{
    EXPECT_TRUE(ProjectListDragAndDrop::canStartDrag(NSTableProjects::ManualOrder, false));
    EXPECT_TRUE(ProjectListDragAndDrop::canStartDrag(NSTableProjects::LastModifiedOrder, false));
    // An unknown order sorts as the manual one, so it has to allow dragging as the manual one
    // does.
    EXPECT_TRUE(ProjectListDragAndDrop::canStartDrag(7, false));
    EXPECT_FALSE(ProjectListDragAndDrop::canStartDrag(NSTableProjects::AlphabeticalOrder, false));
    EXPECT_FALSE(ProjectListDragAndDrop::canStartDrag(NSTableProjects::ManualOrder, true));
}

TEST_F(ProjectListTest, ADroppedProjectGoesBeforeARowAboveItsOwnAndAfterARowBelowAndIndexesKeepDescending)
{
    struct DropCase
    {
        const char* name;
        int dragged;
        // A row and whether the drop falls in the gap above it. {2, true} means between rows 1 and
        // 2, {2, false} means onto row 2 itself, and row 5 lies below the last of the five rows.
        ProjectListDragAndDrop::Target target;
        bool performed;
        QStringList names;
        int gap = 10; // between the indexes of neighbours before the drop
    };
    const QList<DropCase> cases{
        {"row 3 onto row 1", 3, {1, false}, true, {"P0", "P3", "P1", "P2", "P4"}},
        {"row 1 onto row 3", 1, {3, false}, true, {"P0", "P2", "P3", "P1", "P4"}},
        {"row 3 between rows 1 and 2", 3, {2, true}, true, {"P0", "P1", "P3", "P2", "P4"}},
        {"onto its own row", 2, {2, false}, false, {"P0", "P1", "P2", "P3", "P4"}},
        {"below the last row", 2, {5, false}, false, {"P0", "P1", "P2", "P3", "P4"}},
        // Projects the server sent without an order all have the same index.
        {"equal indexes, row 2 onto row 0", 2, {0, false}, true, {"P2", "P0", "P1", "P3", "P4"}, 0},
        {"equal indexes, row 0 onto row 2", 0, {2, false}, true, {"P1", "P2", "P0", "P3", "P4"}, 0},
        {"equal indexes, row 4 between rows 1 and 2", 4, {2, true}, true, {"P0", "P1", "P4", "P2", "P3"}, 0},
    };
    startList();
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes the projects of the case before off the list, so that each case starts from five
        // new rows in the same list object.
        for (TODOList* existing : liveProjects())
            existing->setState(1);
        for (int i = 0; i < 5; ++i)
            project(QStringLiteral("P%1").arg(i), 10000 - i * c.gap);
        list->rearrange();
        ASSERT_EQ(shown(), (QStringList{"P0", "P1", "P2", "P3", "P4"}));

        const std::unique_ptr<QMimeData> drag = dragOf({c.dragged});
        // Rows 0 to 4 validate as a move, even the dragged row's own; it is acceptDrop() that then
        // refuses that one.
        if (c.target.row < 5) {
            EXPECT_EQ(list->validateDrop(*drag, c.target), Qt::MoveAction);
        }
        EXPECT_EQ(list->acceptDrop(*drag, c.target), c.performed);
        EXPECT_EQ(shown(), c.names);
        const QList<int> indexes = shownIndexes();
        // Strictly greater, so two neighbours left with equal indexes fail.
        for (int i = 1; i < indexes.size(); ++i)
            EXPECT_GT(indexes[i - 1], indexes[i]);
    }
}

TEST_F(ProjectListTest, SeveralRowsOrAnotherListsRowsAreNeverDropped)
{
    for (int i = 0; i < 3; ++i)
        project(QStringLiteral("P%1").arg(i), 3000 - i * 1000);
    startList();

    EXPECT_FALSE(list->acceptDrop(*dragOf({0, 1}), {2, false}));
    // Rows of a list of another window mean nothing here.
    NSTableProjects other(*window, {});
    // This list is built directly with empty services, not by the window's start, so its rows are
    // fetched here before row 0 can be dragged.
    other.fetch();
    EXPECT_FALSE(list->acceptDrop(*std::unique_ptr<QMimeData>(other.dragData({0})), {2, false}));
    EXPECT_EQ(shown(), (QStringList{"P0", "P1", "P2"}));
    // The exact indexes show that a refused drop renumbers nothing, which the names alone would
    // not reveal.
    EXPECT_EQ(shownIndexes(), (QList<int>{3000, 2000, 1000}));
}

TEST_F(ProjectListTest, AnItemDraggedOverAProjectShowsItsQuadrantsAndIsNotTakenByTheList)
{
    TODOList* a = project(QStringLiteral("A"), 2000);
    TODOList* b = project(QStringLiteral("B"), 1000);
    startList();
    // Starting from the other project and from the inbox makes both effects of the hover visible
    // below.
    list->selectProject(a);
    window->showView(MainWindowController::InboxView);

    QMimeData items;
    items.setData(QStringLiteral("TODOItemDataType"), QByteArray("item references"));
    // Validating is not a mere question here: hovering over row 1 also selects B and switches the
    // window to the project view.
    EXPECT_EQ(list->validateDrop(items, {1, false}), Qt::LinkAction);
    EXPECT_EQ(list->selectedProject(), b);
    EXPECT_EQ(window->viewType(), MainWindowController::ProjectView);
    EXPECT_EQ(list->validateDrop(items, {2, false}), Qt::IgnoreAction) << "below the last row";

    EXPECT_FALSE(list->acceptDrop(items, {0, false}));
    EXPECT_EQ(shown(), (QStringList{"A", "B"}));
    EXPECT_EQ(a->index(), 2000);
}

} // namespace

TEST_F(ProjectListTest, ManyProjectsScrollBesideTheRowsWhileTheBarsAboveAndBelowKeepTheListsWidth)
{
    // Enough rows to need scrolling, which the checks on the scroll bar's range rely on.
    for (int n = 0; n < 40; ++n)
        project(QStringLiteral("Project %1").arg(n), 1000 + n);
    startList();
    auto* table = window->findChild<ProjectsTableView*>(QStringLiteral("projectsTableView"));
    ASSERT_NE(table, nullptr);
    QWidget* bar = table->findChild<QWidget*>(QStringLiteral("projectListBar"));
    QWidget* order = table->findChild<QWidget*>(QStringLiteral("projectOrderButton"));
    auto* scrollBar = table->findChild<QScrollBar*>(QStringLiteral("projectRowsScrollBar"));
    ASSERT_TRUE(bar && order && scrollBar);
    // Waits for the bar to appear before any geometry is read, since the positions compared below
    // depend on the finished layout.
    ASSERT_TRUE(testsupport::waitUntil([&] { return scrollBar->isVisible(); }));

    // The bar above the rows keeps the list's whole width: nothing lies over its buttons.
    EXPECT_EQ(bar->width(), table->contentsRect().width());
    // QRect::right() is the last pixel inside the rectangle, while the mapped point is one past
    // the button's last pixel; the + 1 makes the two comparable.
    EXPECT_LE(order->mapTo(table, QPoint(order->width(), 0)).x(), table->contentsRect().right() + 1);
    EXPECT_GE(scrollBar->geometry().top(), bar->geometry().bottom());
    EXPECT_EQ(scrollBar->geometry().top(), table->viewport()->geometry().top());
    EXPECT_EQ(scrollBar->geometry().bottom(), table->viewport()->geometry().bottom());
    EXPECT_FALSE(scrollBar->geometry().intersects(table->viewport()->geometry()));

    // A wheel turn over the rows moves the bar with them, and the bar moves the rows.
    const QPoint inRows = table->viewport()->rect().center();
    // An angle delta of -120 is one notch of an ordinary wheel, turned down.
    QWheelEvent wheel(inRows, table->viewport()->mapToGlobal(inRows), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(table->viewport(), &wheel);
    EXPECT_GT(scrollBar->value(), 0);
    // The separate bar and the table's own must hold the same value; this checks rows to bar, the
    // lines after it bar to rows.
    EXPECT_EQ(scrollBar->value(), table->verticalScrollBar()->value());
    scrollBar->setValue(scrollBar->maximum());
    EXPECT_EQ(table->verticalScrollBar()->value(), scrollBar->maximum());
    // At the maximum the last row must be within the viewport, so the bar's range reaches the end
    // of the list.
    EXPECT_TRUE(table->viewport()->rect().intersects(table->visualRect(table->model()->index(table->model()->rowCount() - 1, 0))));
}
