#pragma once

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

// Sorts entries stably by an unsigned 64-bit key of each, one pass per digit of the key from the
// least significant up, each pass counting and then moving the entries. A comparison sort of
// 100,000 entries makes about 1.7 million unpredictable comparisons; these passes read each key
// a few times in order. Digits in which no two keys differ take no pass, so keys that vary in few
// bits (the addresses of objects in one heap, indexes below a million) take two or three.
// Entries with equal keys keep their order: sorting by the last of several keys first, then by
// each one before it, orders by all of them.
template <class Entry, class KeyOf> void radixSortStable(std::vector<Entry>& entries, const KeyOf& keyOf)
{
    const size_t n = entries.size();
    if (n < 2)
        return;
    // A pass clears and sums a table of 2,048 counts: short lists sort faster by comparisons.
    constexpr size_t kFewEntries = 512;
    if (n < kFewEntries) {
        std::stable_sort(entries.begin(), entries.end(),
                         [&keyOf](const Entry& a, const Entry& b) { return keyOf(a) < keyOf(b); });
        return;
    }
    quint64 inEvery = ~quint64(0);
    quint64 inSome = 0;
    for (const Entry& entry : entries) {
        const quint64 key = keyOf(entry);
        inEvery &= key;
        inSome |= key;
    }
    const quint64 varying = inEvery ^ inSome;
    if (varying == 0)
        return;
    constexpr int kDigitBits = 11;
    constexpr quint64 kDigitMask = (quint64(1) << kDigitBits) - 1;
    std::vector<Entry> moved(n);
    std::vector<size_t> starts(size_t(kDigitMask) + 1);
    for (int shift = std::countr_zero(varying); shift < 64; shift += kDigitBits) {
        if (((varying >> shift) & kDigitMask) == 0)
            continue;
        std::fill(starts.begin(), starts.end(), size_t(0));
        for (const Entry& entry : entries)
            ++starts[size_t((keyOf(entry) >> shift) & kDigitMask)];
        size_t start = 0;
        for (size_t& bucket : starts)
            start += std::exchange(bucket, start);
        for (Entry& entry : entries)
            moved[starts[size_t((keyOf(entry) >> shift) & kDigitMask)]++] = std::move(entry);
        entries.swap(moved);
    }
}
