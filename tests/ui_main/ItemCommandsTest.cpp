/*
 * Runs the main window's item commands against WindowStandIn: completing, deleting, starring,
 * moving, making items from text and copying links. Most tests fill quadrant 1 with
 * rowsOfQuadrant, script the answers to the alerts, call a command and compare items, rows and
 * selection. undoThenRedo then checks that the change can be taken back and repeated. Deferred
 * effects wait on the manual scheduler and appear once passMilliseconds has moved it far enough.
 */
#include "ItemCommandsFixture.h"

#include "model/TagManager.h"
#include "platform/NotificationCenter.h"

namespace {

class ItemCommandsTest : public ItemCommandsFixture
{
protected:
    // Rows of quadrant 1 in the manual order, selected as given.
    QList<TODOItem*> rowsOfQuadrant(const QList<int>& indices, const QList<int>& selected = {})
    {
        // The manual order puts high indices first, so with `indices` given in descending order
        // the row numbers in `selected` match positions in the list: {300, 200, 100} with {2}
        // selects the item at 100.
        setManualOrder(true);
        QList<TODOItem*> items;
        // The name carries the index, as in "row 300", so that rows and alert texts can be matched
        // to their items.
        for (int index : indices)
            items.append(syncedItem(QStringLiteral("row %1").arg(index), 1, index));
        window->active = 1;
        // Selection is by row number here, so the rows have to be in their final order first.
        window->list(1).rearrangeObjects();
        window->list(1).setSelectionIndexes(selected);
        return items;
    }

    // Follows the order of the list passed in and not that of the rows, so a comparison shows
    // where each single item went.
    static QList<int> indicesOf(const QList<TODOItem*>& items)
    {
        QList<int> indices;
        for (const TODOItem* item : items)
            indices.append(item->index());
        return indices;
    }

    // Undo, then redo, each as the window runs them, with a check after each.
    void undoThenRedo(const std::function<void()>& afterUndo, const std::function<void()>& afterRedo)
    {
        // Closes the step the command has open, so that the undo reverts the whole of it. The
        // later calls let the store announce the reverted or repeated changes before they are
        // checked.
        settle();
        // A failed ASSERT returns from this helper alone; the calling test carries on after it.
        ASSERT_TRUE(undo()->canUndo());
        undo()->undo();
        settle();
        afterUndo();
        ASSERT_TRUE(undo()->canRedo());
        undo()->redo();
        settle();
        afterRedo();
    }
};

// One item starts at 40 percent and the other completed, so a click is seen to complete the first
// and reopen the second. The reopened item goes to 0 percent.
TEST_F(ItemCommandsTest, TheCheckBoxCompletesOrReopensAfterItsQuestion)
{
    QList<TODOItem*> items = rowsOfQuadrant({300, 200});
    items[0]->setCompletionPercentage(40);
    items[1]->setCompletionPercentage(100);
    items[1]->setState(1);
    settle();
    undo()->removeAllActions();
    int tutorialSteps = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("OnboardingStepAccomplished"),
                                                    [&](const Notification& notice) {
                                                        // Counts only notices whose list of IDs is exactly
                                                        // this one, so other accomplished steps do not
                                                        // disturb the total.
                                                        if (notice.userInfo.value(QStringLiteral("uniquesID")).toStringList()
                                                            == QStringList{QStringLiteral("600")})
                                                            ++tutorialSteps;
                                                    });

    alerts->answers = {AlertPresenter::kFirstButton}; // "No"
    commands->markClickedItemAsDone(&window->list(1), 0);
    EXPECT_EQ(items[0]->completionPercentage(), 40);

    alerts->answers = {AlertPresenter::kThirdButton}; // "Always Yes"
    commands->markClickedItemAsDone(&window->list(1), 0);
    EXPECT_EQ(items[0]->completionPercentage(), 100);
    EXPECT_EQ(items[0]->state(), 1);
    EXPECT_EQ(alerts->shown.last().informativeText,
              QStringLiteral("Are you sure you want to complete item 'row 300'? Completed tasks can be found using Ctrl+F."));

    // Looked up again, because completing the first item may have changed the order of the rows.
    const int row = window->list(1).indexOf(items[1]);
    commands->markClickedItemAsDone(&window->list(1), row);
    EXPECT_EQ(items[1]->completionPercentage(), 0);
    EXPECT_EQ(items[1]->state(), 0);
    // The first two clicks asked a question each. The third comes after "Always Yes" and adds
    // none.
    EXPECT_EQ(alerts->shown.size(), 2) << "never asked again after Always Yes";
    // The three are the declined click, the confirmed one and the reopening, so even an answer of
    // "No" counts.
    EXPECT_EQ(tutorialSteps, 3) << "the tutorial hears of every click";
    EXPECT_EQ(items[1]->edited_since(), 1);

    // There are two rows, so row 5 does not exist. The call must change nothing, and the undo
    // below still has to find the earlier completion changes.
    commands->markClickedItemAsDone(&window->list(1), 5); // no such row
    undoThenRedo([&] { EXPECT_EQ(items[1]->completionPercentage(), 100); },
                 [&] { EXPECT_EQ(items[1]->completionPercentage(), 0); });
}

// Completing rows 3 and 4 of five while completed items are hidden leaves three rows; half a
// second later row 2 is selected. The completion is one undo step.
TEST_F(ItemCommandsTest, CompletingSelectsNearTheCompletedRowsLater)
{
    // Shows open items only, so completed rows drop out of the list and the selection has to find
    // a new place.
    defaults->setValue(ItemFilter::kItemFilterState, 1);
    QList<TODOItem*> items = rowsOfQuadrant({500, 400, 300, 200, 100}, {3, 4});
    // A repeating item with a due date gets a next occurrence when it is completed, which adds a
    // row while the completed one disappears.
    items[3]->setFrequency(QStringLiteral("Daily"));
    items[3]->setDueDate(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    settle();
    undo()->removeAllActions();
    RecordedEvents events(folder.file(QStringLiteral("events.log")));

    alerts->answers = {AlertPresenter::kSecondButton};
    commands->markSelectedItemsAsCompleted();
    EXPECT_EQ(items[3]->state(), 0) << "cancelled";
    EXPECT_EQ(alerts->shown.last().informativeText, QStringLiteral("Are you sure you want to complete the selected 2 items?"));

    // The scripted cancel was used up by the first call; with no further answer set, this one goes
    // ahead.
    commands->markSelectedItemsAsCompleted();
    EXPECT_EQ(items[3]->state(), 1);
    // Five rows, less two completed, plus the next occurrence of the daily item make the 4
    // expected below.
    EXPECT_EQ(items[4]->state(), 1);
    // The daily item made its next occurrence, which shows.
    EXPECT_EQ(window->rows(1).size(), 4);
    // Emptied so that a selection found later can only have been made by the deferred step.
    window->list(1).clearSelection();
    // Stops one millisecond short of the delay to show that nothing is selected early; the next
    // millisecond triggers it.
    passMilliseconds(ItemCommands::kReselectAfterCompletionMs - 1);
    EXPECT_EQ(window->list(1).selectionIndex(), -1);
    passMilliseconds(1);
    // Four rows remain, numbered 0 to 3, so the selection lands on the last of them.
    EXPECT_EQ(window->list(1).selectionIndex(), 3);
    EXPECT_EQ(events.names(), (QStringList{QStringLiteral("Complete Item"), QStringLiteral("Complete Item")}));

    undoThenRedo(
        [&] {
            EXPECT_EQ(window->rows(1).size(), 5);
            EXPECT_EQ(items[3]->state(), 0);
            EXPECT_EQ(items[4]->state(), 0);
            // The undo takes back the next occurrence as well: the completed item no longer points
            // to a child, and the list is at five rows again.
            EXPECT_EQ(items[3]->childID(), 0);
        },
        [&] { EXPECT_EQ(window->rows(1).size(), 4); });
}


// Deleting is a change of state to 2 and not a removal from the store, which is why the item can
// still be inspected afterwards and an undo brings its row back.
TEST_F(ItemCommandsTest, DeletingTrashesTheSelectionAfterConfirmation)
{
    QList<TODOItem*> items = rowsOfQuadrant({300, 200, 100}, {2});
    // An item without a name appears as 'Untitled' in the question.
    items[2]->setName(QString());
    settle();
    undo()->removeAllActions();
    RecordedEvents events(folder.file(QStringLiteral("events.log")));

    commands->markSelectedItemsAsDeleted();
    EXPECT_EQ(alerts->shown.last().informativeText,
              QStringLiteral("Are you sure you want to delete item named 'Untitled'? Deleted items can be restored by "
                             "opening the trash bin."));
    EXPECT_EQ(items[2]->state(), 2);
    EXPECT_EQ(items[2]->edited_since(), 1) << "sent like any edit";
    EXPECT_EQ(window->rows(1).size(), 2);
    // Row 2 of rows 0 to 2 was deleted. That number no longer exists, so the selection moves to
    // row 1.
    EXPECT_EQ(window->list(1).selectionIndex(), 1) << "the last row now";

    // With nothing selected the same command opens the undelete window and asks no question, so
    // the number of alerts stays at 1.
    window->list(1).clearSelection();
    commands->markSelectedItemsAsDeleted();
    EXPECT_EQ(window->undeleteWindows, 1);
    EXPECT_EQ(alerts->shown.size(), 1);
    // Two calls give two event names, although the second call trashed nothing.
    EXPECT_EQ(events.names(), (QStringList{QStringLiteral("Delete Item"), QStringLiteral("Delete Item")}));

    undoThenRedo([&] { EXPECT_EQ(window->rows(1).size(), 3); }, [&] { EXPECT_EQ(items[2]->state(), 2); });
}

// Star changes are tag changes: the tag manager sends them, also when they are undone and redone.
TEST_F(ItemCommandsTest, StarsFlipThroughTheTagManager)
{
    QList<TODOItem*> items = rowsOfQuadrant({300, 200}, {0, 1});
    // Starts with one starred and one plain item, so the toggle has to flip each item by its own
    // state instead of giving both the same one.
    items[1]->addTagsObject(TagManager::sharedInstance().getItemTagForName(QStringLiteral("starred"), context));
    settle();
    undo()->removeAllActions();

    commands->toggleStarForSelectedItems();
    EXPECT_TRUE(items[0]->starred());
    EXPECT_FALSE(items[1]->starred());
    const TagChange starring{QStringLiteral("add"), QStringLiteral("starred"), {}};
    const TagChange unstarring{QStringLiteral("remove"), QStringLiteral("starred"), {}};
    EXPECT_EQ(TagManager::queuedChanges(items[0]), QList<TagChange>{starring}) << "waits to be sent (offline)";
    undoThenRedo(
        [&] {
            EXPECT_FALSE(items[0]->starred());
            EXPECT_TRUE(items[1]->starred());
            EXPECT_TRUE(TagManager::queuedChanges(items[0]).contains(unstarring)) << "the undo is sent too";
            // The toggle had removed this star, so undoing it queues an "add" for the item, the
            // reverse of the "remove" queued for the other one.
            EXPECT_TRUE(TagManager::queuedChanges(items[1]).contains(starring));
        },
        [&] { EXPECT_TRUE(items[0]->starred()); });

    // Star clicks in rows: a burst of three within a tenth of a second flips once.
    window->list(1).setSelectionIndexes({0});
    commands->flipStarForSelectedItems();
    commands->flipStarForSelectedItems();
    // The three calls fall at 0, 0 and 50 ms. At 50 ms the star is still unchanged, and at 100 ms
    // it has flipped.
    passMilliseconds(50);
    commands->flipStarForSelectedItems();
    EXPECT_TRUE(items[0]->starred());
    passMilliseconds(50);
    EXPECT_FALSE(items[0]->starred());
    passMilliseconds(200);
    // A second flip still pending from the burst would have turned the star on again by now.
    EXPECT_FALSE(items[0]->starred());
}

// The moved items get new indices beyond the end of the others, 100 apart, and keep their order
// among themselves. The other rows keep their indices.
TEST_F(ItemCommandsTest, MovingToTheTopOrBottomKeepsTheSelectionsOrder)
{
    QList<TODOItem*> items = rowsOfQuadrant({900, 800, 700, 0}, {0, 1, 2});
    settle();
    undo()->removeAllActions();
    commands->moveSelectedItemsToFringe(false);
    // The lowest index among the rows that stay is 0, so the three get 0 - 100, 0 - 200 and 0 -
    // 300 in their old order.
    EXPECT_EQ(indicesOf(items), (QList<int>{-100, -200, -300, 0}));
    EXPECT_EQ(window->rows(1).first(), QStringLiteral("row 0"));
    // The unmoved row is now row 0 and the moved ones are rows 1 to 3, so the window scrolls to
    // the last of them.
    EXPECT_EQ(window->scrolled.last().second, 3);
    undoThenRedo([&] { EXPECT_EQ(indicesOf(items), (QList<int>{900, 800, 700, 0})); },
                 [&] { EXPECT_EQ(indicesOf(items), (QList<int>{-100, -200, -300, 0})); });

    // The first row among the selection: nothing to do at the top.
    window->list(1).rearrangeObjects();
    window->list(1).setSelectionIndexes({0, 2});
    const QList<int> before = indicesOf(items);
    commands->moveSelectedItemsToFringe(true);
    EXPECT_EQ(indicesOf(items), before);

    // Outside the manual order: accepting the switch moves nothing, declining still moves.
    setManualOrder(false);
    window->list(1).setSelectedObjects({items[3]});
    alerts->answers = {AlertPresenter::kFirstButton};
    commands->moveSelectedItemsToFringe(true);
    EXPECT_EQ(defaults->integerValue(ItemFilter::kItemSortingState), 0);
    EXPECT_EQ(indicesOf(items), before);
    // Accepting the question switched the manual order on, so it is turned off again to reach the
    // declining case.
    setManualOrder(false);
    window->list(1).rearrangeObjects();
    // Taken from the list as displayed, because outside the manual order the rows need not follow
    // the indices.
    const QList<TODOItem*> shown = ItemLists::arrangedItems(window->list(1));
    window->list(1).setSelectedObjects({shown[2]});
    alerts->answers = {AlertPresenter::kSecondButton};
    commands->moveSelectedItemsToFringe(true);
    // The expected index is 100 above that of the row shown first: if that row has index 0, the
    // moved item gets 100.
    EXPECT_EQ(shown[2]->index(), shown[0]->index() + 100);

    window->active = -1;
    // Forgets the earlier questions, so that a single new one would show up in the check.
    alerts->shown.clear();
    commands->moveSelectedItemsToFringe(true);
    EXPECT_TRUE(alerts->shown.isEmpty()) << "no active quadrant, nothing happens";
}

// The text becomes both the name and the description of a new item in the active quadrant, and
// also its link if it holds a web address or a complete mail address.
TEST_F(ItemCommandsTest, TextOnTheClipboardBecomesAnItem)
{
    struct Case
    {
        const char* name;
        QString text;
        // The link expected for the text, unset where there should be none. For the web address it
        // is the whole text, the words before the address included.
        QString link;
    };
    const Case cases[] = {
        {"web address", QStringLiteral("Read https://example.com/a?b=1"), QStringLiteral("Read https://example.com/a?b=1")},
        {"mail link without an address", QStringLiteral("mailto:ann"), QString()},
        {"mail link", QStringLiteral("mailto:ann@example.com"), QStringLiteral("mailto:ann@example.com")},
        {"plain text", QStringLiteral("Buy milk"), QString()},
    };
    window->active = 2;
    RecordedEvents events(folder.file(QStringLiteral("events.log")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TODOItem* item = commands->createTaskFromPasteboard(c.text);
        EXPECT_EQ(item->name(), c.text);
        EXPECT_EQ(item->descriptionText(), c.text);
        EXPECT_EQ(item->macResourceURL(), c.link);
        EXPECT_EQ(item->quadrant(), 2);
        EXPECT_EQ(item->list(), project);
        // Each new item becomes the sole selection, replacing the one made in the round before.
        EXPECT_EQ(ItemLists::selectedItems(window->list(2)), QList<TODOItem*>{item});
    }
    // One event for each of the four cases, counted before the extra item below is made.
    EXPECT_EQ(events.names().count(QStringLiteral("Create item")), 4);
    window->active = -1;
    // With no active quadrant the new item goes into quadrant 0.
    EXPECT_EQ(commands->createTaskFromPasteboard(QStringLiteral("x"))->quadrant(), 0);
}

// A link needs the server's ID. Without one the command leaves both the clipboard and the status
// bar as they were, and once an ID is set the same call copies the link.
TEST_F(ItemCommandsTest, LinksOfUnsyncedItemsAreNotCopied)
{
    QList<TODOItem*> items = rowsOfQuadrant({300}, {0});
    // Marker text: any write to the clipboard by the refused command would replace it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    items[0]->setServerID(0);
    commands->getWebLinkForItem();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_TRUE(window->statusMessages.isEmpty());

    items[0]->setServerID(4711);
    commands->getWebLinkForItem();
    const QString link = Utils::webUrlForItem(*items[0]).toString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), link);
    // The link is offered as a URL as well as text, so programs that accept either can take it.
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->urls(), QList<QUrl>{QUrl(link)});
    EXPECT_EQ(window->statusMessages.last(), QStringLiteral("Copied web link to the pasteboard: ") + link);
    // Replaces the web link on the clipboard with the item's other link, the one from
    // Utils::urlForItem.
    commands->getLinkForItem();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), Utils::urlForItem(*items[0]).toString());
}

} // namespace
