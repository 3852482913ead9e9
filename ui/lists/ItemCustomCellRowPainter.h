#pragma once

#include "collaboration/ItemRowPainter.h"
#include "ui/lists/ItemCustomCell.h"

// The quadrant tables' row cell for the item lists of the collaboration layer (the attention-needed
// window), which sit below the view folders and hand over what each row shows.
class ItemCustomCellRowPainter final : public ItemRowPainter
{
public:
    explicit ItemCustomCellRowPainter(ItemCustomCell::Sources sources);

    void paint(QPainter& painter, const QStyleOptionViewItem& option, const ItemRowCellValues& values) const override;
    int rowHeight() const override;

private:
    ItemCustomCell m_cell;
};
