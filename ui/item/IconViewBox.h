#pragma once

#include <QStyledItemDelegate>

// The tile of one file in the file grid: its icon with the file name under it, in a box that is
// drawn opaque while the tile is selected and transparent otherwise. Editing the name puts a
// FilenameTextField over the name.
class IconViewBox : public QStyledItemDelegate
{
    Q_OBJECT
public:
    static constexpr int kIconSize = 48;
    static constexpr int kTileWidth = 96;
    static constexpr int kTileHeight = 84;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Where the name goes in a tile.
    static QRect nameRect(const QRect& tile);
};
