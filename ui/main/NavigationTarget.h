#pragma once

#include <QtGlobal>

#include <limits>

class TODOItem;
class TODOList;

// How the navigation history shows a project or an item again: through the main window's own
// selection, so that going back ends in the same state as a click.
class NavigationTarget
{
public:
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();

    virtual ~NavigationTarget() = default;
    // Selects the project and shows the project view; its row, or kNotFound when it cannot be shown.
    virtual qint64 selectProject(TODOList* project) = 0;
    // Selects the item in the view that lists it; false when it cannot be shown.
    virtual bool selectItem(TODOItem* item) = 0;
};
