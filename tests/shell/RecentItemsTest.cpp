// The recent items: the list of the last visited items kept in the user's record, and its window.
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

#include "model/CurrentUser.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "platform/UndoManager.h"
#include "platform/widgets/ArrayController.h"
#include "shell/RecentItemsManager.h"
#include "shell/RecentItemsViewController.h"
#include "shell/RecentItemsWindowController.h"
#include "sync/AccountManager.h"

#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class RecentItemsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services are shared by the whole process, so they are put back to their defaults
        // before a document is made.
        MyDocument::services() = MyDocument::Services();
        document = std::make_unique<MyDocument>(folder.file(QStringLiteral("store.sqlite")));
        ASSERT_TRUE(document->isOpen());
        account.setMoc(document->managedObjectContext());
    }
    // Taken down from the user to the used: the window works on the list and the list on the
    // account, and the account lets go of the context before the document that owns it is
    // destroyed.
    void TearDown() override
    {
        window.reset();
        list.reset();
        account.setMoc(nullptr);
        document.reset();
    }

    // A second call replaces the list, as a restart would. The reference returned by the earlier
    // call is dead from then on.
    RecentItemsManager& makeList()
    {
        list = std::make_unique<RecentItemsManager>(account);
        return *list;
    }
    TODOItem* item(const QString& name) { return document->newItemForProject(nullptr, name); }

    // What the user would see: the arranged objects, after filtering. kept() below reads the
    // user's record instead, which can hold more items, in newest-first order too.
    QStringList shown() const
    {
        QStringList names;
        for (ManagedObject* object : list->recentItemsArrayController().arrangedObjects())
            names.append(static_cast<TODOItem*>(object)->name());
        return names;
    }
    QStringList kept() const
    {
        QStringList names;
        for (TODOItem* visited : account.currentUser()->recentlyVisited())
            names.append(visited->name());
        return names;
    }

    testsupport::TempFolder folder;
    std::unique_ptr<MyDocument> document;
    AccountManager account;
    std::unique_ptr<RecentItemsManager> list;
    std::unique_ptr<RecentItemsWindowController> window;
};

// Prepending gives "Item 21" down to "Item 1"; the limit of twenty drops "Item 1", the oldest,
// from the list and from the record.
TEST_F(RecentItemsTest, TwentyOneVisitsLeaveTheTwentyNewestHereAndInTheUserRecord)
{
    RecentItemsManager& recent = makeList();
    QStringList expected;
    for (int i = 1; i <= 21; ++i) {
        recent.addToRecent(item(QStringLiteral("Item %1").arg(i)));
        expected.prepend(QStringLiteral("Item %1").arg(i));
    }
    expected.removeLast();
    EXPECT_EQ(shown(), expected);
    EXPECT_EQ(kept(), expected);
}

TEST_F(RecentItemsTest, AVisitAgainMovesTheItemToTheTopAndKeepsTheSelectedOne)
{
    RecentItemsManager& recent = makeList();
    TODOItem* a = item(QStringLiteral("A"));
    TODOItem* b = item(QStringLiteral("B"));
    TODOItem* c = item(QStringLiteral("C"));
    for (TODOItem* visited : {a, b, c})
        recent.addToRecent(visited);
    recent.recentItemsArrayController().setSelectedObjects({b});

    // The visits so far give C, B, A. Visiting A again moves it to the front without a second
    // entry, giving A, C, B. The selection follows the item rather than the row: B goes from row 1
    // to row 2 and stays selected.
    recent.addToRecent(a);
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
    EXPECT_EQ(kept(), shown());
    EXPECT_EQ(recent.recentItemsArrayController().selectedObjects(), ArrayController::Objects{b});

    // A new list reads the user's record: the order survives a restart.
    makeList();
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("B")}));
}

TEST_F(RecentItemsTest, AVisitIsNoStepForUndoWhichTakesBackTheLastEditInstead)
{
    RecentItemsManager& recent = makeList();
    ObjectContext& context = *document->managedObjectContext();
    TODOItem* visited = item(QStringLiteral("Before"));
    // Creating the item is processed and then forgotten, so the rename below is the one step that
    // undo can find.
    context.processPendingChanges();
    context.undoManager()->removeAllActions();

    visited->setName(QStringLiteral("After"));
    context.processPendingChanges();
    recent.addToRecent(visited);
    context.processPendingChanges();
    // The visit came after the rename, yet a single undo takes back the rename. The item remains
    // in the record, and canUndo() is false afterwards because the visit left no step of its own.
    context.undoManager()->undo();
    context.processPendingChanges();

    EXPECT_EQ(visited->name(), QStringLiteral("Before"));
    EXPECT_EQ(kept(), QStringList{QStringLiteral("Before")});
    EXPECT_FALSE(context.undoManager()->canUndo());
}

TEST_F(RecentItemsTest, NamelessAndTrashedItemsAreKeptButNeitherShownNorCounted)
{
    RecentItemsManager& recent = makeList();
    TODOItem* trashed = item(QStringLiteral("Trashed"));
    TODOItem* nameless = item(QString());
    TODOItem* blank = item(QStringLiteral("   "));
    trashed->setState(2);
    for (TODOItem* visited : {trashed, nameless, blank})
        recent.addToRecent(visited);
    // An empty name hides an item, but three spaces are a name and are shown. State 2 is what puts
    // the first item in the trash.
    EXPECT_EQ(shown(), QStringList{QStringLiteral("   ")});
    EXPECT_EQ(recent.recentItemsArrayController().content().size(), 3);
    EXPECT_EQ(kept().size(), 3);

    // Twenty shown items fit; the trim takes the last shown item and the record's last element,
    // here two different items.
    for (int i = 1; i <= 20; ++i)
        recent.addToRecent(item(QStringLiteral("Item %1").arg(i)));
    EXPECT_EQ(shown().size(), 20);
    EXPECT_FALSE(shown().contains(QStringLiteral("   ")));
    EXPECT_TRUE(kept().contains(QStringLiteral("   ")));
    EXPECT_FALSE(kept().contains(QStringLiteral("Trashed")));
}

// Only the list in memory is emptied. The record still names A, so a list built anew from it could
// show A again.
TEST_F(RecentItemsTest, ClearingEmptiesTheShownListAndLeavesTheRecordToTheAccount)
{
    RecentItemsManager& recent = makeList();
    recent.addToRecent(item(QStringLiteral("A")));
    recent.removeAllRecent();
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_EQ(kept(), QStringList{QStringLiteral("A")});
}

TEST_F(RecentItemsTest, ItemsRemovedFromTheStoreOrOfAStoreThatClosedLeaveTheList)
{
    RecentItemsManager& recent = makeList();
    TODOItem* gone = item(QStringLiteral("Gone"));
    recent.addToRecent(gone);
    recent.addToRecent(item(QStringLiteral("Stays")));
    // Two ways of losing an item are tried: deleting it and saving, which takes it out of the
    // content, and further down closing the whole store while the list lives on. In neither case
    // may the list keep pointers to objects that are gone.
    document->managedObjectContext()->deleteObject(gone);
    ASSERT_TRUE(document->saveContext());
    EXPECT_EQ(recent.recentItemsArrayController().content().size(), 1);
    recent.addToRecent(item(QStringLiteral("Next"))); // reads every kept item
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("Next"), QStringLiteral("Stays")}));

    // The account lets go of the context first, as in TearDown, so it never points into a closed
    // document.
    account.setMoc(nullptr);
    document.reset();
    EXPECT_TRUE(recent.recentItemsArrayController().content().isEmpty());
}

TEST_F(RecentItemsTest, TheWindowOpensOnTheNewestItemAndOpensTheChosenOneInTheMainWindow)
{
    RecentItemsManager& recent = makeList();
    window = std::make_unique<RecentItemsWindowController>(recent);
    QList<TODOItem*> selected;
    window->setItemSelector([&](TODOItem* chosen) { selected.append(chosen); });

    window->show();
    EXPECT_FALSE(window->isVisible()) << "an empty list shows no window";

    TODOItem* older = item(QStringLiteral("Older"));
    recent.addToRecent(older);
    recent.addToRecent(item(QStringLiteral("Newest")));
    window->show();
    ASSERT_TRUE(window->isVisible());
    QTableView* table = window->ctrl()->table();
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("Newest"));
    // The newest item is already selected when the window opens, so one press of Down reaches
    // "Older" in row 1 and Return opens it.
    EXPECT_EQ(table->selectionModel()->selectedRows().value(0).row(), 0);

    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Return);
    EXPECT_EQ(selected, QList<TODOItem*>{older});
    EXPECT_FALSE(window->isVisible());

    window->show();
    // visualRect gives viewport coordinates, which is why the clicks go to the viewport and not to
    // the table. The selector only notes its item and records no visit, so row 0 is still
    // "Newest".
    const QRect row = table->visualRect(table->model()->index(0, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, row.center());
    // One item was chosen before, so the single click and the double click together have added
    // exactly one: the single click opens nothing.
    EXPECT_EQ(selected.size(), 2);
    EXPECT_EQ(selected.last()->name(), QStringLiteral("Newest"));
    EXPECT_FALSE(window->isVisible()) << "a double click opens the item instead of editing it";

    window->show();
    QTest::keyClick(table, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

} // namespace
