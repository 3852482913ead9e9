/*
 * Walks a quick add from the new row to the end of its typing. addTODOItemToQuadrant makes and
 * places the item, opens its title and holds it back from sending; editingItemDidEnd then keeps a
 * named item or deletes an empty one and, after Return in the manual order, leads to the next add.
 * That next step is delayed, so the tests let the scheduler and the event loop run before they
 * look at rows, requests or undo steps. Further tests cover the offer to switch to the manual
 * order and items added straight to the inbox.
 */
#include "ItemCommandsFixture.h"

#include "platform/NotificationCenter.h"

namespace {

class ItemAdderTest : public ItemCommandsFixture
{
protected:
    // Types the title into the quick-added item, as the table's editor does, and ends the typing.
    void type(const QString& title, ItemAdder::EditingEnd how, int quadrant = 1)
    {
        // Needs a quick add in progress, since addingItem() is null otherwise. The quadrant has to
        // be the one the item was added to, which is 1 unless the caller says otherwise.
        adder->addingItem()->setName(title);
        adder->editingItemDidEnd(&window->list(quadrant), how);
    }

    // Counts over the whole test and is never reset, so the expected numbers are running totals.
    int itemPosts() const { return server.requestLog().count("POST", QStringLiteral("item/")); }
};

TEST_F(ItemAdderTest, AQuickAddStandsAStepBeyondTheFirstOrLastRowAndOpensItsTitle)
{
    struct Case
    {
        const char* name;
        QList<int> indices; // the quadrant's rows, top first
        bool toTop;
        int expectedIndex;
    };
    // A step is 100: above 500 comes 600, and below -200 comes -300. The first item of an empty
    // quadrant gets 0.
    const Case cases[] = {
        {"empty quadrant", {}, true, 0},
        {"above a first row of 500", {500, 100}, true, 600},
        {"below a last row of -200", {300, -200}, false, -300},
    };
    setManualOrder(true);
    // Each case takes a quadrant of its own, so rows left by one do not move the first or last
    // index of the next.
    int quadrant = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int index : c.indices)
            syncedItem(QStringLiteral("row %1").arg(index), quadrant, index);
        defaults->setValue(QString::fromLatin1(ItemAdder::kAddNewItemsToTopKey), c.toTop);
        window->edited.clear();
        TODOItem* item = adder->addTODOItemToQuadrant(quadrant);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->index(), c.expectedIndex);
        EXPECT_EQ(item->quadrant(), quadrant);
        EXPECT_EQ(item->list(), project);
        EXPECT_EQ(window->edited, (QList<QPair<int, int>>{{quadrant, window->list(quadrant).indexOf(item)}}))
            << "its title opens where it shows";
        EXPECT_TRUE(loop->isBlocked(item)) << "held back while its title is typed";
        // Ends this add before the next case begins, so that no case starts with an item still
        // being typed.
        adder->editingItemDidEnd(&window->list(quadrant), ItemAdder::EditingEnd::Other);
        ++quadrant;
    }
}

TEST_F(ItemAdderTest, ANewItemIsMadeVisibleFirst)
{
    struct Case
    {
        const char* name;
        int status;
        bool cleared;
    };
    // A new item is open and has neither due date nor files, so statuses 2, 3 and 4 would hide the
    // row that is about to be edited. Statuses 1 and 0 show it already and must stay as the user
    // set them.
    const Case cases[] = {
        {"completed items only", 2, true},
        {"open items with a due date", 3, true},
        {"items with files", 4, true},
        {"open items only", 1, false},
        {"every item", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults->setValue(ItemFilter::kItemFilterState, c.status);
        ASSERT_NE(adder->addTODOItemToQuadrant(2), nullptr);
        EXPECT_EQ(defaults->integerValue(ItemFilter::kItemFilterState) != c.status, c.cleared);
        adder->editingItemDidEnd(&window->list(2), ItemAdder::EditingEnd::Other);
    }

    project->setLazyFetch(true);
    EXPECT_EQ(adder->addTODOItemToQuadrant(2), nullptr) << "the project's items are still to come";
    project->setLazyFetch(false);
    // Quadrants run from 0 to 3; any other number is refused with null, and no item is made.
    EXPECT_EQ(adder->addTODOItemToQuadrant(7), nullptr);
}

// In the manual order, a title and Return keep adding items to the quadrant, each sent at once;
// Return on an empty new row ends the run without a trace and selects the last item entered.
TEST_F(ItemAdderTest, TitlesAndReturnKeepAddingUntilAnEmptyRow)
{
    goOnline();
    setManualOrder(true);
    defaults->setValue(QString::fromLatin1(ItemAdder::kAddNewItemsToTopKey), false);
    int tutorialSteps = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, QStringLiteral("OnboardingStepAccomplished"),
                                                    [&](const Notification& notice) {
                                                        if (notice.userInfo.value(QStringLiteral("uniquesID")).toStringList()
                                                            == QStringList{QStringLiteral("400")})
                                                            ++tutorialSteps;
                                                    });

    TODOItem* milk = adder->addTODOItemToQuadrant(1);
    // The edit marking's own send finds nothing to send while the title is typed.
    milk->setName(QStringLiteral("Mi"));
    settle();
    // Sending is asked for outright, so zero requests show that the item is held back and not
    // merely waiting its turn.
    loop->sendModifiedItems();
    // That nothing is sent cannot be waited for, so the loop runs for a fixed time before the
    // count is read.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(itemPosts(), 0);

    type(QStringLiteral("Milk"), ItemAdder::EditingEnd::Return);
    EXPECT_FALSE(loop->isBlocked(milk));
    ASSERT_TRUE(testsupport::waitUntil([&] { return itemPosts() == 1; })) << "a named item is sent at once";
    // The next add is not started inside editingItemDidEnd but by the scheduler, so in between
    // there is no item being added.
    EXPECT_EQ(adder->addingItem(), nullptr);
    passMilliseconds(0); // after the Return key: the next quick add
    ASSERT_NE(adder->addingItem(), nullptr);
    type(QStringLiteral("Bread"), ItemAdder::EditingEnd::Return);
    passMilliseconds(0);
    // Kept because addingItem() no longer returns this item once its typing has ended, and its
    // deletion is checked after that.
    TODOItem* empty = adder->addingItem();
    ASSERT_NE(empty, nullptr);
    type(QStringLiteral(" \t "), ItemAdder::EditingEnd::Return);
    EXPECT_TRUE(empty->isDeleted());
    passMilliseconds(0);
    EXPECT_EQ(adder->addingItem(), nullptr) << "an empty row ends the run";
    settle();

    EXPECT_EQ(window->rows(1), (QStringList{QStringLiteral("Milk"), QStringLiteral("Bread")}));
    EXPECT_EQ(window->selectedItems.last()->name(), QStringLiteral("Bread"));
    // Three rows were opened, and the one left empty counts as well.
    EXPECT_EQ(tutorialSteps, 3);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.items().objects().size() == 2; }));
    // Both items have arrived; the extra time lets a wrong third request show up before the count
    // is read.
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(itemPosts(), 2) << "the empty item is never sent";

    // Each named quick add is one undo step: undoing it trashes the item, as the server hears.
    undo()->undo();
    settle();
    EXPECT_EQ(window->rows(1), QStringList{QStringLiteral("Milk")});
    undo()->undo();
    settle();
    EXPECT_TRUE(window->rows(1).isEmpty());
    // Undoing the add puts the item into the trashed state and marks it as edited, instead of
    // deleting it as an abandoned row is.
    EXPECT_EQ(milk->state(), 2);
    EXPECT_EQ(milk->edited_since(), 1);
    // Two undos empty the history, so the abandoned third row left no step of its own. The redo
    // then brings back Milk, the last one undone.
    EXPECT_FALSE(undo()->canUndo());
    undo()->redo();
    settle();
    EXPECT_EQ(window->rows(1), QStringList{QStringLiteral("Milk")});
}


TEST_F(ItemAdderTest, WhatCountsAsATitle)
{
    struct Case
    {
        const char* name;
        QString title;
        bool kept;
    };
    // Only spaces and tabs count as empty here; a line break alone is kept as a title. Inbox
    // titles are stricter and refuse it.
    const Case cases[] = {
        {"nothing", QString(), false},
        {"spaces and tabs", QStringLiteral("  \t "), false},
        {"a line break", QStringLiteral("\n"), true},
        {"a word", QStringLiteral("Call Ann"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TODOItem* item = adder->addTODOItemToQuadrant(1);
        type(c.title, ItemAdder::EditingEnd::Other);
        settle();
        EXPECT_EQ(!item->isDeleted(), c.kept);
        EXPECT_EQ(undo()->canUndo(), c.kept) << "an abandoned quick add leaves nothing to undo";
        // Clears the step of a kept item, so that canUndo() in the next case speaks for that case
        // alone.
        undo()->removeAllActions();
    }
}

// A quick add whose row does not show opens no title, and leaves the undo history as it was.
TEST_F(ItemAdderTest, AHiddenQuickAddKeepsTheHistoryWorking)
{
    // The predicate rejects every row, so the item exists but has no place where its title could
    // open.
    window->list(0).setFilterPredicate(Predicate::constant(false));
    TODOItem* hidden = adder->addTODOItemToQuadrant(0);
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(window->edited.isEmpty());
    EXPECT_FALSE(undo()->isGrouping());
    // The item is held back even though no title opened, so the add still has to be ended. A null
    // list is accepted for that, and the item goes because it has no name.
    EXPECT_TRUE(loop->isBlocked(hidden));
    adder->editingItemDidEnd(nullptr, ItemAdder::EditingEnd::Other);
    EXPECT_TRUE(hidden->isDeleted());
    EXPECT_FALSE(undo()->isGrouping());
}

// An item that its caller names (dropped content) is selected but never opened for typing: the
// open row would write its empty text over the name when it closed.
TEST_F(ItemAdderTest, AnItemItsCallerFillsInIsSelectedNotOpened)
{
    syncedItem(QStringLiteral("row"), 2, 0);
    TODOItem* item = adder->addTODOItemToQuadrant(2, false);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(window->edited.isEmpty());
    EXPECT_EQ(window->list(2).selectedObjects(), QList<ManagedObject*>{item});
    // With no typing to wait for, the item is free to be sent at once and the adder does not keep
    // it as its current one.
    EXPECT_FALSE(loop->isBlocked(item));
    EXPECT_EQ(adder->addingItem(), nullptr);
}

TEST_F(ItemAdderTest, ASecondQuickAddTakesThePlaceOfTheFirst)
{
    TODOItem* first = adder->addTODOItemToQuadrant(0);
    TODOItem* second = adder->addTODOItemToQuadrant(3);
    // An item that stayed blocked after losing its place would never be sent, so the second add
    // must release the first.
    EXPECT_FALSE(loop->isBlocked(first));
    EXPECT_TRUE(loop->isBlocked(second));
    EXPECT_EQ(adder->addingItem(), second);
    type(QString(), ItemAdder::EditingEnd::Other, 3);
    EXPECT_TRUE(second->isDeleted());
    // Only the item whose typing ends is checked for a title, so the first survives without one.
    EXPECT_FALSE(first->isDeleted()) << "the first stays as it is";
}

// Outside the manual order the item is selected where the order puts it, and the switch to the
// manual order is offered once per run at most, never again after "Don't bother me again".
TEST_F(ItemAdderTest, AComputedOrderOffersTheManualOrderOnce)
{
    setManualOrder(false);
    // The second button declines for now: the order is not changed, and the refusal holds for this
    // run only.
    alerts->answers = {AlertPresenter::kSecondButton};
    adder->addTODOItemToQuadrant(0);
    type(QStringLiteral("One"), ItemAdder::EditingEnd::Return, 0);
    EXPECT_EQ(window->selectedItems.last()->name(), QStringLiteral("One"));
    passMilliseconds(0);
    EXPECT_EQ(alerts->messages(), QStringList{QStringLiteral("Switch to Manual Sorting Mode?")});
    EXPECT_EQ(adder->addingItem(), nullptr) << "Return goes on only in the manual order";

    adder->addTODOItemToQuadrant(0);
    type(QStringLiteral("Two"), ItemAdder::EditingEnd::Return, 0);
    passMilliseconds(0);
    EXPECT_EQ(alerts->shown.size(), 1) << "once per run";

    // A new run, where the user says never again.
    ManualSortingSuggestion nextRun(*defaults, *alerts, scheduler);
    // The third button is remembered in the defaults, so a later run's new object returns false
    // without asking. That leaves two alerts in total, one from the first run and one from this
    // one.
    alerts->answers = {AlertPresenter::kThirdButton};
    EXPECT_FALSE(nextRun.suggestManualSortingForQuickAdd());
    ManualSortingSuggestion laterRun(*defaults, *alerts, scheduler);
    EXPECT_FALSE(laterRun.suggestManualSortingForQuickAdd());
    EXPECT_EQ(alerts->shown.size(), 2);
    EXPECT_EQ(defaults->integerValue(ItemFilter::kItemSortingState), 5);

    ManualSortingSuggestion yesRun(*defaults, *alerts, scheduler);
    // Removed after yesRun was made, and yet it asks again: the stored refusal is read when the
    // suggestion is due, not when the object is built.
    defaults->removeValue(QString::fromLatin1(ManualSortingSuggestion::kNeverForQuickAddKey));
    alerts->answers = {AlertPresenter::kFirstButton};
    EXPECT_TRUE(yesRun.suggestManualSortingForQuickAdd());
    EXPECT_EQ(defaults->integerValue(ItemFilter::kItemSortingState), 0);
}

TEST_F(ItemAdderTest, InboxItemsComeFromTrimmedTitles)
{
    goOnline();
    // A title with nothing but white space, line breaks included, makes no item at all.
    EXPECT_EQ(adder->addInboxItemWithTitle(QStringLiteral(" \n\t ")), nullptr);
    TODOItem* item = adder->addInboxItemWithTitle(QStringLiteral("  Pay rent\n"), QStringLiteral("green_pen128.png"),
                                                  QStringLiteral("https://example.com/rent"), QStringLiteral("By Friday"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->name(), QStringLiteral("Pay rent"));
    // An item without a project is an inbox item. It is sent right away, as there is no typing to
    // wait for.
    EXPECT_EQ(item->list(), nullptr);
    EXPECT_EQ(item->icon(), QStringLiteral("green_pen128.png"));
    EXPECT_EQ(item->macResourceURL(), QStringLiteral("https://example.com/rent"));
    EXPECT_EQ(item->descriptionText(), QStringLiteral("By Friday"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return itemPosts() == 1; }));
    settle();
    // Title, icon, link and description were set together, so a single undo takes the whole item
    // away and leaves the history empty.
    undo()->undo();
    EXPECT_EQ(item->state(), 2);
    EXPECT_FALSE(undo()->canUndo()) << "one step";
}

} // namespace
