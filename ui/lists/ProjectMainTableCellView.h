#pragma once

#include <QRectF>

class QPainter;
class QStyleOptionViewItem;
class TODOList;

// Draws a project's header row in the master list: the project's name in bold, inset from the
// row's edges, over the items of the project that follow it.
class ProjectMainTableCellView
{
public:
    static constexpr qreal kMinWidthSeparator = 5;
    static constexpr qreal kMinHeightSeparator = 2;
    static constexpr int kRowHeight = 25;

    QRectF titleRect(const QRectF& row) const;
    void paint(QPainter& painter, const QStyleOptionViewItem& option, const TODOList& project) const;
};
