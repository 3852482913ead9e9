#pragma once

#include <QStyledItemDelegate>

// The completion check box of an item row (ticked once the item is no longer open). It is drawn on
// the selected rows only, so that the other rows stay quiet; a click on the box of any row asks for
// that item's completion to change, which the window's completion command decides.
class ItemStateCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Where the box stands in a cell.
    static QRect checkBoxRect(const QStyleOptionViewItem& option);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

Q_SIGNALS:
    void toggleRequested(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};
