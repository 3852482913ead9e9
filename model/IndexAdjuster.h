#pragma once

#include <QList>

class TODOItem;
class TODOList;

// Renumbers a displayed list (greatest index first) so that its indices strictly descend, touching
// as few objects as possible and leaving room between neighbours for later insertions.
class IndexAdjuster
{
public:
    IndexAdjuster() = delete;

    // The projects of the project list, in display order.
    static void adjustListIndices(const QList<TODOList*>& arrangedProjects);
    // The items of one quadrant, in display order; the project is not needed for the renumbering.
    static void adjustIndices(const QList<TODOItem*>& arrangedItems, TODOList* project = nullptr);

    // The new indices for a list of indices in display order. Each object keeps its index when it
    // already lies below its predecessor; otherwise it takes the midpoint between its neighbours,
    // or 1000 below its predecessor when there is no room. When that would leave the 32-bit range,
    // the whole list is spread evenly over the range instead.
    static QList<int> adjusted(const QList<int>& indices);

    // ---- Places for new and moved items ----
    // Worked out in 64 bits. Where a place would leave the 32-bit range, the list is first spread
    // evenly again in its manual order (renumber) and the place worked out anew.

    // New items and items moved to the top or bottom stand this far from their neighbour.
    static constexpr int kFringeStep = 100;

    // The index of a new item put above the first (atTop) or below the last of the arranged items,
    // kFringeStep away from it; 0 when there are none.
    static int indexForNewItem(const QList<TODOItem*>& arrangedItems, bool atTop);
    // Moves `items` (in the order given) beyond `reference`, one of the arranged items: above it
    // with the last of them next to it (atTop), or below it with the first of them next to it,
    // kFringeStep apart, so that they keep their order.
    static void moveBeyond(const QList<TODOItem*>& items, TODOItem* reference, bool atTop,
                           const QList<TODOItem*>& arrangedItems);
    // The indices of `count` items dropped above arranged position `row` of `arrangedItems` (the
    // list as it is without the dropped items), in the order the items are put in: the first is
    // the midpoint of the two neighbours (rounded toward zero), or `count` above the first item at
    // the top, or 1000 below the last item after the end, or 0 in an empty list; each next one is
    // one lower. The caller renumbers afterwards where the items must keep exactly that place.
    static QList<int> indicesForDrop(const QList<TODOItem*>& arrangedItems, int row, int count);
    // Spreads the items' indices evenly around 0, 1000 apart, in their manual order (greatest
    // index first; equal indices keep the list's order).
    static void renumber(const QList<TODOItem*>& items);
};
