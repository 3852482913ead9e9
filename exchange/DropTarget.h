#pragma once

#include "exchange/DroppedItem.h"

#include <QString>

#include <optional>

// A view that makes items from drops: a quadrant makes them in its quadrant of the selected
// project, the inbox makes inbox items.
class DropTarget
{
public:
    virtual ~DropTarget() = default;

    // Makes one item with these values (each absent value left unset) and returns it, or
    // returns null when the target refuses (the inbox refuses a title that is empty after
    // trimming).
    virtual DroppedItemPtr addItem(const std::optional<QString>& title, const QString& icon,
                                   const std::optional<QString>& link,
                                   const std::optional<QString>& notes) = 0;
};
