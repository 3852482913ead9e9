/*
 * Computes the integer indices that keep displayed lists in descending order and writes them to
 * items and projects. Sums are made in 64 bits, and a helper returns an empty optional when a
 * value would not fit 32 bits. For a whole list the answer to that is an even spread in place of
 * the minimal changes. For new, moved and dropped items the list is renumbered and the place
 * worked out a second time from the new indices.
 */
#include "model/IndexAdjuster.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr qint64 kGap = 1000;
// The limits and the gap are 64-bit, so sums with them cannot overflow before fits() tests them.
constexpr qint64 kLowest = std::numeric_limits<qint32>::min();
constexpr qint64 kHighest = std::numeric_limits<qint32>::max();

bool fits(qint64 index)
{
    return index >= kLowest && index <= kHighest;
}

// The adjustment walk; nothing when some new index would leave the 32-bit range.
std::optional<QList<int>> walked(const QList<int>& indices)
{
    // Needs at least two indices, since result[1] is read below; adjusted() returns shorter lists
    // before coming here.
    QList<int> result = indices;
    const qsizetype count = result.size();
    // The first index has no predecessor, so it is raised above the second instead: 5, 5 becomes
    // 1005, 5.
    if (result[0] <= result[1]) {
        const qint64 first = qint64(result[1]) + kGap;
        if (!fits(first))
            return std::nullopt;
        result[0] = int(first);
    }
    for (qsizetype i = 1; i < count; ++i) {
        const qint64 previous = result[i - 1];
        if (previous > result[i])
            continue;
        qint64 index = previous - kGap;
        if (i + 1 < count) {
            const qint64 next = result[i + 1];
            // A difference of 2 or more leaves a whole number strictly between. In 30, 20, 25, 10
            // the 25 becomes (20 + 10) / 2 = 15. In 30, 20, 25, 19 there is no room, so it becomes
            // -980, and the 19, now too high, becomes -1980.
            if (previous - next >= 2)
                index = (previous + next) / 2;
        }
        if (!fits(index))
            return std::nullopt;
        result[i] = int(index);
    }
    return result;
}

// Strictly descending indices spread evenly and centred on 0, 1000 apart where the range allows.
QList<int> renumbered(qsizetype count)
{
    const qint64 span = kHighest - kLowest;
    // The inner max avoids a division by zero for a single entry. The step drops below 1000 only
    // beyond about 4.29 million entries.
    const qint64 step = std::min<qint64>(kGap, span / std::max<qint64>(1, count - 1));
    // Three entries get 1000, 0, -1000 and four get 1500, 500, -500, -1500.
    const qint64 top = (count - 1) * step / 2;
    QList<int> result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.append(int(top - i * step));
    return result;
}

// A value that may have left the 32-bit range.
std::optional<int> narrowed(qint64 index)
{
    return fits(index) ? std::optional<int>(int(index)) : std::nullopt;
}

// Reads all indices before writing any, so the walk sees the list as it was; objects whose index
// stays are not written.
template <class T> void apply(const QList<T*>& arranged)
{
    QList<int> indices;
    indices.reserve(arranged.size());
    for (const T* object : arranged)
        indices.append(object->index());
    const QList<int> adjusted = IndexAdjuster::adjusted(indices);
    for (qsizetype i = 0; i < arranged.size(); ++i)
        if (adjusted[i] != indices[i])
            arranged[i]->setIndex(adjusted[i]);
}

} // namespace

QList<int> IndexAdjuster::adjusted(const QList<int>& indices)
{
    if (indices.size() < 2)
        return indices;
    if (std::optional<QList<int>> result = walked(indices))
        return *result;
    return renumbered(indices.size());
}

void IndexAdjuster::adjustListIndices(const QList<TODOList*>& arrangedProjects)
{
    apply(arrangedProjects);
}

void IndexAdjuster::adjustIndices(const QList<TODOItem*>& arrangedItems, TODOList*)
{
    apply(arrangedItems);
}

void IndexAdjuster::renumber(const QList<TODOItem*>& items)
{
    // Sorts a copy, so the caller's list keeps its order even where that differs from the index
    // order. Indices 5, 9, 5 become 0, 1000, -1000.
    QList<TODOItem*> ordered = items;
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const TODOItem* a, const TODOItem* b) { return a->index() > b->index(); });
    const QList<int> spread = renumbered(ordered.size());
    for (qsizetype i = 0; i < ordered.size(); ++i)
        if (ordered[i]->index() != spread[i])
            ordered[i]->setIndex(spread[i]);
}

namespace {

std::optional<int> newItemIndex(const QList<TODOItem*>& arranged, bool atTop)
{
    if (arranged.isEmpty())
        return 0;
    return atTop ? narrowed(qint64(arranged.first()->index()) + IndexAdjuster::kFringeStep)
                 : narrowed(qint64(arranged.last()->index()) - IndexAdjuster::kFringeStep);
}

std::optional<QList<int>> fringeIndices(qint64 reference, qsizetype count, bool atTop)
{
    // Above: the last item next to the reference and each earlier one a step higher; below: the
    // first item next to it and each later one a step lower.
    QList<int> result(count);
    // With a reference at 50, two items get 250 and 150 above it, or -50 and -150 below it.
    for (qsizetype i = 0; i < count; ++i) {
        const qint64 distance = atTop ? count - i : i + 1;
        const std::optional<int> index = narrowed(reference + (atTop ? 1 : -1) * distance * IndexAdjuster::kFringeStep);
        if (!index)
            return std::nullopt;
        result[i] = *index;
    }
    return result;
}

std::optional<QList<int>> dropIndices(const QList<TODOItem*>& arranged, int row, int count)
{
    const qsizetype remaining = arranged.size();
    // A row before the start counts as 0 and one past the end as the end, which keeps the
    // neighbour look-ups below in bounds.
    row = int(std::clamp<qsizetype>(row, 0, remaining));
    qint64 first = 0;
    if (remaining == 0)
        first = 0;
    else if (row == remaining)
        first = qint64(arranged.last()->index()) - kGap;
    else if (row == 0)
        first = qint64(arranged.first()->index()) + count;
    else // C++ division rounds toward zero, as the order always has
        first = (qint64(arranged[row]->index()) + qint64(arranged[row - 1]->index())) / 2;
    // Three items dropped between 100 and 50 get 75, 74, 73. Between 10 and 9 the first gets 9,
    // equal to its lower neighbour, hence the renumbering left to the caller.
    QList<int> result(count);
    for (int i = 0; i < count; ++i) {
        const std::optional<int> index = narrowed(first - i);
        if (!index)
            return std::nullopt;
        result[i] = *index;
    }
    return result;
}

} // namespace

int IndexAdjuster::indexForNewItem(const QList<TODOItem*>& arrangedItems, bool atTop)
{
    if (const std::optional<int> index = newItemIndex(arrangedItems, atTop))
        return *index;
    renumber(arrangedItems);
    // The ends of the list are read again here, because renumber has changed the indices.
    return newItemIndex(arrangedItems, atTop).value_or(0);
}

void IndexAdjuster::moveBeyond(const QList<TODOItem*>& items, TODOItem* reference, bool atTop,
                               const QList<TODOItem*>& arrangedItems)
{
    if (!reference || items.isEmpty())
        return;
    std::optional<QList<int>> indices = fringeIndices(reference->index(), items.size(), atTop);
    if (!indices) {
        renumber(arrangedItems);
        // The reference's index is read anew: as one of the arranged items it may just have been
        // renumbered.
        indices = fringeIndices(reference->index(), items.size(), atTop);
    }
    // If the places still do not fit, the items are not moved, but the renumbering above stays in
    // effect.
    if (!indices)
        return;
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i]->setIndex((*indices)[i]);
}

QList<int> IndexAdjuster::indicesForDrop(const QList<TODOItem*>& arrangedItems, int row, int count)
{
    if (count <= 0)
        return {};
    if (const std::optional<QList<int>> indices = dropIndices(arrangedItems, row, count))
        return *indices;
    // Asking for indices can thus itself change the arranged items. Should the second try fail
    // too, all dropped items get 0.
    renumber(arrangedItems);
    return dropIndices(arrangedItems, row, count).value_or(QList<int>(count, 0));
}
