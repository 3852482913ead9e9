// The master list in the window: its mode pop-up and the kept mode, grouping under header rows that
// are never selected, the filter and the order that rebuild the rows, nothing built while hidden,
// the keys and clicks that edit a title or show the item in its project, and e-mail of its items.
#include "tests/ui_lists/ListViewsFixture.h"

#include "sync/QXRestManager.h"
#include "ui/lists/ItemMainTableCellView.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/ItemFilter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

class MasterListViewTest : public ListViewsFixture
{
protected:
    // Two open items for the fixture's project, one open and one completed item for a second
    // project, and one inbox item. No list the tests expect holds "q1 done" or "inbox item", so
    // each of those lists also checks that such items stay out. The numbers 0 and 1 after a title
    // are quadrants counted from zero: 0 is the list's "Quadrant 1".
    void fill()
    {
        second = document->newProject();
        second->setName(QStringLiteral("Second"));
        context->processPendingChanges();
        window->rearrangeProjectControllers();
        addItem(QStringLiteral("q1 mine"), 0, 1);
        addItem(QStringLiteral("q2 mine"), 1, 1);
        document->newItemForProject(second, QStringLiteral("q1 other"), 0, 1);
        document->newItemForProject(second, QStringLiteral("q1 done"), 0, 2)->setState(1);
        addInboxItem(QStringLiteral("inbox item"));
        context->processPendingChanges();
    }
    // An ASSERT inside a helper leaves only the helper, not the test that called it. The turn of
    // the event loop afterwards lets work queued by the showing run before a test reads rows or
    // positions.
    void showMasterList()
    {
        window->showMasterList();
        ASSERT_TRUE(window->isShowingMasterList());
        testsupport::spinEventLoop();
    }
    // Dereferences masterList, which stays null until the list is first shown, so this and
    // rowRect() may only be called after showMasterList().
    MasterListTableView& table() const { return *masterList->table(); }
    // visualRect() answers in viewport coordinates, which is why the clicks in these tests go to
    // table().viewport() and not to the table itself.
    QRect rowRect(int row) const { return table().visualRect(table().model()->index(row, 0)); }

    // Set by fill(); null before that call.
    TODOList* second = nullptr;
};

// The stored number and the pop-up have to agree: 4 is "Quadrant 1", 5 is "Quadrant 2" and 3 is
// "All Quadrants". With nothing stored, the first showing takes 4 and writes it back.
TEST_F(MasterListViewTest, TheFirstStartShowsQuadrantOneAndTheModeChosenIsKept)
{
    startWithLists();
    fill();
    EXPECT_EQ(masterList, nullptr) << "nothing is made while the list is hidden";
    showMasterList();
    ASSERT_NE(masterList, nullptr);
    EXPECT_EQ(defaults.integerValue(MasterListViewController::kLastSelectedMasterListKey), 4);
    EXPECT_EQ(masterList->optionsButton()->currentText(), QStringLiteral("Quadrant 1"));
    EXPECT_EQ(masterNames(), (QStringList{"q1 mine", "q1 other"}));

    masterList->optionsButton()->setFocus();
    QTest::keyClick(masterList->optionsButton(), Qt::Key_Down); // "Quadrant 2"
    // The signal is emitted by hand with the text the key press has just made current. The
    // expectations below then do not depend on whether the key press itself activated the entry.
    masterList->optionsButton()->textActivated(masterList->optionsButton()->currentText());
    EXPECT_EQ(masterNames(), (QStringList{"q2 mine"}));
    EXPECT_EQ(defaults.integerValue(MasterListViewController::kLastSelectedMasterListKey), 5);

    // A stored mode beyond the eight shows every quadrant.
    defaults.setValue(MasterListViewController::kLastSelectedMasterListKey, 12);
    // The stored number is read again here: 12 is out of range, so the pop-up goes to "All
    // Quadrants" and 3 is written over the 12.
    masterList->updateViewMode();
    EXPECT_EQ(masterList->optionsButton()->currentText(), QStringLiteral("All Quadrants"));
    EXPECT_EQ(defaults.integerValue(MasterListViewController::kLastSelectedMasterListKey), 3);
    EXPECT_EQ(masterNames(), (QStringList{"q1 mine", "q1 other", "q2 mine"}));
}

TEST_F(MasterListViewTest, GroupedRowsHaveHeadersThatAreNeverSelected)
{
    startWithLists();
    fill();
    // Stored before the first showing, so the list comes up with all quadrants and both projects
    // have rows to group.
    defaults.setValue(MasterListViewController::kLastSelectedMasterListKey, 3);
    showMasterList();
    // The click lands six pixels from the left edge at half height, on the box itself. The middle
    // of a wide check box can lie beyond its label, where a click may do nothing.
    QTest::mouseClick(masterList->groupButton(), Qt::LeftButton, {}, QPoint(6, masterList->groupButton()->height() / 2));
    EXPECT_TRUE(defaults.boolValue(MasterListDataSource::kMasterGroupByProject));
    // masterNames() marks a header with "# ". The headers are therefore rows 0 and 3 and the items
    // rows 1, 2 and 4, the numbers used in the rest of this test.
    EXPECT_EQ(masterNames(), (QStringList{"# My Project", "q1 mine", "q2 mine", "# Second", "q1 other"}));
    EXPECT_EQ(table().rowHeight(0), MasterListViewController::kGroupRowHeight);
    EXPECT_EQ(table().rowHeight(3), MasterListViewController::kGroupRowHeight);
    EXPECT_EQ(table().rowHeight(1), table().verticalHeader()->defaultSectionSize());

    // A click on a header must leave the selection empty, not pass it on to the item below. That
    // empty selection is also the starting point for the next step, where taking the focus picks
    // the first item row.
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, rowRect(0).center());
    EXPECT_TRUE(masterList->dataSource().selectionIndexes().isEmpty());
    masterList->makeFirstResponder();
    EXPECT_EQ(masterList->dataSource().selectionIndexes(), (QList<int>{1})) << "the first item row, past the header";
    EXPECT_TRUE(table().hasFocus());

    // Ungrouped again: a selected item stays selected across the rebuild.
    masterList->dataSource().setSelectionIndex(4);
    // Row 4 is "q1 other". Without the two headers, and with the rows in one common order, the
    // same item is row 1, so the selection has to be carried over by item and not by row number.
    masterList->groupButton()->setChecked(false);
    EXPECT_EQ(masterNames(), (QStringList{"q1 mine", "q1 other", "q2 mine"}));
    EXPECT_EQ(masterList->dataSource().selectionIndexes(), (QList<int>{1}));
    // Row 0 was a header and is now an item: a height set for a header must not outlive the
    // rebuild.
    EXPECT_EQ(table().rowHeight(0), table().verticalHeader()->defaultSectionSize());
}

TEST_F(MasterListViewTest, TheFilterAndTheOrderRebuildTheRows)
{
    startWithLists();
    fill();
    defaults.setValue(MasterListViewController::kLastSelectedMasterListKey, 3);
    showMasterList();
    names->search(QStringLiteral("mine"));
    EXPECT_EQ(masterNames(), (QStringList{"q1 mine", "q2 mine"}));
    // false turns the order round: the two rows left by the search change places.
    names->order(false);
    EXPECT_EQ(masterNames(), (QStringList{"q2 mine", "q1 mine"}));
    // The reset drops the search text but not the order: "q1 other" is back, and the rows still
    // run downwards from "q2 mine".
    names->reset();
    EXPECT_EQ(masterNames(), (QStringList{"q2 mine", "q1 other", "q1 mine"}));

    // A new project tag filter rebuilds the rows too: the list follows the projects the project list shows.
    addItem(QStringLiteral("q3 mine"), 2, 1);
    // An empty tag set hides no project, so the only visible effect is the rebuild, which brings
    // in the item just added.
    window->filterAnyTags({});
    EXPECT_EQ(masterNames(), (QStringList{"q3 mine", "q2 mine", "q1 other", "q1 mine"}));

    // While another view shows, the changes wait for the next showing.
    window->showInbox();
    names->search(QStringLiteral("other"));
    EXPECT_EQ(masterNames(), (QStringList{"q3 mine", "q2 mine", "q1 other", "q1 mine"}));
    // The hidden list kept its four old rows through the search above. This showing has to catch
    // up with it, which leaves the single row that matches "other".
    showMasterList();
    EXPECT_EQ(masterNames(), (QStringList{"q1 other"}));
}

TEST_F(MasterListViewTest, ReturnEditsTheSelectedTitleHeldOutOfMergesAndMarkedWhenDone)
{
    startWithLists();
    fill();
    showMasterList();
    masterList->makeFirstResponder();
    // The static_cast holds because the list is not grouped here, so row 0 is an item and not a
    // header.
    auto* item = static_cast<TODOItem*>(masterList->dataSource().objectAt(0));
    context->processPendingChanges();
    // The changes pending so far are announced first, then the mark is cleared and that change is
    // announced too. A value other than 0 at the end can then only come from the edit of the
    // title.
    item->setEdited_since(0);
    context->processPendingChanges();

    QTest::keyClick(&table(), Qt::Key_Return);
    // The title editor is found as the widget that has the focus. The pointer is good only while
    // the editor is open, so it is not used after the second Return.
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    // From the opening of the editor until its end the item counts as being edited, so that a
    // merge cannot change it under the user's hands.
    EXPECT_TRUE(rest->hasObjectsBeingEditing());
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("renamed"));
    QTest::keyClick(field, Qt::Key_Return);
    // A Qt delegate may commit on Return through a queued call and remove its editor later still,
    // so the new name and the end of the hold are checked only after a few turns.
    for (int turn = 0; turn < 3; ++turn)
        testsupport::spinEventLoop();
    EXPECT_EQ(item->name(), QStringLiteral("renamed"));
    EXPECT_FALSE(rest->hasObjectsBeingEditing());
    EXPECT_NE(item->edited_since(), 0);

    // A click on the row already selected opens its title too.
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, rowRect(0).center());
    EXPECT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
    // Moving the focus to the table ends the editing. Otherwise the Left key below would move the
    // cursor in the text field and not leave the list.
    table().setFocus();
    for (int turn = 0; turn < 3; ++turn)
        testsupport::spinEventLoop();

    // Left goes back from the rows to the table of choices, which must then hold the keyboard
    // focus.
    QTest::keyClick(&table(), Qt::Key_Left);
    EXPECT_TRUE(window->choicesTableViewController().tableView()->hasFocus());
}

TEST_F(MasterListViewTest, ADoubleClickShowsTheItemInItsProject)
{
    startWithLists();
    fill();
    showMasterList();
    // The click below goes by row number, so the order is asserted first: row 1 has to be the item
    // of the second project.
    ASSERT_EQ(masterNames(), (QStringList{"q1 mine", "q1 other"}));
    QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, rowRect(1).center());
    // One double click has three results: the view changes, the item's own project becomes the
    // selected one, and the item itself is selected in it.
    EXPECT_TRUE(window->isShowingTotalView());
    EXPECT_EQ(window->getSelectedProject(), second);
    ASSERT_NE(window->getSelectedItem(), nullptr);
    EXPECT_EQ(window->getSelectedItem()->name(), QStringLiteral("q1 other"));
}

TEST_F(MasterListViewTest, TheCheckBoxAsksTheWindowAndEmailLeavesHeadersOut)
{
    startWithLists();
    fill();
    defaults.setValue(MasterListDataSource::kMasterGroupByProject, true);
    showMasterList();
    // No mode is stored, so the first showing takes "Quadrant 1" and "q2 mine" is missing. The
    // rows are header, item, header, item.
    ASSERT_EQ(masterNames(), (QStringList{"# My Project", "q1 mine", "# Second", "q1 other"}));
    masterList->emailAll();
    // Row 3 is "q1 other". The first mail holds the items of all rows, the second only this one,
    // and neither names a header.
    masterList->dataSource().setSelectionIndex(3);
    masterList->emailItems();
    ASSERT_EQ(emails.size(), 2);
    EXPECT_EQ(emails[0].names, (QStringList{"q1 mine", "q1 other"}));
    EXPECT_EQ(emails[0].title, QStringLiteral("MasterView"));
    EXPECT_EQ(emails[1].names, (QStringList{"q1 other"}));

    // The spy is in place before the first click, so the count of one below also shows that merely
    // picking a row sends no request.
    QSignalSpy requests(masterList, &MasterListViewController::itemRequested);
    // The table's delegate draws the rows and also works out where the check box lies, so the test
    // asks it for the spot to click and fixes no pixel numbers.
    ItemMainTableCellView* cell = qobject_cast<ItemMainTableCellView*>(table().itemDelegate());
    ASSERT_NE(cell, nullptr);
    // A click picks the row, whose check box then shows, and a click on the box.
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, rowRect(1).center());
    const auto* mine = dynamic_cast<const TODOItem*>(masterList->dataSource().objectAt(1));
    ASSERT_NE(mine, nullptr);
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, cell->layout(rowRect(1), *mine).checkbox.center().toPoint());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).at(0).value<QuadrantsView::ItemRequest>(), QuadrantsView::ItemRequest::ToggleCompletion);
    // The signal carries the kind of request and then the row. The list changes nothing by itself
    // here, it only asks.
    EXPECT_EQ(requests.at(0).at(1).toInt(), 1);
    EXPECT_EQ(masterList->dataSource().selectionIndexes(), (QList<int>{1}));
}

} // namespace

namespace {

// Row 0 is "q1 mine", an item of the other project. What decides about its check box is the
// project selected in the project list, not the project the item belongs to.
TEST_F(MasterListViewTest, TheSelectedRowsCheckBoxTakesClicksOnlyWhileTheSelectedProjectIsNotFetchedOnDemand)
{
    startWithLists();
    fill();
    showMasterList();
    // The project list keeps a selection of its own while the master list shows.
    TODOList* project = second;
    window->projectList().selectProject(project);
    ASSERT_TRUE(window->isShowingMasterList());
    ASSERT_EQ(window->getSelectedProject(), project);
    // The row is selected first because the check box shows on a selected row only.
    masterList->dataSource().setSelectionIndex(0);
    auto* cell = qobject_cast<ItemMainTableCellView*>(table().itemDelegate());
    const auto* item = dynamic_cast<const TODOItem*>(masterList->dataSource().objectAt(0));
    ASSERT_TRUE(cell && item);
    const QPoint box = cell->layout(rowRect(0), *item).checkbox.center().toPoint();
    QSignalSpy requests(masterList, &MasterListViewController::itemRequested);

    // The flag is changed on the project alone, with no rebuild or new selection afterwards: the
    // delegate has to read it at the time of the click.
    project->setLazyFetch(true);
    EXPECT_FALSE(cell->isCheckboxEnabled());
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, box);
    EXPECT_EQ(requests.size(), 0);

    project->setLazyFetch(false);
    EXPECT_TRUE(cell->isCheckboxEnabled());
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, box);
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).at(0).value<QuadrantsView::ItemRequest>(), QuadrantsView::ItemRequest::ToggleCompletion);
    EXPECT_EQ(requests.at(0).at(1).toInt(), 0);
}

} // namespace
