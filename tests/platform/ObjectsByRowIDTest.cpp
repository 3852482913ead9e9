#include "platform/ObjectsByRowID.h"

#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <string>

namespace {

// Stand-ins for objects: the index only keeps and hands back the pointers.
ManagedObject* objectNumber(int n)
{
    return reinterpret_cast<ManagedObject*>(std::uintptr_t(n + 1) * 16);
}

struct RowMix
{
    const char* name;
    // Each step takes a row from one of these ranges, the far one with this chance in a hundred.
    qint64 nearHighest;
    qint64 farLowest;
    qint64 farHighest;
    int farPercent;
    int operations;
};

void PrintTo(const RowMix& mix, std::ostream* out)
{
    *out << mix.name;
}

class ObjectsByRowIDMix : public testing::TestWithParam<RowMix>
{
};

// Random inserts (new rows and rows given again) and removals, checked against a plain map: rows
// that first went to the hash must still be found once the array has grown over them.
TEST_P(ObjectsByRowIDMix, FindsWhatAPlainMapFinds)
{
    const RowMix mix = GetParam();
    std::mt19937_64 random(20261215);
    std::uniform_int_distribution<qint64> nearRows(0, mix.nearHighest);
    std::uniform_int_distribution<qint64> farRows(mix.farLowest, mix.farHighest);
    std::map<qint64, ManagedObject*> expected;
    ObjectsByRowID index;
    qint64 next = 1; // rows handed out in order, as a store does
    for (int step = 0; step < mix.operations; ++step) {
        const int kind = int(random() % 100);
        const qint64 row = kind < mix.farPercent ? farRows(random) : (kind % 3 == 0 ? nearRows(random) : next++);
        if (kind % 4 == 1) {
            EXPECT_EQ(index.remove(row), expected.erase(row) == 1) << mix.name << " step " << step;
        } else {
            index.insert(row, objectNumber(step));
            expected[row] = objectNumber(step);
        }
        ASSERT_EQ(index.size(), expected.size()) << mix.name << " step " << step;
    }
    for (const auto& [row, object] : expected)
        EXPECT_EQ(index.value(row), object) << mix.name << " row " << row;
    for (qint64 row = -3; row <= next + 3; ++row) {
        if (!expected.count(row)) {
            EXPECT_EQ(index.value(row), nullptr) << mix.name << " row " << row;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ObjectsByRowIDMix,
    testing::Values(RowMix{"rows in order with removals", 50, 0, 0, 0, 20000},
                    RowMix{"far rows among them", 3000, qint64(1) << 40, (qint64(1) << 40) + 500, 10, 20000},
                    RowMix{"rows just ahead of the array", 3000, 3000, 9000, 30, 20000},
                    RowMix{"negative and huge rows", 100, -(qint64(1) << 62), qint64(1) << 62, 50, 5000}),
    [](const testing::TestParamInfo<RowMix>& info) { return testsupport::testNameOf(info.param.name); });

} // namespace
