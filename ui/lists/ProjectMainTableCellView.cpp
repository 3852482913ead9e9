/*
 * Paints a project's header row: background first, then the bold name, cut to the width that the
 * insets leave.
 */
#include "ui/lists/ProjectMainTableCellView.h"

#include "model/TODOList.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QStyleOptionViewItem>

QRectF ProjectMainTableCellView::titleRect(const QRectF& row) const
{
    // A row of 200 by 25 at the origin gives a title of 190 by 21 at (5, 2).
    return row.adjusted(kMinWidthSeparator, kMinHeightSeparator, -kMinWidthSeparator, -kMinHeightSeparator);
}

void ProjectMainTableCellView::paint(QPainter& painter, const QStyleOptionViewItem& option, const TODOList& project) const
{
    // Paired with the restore below, so the bold font and pen don't carry over to the next row
    // painted.
    painter.save();
    painter.fillRect(option.rect, option.palette.alternateBase());
    QFont font = option.font;
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(option.palette.color(QPalette::Text));
    const QRectF title = titleRect(option.rect);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetricsF(font).elidedText(project.name(), Qt::ElideRight, title.width()));
    painter.restore();
}
