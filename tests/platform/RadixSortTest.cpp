#include "platform/RadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

namespace {

struct Entry
{
    quint64 key = 0;
    int position = 0; // where the entry stood before sorting
};

struct KeysCase
{
    const char* name;
    quint64 mask;   // the bits in which the keys may differ
    quint64 common; // set in every key
    size_t count;
};

// Whatever bits the keys differ in (low ones, high ones, a digit's edge, all 64) and however many
// there are, the sort gives what a stable comparison sort gives: equal keys keep their order.
TEST(RadixSortTest, OrdersLikeAStableComparisonSortWhateverBitsTheKeysDifferIn)
{
    const KeysCase cases[] = {
        {"few distinct keys, many ties", 0x3, 0, 5000},
        {"indexes below a million", 0xFFFFF, 0, 20000},
        {"addresses in one heap", 0xFFFFFF0, quint64(0x7F3A) << 32, 20000},
        {"bits across a digit's edge only", quint64(0x3) << 10, 0, 1000},
        {"only the highest bits", quint64(0xFF) << 56, 0, 3000},
        {"every bit", ~quint64(0), 0, 20000},
        {"a short list", ~quint64(0), 0, 300},
        {"one key", ~quint64(0), 0, 1},
        {"every key the same", 0, 42, 1000},
    };
    std::mt19937_64 random(7);
    for (const KeysCase& keys : cases) {
        std::vector<Entry> entries(keys.count);
        for (size_t i = 0; i < keys.count; ++i)
            entries[i] = {(random() & keys.mask) | keys.common, int(i)};
        std::vector<Entry> expected = entries;
        std::stable_sort(expected.begin(), expected.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });

        radixSortStable(entries, [](const Entry& entry) { return entry.key; });

        ASSERT_EQ(entries.size(), expected.size()) << keys.name;
        for (size_t i = 0; i < entries.size(); ++i) {
            ASSERT_EQ(entries[i].key, expected[i].key) << keys.name << " at " << i;
            ASSERT_EQ(entries[i].position, expected[i].position) << keys.name << " at " << i;
        }
    }
}

// Sorting by the second key and then, stably, by the first orders by the pair.
TEST(RadixSortTest, SortsBySeveralKeysLastKeyFirst)
{
    std::mt19937_64 random(11);
    std::vector<std::pair<quint64, quint64>> entries(10000);
    for (auto& [first, second] : entries) {
        first = random() % 17;
        second = random();
    }
    std::vector<std::pair<quint64, quint64>> expected = entries;
    std::sort(expected.begin(), expected.end());

    radixSortStable(entries, [](const auto& entry) { return entry.second; });
    radixSortStable(entries, [](const auto& entry) { return entry.first; });

    EXPECT_EQ(entries, expected);
}

} // namespace
