// The file grid's keys and clicks: Return and a click on a selected tile edit its name, Delete and
// a double click go to the files view, a control-click neither renames nor opens.
#include "DatePrinting.h"

#include "support/TestSupport.h"
#include "ui/item/FilenameTextField.h"
#include "ui/item/IconCollectionView.h"

#include <QApplication>
#include <QStandardItemModel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class IconViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            model.appendRow(new QStandardItem(QString::fromLatin1(name)));
        grid = new IconCollectionView(&window);
        grid->setModel(&model);
        // The callbacks only count, so a test can tell that a key or click was passed on while the
        // model stays as it was.
        grid->setCollectionDelegate({[this](IconCollectionView*) { ++doubleClicks; },
                                     [this](IconCollectionView*) { ++deletes; }, {}});
        (new QVBoxLayout(&window))->addWidget(grid);
        window.resize(400, 200);
        window.show();
        QApplication::setActiveWindow(&window);
        // Key handling and editor focus depend on an active window, so the tests start only once
        // it is active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        grid->setFocus();
    }

    // A point 15 pixels above the middle of the tile. visualRect() answers in viewport
    // coordinates, which is why the clicks are sent to grid->viewport() and not to the grid.
    QPoint tileIcon(int row) const { return grid->visualRect(model.index(row, 0)).center() - QPoint(0, 15); }

    // Works on the selection model directly, so none of the grid's click handling runs and a test
    // starts from exactly these rows. An empty list leaves nothing selected.
    void select(const QList<int>& rows)
    {
        grid->selectionModel()->clearSelection();
        for (int row : rows)
            grid->selectionModel()->select(model.index(row, 0), QItemSelectionModel::Select);
    }

    // The editor is looked up by its type among the grid's children; one that exists but is hidden
    // counts as closed.
    bool editingName() const
    {
        const auto* editor = grid->findChild<FilenameTextField*>();
        return editor && editor->isVisible();
    }

    QWidget window;
    QStandardItemModel model;
    IconCollectionView* grid = nullptr;
    int doubleClicks = 0;
    int deletes = 0;
};

TEST_F(IconViewsTest, ReturnEditsTheNameOfTheOneSelectedTile)
{
    // With no tile or with two there is no single name to edit, so Return must open nothing.
    for (const QList<int>& rows : {QList<int>{}, QList<int>{0, 1}}) {
        select(rows);
        QTest::keyClick(grid, Qt::Key_Return);
        EXPECT_FALSE(editingName()) << rows.size() << " selected";
    }
    select({1});
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(editingName());
    auto* editor = grid->findChild<FilenameTextField*>();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("renamed.txt"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(model.item(1)->text(), QStringLiteral("renamed.txt"));
}

// A sync of the item while its file's name is typed changes the tile in the model; the typed name
// stays, and Return stores it.
TEST_F(IconViewsTest, AChangeOfTheTileWhileItsNameIsTypedKeepsWhatWasTyped)
{
    select({1});
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(editingName());
    auto* editor = grid->findChild<FilenameTextField*>();
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("typed"));
    // setToolTip() makes the model emit dataChanged() for the tile being edited. An item view
    // normally refills an open editor from the model at that point, which would put "b.txt" back
    // in place of "typed".
    model.item(1)->setToolTip(QStringLiteral("synced meanwhile"));
    EXPECT_EQ(editor->text(), QStringLiteral("typed"));
    // Typed without selecting again, so the caret must have stayed behind "typed" for the result
    // to be "typed.txt".
    QTest::keyClicks(editor, QStringLiteral(".txt"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(model.item(1)->text(), QStringLiteral("typed.txt"));
}

TEST_F(IconViewsTest, DeleteGoesToTheFilesViewWhenItListens)
{
    select({0});
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
    // With the callbacks gone the key has no effect: the count stays at 1 and the grid does not
    // remove the row itself.
    grid->setCollectionDelegate({});
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(deletes, 1);
    EXPECT_EQ(model.rowCount(), 3);
}

// The same point is clicked each time, and the result depends on what came before: the first click
// selects, the second opens the editor, the third closes it.
TEST_F(IconViewsTest, AClickOnTheSelectedTileTogglesRenaming)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, tileIcon(0));
    testsupport::spinEventLoop();
    EXPECT_FALSE(editingName()) << "an unselected tile is only selected";
    EXPECT_TRUE(grid->selectionModel()->isSelected(model.index(0, 0)));

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, tileIcon(0));
    testsupport::spinEventLoop();
    EXPECT_TRUE(editingName());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, tileIcon(0));
    testsupport::spinEventLoop();
    EXPECT_FALSE(editingName());

    // Control-click: neither renaming nor opening.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier, tileIcon(0));
    testsupport::spinEventLoop();
    EXPECT_FALSE(editingName());
    // Holds for all four clicks above: no two of them were taken together as a double click.
    EXPECT_EQ(doubleClicks, 0);
}

TEST_F(IconViewsTest, ADoubleClickOpensInsteadOfRenaming)
{
    // Selected beforehand, because a single click on a selected tile starts renaming. The first
    // half of the double click must therefore not leave an editor open.
    select({2});
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, tileIcon(2));
    testsupport::spinEventLoop();
    EXPECT_EQ(doubleClicks, 1);
    EXPECT_FALSE(editingName());
}

} // namespace
