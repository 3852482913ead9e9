#pragma once

#include <QStyledItemDelegate>

// A table cell whose text stands in the middle of the cell's height, however tall the row is: the
// text takes the height it needs at the cell's width and moves down by half of what is left over.
// The selection, the icon and an editor keep the whole cell.
class CVTextFieldCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    // A picture larger than the icon size that the view asks for (a 40-point avatar in a short
    // row) is drawn at that size rather than cut by the row.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
