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
};
