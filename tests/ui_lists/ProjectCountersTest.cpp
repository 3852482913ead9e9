/*
 * Checks the numbers each project's cell shows: its items by quadrant, and the open ones that are
 * overdue. A queue counts them from a snapshot of the store and sets against it the items changed
 * since, then hands the result to the cells. A test usually makes projects and items, saves,
 * starts the queue, gives a cell a project and waits in the event loop until the numbers appear.
 * The queue has to exist before the cells, and the cells have to go before the queue.
 */
#include "ui_item/FilterFixture.h"

#include "model/TODOList.h"
#include "platform/UndoManager.h"
#include "ui/lists/NewProjectFactory.h"
#include "ui/lists/ProjectCountersTableCellView.h"
#include "ui/lists/ProjectCountingQueue.h"
#include "ui/main/ColorHelpers.h"

#include <QPainter>
#include <QSignalSpy>

namespace {

using Counts = std::array<quint64, 5>; // quadrants 0-3, then overdue

class ProjectCountersTest : public FilterFixture
{
protected:
    // The filter comes first because startQueue() hands its pointer to the queue. Projects are
    // made through the factory, so they have the default quadrant colours that the colour test
    // expects.
    void SetUp() override
    {
        FilterFixture::SetUp();
        makeFilter();
        factory = std::make_unique<NewProjectFactory>(NewProjectFactory::Services{document.get(), {}});
    }

    // The cells hold a plain pointer to the queue, and the queue holds plain pointers to the
    // context and the filter. They are released in that order and before the base class takes its
    // own parts down; left to the destructors, they would go only after it.
    void TearDown() override
    {
        cells.clear();
        queue.reset();
        FilterFixture::TearDown();
    }

    // The queue of the list; as in the list, its first count takes the store's snapshot.
    ProjectCountingQueue& startQueue(std::chrono::milliseconds slice = ProjectCountingQueue::kSlice)
    {
        // The slice is the time the main thread's part of a count may take in one turn of the
        // event loop. Zero leaves no spare time, so the work goes on in the smallest steps and a
        // test can make changes between them.
        queue = std::make_unique<ProjectCountingQueue>(ProjectCountingQueue::Services{context, filter.get(), &clock, slice});
        return *queue;
    }

    TODOList* project(const QString& name) { return factory->addNewProject(name); }

    // In these tests state 0 is open, 1 completed, 2 trashed and 3 deleted. An invalid date leaves
    // the item without a due date, so it can never be overdue.
    TODOItem* itemIn(TODOList* project, int quadrant, int state = 0, const QDateTime& due = QDateTime())
    {
        TODOItem* made = document->newItemForProject(project, QStringLiteral("item"), quadrant);
        made->setState(state);
        if (due.isValid())
            made->setDueDate(due);
        return made;
    }

    ProjectCountersTableCellView& cellFor(TODOList* shown)
    {
        // Needs a running queue. The queue is set before the project because setting the project
        // is what asks for a count. Each cell lives on the heap, so the reference returned stays
        // good while the vector grows with further cells.
        auto cell = std::make_unique<ProjectCountersTableCellView>();
        cell->setQueue(queue.get());
        cell->setProject(shown);
        cells.push_back(std::move(cell));
        return *cells.back();
    }

    // Puts the counters in the order of Counts, so a whole cell is compared at once.
    static Counts shown(const ProjectCountersTableCellView& cell)
    {
        return {cell.quadrantCounter(0), cell.quadrantCounter(1), cell.quadrantCounter(2), cell.quadrantCounter(3),
                cell.overdueCounter()};
    }

    // Lets the changes be announced (on the next turn of the event loop) and every count in flight
    // come back.
    void settle()
    {
        // Without this turn the queue could look idle merely because the latest changes have not
        // yet been announced to it.
        testsupport::spinEventLoop();
        EXPECT_TRUE(testsupport::waitUntil([&] { return queue->isIdle(); }, std::chrono::seconds(20)))
            << "the counting queue never went idle";
    }

    // True as soon as the numbers match once, false when the wait runs out. It does not notice
    // wrong numbers shown earlier or later; the tests that care about those record every change of
    // the cell.
    static bool showsSoon(const ProjectCountersTableCellView& cell, const Counts& expected)
    {
        return testsupport::waitUntil([&] { return shown(cell) == expected; });
    }

    std::unique_ptr<NewProjectFactory> factory;
    std::unique_ptr<ProjectCountingQueue> queue;
    std::vector<std::unique_ptr<ProjectCountersTableCellView>> cells;
};

TEST_F(ProjectCountersTest, CountsEachQuadrantAndTheOverdueOpenItems)
{
    TODOList* work = project(QStringLiteral("Work"));
    const QDateTime now = clock.now();
    itemIn(work, 0);
    itemIn(work, 0, 0, now.addDays(-1));   // overdue
    itemIn(work, 1, 0, now);               // due exactly now: overdue
    itemIn(work, 1, 1, now.addDays(-1));   // completed: never overdue
    itemIn(work, 2, 0, now.addSecs(60));   // not yet due
    itemIn(work, 3, 2);                    // trashed: counted nowhere
    itemIn(work, 3, 3);                    // deleted: counted nowhere
    ASSERT_TRUE(context->save());
    itemIn(work, 3);                       // unsaved: not in the snapshot, counted all the same
    startQueue();

    ProjectCountersTableCellView& cell = cellFor(work);
    // By quadrant: two open items; one due now and one completed; one due in a minute; and the
    // unsaved one. Completed items count in their quadrant but not as overdue, which leaves
    // yesterday's open item and the one due exactly now.
    ASSERT_TRUE(showsSoon(cell, {2, 2, 1, 1, 2})) << "shown: " << shown(cell)[0] << shown(cell)[1];
    // The four quadrants together, 2 + 2 + 1 + 1. The overdue items are already among them and are
    // not added again.
    EXPECT_EQ(cell.totalCounter(), 6u);
    EXPECT_EQ(cell.quadrantLabel(0), QStringLiteral("2"));
    EXPECT_EQ(cell.overdueLabel(), QStringLiteral("2"));
    EXPECT_TRUE(cell.isOverdueBadgeVisible());
}

TEST_F(ProjectCountersTest, ACountOfFewProjectsInABigStoreGivesTheSameNumbers)
{
    // One wanted project among many items: the queue reads that project's items alone instead of
    // passing over the whole store.
    TODOList* work = project(QStringLiteral("Work"));
    TODOList* other = project(QStringLiteral("Other"));
    const QDateTime now = clock.now();
    itemIn(work, 0);
    itemIn(work, 1, 0, now.addDays(-1));
    itemIn(work, 3, 2);
    // Sixty items spread evenly give 15 to each quadrant. Every third is completed, which makes
    // 20, so 40 of the items due yesterday are still open and overdue.
    for (int i = 0; i < 60; ++i)
        itemIn(other, i % 4, i % 3 == 0 ? 1 : 0, now.addDays(-1));
    ASSERT_TRUE(context->save());
    itemIn(work, 1); // unsaved
    startQueue();
    ProjectCountersTableCellView& cell = cellFor(work);
    // The second quadrant has the saved overdue item and the unsaved one. The trashed item in the
    // fourth counts nowhere.
    EXPECT_TRUE(showsSoon(cell, {1, 2, 0, 0, 1}));

    ProjectCountersTableCellView& otherCell = cellFor(other);
    EXPECT_TRUE(showsSoon(otherCell, {15, 15, 15, 15, 40}));
}

TEST_F(ProjectCountersTest, CountsMadeAndHandedOutOneAtATimeGiveEachCellItsLatestNumbers)
{
    // With no time to spare in a turn of the event loop, the main thread's part of every count
    // goes one project, one changed item, one cell at a time, and the store and the cells change
    // in between.
    std::vector<TODOList*> projects;
    std::vector<std::vector<TODOItem*>> items;
    for (int p = 0; p < 6; ++p) {
        // Project p gets p + 1 items in its first quadrant, so every project has a different count
        // and a number in the wrong cell gives itself away.
        projects.push_back(project(QStringLiteral("Project %1").arg(p)));
        items.emplace_back();
        for (int i = 0; i <= p; ++i)
            items.back().push_back(itemIn(projects.back(), 0));
    }
    ASSERT_TRUE(context->save());
    startQueue(std::chrono::milliseconds(0));
    items[1][0]->setQuadrant(3); // changed since the snapshot
    itemIn(projects[2], 2);      // new since the snapshot
    context->processPendingChanges();

    std::vector<ProjectCountersTableCellView*> shownCells;
    for (TODOList* shownProject : projects)
        shownCells.push_back(&cellFor(shownProject));
    QList<quint64> everShownByTheFirst;
    // Records every number the first cell ever draws. Its first project would give 1 and its later
    // one gives 6, so a 1 in this list could only be a count that arrived too late and was shown
    // all the same.
    QObject::connect(shownCells[0], &ProjectCountersTableCellView::needsDisplay,
                     [&] { everShownByTheFirst.append(shownCells[0]->quadrantCounter(0)); });
    bool changedMeanwhile = false;
    // Queued, so it runs in a later turn, inside the waiting below, while the counts are under
    // way. changedMeanwhile keeps whether the queue was really still busy; without that the test
    // would prove nothing.
    QMetaObject::invokeMethod(
        context,
        [&] {
            // The counts are being made: a cell given another project, an item deleted.
            changedMeanwhile = !queue->isIdle();
            shownCells[0]->setProject(projects[5]);
            context->deleteObject(items[4][0]);
        },
        Qt::QueuedConnection);

    // Cell 0 shows project 5 by now, so 6. Project 1 had its only item moved to the last quadrant,
    // project 2 has its three and the new one, and project 4 lost one of its five.
    const Counts expected[] = {{6, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {3, 0, 1, 0, 0},
                               {4, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {6, 0, 0, 0, 0}};
    for (size_t c = 0; c < shownCells.size(); ++c)
        EXPECT_TRUE(showsSoon(*shownCells[c], expected[c])) << "cell " << c;
    EXPECT_TRUE(changedMeanwhile);
    EXPECT_FALSE(everShownByTheFirst.contains(1)) << "the first project's numbers never show";
    EXPECT_TRUE(testsupport::waitUntil([&] { return queue->isIdle(); }, std::chrono::seconds(20)))
        << "the counting queue never went idle";
}

TEST_F(ProjectCountersTest, EditsAfterTheSnapshotCountAsTheyAreNow)
{
    TODOList* work = project(QStringLiteral("Work"));
    TODOItem* moved = itemIn(work, 0);
    TODOItem* completed = itemIn(work, 0, 0, clock.now().addDays(-2));
    TODOItem* removed = itemIn(work, 2);
    itemIn(work, 3);
    ASSERT_TRUE(context->save());
    startQueue();
    ProjectCountersTableCellView& cell = cellFor(work);
    // As saved: two in the first quadrant, one of them overdue, and one each in the third and
    // fourth.
    ASSERT_TRUE(showsSoon(cell, {2, 0, 1, 1, 1}));

    moved->setQuadrant(1);
    completed->setState(1);
    context->deleteObject(removed);
    // The moved item leaves the first quadrant for the second, and the completed one stays in the
    // first but is no longer overdue. The deleted one leaves the third empty, and the untouched
    // item in the fourth still comes from the snapshot.
    ASSERT_TRUE(showsSoon(cell, {1, 1, 0, 1, 0})) << "the snapshot's rows of changed items do not count";
    // The items are still held as changes on top of the old snapshot: three edits are not enough
    // to have it read again.
    EXPECT_GT(queue->changedItemCount(), 0);
}

TEST_F(ProjectCountersTest, ItemsDeletedWithoutUndoAndSavedAreNeverReadAgain)
{
    // A quick add left with an empty title, or a full-sync merge, deletes items with no undo step
    // to keep them; the save then frees them while the queue still counts them as changed.
    struct Case
    {
        const char* name;
        // Whether the item that will be deleted is already in the snapshot; if not, it is made
        // only after the first count.
        bool savedBeforeTheSnapshot;
        // Whether the item is also edited after the snapshot, so that the queue lists it as
        // changed before the deletion.
        bool editedAfterIt;
    };
    const Case cases[] = {
        {"a new item left without a title", false, true},
        {"a saved item edited, then deleted by a merge", true, true},
        {"a saved item deleted by a merge", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TODOList* work = project(QStringLiteral("Work"));
        itemIn(work, 0);
        TODOItem* doomed = c.savedBeforeTheSnapshot ? itemIn(work, 2) : nullptr;
        ASSERT_TRUE(context->save());
        startQueue();
        ProjectCountersTableCellView& cell = cellFor(work);
        // Waits for a first count, so the snapshot is taken and what follows falls after it. The
        // third quadrant holds the doomed item only if it was saved before.
        ASSERT_TRUE(showsSoon(cell, {1, 0, c.savedBeforeTheSnapshot ? 1u : 0u, 0, 0}));

        if (!doomed)
            doomed = itemIn(work, 2);
        if (c.editedAfterIt)
            doomed->setQuadrant(3);
        context->processPendingChanges();
        // Pending changes are processed just before this line and again before undo is switched
        // back on, so the deletion alone falls into the stretch without undo. With an undo step
        // the item would be kept, and the save below would not free it.
        context->undoManager()->disableUndoRegistration();
        context->deleteObject(doomed);
        context->processPendingChanges();
        context->undoManager()->enableUndoRegistration();
        // The item may be gone from memory after this save, so doomed must not be touched again.
        ASSERT_TRUE(context->save());

        itemIn(work, 1); // a recount reads every item changed since the snapshot
        EXPECT_TRUE(showsSoon(cell, {1, 1, 0, 0, 0}));
        // A second new item, this time saved as well, makes the queue go through its changed items
        // once more after the freed one.
        itemIn(work, 1);
        ASSERT_TRUE(context->save());
        EXPECT_TRUE(showsSoon(cell, {1, 2, 0, 0, 0}));

        // Each case starts with its own project and a new snapshot. The cells go first because
        // they point to the queue, and the old project is deleted so that its items do not stay
        // for the next case.
        cells.clear();
        queue.reset();
        context->deleteObject(work);
        ASSERT_TRUE(context->save());
    }
}

TEST_F(ProjectCountersTest, AnEmptyProjectShowsEmptyTilesAndNoBadge)
{
    TODOList* empty = project(QStringLiteral("Empty"));
    startQueue();
    ProjectCountersTableCellView& cell = cellFor(empty);
    // A cell that was never counted shows zeros too, so waiting for the numbers would prove
    // nothing here; the test waits for the queue to finish instead.
    EXPECT_TRUE(testsupport::waitUntil([&] { return queue->isIdle(); }, std::chrono::seconds(20)))
        << "the empty project's count never came back";
    for (int q = 0; q < 4; ++q)
        EXPECT_EQ(cell.quadrantLabel(q), QString()) << "zeros are not written";
    EXPECT_FALSE(cell.isOverdueBadgeVisible());

    QImage picture(120, 64, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    cell.paint(painter, picture.rect());
    painter.end();
    const QRect container = ProjectCountersTableCellView::containerRect(picture.rect());
    // Ten pixels in from the top left corner lies in the tile of the first quadrant, and ten in
    // from the bottom right corner in that of the fourth.
    EXPECT_EQ(QColor(picture.pixel(container.topLeft() + QPoint(10, 10))).name(), cell.tileColor(0)->name());
    EXPECT_EQ(QColor(picture.pixel(container.bottomRight() - QPoint(10, 10))).name(), cell.tileColor(3)->name());
    // Three pixels right of and above the corner is outside the tiles, where only the badge
    // reaches. White there means that no badge was drawn.
    EXPECT_EQ(QColor(picture.pixel(container.topRight() + QPoint(3, -3))), QColor(Qt::white)) << "no badge";

    // An overdue item brings the red badge over the top right corner.
    itemIn(empty, 1, 0, clock.now().addDays(-1));
    ASSERT_TRUE(showsSoon(cell, {0, 1, 0, 0, 1}));
    picture.fill(Qt::white);
    painter.begin(&picture);
    cell.paint(painter, picture.rect());
    painter.end();
    EXPECT_EQ(QColor(picture.pixel(container.topRight() + QPoint(3, -3))).red(), 255);
    // White also has a red part of 255, so only the low green value tells the badge from the bare
    // background.
    EXPECT_LT(QColor(picture.pixel(container.topRight() + QPoint(3, -3))).green(), 100);
}

TEST_F(ProjectCountersTest, AFilterChangeRecountsEveryCell)
{
    TODOList* first = project(QStringLiteral("First"));
    TODOList* second = project(QStringLiteral("Second"));
    itemIn(first, 0)->setName(QStringLiteral("Buy milk"));
    itemIn(first, 0)->setName(QStringLiteral("Call Ann"));
    itemIn(second, 1)->setName(QStringLiteral("buy stamps"));
    itemIn(second, 1, 1)->setName(QStringLiteral("Pay rent"));
    startQueue();
    ProjectCountersTableCellView& firstCell = cellFor(first);
    ProjectCountersTableCellView& secondCell = cellFor(second);
    ASSERT_TRUE(showsSoon(firstCell, {2, 0, 0, 0, 0}));
    ASSERT_TRUE(showsSoon(secondCell, {0, 2, 0, 0, 0}));

    QTest::keyClicks(searchField, QStringLiteral("buy"));
    scheduler.advance(std::chrono::seconds(1)); // the search text is taken after a pause
    // The search ignores upper and lower case: "Buy milk" and "buy stamps" stay, "Call Ann" and
    // "Pay rent" go.
    EXPECT_TRUE(showsSoon(firstCell, {1, 0, 0, 0, 0})) << "an item hidden by the filter counts nowhere";
    EXPECT_TRUE(showsSoon(secondCell, {0, 1, 0, 0, 0}));

    // The search text is cleared first, and the clock moved on again, so that only the filter on
    // the state is left: "Pay rent", the one completed item, does not contain "buy".
    searchField->selectAll();
    QTest::keyClick(searchField, Qt::Key_Backspace);
    scheduler.advance(std::chrono::seconds(1));
    defaults->setValue(ItemFilter::kItemFilterState, 2); // completed items only
    // The state is written straight into the defaults, so the filter has to be told to read it
    // again.
    filter->updateFilters();
    EXPECT_TRUE(showsSoon(firstCell, {0, 0, 0, 0, 0}));
    EXPECT_TRUE(showsSoon(secondCell, {0, 1, 0, 0, 0}));
}

TEST_F(ProjectCountersTest, TextsEditedAfterTheSnapshotAreSearchedAsTheyAreNow)
{
    // The snapshot shares its texts with the items: a title typed afterwards is what the search
    // reads, and the title the snapshot holds no longer counts.
    TODOList* work = project(QStringLiteral("Work"));
    TODOItem* renamed = itemIn(work, 0);
    renamed->setName(QStringLiteral("Buy milk"));
    TODOItem* noted = itemIn(work, 1);
    noted->setName(QStringLiteral("Call Ann"));
    itemIn(work, 2)->setName(QStringLiteral("buy stamps"));
    ASSERT_TRUE(context->save());
    startQueue();
    ProjectCountersTableCellView& cell = cellFor(work);
    ASSERT_TRUE(showsSoon(cell, {1, 1, 1, 0, 0}));

    renamed->setName(QStringLiteral("Pay rent"));
    noted->setDescriptionText(QStringLiteral("and buy bread"));
    QTest::keyClicks(searchField, QStringLiteral("buy"));
    scheduler.advance(std::chrono::seconds(1));
    // The first item no longer matches by its new title. The second matches through its notes
    // although its title does not, so both texts are searched. The third is unchanged and counts
    // from the snapshot.
    EXPECT_TRUE(showsSoon(cell, {0, 1, 1, 0, 0}));
}

TEST_F(ProjectCountersTest, AFilterOnTagsCountsTheItemsAsTheyAreNow)
{
    // The snapshot holds no tags: a tag filter is counted from the items themselves, before and
    // after the snapshot, and follows a tag given later.
    TODOList* work = project(QStringLiteral("Work"));
    TODOItem* first = itemIn(work, 0);
    TODOItem* second = itemIn(work, 1, 0, clock.now().addDays(-1));
    TODOItem* later = itemIn(work, 2);
    itemIn(work, 3);
    // One tag on the items of the first two quadrants; the second of them is the overdue one, so
    // the badge's number stays at 1 under the tag filter.
    ItemTag* home = tag(QStringLiteral("home"), {first, second});
    ASSERT_TRUE(context->save());
    startQueue();
    ProjectCountersTableCellView& cell = cellFor(work);
    ASSERT_TRUE(showsSoon(cell, {1, 1, 1, 1, 1}));

    selectTags({home});
    EXPECT_TRUE(showsSoon(cell, {1, 1, 0, 0, 1}));
    tag(QStringLiteral("home"), {later});
    // The recount is asked for by hand after the tag was given, so this step checks what is
    // counted and not what sets a count off.
    cell.refreshCounterQuadrants();
    EXPECT_TRUE(showsSoon(cell, {1, 1, 1, 0, 1}));
    // An empty selection means no tag filter, not a filter that nothing passes: all four items are
    // back.
    selectTags({});
    EXPECT_TRUE(showsSoon(cell, {1, 1, 1, 1, 1}));
}

TEST_F(ProjectCountersTest, MovingAnItemToAnotherProjectRecountsBoth)
{
    TODOList* from = project(QStringLiteral("From"));
    TODOList* to = project(QStringLiteral("To"));
    TODOItem* moving = itemIn(from, 2);
    itemIn(from, 2);
    ASSERT_TRUE(context->save());
    startQueue();
    ProjectCountersTableCellView& fromCell = cellFor(from);
    ProjectCountersTableCellView& toCell = cellFor(to);
    ASSERT_TRUE(showsSoon(fromCell, {0, 0, 2, 0, 0}));

    // The change concerns two projects: the one the item leaves must lose it and the one it joins
    // must gain it, in the same quadrant. Only one item was edited, so the queue has to remember
    // where it was before.
    moving->setList(to);
    EXPECT_TRUE(showsSoon(fromCell, {0, 0, 1, 0, 0}));
    EXPECT_TRUE(showsSoon(toCell, {0, 0, 1, 0, 0}));
}

TEST_F(ProjectCountersTest, OnlyChangesThatCanMoveTheNumbersRecount)
{
    TODOList* work = project(QStringLiteral("Work"));
    TODOItem* item = itemIn(work, 0);
    ProjectCountingQueue& counting = startQueue();
    ASSERT_TRUE(showsSoon(cellFor(work), {1, 0, 0, 0, 0}));
    bool recounted = false;
    // The queue announces which projects a batch of changes makes it count again; the test listens
    // for its own project.
    QObject::connect(&counting, &ProjectCountingQueue::storeChanged,
                     [&](const ProjectCountTriggers& triggers) { recounted |= triggers.recount.contains(work); });
    // Runs one change and processes it at once, so the answer is known by the time it returns and
    // no turn of the event loop is needed. The flag is cleared first, so every case stands alone.
    const auto recounts = [&](const std::function<void()>& change) {
        recounted = false;
        change();
        context->processPendingChanges();
        return recounted;
    };
    struct Case
    {
        const char* name;
        std::function<void()> change;
        bool recount;
    };
    // The cases run in order on the same item, so the deletion has to stay last: the item cannot
    // be used after it.
    const Case cases[] = {
        {"the manual order", [&] { item->setIndex(item->index() + 5); }, false},
        {"the icon", [&] { item->setIcon(QStringLiteral("star_on")); }, false},
        {"the notes without a search text", [&] { item->setDescriptionText(QStringLiteral("one")); }, false},
        {"the state", [&] { item->setState(1); }, true},
        {"the quadrant", [&] { item->setQuadrant(3); }, true},
        {"the due date", [&] { item->setDueDate(clock.now()); }, true},
        {"a new item", [&] { itemIn(work, 1); }, true},
        {"a deleted item", [&] { context->deleteObject(item); }, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recounts(c.change), c.recount) << c.name;

    TODOItem* noted = itemIn(work, 1);
    // The new item is announced here. Left pending, it would be processed together with the change
    // of the notes below, and that would ask for a recount whatever the notes do.
    context->processPendingChanges();
    QTest::keyClicks(searchField, QStringLiteral("milk"));
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(recounts([&] { noted->setDescriptionText(QStringLiteral("buy milk")); }))
        << "the search text reads the notes: they count while it is set";
}

TEST_F(ProjectCountersTest, AReusedCellShowsOnlyTheNumbersOfItsLatestCount)
{
    TODOList* big = project(QStringLiteral("Big"));
    TODOList* small = project(QStringLiteral("Small"));
    for (int i = 0; i < 5; ++i)
        itemIn(big, 0);
    itemIn(small, 0);
    ASSERT_TRUE(context->save());
    startQueue();

    // Made after the queue, the cell goes at the end of the test, before TearDown() releases the
    // queue it points to.
    ProjectCountersTableCellView cell;
    cell.setQueue(queue.get());
    QList<quint64> everShown;
    QObject::connect(&cell, &ProjectCountersTableCellView::needsDisplay, [&] { everShown.append(cell.quadrantCounter(0)); });

    // The count of the big project is on its way when the cell is given the small one.
    cell.setProject(big);
    // The second project is set one turn later, when the first count has already been asked for.
    // Its result must be thrown away when it arrives.
    QMetaObject::invokeMethod(&cell, [&] { cell.setProject(small); }, Qt::QueuedConnection);
    ASSERT_TRUE(testsupport::waitUntil([&] { return cell.quadrantCounter(0) == 1; }));
    // Gives a late count of the big project the time to arrive; only then does the check that 5
    // was never shown mean anything.
    settle();
    EXPECT_EQ(cell.quadrantCounter(0), 1u);
    EXPECT_FALSE(everShown.contains(5)) << "the big project's numbers never show";

    // Back and forth before any count returns: the last project's numbers, once.
    cell.setProject(big);
    cell.setProject(small);
    cell.setProject(big);
    // Three projects in a single turn leave two requests out of date, one of them for the very
    // project that is shown at the end.
    EXPECT_TRUE(showsSoon(cell, {5, 0, 0, 0, 0}));
}

TEST_F(ProjectCountersTest, TheCellFollowsItsProjectsColoursTagsAndDeletion)
{
    TODOList* work = project(QStringLiteral("Work"));
    startQueue();
    ProjectCountersTableCellView& cell = cellFor(work);
    EXPECT_EQ(cell.tileColor(0), ColorHelpers::colorWithString(NewProjectFactory::defaultQuadrantColor(0)));

    // The text holds red, green, blue and opacity, each from 0 to 1, so this is pure red. The cell
    // takes it without being asked to refresh.
    work->setColorFirstQuadrant(QStringLiteral("{1, 0, 0, 1}"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return cell.tileColor(0) == QColor(Qt::red); }, std::chrono::seconds(20)))
        << "the first tile never turned red";
    EXPECT_EQ(cell.labelColor(0), ColorHelpers::textColorForBackground(QColor(Qt::red)));

    work->setColorSecondQuadrant(QString());
    work->setColorFirstQuadrant(QStringLiteral("{0, 0, 1, 1}"));
    // The expected result is that nothing changes, so there is nothing to wait for except the end
    // of all pending work.
    settle();
    // The first quadrant has a valid new colour, blue, and still stays red: with one of the four
    // colours missing, none of them is taken over.
    EXPECT_EQ(cell.tileColor(0), QColor(Qt::red)) << "a missing colour keeps the tiles as they were";

    TagManager::sharedInstance().addTagName(QStringLiteral("archived"), work);
    EXPECT_TRUE(testsupport::waitUntil([&] { return cell.isArchivedMarkVisible(); }, std::chrono::seconds(20)))
        << "the archived mark never showed";

    // The cell has to let go of its project by itself when the deletion is announced, or it would
    // keep a pointer to an object that no longer exists.
    context->deleteObject(work);
    EXPECT_TRUE(testsupport::waitUntil([&] { return cell.project() == nullptr; }, std::chrono::seconds(20)))
        << "a deleted project is forgotten";
}

TEST_F(ProjectCountersTest, ASnapshotIsReadAgainOnceManySavedChangesPileUp)
{
    TODOList* work = project(QStringLiteral("Work"));
    ProjectCountingQueue& counting = startQueue();
    ProjectCountersTableCellView& cell = cellFor(work);
    ASSERT_TRUE(testsupport::waitUntil([&] { return counting.hasSnapshot(); }));
    // Attached only after the first snapshot is there, so a signal it catches stands for a second
    // reading.
    QSignalSpy loaded(&counting, &ProjectCountingQueue::snapshotLoaded);
    for (int i = 0; i < ProjectCountingQueue::kChangedItemsBeforeReload; ++i)
        itemIn(work, i % 4);
    context->processPendingChanges();
    // The number of changes alone is not enough: they have to be saved before a new snapshot can
    // hold them and the queue can drop its list of changed items.
    ASSERT_TRUE(context->save());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !loaded.isEmpty(); }));
    EXPECT_EQ(counting.changedItemCount(), 0) << "the fresh snapshot holds them";
    // The items are dealt out to the four quadrants in turn, so this expects the constant to be a
    // multiple of 4. With any other value the first quadrants would hold one item more than the
    // division gives.
    const quint64 quarter = ProjectCountingQueue::kChangedItemsBeforeReload / 4;
    cell.refreshCounterQuadrants();
    EXPECT_TRUE(showsSoon(cell, {quarter, quarter, quarter, quarter, 0}));
}

TEST_F(ProjectCountersTest, ChangesAndSavesWhileASnapshotIsTakenCountAsTheyAreNow)
{
    // With no time to spare in a turn of the event loop, the snapshot is taken one project at a
    // time; between two projects, items move to another project, new ones come, others go, and
    // each time the store is saved. The counts wait for the whole snapshot.
    constexpr int kProjects = 4;
    std::vector<TODOList*> projects;
    // Each item taken for a move or a deletion is removed from here, so none is touched twice and
    // what remains is just what the first quadrant should show.
    std::vector<std::vector<TODOItem*>> untouched; // of each project, still in its first quadrant
    for (int p = 0; p < kProjects; ++p) {
        projects.push_back(project(QStringLiteral("Project %1").arg(p)));
        untouched.emplace_back();
        for (int i = 0; i < 8; ++i)
            untouched.back().push_back(itemIn(projects.back(), 0));
    }
    ASSERT_TRUE(context->save());
    queue = std::make_unique<ProjectCountingQueue>(
        ProjectCountingQueue::Services{context, filter.get(), &clock, std::chrono::milliseconds(0)});
    std::vector<ProjectCountersTableCellView*> shownCells;
    for (TODOList* shownProject : projects)
        shownCells.push_back(&cellFor(shownProject));
    QCoreApplication::processEvents(); // the counts are dispatched: the snapshot is begun

    int rounds = 0;
    // Each pass makes changes between two steps of the snapshot, then lets the queue take one more
    // step. The loop ends once the snapshot is whole.
    while (!queue->hasSnapshot()) {
        // Besides checking the pace, this keeps the lists from running dry: every round takes two
        // of the eight items of each project, so four rounds use up all of them and a fifth would
        // reach into an empty vector.
        ASSERT_LT(rounds, kProjects) << "a project per turn";
        ++rounds;
        for (int p = 0; p < kProjects; ++p) {
            TODOItem* moved = untouched[size_t(p)].back();
            untouched[size_t(p)].pop_back();
            // Each project gives one item to the next and the last gives to the first, so every
            // project loses one and gains one in every round.
            moved->setList(projects[size_t((p + 1) % kProjects)]);
            moved->setQuadrant(1);
            context->deleteObject(untouched[size_t(p)].back());
            untouched[size_t(p)].pop_back();
            itemIn(projects[size_t(p)], 2);
        }
        ASSERT_TRUE(context->save());
        QCoreApplication::processEvents();
    }
    // With a single round no change might have fallen between two projects, and the test would not
    // have met the case it is about.
    ASSERT_GE(rounds, 2);
    // Every round takes two from the first quadrant, one moved away and one deleted. It adds one
    // to the second, moved in from the neighbour, and one new item to the third. After three
    // rounds each cell shows 2, 3, 3, 0.
    const quint64 left = 8 - 2 * quint64(rounds);
    const quint64 added = quint64(rounds);
    for (size_t c = 0; c < shownCells.size(); ++c)
        EXPECT_TRUE(showsSoon(*shownCells[c], {left, added, added, 0, 0})) << "cell " << c;
}

// A number the badge would cover moves to where it can be read whole: its ink is as tall and as wide
// with the badge as without it, for a short and a long overdue count, in the font sizes of the list.
TEST_F(ProjectCountersTest, TheOverdueBadgeLeavesTheTopRightNumberReadable)
{
    const QRect cellRect(0, 0, 64, 64);
    int fontPixels = 0;
    // Draws a cell that has neither queue nor project, with the two numbers set directly, so the
    // picture depends on nothing but them and the current font size.
    const auto render = [&](quint64 topRight, quint64 overdue) {
        ProjectCountersTableCellView cell;
        cell.setQuadrantCounter(1, topRight);
        cell.setOverdueCounter(overdue);
        QImage image(cellRect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font = painter.font();
        font.setPixelSize(fontPixels);
        painter.setFont(font);
        cell.paint(painter, cellRect);
        return image;
    };
    // The pixels where the number changes the picture.
    quint64 number = 0;
    // A zero is not written, so two pictures that differ only in the number show just its visible
    // pixels. The badge is the same in both and drops out, as does every pixel of the number that
    // it covers.
    const auto ink = [&](quint64 overdue) {
        const QImage with = render(number, overdue);
        const QImage without = render(0, overdue);
        QRegion pixels;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x)
                if (with.pixel(x, y) != without.pixel(x, y))
                    pixels += QRect(x, y, 1, 1);
        return pixels.boundingRect();
    };
    for (const int pixels : {11, 13, 15})
        for (const quint64 shown : {quint64(5), quint64(58)}) {
            fontPixels = pixels;
            number = shown;
            // With no overdue items there is no badge, so this is the size of the whole number,
            // the measure for the cases below.
            const QRect whole = ink(0);
            // If the number were not drawn at all, both sizes would be empty and equal, and the
            // comparison would pass without showing anything.
            ASSERT_FALSE(whole.isEmpty());
            // One, two and four digits make the badge wider step by step. Only the size of the ink
            // is compared, not its place, since the number is allowed to move out of the way.
            for (const quint64 overdue : {quint64(3), quint64(17), quint64(1234)})
                EXPECT_EQ(ink(overdue).size(), whole.size()) << shown << " with " << overdue << " overdue in a font of "
                                                             << pixels << " px: the badge covers part of the number";
        }
}

} // namespace

