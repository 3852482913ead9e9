#include "model/IndexAdjuster.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace {

constexpr qint64 kGap = 1000;
constexpr qint64 kLowest = std::numeric_limits<qint32>::min();
constexpr qint64 kHighest = std::numeric_limits<qint32>::max();

bool fits(qint64 index)
{
    return index >= kLowest && index <= kHighest;
}

// The adjustment walk; nothing when some new index would leave the 32-bit range.
std::optional<QList<int>> walked(const QList<int>& indices)
{
    QList<int> result = indices;
    const qsizetype count = result.size();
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
    const qint64 step = std::min<qint64>(kGap, span / std::max<qint64>(1, count - 1));
    const qint64 top = (count - 1) * step / 2;
    QList<int> result;
    result.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        result.append(int(top - i * step));
    return result;
}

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
