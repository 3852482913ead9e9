#pragma once

#include <QStyledItemDelegate>

// How a token is drawn: its name on a rounded chip, highlighted while selected.
class TokenCollectionViewItem : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
