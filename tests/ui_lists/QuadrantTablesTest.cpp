// The four quadrant tables in the main window: what each lists and in which order, the arrow keys
// across the quadrants, the active quadrant, titles and colours.
#include "tests/ui_lists/QuadrantTablesFixture.h"

#include "platform/UndoManager.h"
#include "platform/widgets/ArrayTableModel.h"
#include "platform/widgets/ColorWell.h"
#include "ui/lists/QuadrantTitleTextField.h"
#include "ui/main/FontTier.h"

#include <QColorDialog>
#include <QHeaderView>
#include <QJsonArray>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>

#include <functional>
#include <string>
#include <vector>

namespace {

class QuadrantTablesTest : public QuadrantTablesFixture
{
protected:
    // Quadrants of 3, 6, 2 and 4 rows, named by quadrant and row ("q1 r5").
    void fillQuadrants(const std::array<int, 4>& counts = {3, 6, 2, 4})
    {
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            for (int row = 0; row < counts[size_t(quadrant)]; ++row)
                addItem(QStringLiteral("q%1 r%2").arg(quadrant).arg(row), quadrant, 1000 - row);
        rearrange();
    }
};

using Selections = QList<QList<int>>;

TEST_F(QuadrantTablesTest, EachQuadrantListsItsOpenAndCompletedItemsInTheManualOrder)
{
    startWithTables();
    addItem(QStringLiteral("b"), 0, 200);
    addItem(QStringLiteral("a"), 0, 300);
    addItem(QStringLiteral("done"), 0, 100, 1);
    addItem(QStringLiteral("trashed"), 0, 400, 2);
    addItem(QStringLiteral("deleted"), 0, 500, 3);
    addItem(QStringLiteral("later"), 1, 1);
    addItem(QStringLiteral("delegate"), 2, 1);
    addItem(QStringLiteral("postpone 2"), 3, 1);
    addItem(QStringLiteral("postpone 1"), 3, 2);
    TODOList* other = window->projectList().addNewProject(QStringLiteral("Other"));
    document->newItemForProject(other, QStringLiteral("elsewhere"), 0, 900);
    rearrange();

    EXPECT_EQ(shownNames(0), (QStringList{"a", "b", "done"}));
    EXPECT_EQ(shownNames(1), (QStringList{"later"}));
    EXPECT_EQ(shownNames(2), (QStringList{"delegate"}));
    EXPECT_EQ(shownNames(3), (QStringList{"postpone 1", "postpone 2"}));
    EXPECT_EQ(table(0).model()->index(0, QuadrantView::kNameAndDescriptionColumn).data().toString(), QStringLiteral("a"));
    EXPECT_EQ(table(0).model()->index(2, QuadrantView::kStateColumn).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    testsupport::spinEventLoop(); // the summary lines follow once the rows are in place
    EXPECT_EQ(table(0).messageButton()->text(), QStringLiteral("1 / 3 items, 0.0 / 0.0 effort hours left"));
    EXPECT_EQ(table(1).messageButton()->text(), QStringLiteral("1 item, 0.0 effort hours"));

    // Another project shows its own items; an item moved to another quadrant follows at the next arrangement.
    window->selectProject(other);
    EXPECT_EQ(shownNames(0), (QStringList{"elsewhere"}));
    EXPECT_TRUE(shownNames(1).isEmpty());
    window->selectProject(project);
    static_cast<TODOItem*>(items(0).objectAt(0))->setQuadrant(3);
    rearrange();
    EXPECT_EQ(shownNames(0), (QStringList{"b", "done"}));
    EXPECT_EQ(shownNames(3), (QStringList{"a", "postpone 1", "postpone 2"}));

}

// A project shown again with nothing kept of its arrangement is arranged from records of its items
// that the tables make once its first show is painted: each change made to it while another project
// is shown must reach them, or it would show its items as they were, or an item the store has freed
// since.
TEST_F(QuadrantTablesTest, AProjectShownAgainWithNothingKeptListsWhatItsItemsHoldNow)
{
    startWithTables();
    goOnline();
    struct Round
    {
        TODOList* other = nullptr;
        QList<TODOItem*> own; // the other project's items
        TODOItem* shownItem = nullptr;
        qint64 mergedID = 0; // the server id of the other project's item that came from the server
    };
    using Step = std::function<void(Round&)>;
    struct Case
    {
        const char* what;
        Step before; // made before the other project is shown
        Step change; // made while this project is shown
    };
    const Step nothing = [](Round&) {};
    const std::vector<Case> cases{
        {"moved to another quadrant", nothing, [](Round& r) { r.own[0]->setQuadrant(2); }},
        {"trashed", nothing, [](Round& r) { r.own[1]->setState(2); }},
        {"put first", nothing, [](Round& r) { r.own[1]->setIndex(100); }},
        {"moved in from the shown project", nothing, [](Round& r) { r.shownItem->setList(r.other); }},
        {"moved out to the shown project", nothing, [this](Round& r) { r.own[2]->setList(project); }},
        {"new", nothing, [this](Round& r) { document->newItemForProject(r.other, QStringLiteral("new"), 1, 50); }},
        {"deleted", nothing, [this](Round& r) { context->deleteObject(r.own[3]); }},
        {"deleted and saved, which frees it", nothing,
         [this](Round& r) {
             context->deleteObject(r.own[3]);
             ASSERT_TRUE(document->saveContext());
         }},
        {"deleted in a batch", nothing,
         [this](Round& r) {
             ASSERT_TRUE(document->saveContext());
             ASSERT_EQ(context->batchDelete(FetchRequest(TODOItem::entityName(),
                                                         Predicate::key(QStringLiteral("name")) == r.own[3]->name())),
                       1);
         }},
        {"its deletion undone",
         [this](Round& r) {
             context->deleteObject(r.own[3]);
             context->processPendingChanges();
         },
         [this](Round& r) {
             ASSERT_TRUE(context->undoManager()->canUndo());
             context->undoManager()->undo();
             ASSERT_FALSE(r.own[3]->isDeleted());
         }},
        {"changed on the server and merged",
         [this](Round& r) {
             const qint64 projectID = r.other->id_();
             const QJsonObject seeded = server.items().seed(
                 {{"name", QStringLiteral("merged")}, {"state", 0}, {"quadrant", 1}, {"idd", 60},
                  {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(projectID)}}});
             r.mergedID = seeded.value(QStringLiteral("id")).toInteger();
             ASSERT_NE(pullItem(r.mergedID), nullptr);
         },
         [this](Round& r) {
             server.clock().advance(1);
             server.items().edit(r.mergedID, {{"quadrant", 3}});
             TODOItem* merged = pullItem(r.mergedID);
             ASSERT_NE(merged, nullptr);
             ASSERT_EQ(merged->quadrant(), 3);
         }},
    };
    // The four quadrants' rows, readable in a failure: "b0 1, b1 1 | b2 1 |  | b3 1".
    const auto shown = [this] {
        QStringList quadrants;
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            quadrants << shownNames(quadrant).join(QStringLiteral(", "));
        return quadrants.join(QStringLiteral(" | ")).toStdString();
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Round r;
        r.other = addProject(QStringLiteral("Other %1").arg(round));
        const std::array<std::pair<int, int>, 4> places{{{0, 30}, {0, 20}, {1, 10}, {3, 5}}};
        for (const auto& [quadrant, index] : places)
            r.own.append(document->newItemForProject(r.other, QStringLiteral("b%1 %2").arg(r.own.size()).arg(round), quadrant, index));
        r.shownItem = addItem(QStringLiteral("a %1").arg(round++), 0, 40);
        c.before(r);
        context->processPendingChanges();
        window->selectProject(r.other);
        testsupport::spinEventLoop(); // the records are made after the paint
        const std::string before = shown();
        window->selectProject(project);
        // The order set anew drops what the tables kept.
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            items(quadrant).setSortDescriptors(QList<SortDescriptor>(items(quadrant).sortDescriptors()));

        c.change(r);
        context->processPendingChanges();
        window->selectProject(r.other);
        const std::string arranged = shown();
        EXPECT_NE(arranged, before);
        rearrange(); // what the store gives now
        EXPECT_EQ(arranged, shown());
        window->selectProject(project);
    }

    // A project deleted and saved takes its records along: one made after it lists its own items.
    TODOList* gone = addProject(QStringLiteral("Gone"));
    document->newItemForProject(gone, QStringLiteral("gone item"), 0, 1);
    context->processPendingChanges();
    window->selectProject(gone);
    testsupport::spinEventLoop();
    window->selectProject(project);
    context->deleteObject(gone);
    ASSERT_TRUE(document->saveContext());
    TODOList* next = addProject(QStringLiteral("Next"));
    document->newItemForProject(next, QStringLiteral("next item"), 0, 1);
    context->processPendingChanges();
    window->selectProject(next);
    EXPECT_EQ(shown(), "next item |  |  | ");
}

// The shown project deleted, by the user or by a sync that no longer finds it, and the deletion
// saved: arranged again, the quadrants list nothing, not even the items of a project made
// afterwards, and the next project shown lists its own.
TEST_F(QuadrantTablesTest, AShownProjectDeletedAndSavedLeavesTheQuadrantsToTheNextProject)
{
    startWithTables();
    goOnline();
    struct Case
    {
        const char* how;
        std::function<void(TODOList*)> remove;
    };
    const Case cases[] = {
        {"deleted by the user", [this](TODOList* gone) { context->deleteObject(gone); }},
        {"deleted by a sync",
         [this](TODOList* gone) {
             rest->processPendingChangesDisablingRegistrationWithBlock([&] {
                 gone->setState(3);
                 for (TODOItem* item : gone->contains())
                     context->deleteObject(item);
                 context->deleteObject(gone);
             });
         }},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        TODOList* gone = addProject(QStringLiteral("Gone %1").arg(round));
        document->newItemForProject(gone, QStringLiteral("gone %1").arg(round), 0, 1);
        context->processPendingChanges();
        window->selectProject(gone);
        testsupport::spinEventLoop(); // the records are made after the paint
        ASSERT_EQ(shownNames(0), QStringList{QStringLiteral("gone %1").arg(round)});

        c.remove(gone);
        ASSERT_TRUE(document->saveContext());
        rearrange();
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            EXPECT_TRUE(shownNames(quadrant).isEmpty()) << quadrant;

        TODOList* next = addProject(QStringLiteral("Next %1").arg(round));
        document->newItemForProject(next, QStringLiteral("next %1").arg(round), 1, 1);
        context->processPendingChanges();
        rearrange();
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            EXPECT_TRUE(shownNames(quadrant).isEmpty()) << "another project's items in quadrant " << quadrant;
        window->selectProject(next);
        EXPECT_EQ(shownNames(1), QStringList{QStringLiteral("next %1").arg(round)});
        EXPECT_TRUE(shownNames(0).isEmpty());
        ++round;
    }
}

TEST_F(QuadrantTablesTest, ArrowKeysMoveTheSelectionAcrossTheQuadrants)
{
    startWithTables();
    fillQuadrants();
    struct Case
    {
        const char* name;
        int quadrant;
        int row; // -1: nothing selected
        Qt::Key key;
        int activeAfter;
        Selections selectedAfter;
    };
    const Case cases[] = {
        {"up from the first row of quadrant 2: the last row of quadrant 0", 2, 0, Qt::Key_Up, 0, {{2}, {}, {}, {}}},
        {"up in quadrant 2 with nothing selected: the same", 2, -1, Qt::Key_Up, 0, {{2}, {}, {}, {}}},
        {"up from the first row of quadrant 3: the last row of quadrant 1", 3, 0, Qt::Key_Up, 1, {{}, {5}, {}, {}}},
        {"up below the first row stays in the quadrant", 3, 2, Qt::Key_Up, 3, {{}, {}, {}, {1}}},
        {"up in quadrant 0 stays in the quadrant", 0, 1, Qt::Key_Up, 0, {{0}, {}, {}, {}}},
        {"down from the last row of quadrant 0: the first row of quadrant 2", 0, 2, Qt::Key_Down, 2, {{}, {}, {0}, {}}},
        {"down from the last row of quadrant 1: the first row of quadrant 3", 1, 5, Qt::Key_Down, 3, {{}, {}, {}, {0}}},
        {"down above the last row stays in the quadrant", 1, 4, Qt::Key_Down, 1, {{}, {5}, {}, {}}},
        {"down in quadrant 2 stays in the quadrant", 2, 0, Qt::Key_Down, 2, {{}, {}, {1}, {}}},
        {"left from row 5 of quadrant 1 into three rows: the last", 1, 5, Qt::Key_Left, 0, {{2}, {}, {}, {}}},
        {"left in quadrant 1 with nothing selected: the first row", 1, -1, Qt::Key_Left, 0, {{0}, {}, {}, {}}},
        {"left from quadrant 3 keeps the row", 3, 1, Qt::Key_Left, 2, {{}, {}, {1}, {}}},
        {"right from row 1 of quadrant 0 keeps the row", 0, 1, Qt::Key_Right, 1, {{}, {1}, {}, {}}},
        {"left from row 3 of quadrant 3 into two rows: the last", 3, 3, Qt::Key_Left, 2, {{}, {}, {1}, {}}},
        {"right in quadrant 1 does nothing", 1, 2, Qt::Key_Right, 1, {{}, {2}, {}, {}}},
        {"right in quadrant 3 does nothing", 3, 2, Qt::Key_Right, 3, {{}, {}, {}, {2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tables->enableQuadrant(c.quadrant, c.row >= 0 ? QList<int>{c.row} : QList<int>{}, false);
        if (c.row < 0)
            items(c.quadrant).clearSelection();
        ASSERT_TRUE(table(c.quadrant).hasFocus());
        QTest::keyClick(&table(c.quadrant), c.key);
        EXPECT_EQ(window->activeQuadrant(), c.activeAfter);
        EXPECT_TRUE(table(c.activeAfter).hasFocus());
        EXPECT_EQ(selections(), c.selectedAfter);
    }
}

TEST_F(QuadrantTablesTest, ArrowKeysLeaveTheQuadrantsOnTheLeftAndReachEmptyOnes)
{
    startWithTables();
    fillQuadrants({0, 2, 3, 0});
    // Left from the left quadrants: the project list takes the focus.
    for (int quadrant : {0, 2}) {
        tables->enableQuadrant(quadrant, {0}, false);
        QTest::keyClick(&table(quadrant), Qt::Key_Left);
        EXPECT_TRUE(window->projectList().widget()->hasFocus()) << quadrant;
    }
    // Down in an empty quadrant 0 goes to the first row of quadrant 2.
    tables->enableQuadrant(0, {}, false);
    QTest::keyClick(&table(0), Qt::Key_Down);
    EXPECT_EQ(window->activeQuadrant(), 2);
    EXPECT_EQ(selections(), (Selections{{}, {}, {0}, {}}));
    // Into an empty quadrant: it takes the focus without a selection.
    QTest::keyClick(&table(2), Qt::Key_Up);
    EXPECT_EQ(window->activeQuadrant(), 0);
    EXPECT_TRUE(table(0).hasFocus());
    EXPECT_EQ(selections(), (Selections{{}, {}, {}, {}}));
    tables->enableQuadrant(1, {1}, false);
    QTest::keyClick(&table(1), Qt::Key_Down);
    EXPECT_EQ(window->activeQuadrant(), 3);
    EXPECT_EQ(selections(), (Selections{{}, {}, {}, {}}));
    // With Shift the keys extend the selection within the quadrant as usual.
    tables->enableQuadrant(2, {1}, false);
    QTest::keyClick(&table(2), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&table(2), Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(&table(2), Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(window->activeQuadrant(), 2);
    EXPECT_EQ(selections(), (Selections{{}, {}, {0, 1}, {}}));
    // Control+A selects every row of the focused quadrant.
    QTest::keyClick(&table(2), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(items(2).selectionIndexes(), (QList<int>{0, 1, 2}));
}

TEST_F(QuadrantTablesTest, TheQuadrantTakingTheFocusBecomesActiveAndTheOthersLoseTheirSelection)
{
    startWithTables();
    fillQuadrants();
    items(0).setSelectionIndexes({0, 1});
    items(2).setSelectionIndex(1);

    // A click on a quadrant's title.
    QTest::mouseClick(table(3).nameTextField(), Qt::LeftButton);
    EXPECT_EQ(window->activeQuadrant(), 3);
    EXPECT_EQ(selections(), (Selections{{}, {}, {}, {}}));
    EXPECT_TRUE(table(3).nameTextField()->hasFocus()); // the title keeps the focus to be edited
    EXPECT_TRUE(table(3).nameTextField()->font().bold());
    EXPECT_EQ(table(3).nameTextField()->font().pixelSize(), 14);
    EXPECT_FALSE(table(0).nameTextField()->font().bold());
    EXPECT_EQ(table(0).nameTextField()->font().pixelSize(), 13);

    // A click on a row selects it alone and activates its quadrant; the detail panel follows it.
    items(3).setSelectionIndex(2);
    QTest::mouseClick(table(1).viewport(), Qt::LeftButton, {}, rowRect(1, 4).center());
    EXPECT_EQ(window->activeQuadrant(), 1);
    EXPECT_EQ(selections(), (Selections{{}, {4}, {}, {}}));
    EXPECT_EQ(window->controllerForSelection(), &items(1));
    // Below the rows a click empties the selection.
    QTest::mouseClick(table(1).viewport(), Qt::LeftButton, {}, QPoint(20, table(1).viewport()->height() - 5));
    EXPECT_TRUE(items(1).selectionIndexes().isEmpty());

    // A right click activates its quadrant and opens the quadrant's menu on the row under it.
    QTest::mouseClick(table(2).viewport(), Qt::RightButton, {}, rowRect(2, 1).center());
    QContextMenuEvent menu(QContextMenuEvent::Mouse, rowRect(2, 1).center(), table(2).viewport()->mapToGlobal(rowRect(2, 1).center()));
    QApplication::sendEvent(table(2).viewport(), &menu);
    EXPECT_EQ(window->activeQuadrant(), 2);
    EXPECT_EQ(selections(), (Selections{{}, {}, {1}, {}}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return table(2).quadrantMenu()->isVisible(); }));
    table(2).quadrantMenu()->close();

    // The window's choice of a quadrant gives it the focus.
    window->setActiveQuadrant(0);
    EXPECT_TRUE(table(0).hasFocus());
    EXPECT_TRUE(table(0).nameTextField()->font().bold());
    EXPECT_FALSE(table(2).nameTextField()->font().bold());
}

TEST_F(QuadrantTablesTest, TitlesAndColoursAreTheProjectsAndEditsOfThemAreStored)
{
    startWithTables();
    const QStringList titles{"Do Now", "Do Later", "Delegate", "Postpone"};
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        EXPECT_EQ(table(quadrant).nameTextField()->text(), titles.at(quadrant));
    EXPECT_EQ(table(0).colorWell()->color().name(), QColor::fromRgbF(0.36f, 0.644f, 0.751f).name());
    // The rows stand on a lighter tint of the quadrant's colour.
    const QColor tint = table(0).viewport()->grab().toImage().pixelColor(5, table(0).viewport()->height() - 5);
    EXPECT_GT(tint.lightnessF(), QColor::fromRgbF(0.36f, 0.644f, 0.751f).lightnessF());
    EXPECT_GT(tint.blue(), tint.red());

    // A colour picked in the well is stored as the project's colour text.
    QTest::mouseClick(table(1).colorWell(), Qt::LeftButton);
    ASSERT_NE(table(1).colorWell()->dialog(), nullptr);
    table(1).colorWell()->dialog()->setCurrentColor(QColor::fromRgbF(1, 0.5f, 0, 1));
    table(1).colorWell()->dialog()->accept();
    EXPECT_EQ(project->colorSecondQuadrant(), QStringLiteral("{1.000, 0.502, 0.000, 1.000}"));
    EXPECT_EQ(table(1).colorWell()->color().name(), QStringLiteral("#ff8000"));
    // Its rows stand on a tint of the new colour at once.
    const QColor orangeTint = table(1).viewport()->grab().toImage().pixelColor(5, table(1).viewport()->height() - 5);
    EXPECT_GT(orangeTint.lightnessF(), QColor::fromRgbF(1, 0.5f, 0).lightnessF());
    EXPECT_GT(orangeTint.red(), orangeTint.blue());

    // A typed title is stored on Return, held out of merges while it is typed.
    QuadrantTitleTextField& title = *table(2).nameTextField();
    QTest::mouseClick(&title, Qt::LeftButton);
    title.selectAll();
    QTest::keyClicks(&title, QStringLiteral("Hand over"));
    EXPECT_TRUE(rest->isObjectBeingEditing(project));
    EXPECT_EQ(rest->editingComponentName(), QuadrantView::kTitleEditComponent);
    QTest::keyClick(&title, Qt::Key_Return);
    EXPECT_EQ(project->textThirdQuadrant(), QStringLiteral("Hand over"));
    EXPECT_FALSE(rest->hasObjectsBeingEditing());
    EXPECT_EQ(window->activeQuadrant(), 2);

    // Escape gives the edit up and hands the focus to the table.
    title.selectAll();
    QTest::keyClicks(&title, QStringLiteral("Nope"));
    QTest::keyClick(&title, Qt::Key_Escape);
    EXPECT_EQ(title.text(), QStringLiteral("Hand over"));
    EXPECT_EQ(project->textThirdQuadrant(), QStringLiteral("Hand over"));
    EXPECT_TRUE(table(2).hasFocus());
    EXPECT_FALSE(rest->hasObjectsBeingEditing());

    // A change from elsewhere (another device, undo) shows at once.
    project->setTextFourthQuadrant(QStringLiteral("Someday"));
    context->processPendingChanges();
    EXPECT_EQ(table(3).nameTextField()->text(), QStringLiteral("Someday"));
}

// The look of no project is given when the quadrants are first shown, not when they are made.
TEST_F(QuadrantTablesTest, AWindowStartedWithoutAProjectShowsTheQuadrantsInTheGreyOfNoProject)
{
    defaults.setValue(MainWindowController::kAddedMyProject, true);
    transformerSources();
    startAndFinish(tableParts());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_EQ(window->getSelectedProject(), nullptr);
    const QColor noProject = QColor::fromRgbF(0.9f, 0.9f, 0.9f);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        SCOPED_TRACE(quadrant);
        auto* header = table(quadrant).area()->findChild<QWidget*>(QStringLiteral("quadrantHeader%1").arg(quadrant));
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->grab().toImage().pixelColor(1, 1).name(), noProject.name());
        EXPECT_FALSE(table(quadrant).nameTextField()->isEnabled());
    }
}

TEST_F(QuadrantTablesTest, TheItemFilterAndTheSharedOrderArrangeEveryQuadrant)
{
    // A filter of names containing "keep", in the order of the names.
    class NameFilter : public ItemFilterStandIn
    {
    public:
        Predicate userFilterPredicate() const override
        {
            return filtering ? Predicate::key(QStringLiteral("name")).contains(QStringLiteral("keep")) : Predicate();
        }
        bool isFiltering() const override { return filtering; }
        QList<SortDescriptor> sortDescriptors() const override
        {
            return {SortDescriptor{QStringLiteral("name"), true, Predicate::None, {}}};
        }
        bool sortModeIsManual() const override { return false; }
        void reset() override
        {
            filtering = false;
            Q_EMIT filtersChanged();
        }
        bool filtering = false;
    };
    auto* names = new NameFilter;
    filter = names;
    startWithTables();
    addItem(QStringLiteral("keep b"), 0, 1);
    addItem(QStringLiteral("drop"), 0, 2);
    addItem(QStringLiteral("keep a"), 0, 3);
    addItem(QStringLiteral("drop too"), 3, 1);
    rearrange();
    EXPECT_EQ(shownNames(0), (QStringList{"drop", "keep a", "keep b"}));

    names->filtering = true;
    names->updateFilters();
    EXPECT_EQ(shownNames(0), (QStringList{"keep a", "keep b"}));
    EXPECT_TRUE(shownNames(3).isEmpty());
    testsupport::spinEventLoop();
    EXPECT_EQ(table(3).messageButton()->text(), QStringLiteral("No items match filter. Click to reset"));
    QTest::mouseClick(table(3).messageButton(), Qt::LeftButton);
    EXPECT_EQ(shownNames(3), (QStringList{"drop too"}));
    EXPECT_EQ(shownNames(0), (QStringList{"drop", "keep a", "keep b"}));
}

TEST_F(QuadrantTablesTest, RowsAreAsHighAsTheFontTierAndAChangedItemRepaintsItsRowOnly)
{
    startWithTables();
    fillQuadrants();
    defaults.setValue(QStringLiteral("FONT_TIER"), 6);
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        EXPECT_EQ(table(quadrant).rowHeight(1), int(FontTier::rowHeight(6))) << quadrant;
    window->setQuadrantRowHeight(24);
    EXPECT_EQ(table(2).rowHeight(0), 24);

    QSignalSpy changes(table(1).model(), &QAbstractItemModel::dataChanged);
    QSignalSpy otherChanges(table(0).model(), &QAbstractItemModel::dataChanged);
    static_cast<TODOItem*>(items(1).objectAt(4))->setName(QStringLiteral("renamed"));
    context->processPendingChanges();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 4);
    EXPECT_EQ(changes.at(0).at(1).value<QModelIndex>().row(), 4);
    EXPECT_EQ(otherChanges.size(), 0);
    EXPECT_EQ(table(1).model()->index(4, 0).data().toString(), QStringLiteral("renamed"));
}

} // namespace
