#include "DocumentFixture.h"

#include "model/IndexAdjuster.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"

#include <limits>

namespace {

constexpr int kMax = std::numeric_limits<int>::max();
constexpr int kMin = std::numeric_limits<int>::min();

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
    IndexAdjuster::adjustListIndices(projects);
    EXPECT_EQ(projects[0]->index(), 6000);
    EXPECT_TRUE(projects[0]->isUpdated());
    EXPECT_FALSE(projects[1]->isUpdated());
    EXPECT_FALSE(projects[2]->isUpdated());
}

} // namespace
