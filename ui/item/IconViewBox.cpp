/*
 * Draws one file tile and seats its name editor. The view asks for the size, then paint draws the
 * selection box, the icon, the shortened name and the focus outline. The editor is placed through
 * the same nameRect that paint uses, so the field lies over the name it replaces.
 */
#include "ui/item/IconViewBox.h"

#include "ui/item/FilenameTextField.h"

#include <QPainter>
#include <QPainterPath>

void IconViewBox::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect tile = option.rect.adjusted(2, 2, -2, -2);
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        QPainterPath box;
        box.addRoundedRect(tile, 6, 6);
        QColor fill = option.palette.color(QPalette::Highlight);
        fill.setAlpha(60);
        painter->fillPath(box, fill);
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1));
        painter->drawPath(box);
    }
    // Within a 96 by 84 tile at 0,0 the inset tile starts at 2,2, so the icon covers 23 to 71
    // across and 6 to 54 down.
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    const QRect iconRect(tile.center().x() - kIconSize / 2, tile.top() + 4, kIconSize, kIconSize);
    icon.paint(painter, iconRect);
    painter->setPen(option.palette.color(QPalette::Text));
    const QRect name = nameRect(option.rect);
    const QString text = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, name.width());
    painter->drawText(name, Qt::AlignHCenter | Qt::AlignTop, text);
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
        painter->drawRoundedRect(tile.adjusted(1, 1, -1, -1), 6, 6);
    }
    painter->restore();
}

QSize IconViewBox::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {kTileWidth, kTileHeight};
}

// Takes the whole tile, not the inset one. A 96 by 84 tile at 0,0 gives x 4, y 60, width 88 and
// height 22, which clears the icon's lower edge at 54.
QRect IconViewBox::nameRect(const QRect& tile)
{
    return QRect(tile.left() + 4, tile.top() + kIconSize + 12, tile.width() - 8, tile.height() - kIconSize - 14);
}

QWidget* IconViewBox::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    return new FilenameTextField(parent);
}

void IconViewBox::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Only the height changes, since the field may need more room than the painted line of text.
    QRect name = nameRect(option.rect);
    name.setHeight(editor->sizeHint().height());
    editor->setGeometry(name);
}
