/*
 * Drives a number-keyed table of object pointers and a std::map through the same seeded sequence
 * of inserts and removals, comparing return values, sizes and lookups on the way. The sequence
 * runs once for each Mix, which sets the range of numbers and the step count. A separate test
 * covers a table that nothing was put into.
 */
#include "platform/ObjectsByNumber.h"

#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>

namespace {

// Stand-ins for objects: the table only keeps and hands back the pointers.
ManagedObject* objectNumber(int n)
{
    // Adding one keeps step 0 from giving a null pointer, which value() returns for a number it
    // cannot find. Step 2 gives address 48; nothing may dereference it.
    return reinterpret_cast<ManagedObject*>(std::uintptr_t(n + 1) * 16);
}

struct Mix
{
    const char* name;
    qint64 lowest;
    qint64 highest;
    int operations;
};

void PrintTo(const Mix& mix, std::ostream* out)
{
    *out << mix.name;
}

class ObjectsByNumberMix : public testing::TestWithParam<Mix>
{
};

// Random inserts and removals, checked after each step against a plain map: a removal in the
// middle of a run of taken slots must leave every other number findable, at every table size.
TEST_P(ObjectsByNumberMix, FindsWhatAPlainMapFinds)
{
    const Mix mix = GetParam();
    std::mt19937_64 random(20261214);
    std::uniform_int_distribution<qint64> numbers(mix.lowest, mix.highest);
    std::map<qint64, ManagedObject*> expected;
    ObjectsByNumber table;
    for (int step = 0; step < mix.operations; ++step) {
        const qint64 number = numbers(random);
        if (random() % 3 == 0) {
            EXPECT_EQ(table.remove(number), expected.erase(number) == 1) << mix.name << " step " << step;
        } else {
            ManagedObject* object = objectNumber(step);
            // emplace() keeps an entry that is already there, so a repeated number expects
            // insert() to return false and the first object to stay.
            const bool fresh = expected.emplace(number, object).second;
            EXPECT_EQ(table.insert(number, object), fresh) << mix.name << " step " << step;
        }
        ASSERT_EQ(table.size(), expected.size()) << mix.name << " step " << step;
        // Scanning is too slow for every step, so it runs on every 97th and stops 2000 above the
        // lowest number.
        if (step % 97 == 0)
            for (qint64 probe = mix.lowest; probe <= std::min(mix.highest, mix.lowest + 2000); ++probe) {
                const auto found = expected.find(probe);
                ASSERT_EQ(table.value(probe), found == expected.end() ? nullptr : found->second)
                    << mix.name << " step " << step << " number " << probe;
            }
    }
    for (const auto& [number, object] : expected)
        EXPECT_EQ(table.value(number), object) << mix.name;
}

INSTANTIATE_TEST_SUITE_P(Tables, ObjectsByNumberMix,
                         testing::Values(Mix{"few numbers, crowded runs", 0, 40, 4000},
                                         Mix{"growing and shrinking", 0, 1500, 20000},
                                         Mix{"numbers around zero", -700, 700, 8000},
                                         Mix{"server ids", 200000, 201999, 20000}),
                         [](const testing::TestParamInfo<Mix>& info) { return testsupport::testNameOf(info.param.name); });

TEST(ObjectsByNumber, AnEmptyTableFindsNothing)
{
    ObjectsByNumber table;
    EXPECT_EQ(table.value(0), nullptr);
    EXPECT_FALSE(table.remove(7));
    table.reserve(1000);
    // Asked again after reserve(): room for entries must not count as entries.
    EXPECT_EQ(table.value(7), nullptr);
    EXPECT_TRUE(table.isEmpty());
}

} // namespace
