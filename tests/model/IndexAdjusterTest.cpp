/*
 * Checks the numbering that keeps items and lists in manual order, where a higher index stands
 * further up and no two neighbours may be equal. The first tests pass plain numbers to the
 * adjuster; the store tests then confirm that objects whose index stays the same are not marked as
 * updated. The last group asks for the places of new, dropped and moved items. Where such a place
 * would leave the 32-bit range, the call first renumbers the items it was given, so it can change
 * objects besides returning numbers.
 */
#include "DocumentFixture.h"

#include "model/IndexAdjuster.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"

#include <limits>

namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

// Equal neighbours fail; a list of none or one passes.
bool strictlyDescending(const QList<int>& indices)
{
    for (qsizetype i = 1; i < indices.size(); ++i)
        if (indices[i - 1] <= indices[i])
            return false;
    return true;
}

TEST(IndexAdjuster, RenumbersAsFewObjectsAsPossible)
{
    struct Case
    {
        const char* name;
        QList<int> before;
        QList<int> after;
    };
    // A first entry not above the second becomes the second plus 1000. A later one not below its
    // predecessor takes the midpoint to the next entry, or the predecessor minus 1000 if there is
    // no room or no next entry. In 10, 9, 9, 8 nothing fits between 9 and 8, so the third becomes
    // 9 - 1000 = -991, and the last, now above it, -1991.
    const Case cases[] = {
        {"empty", {}, {}},
        {"one", {5}, {5}},
        {"already descending", {9000, 3000, -4000}, {9000, 3000, -4000}},
        {"equal first two", {5000, 5000, 3000}, {6000, 5000, 3000}},
        {"midpoint between neighbours", {9000, 3000, 5000, 1000}, {9000, 3000, 2000, 1000}},
        {"no room between neighbours", {10, 9, 9, 8}, {10, 9, -991, -1991}},
        {"equal last two", {3000, 1000, 1000}, {3000, 1000, 0}},
        {"next neighbour above the previous", {5000, 3000, 4000, 4500}, {5000, 3000, 2000, 1000}},
        {"negative indices", {-10, -20, -20, -3000}, {-10, -20, -1510, -3000}},
        {"ascending list", {1, 2, 3}, {1002, 2, -998}},
        {"midpoint truncates toward zero", {5, 0, 0, -3}, {5, 0, -1, -3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IndexAdjuster::adjusted(c.before), c.after);
    }
}

TEST(IndexAdjuster, RenumbersTheWholeListWhenThe32BitRangeRunsOut)
{
    struct Case
    {
        const char* name;
        QList<int> before;
    };
    // Each case needs a step of 1000 across a limit. In the chain the third entry becomes kMin +
    // 1000 and the fourth exactly kMin, so only the fifth runs out and forces the whole list to be
    // renumbered.
    const Case cases[] = {
        {"first above the top", {kMax, kMax, 0}},
        {"last below the bottom", {kMin + 2000, kMin + 500, kMin + 500}},
        {"chain below the bottom", {kMin + 2500, kMin + 2000, kMin + 2000, kMin + 2000, kMin + 2000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<int> after = IndexAdjuster::adjusted(c.before);
        ASSERT_EQ(after.size(), c.before.size());
        EXPECT_TRUE(strictlyDescending(after));
        // Spread 1000 apart around 0.
        for (qsizetype i = 1; i < after.size(); ++i)
            EXPECT_EQ(after[i - 1] - after[i], 1000);
    }
    // Only lists longer than the range allows at 1000 apart get a smaller step.
    QList<int> crowded(5000000, 0);
    // Five million entries 1000 apart would span about 5,000,000,000, more than the 4,294,967,296
    // values of a 32-bit int, so only the order is checked here and not the step.
    const QList<int> spread = IndexAdjuster::adjusted(crowded);
    EXPECT_TRUE(strictlyDescending(spread));
}

class IndexAdjusterStoreTest : public DocumentFixture
{
};

TEST_F(IndexAdjusterStoreTest, WritesOnlyTheIndicesThatChange)
{
    auto* project = context->insert<TODOList>();
    QList<TODOItem*> items;
    for (int index : {10, 9, 9, 8}) {
        auto* item = context->insert<TODOItem>();
        item->setList(project);
        item->setIndex(index);
        items.append(item);
    }
    // Saved so that the items no longer count as changed and isUpdated shows just what the
    // adjuster writes.
    ASSERT_TRUE(context->save());

    IndexAdjuster::adjustIndices(items, project);
    EXPECT_EQ((QList<int>{items[0]->index(), items[1]->index(), items[2]->index(), items[3]->index()}),
              (QList<int>{10, 9, -991, -1991}));
    EXPECT_EQ((QList<bool>{items[0]->isUpdated(), items[1]->isUpdated(), items[2]->isUpdated(), items[3]->isUpdated()}),
              (QList<bool>{false, false, true, true}));

    QList<TODOList*> projects;
    for (int index : {5000, 5000, 3000}) {
        auto* listed = context->insert<TODOList>();
        listed->setIndex(index);
        projects.append(listed);
    }
    ASSERT_TRUE(context->save());
    // The second project keeps 5000 and the first moves up to 5000 + 1000, so one write is enough.
    IndexAdjuster::adjustListIndices(projects);
    EXPECT_EQ(projects[0]->index(), 6000);
    EXPECT_TRUE(projects[0]->isUpdated());
    EXPECT_FALSE(projects[1]->isUpdated());
    EXPECT_FALSE(projects[2]->isUpdated());
}

} // namespace

namespace {

class ItemPlacesTest : public DocumentFixture
{
protected:
    // Items of one project with these indices, in this (display) order.
    QList<TODOItem*> itemsWith(const QList<int>& indices)
    {
        // Each call makes its own project, so several lists in one test do not mix.
        auto* project = context->insert<TODOList>();
        QList<TODOItem*> items;
        for (int index : indices) {
            auto* item = context->insert<TODOItem>();
            item->setList(project);
            item->setIndex(index);
            items.append(item);
        }
        return items;
    }

    static QList<int> indicesOf(const QList<TODOItem*>& items)
    {
        QList<int> indices;
        for (const TODOItem* item : items)
            indices.append(item->index());
        return indices;
    }
};

TEST_F(ItemPlacesTest, ANewItemStandsAStepBeyondTheFirstOrLastRow)
{
    struct Case
    {
        const char* name;
        QList<int> arranged;
        bool atTop;
        int expected;
    };
    // The step for a new item is 100: 500 + 100 = 600 above, -200 - 100 = -300 below. With no
    // neighbour the index is 0 at either end.
    const Case cases[] = {
        {"empty quadrant", {}, true, 0},
        {"empty quadrant, bottom", {}, false, 0},
        {"above a first row of 500", {500, 20}, true, 600},
        {"below a last row of -200", {40, -200}, false, -300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IndexAdjuster::indexForNewItem(itemsWith(c.arranged), c.atTop), c.expected);
    }
}

// At the edge of the 32-bit range the list is spread anew in its manual order, whatever order the
// view shows, and the new place is taken beyond the renumbered neighbour.
TEST_F(ItemPlacesTest, PlacesBeyondThe32BitRangeRenumberTheListFirst)
{
    QList<TODOItem*> top = itemsWith({kMax - 50, kMin + 10, 0}); // shown in a computed order
    // kMax - 50 + 100 does not fit. Sorted by index the items are kMax - 50, 0, kMin + 10 and get
    // 1000, 0, -1000, which in the shown order reads 1000, -1000, 0. The new place is then 1000 +
    // 100.
    const int above = IndexAdjuster::indexForNewItem(top, true);
    EXPECT_EQ(indicesOf(top), (QList<int>{1000, -1000, 0}));
    EXPECT_EQ(above, 1100);

    QList<TODOItem*> bottom = itemsWith({0, kMin + 99});
    // kMin + 99 - 100 misses the range by one. Two items spread around 0 get 500 and -500, and the
    // new one -500 - 100 = -600.
    EXPECT_EQ(IndexAdjuster::indexForNewItem(bottom, false), -600);
    EXPECT_EQ(indicesOf(bottom), (QList<int>{500, -500}));

    QList<TODOItem*> dropTarget = itemsWith({kMax, kMax - 1});
    // Two items above kMax do not fit; after renumbering the first row has 500, so they take 502
    // and 501.
    EXPECT_EQ(IndexAdjuster::indicesForDrop(dropTarget, 0, 2), (QList<int>{502, 501}));
    QList<TODOItem*> dropBottom = itemsWith({kMin + 500});
    // A single item is renumbered to 0, and a drop below the last row goes 1000 further down.
    EXPECT_EQ(IndexAdjuster::indicesForDrop(dropBottom, 1, 1), (QList<int>{-1000}));
}

TEST_F(ItemPlacesTest, DroppedItemsTakeTheirPlaceBetweenTheNeighbours)
{
    struct Case
    {
        const char* name;
        QList<int> remaining; // the target after the dragged items were taken out
        // Counted in the remaining list, so a single item lands between entries row - 1 and row.
        int row;
        int count;
        QList<int> expected;
    };
    // Between neighbours a single item takes the midpoint, (300 + 200) / 2 = 250 in the first
    // case. At the top the block sits directly above the first row, 700 + 3 down to 701; at the
    // bottom it starts 1000 below the last, 200 - 1000 = -800, and counts down by one. In the last
    // case the sum of the neighbours exceeds an int, though the midpoint itself fits.
    const Case cases[] = {
        {"row 0 of 500/400/300/200 dropped above row 3", {400, 300, 200}, 2, 1, {250}},
        {"two after a last row of 200", {500, 200}, 2, 2, {-800, -801}},
        {"three at the top of 700", {700, 600}, 0, 3, {703, 702, 701}},
        {"into an empty quadrant", {}, 0, 3, {0, -1, -2}},
        {"midpoint rounds toward zero", {7, 4}, 1, 1, {5}},
        {"negative midpoint rounds toward zero", {-4, -7}, 1, 1, {-5}},
        {"midpoint of neighbours whose sum passes the 32-bit range", {kMax, kMax - 2}, 1, 1, {kMax - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IndexAdjuster::indicesForDrop(itemsWith(c.remaining), c.row, c.count), c.expected);
    }
}

TEST_F(ItemPlacesTest, MovedItemsKeepTheirOrderAStepApartBeyondTheReference)
{
    // Three rows moved below a last row of 0 take -100, -200, -300 in their shown order.
    QList<TODOItem*> list = itemsWith({900, 800, 700, 0});
    const QList<TODOItem*> moved = {list[0], list[1], list[2]};
    // The reference row keeps its index; the whole list goes along because it may have to be
    // renumbered.
    IndexAdjuster::moveBeyond(moved, list[3], false, list);
    EXPECT_EQ(indicesOf(moved), (QList<int>{-100, -200, -300}));

    // Moved to the top, the last of them stands next to the first row.
    QList<TODOItem*> other = itemsWith({50, 40, 30});
    IndexAdjuster::moveBeyond({other[1], other[2]}, other[0], true, other);
    // The lower of the two takes 50 + 100 = 150 and the upper 250, so their order is kept.
    EXPECT_EQ(indicesOf(other), (QList<int>{50, 250, 150}));

    // Near the top of the range the list is renumbered first.
    QList<TODOItem*> crowded = itemsWith({kMax - 20, 0, -5});
    IndexAdjuster::moveBeyond({crowded[2]}, crowded[0], true, crowded);
    // kMax - 20 + 100 does not fit, so the rows first become 1000, 0, -1000; the moved one then
    // gets 1000 + 100.
    EXPECT_EQ(indicesOf(crowded), (QList<int>{1000, 0, 1100}));
}

} // namespace
