/*
 * Lets a list that holds plain row values instead of items use ItemCustomCell's drawing: paint()
 * turns the values into an ItemCellContent for paintRow().
 */
#include "ui/lists/ItemCustomCellRowPainter.h"

#include <QtMath>

namespace {

// The row cell's content for the values a list gives; such a list marks no row as waiting to sync.
ItemCellContent contentOf(const ItemRowCellValues& values)
{
    // needsSync and ownerInvitedToProject keep their default of false, so an assignee outside the
    // project gets the red border, not the orange one; paintRow() sets selected from the option.
    ItemCellContent content;
    content.icon = values.icon;
    content.title = values.title;
    content.notes = values.notes.trimmed();
    content.completionPercentage = float(values.completionPercentage);
    content.dueDate = values.dueDate;
    content.highlight = values.highlight;
    content.hasFiles = values.hasFiles;
    content.frequency = values.frequency;
    content.link = values.link;
    content.ownerUsername = values.ownerUsername;
    content.starred = values.starred;
    content.tags = values.tags;
    content.ownerNotInProject = values.ownerNotInProject;
    return content;
}

} // namespace

ItemCustomCellRowPainter::ItemCustomCellRowPainter(ItemCustomCell::Sources sources) : m_cell(std::move(sources))
{
}

void ItemCustomCellRowPainter::paint(QPainter& painter, const QStyleOptionViewItem& option,
                                     const ItemRowCellValues& values) const
{
    m_cell.paintRow(painter, option, contentOf(values));
}

int ItemCustomCellRowPainter::rowHeight() const
{
    // Rounded to whole pixels: 29.5 becomes 30.
    return qRound(m_cell.rowHeight());
}
