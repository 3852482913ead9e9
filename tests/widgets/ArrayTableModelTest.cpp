/*
 * Drives an ArrayTableModel through a real, active QTableView and checks that the controller, the
 * model and the view stay in step in both directions. The fixture stores tasks, hands them to the
 * controller, builds the model on the controller and gives the view the model's own selection
 * model. The tests then change one end, by controller calls, by mouse and key events or by store
 * edits, and read the result at the other. Signal spies tell row changes from resets and show
 * which rows were repainted.
 */
#include "platform/StoreFixture.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/ArrayTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace testmodel;

// A table view over five tasks a-e (ranks 1-5), sorted by rank, with an editable name column and a
// check box for "done".
class ArrayTableModelTest : public ::testing::Test, public storetest::StoreFixture
{
protected:
    void SetUp() override
    {
        open();
        for (int n = 0; n < 5; ++n) {
            // The names and ranks rise together: n = 0 gives "a" with rank 1 and n = 4 gives "e"
            // with rank 5. Sorted by rank, a task's row therefore equals its index in tasks, which
            // the row numbers in the tests rely on.
            Task* made = insert<Task>(QString(QLatin1Char('a' + n)));
            made->setRank(n + 1);
            tasks << made;
        }
        context->processPendingChanges();
        controller.setContent(tasks);
        SortDescriptor byRank;
        byRank.key = QStringLiteral("rank");
        controller.setSortDescriptors({byRank});

        model = std::make_unique<ArrayTableModel>(controller);
        model->addColumn({QStringLiteral("Name"),
                          [](const ManagedObject& object, int role) -> QVariant {
                              // Answering EditRole as well makes the editor open with the current
                              // name; other roles get an invalid QVariant, which leaves the view
                              // to its defaults.
                              if (role == Qt::DisplayRole || role == Qt::EditRole)
                                  return object.value(QStringLiteral("name"));
                              return {};
                          },
                          [](ManagedObject& object, const QVariant& value, int role) {
                              if (role != Qt::EditRole)
                                  return false;
                              object.setValue(QStringLiteral("name"), value);
                              return true;
                          },
                          Qt::ItemIsEditable});
        model->addColumn({QStringLiteral("Done"),
                          [](const ManagedObject& object, int role) -> QVariant {
                              // The cast is unchecked, so this column only works while the rows
                              // hold Task objects. With no DisplayRole answer, the cell shows a
                              // check box and no text.
                              if (role == Qt::CheckStateRole)
                                  return static_cast<const Task&>(object).done() ? Qt::Checked : Qt::Unchecked;
                              return {};
                          },
                          [](ManagedObject& object, const QVariant& value, int role) {
                              if (role != Qt::CheckStateRole)
                                  return false;
                              // Only Qt::Checked counts as done; a partially checked value would
                              // store false.
                              static_cast<Task&>(object).setDone(value.toInt() == Qt::Checked);
                              return true;
                          },
                          Qt::ItemIsUserCheckable});

        view = std::make_unique<QTableView>();
        view->setObjectName(QStringLiteral("tasks"));
        view->setAccessibleName(QStringLiteral("Tasks"));
        view->setModel(model.get());
        // This must follow setModel(), which installs a fresh selection model of the view's own
        // and would replace this one. Sharing the model's selection is what links clicks in the
        // view to the controller.
        view->setSelectionModel(model->selectionModel());
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->resize(400, 300);
        view->show();
        QApplication::setActiveWindow(view.get());
        view->setFocus();
        // Key events and QApplication::focusWidget() depend on an active window. A fatal failure
        // here keeps the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    QStringList shownNames() const
    {
        QStringList names;
        for (int row = 0; row < model->rowCount(); ++row)
            names << model->index(row, 0).data().toString();
        return names;
    }

    QList<int> viewSelectedRows() const
    {
        QList<int> rows;
        // selectedRows() reports a row only if its whole width is selected, and promises no row
        // order, hence the sort below.
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows << index.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    QList<ManagedObject*> tasks;
    // Members are destroyed in reverse order, so the view goes before the model it points to, and
    // the model before the controller it was built on. Keep this declaration order.
    ArrayController controller;
    std::unique_ptr<ArrayTableModel> model;
    std::unique_ptr<QTableView> view;
};

TEST_F(ArrayTableModelTest, AFilterChangeResetsTheRowsAndKeepsTheSelectionShown)
{
    controller.setSelectedObjects({tasks.at(3)});
    ASSERT_EQ(viewSelectedRows(), (QList<int>{3}));
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy removals(model.get(), &QAbstractItemModel::rowsRemoved);

    controller.setFilterPredicate(Predicate::key(QStringLiteral("rank")) >= 3);
    // Dropping a and b arrives as one reset, not as removed rows. A reset clears a Qt selection
    // model, so d is shown as selected afterwards only if its selection is set again, now at row 1
    // instead of 3.
    EXPECT_EQ(resets.size(), 1);
    EXPECT_EQ(removals.size(), 0);
    EXPECT_EQ(shownNames(), (QStringList{"c", "d", "e"}));
    EXPECT_EQ(viewSelectedRows(), (QList<int>{1}));
    EXPECT_EQ(model->index(1, 0).data(ArrayTableModel::ObjectRole).value<ManagedObject*>(), tasks.at(3));

    SortDescriptor descending;
    descending.key = QStringLiteral("rank");
    descending.ascending = false;
    controller.setSortDescriptors({descending});
    // The filter stays in force under the new order. Task d is in the middle of three rows, so its
    // row is 1 both ways.
    EXPECT_EQ(shownNames(), (QStringList{"e", "d", "c"}));
    EXPECT_EQ(viewSelectedRows(), (QList<int>{1}));
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
}

TEST_F(ArrayTableModelTest, ClicksAndKeysInTheViewSelectInTheController)
{
    // visualRect() is in viewport coordinates, so the click goes to the viewport, while the keys
    // below go to the view.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model->index(2, 0)).center());
    EXPECT_EQ(controller.selectionIndexes(), (QList<int>{2}));

    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(controller.selectionIndexes(), (QList<int>{3}));
    // Shift extends from the anchor that the plain Down key left at row 3, which gives rows 3 and
    // 4.
    QTest::keyClick(view.get(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(controller.selectionIndexes(), (QList<int>{3, 4}));
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(controller.selectionIndexes(), (QList<int>{0, 1, 2, 3, 4}));

    // The controller's own choice shows in the view, and the keys go on from there.
    controller.setSelectionIndex(0);
    EXPECT_EQ(viewSelectedRows(), (QList<int>{0}));
    // Down moves from the current index, not from the selection. The earlier keys left that at row
    // 4, so reaching row 1 shows that the controller's choice moved the current index too.
    QTest::keyClick(view.get(), Qt::Key_Down);
    EXPECT_EQ(controller.selectedObjects(), (QList<ManagedObject*>{tasks.at(1)}));
}

TEST_F(ArrayTableModelTest, SingleInsertionsAndRemovalsAreRowChangesNotResets)
{
    controller.setSelectedObjects({tasks.at(2)});
    QSignalSpy resets(model.get(), &QAbstractItemModel::modelReset);
    QSignalSpy insertions(model.get(), &QAbstractItemModel::rowsInserted);
    QSignalSpy removals(model.get(), &QAbstractItemModel::rowsRemoved);

    Task* pasted = insert<Task>(QStringLiteral("pasted"));
    // No rank is set on the new task, yet it is expected at the requested position 1 and not at a
    // place found by sorting. Task c moves from row 2 to row 3 and stays selected.
    controller.insertObject(pasted, 1);
    ASSERT_EQ(insertions.size(), 1);
    // Argument 0 of the row signals is the parent index and argument 1 the first row.
    EXPECT_EQ(insertions.at(0).at(1).toInt(), 1);
    EXPECT_EQ(shownNames(), (QStringList{"a", "pasted", "b", "c", "d", "e"}));
    EXPECT_EQ(viewSelectedRows(), (QList<int>{3}));

    controller.removeObject(tasks.at(0));
    ASSERT_EQ(removals.size(), 1);
    EXPECT_EQ(removals.at(0).at(1).toInt(), 0);
    EXPECT_EQ(viewSelectedRows(), (QList<int>{2}));
    EXPECT_EQ(controller.selectedObjects(), (QList<ManagedObject*>{tasks.at(2)}));

    // Removing the selected row empties both selections.
    controller.removeObject(tasks.at(2));
    EXPECT_TRUE(viewSelectedRows().isEmpty());
    EXPECT_TRUE(controller.selectionIndexes().isEmpty());
    // Counted over the insertion and both removals.
    EXPECT_EQ(resets.size(), 0);
}

TEST_F(ArrayTableModelTest, EditsInTheViewWriteThroughTheColumns)
{
    view->setCurrentIndex(model->index(1, 0));
    QTest::keyClick(view.get(), Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    // If F2 had opened no editor, the focus would still be on the view and the typing below would
    // go there.
    ASSERT_NE(editor, view.get());
    // Selects the old text so that typing replaces it; otherwise "b" could remain in the new name.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("renamed"));
    QTest::keyClick(editor, Qt::Key_Return); // the view commits on its next turn
    EXPECT_TRUE(testsupport::waitUntil([&] { return static_cast<Task*>(tasks.at(1))->name() == QLatin1String("renamed"); }));
    EXPECT_EQ(model->index(1, 0).data().toString(), QStringLiteral("renamed"));

    EXPECT_TRUE(model->flags(model->index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model->flags(model->index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_TRUE(model->setData(model->index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(static_cast<Task*>(tasks.at(0))->done());
    // The Done setter takes CheckStateRole alone, and its refusal comes back as the result of
    // setData().
    EXPECT_FALSE(model->setData(model->index(0, 1), QStringLiteral("x"), Qt::EditRole));
}

TEST_F(ArrayTableModelTest, StoreChangesRepaintExactlyTheChangedRows)
{
    // Fifteen rows: a-e and ten more, so that a large change is found in one pass.
    QList<ManagedObject*> rows = tasks;
    for (int n = 0; n < 10; ++n) {
        Task* more = insert<Task>(QStringLiteral("more %1").arg(n));
        // Ranks 6 to 15 continue after a-e, so the index in rows is also the row shown.
        more->setRank(6 + n);
        rows << more;
    }
    Task* elsewhere = insert<Task>(QStringLiteral("not in the list"));
    // The insertions are processed before the model starts to follow the context, so they are not
    // mixed into the changes counted below.
    context->processPendingChanges();
    controller.setContent(rows);
    model->followChanges(*context);

    struct Case
    {
        const char* name;
        QList<ManagedObject*> changed;
        QList<std::pair<int, int>> repainted; // first and last row of each change
    };
    // Changed objects are given in any order and expected as ascending, inclusive row ranges with
    // neighbours merged: rows 3, 0 and 1 give 0-1 and 3-3. In the last case mid(2, 12) covers
    // indexes 2 to 13, hence a single range.
    const Case cases[] = {
        {"one object", {rows.at(4)}, {{4, 4}}},
        {"neighbours and one apart", {rows.at(3), rows.at(0), rows.at(1)}, {{0, 1}, {3, 3}}},
        {"an object the list does not show", {elsewhere}, {}},
        {"more objects than are looked up one by one", rows.mid(2, 12), {{2, 13}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy changes(model.get(), &QAbstractItemModel::dataChanged);
        // Only names change, never ranks, so the rows stay where they are during the loop.
        for (ManagedObject* object : c.changed)
            static_cast<Task*>(object)->setName(static_cast<Task*>(object)->name() + QLatin1Char('!'));
        context->processPendingChanges();
        QList<std::pair<int, int>> repainted;
        for (const QList<QVariant>& change : changes) {
            const auto first = change.at(0).value<QModelIndex>();
            const auto last = change.at(1).value<QModelIndex>();
            EXPECT_EQ(first.column(), 0);
            EXPECT_EQ(last.column(), 1);
            repainted.append({first.row(), last.row()});
        }
        EXPECT_EQ(repainted, c.repainted);
    }
    // Task e was renamed in the first case and again in the last, where row 4 lies within 2 to 13,
    // hence two marks.
    EXPECT_EQ(model->index(4, 0).data().toString(), QStringLiteral("e!!"));
}

} // namespace
