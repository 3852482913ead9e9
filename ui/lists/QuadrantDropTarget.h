#pragma once

#include "exchange/DropTarget.h"
#include "ui/main/ItemCommandHost.h"

class ItemAdder;
class TODOItem;

// A quadrant of the selected project as the place where dropped content, chosen files and screen
// captures become items: each is added through the window's item adder as a new item of the
// quadrant (at the top or the bottom as set, the filter cleared when it would hide it, selected),
// its long title cut to a short one with the whole of it kept as notes. One undo step per item.
class QuadrantDropTarget : public DropTarget
{
public:
    static constexpr int kLongestTitle = 100;

    QuadrantDropTarget(const ItemCommandServices& services, ItemAdder& adder, int quadrant);

    DroppedItemPtr addItem(const std::optional<QString>& title, const QString& icon, const std::optional<QString>& link,
                           const std::optional<QString>& notes) override;
    // The same, for the callers that want the store's item.
    TODOItem* addItemWithTitle(const std::optional<QString>& title, const QString& icon,
                               const std::optional<QString>& link, const std::optional<QString>& notes);

    // A title of at most kLongestTitle characters as the user sees them; a longer one is cut between
    // two of them, trimmed, and ends with "...".
    static QString shortTitle(const QString& title);

private:
    ItemCommandServices m_services;
    ItemAdder& m_adder;
    int m_quadrant;
};
