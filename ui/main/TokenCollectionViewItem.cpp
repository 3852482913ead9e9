/*
 * Paints the display text centred on a pill-shaped chip in the palette's colours, and sizes the
 * item from the same text and font.
 */
#include "ui/main/TokenCollectionViewItem.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Pixels left and right of the text; half of it is the total added to the height.
constexpr int kChipPadding = 8;

} // namespace

void TokenCollectionViewItem::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const bool selected = option.state & QStyle::State_Selected;
    // Half a pixel in on each side, so that the one-pixel focus outline, centred on the path,
    // stays inside the item's rectangle.
    const QRectF chip = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(chip, chip.height() / 2, chip.height() / 2);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(shape, option.palette.color(selected ? QPalette::Highlight : QPalette::AlternateBase));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setFont(option.font);
    painter->drawText(option.rect, Qt::AlignCenter, index.data(Qt::DisplayRole).toString());
    if (option.state & QStyle::State_HasFocus) {
        painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
        painter->drawPath(shape);
    }
    painter->restore();
}

QSize TokenCollectionViewItem::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QFontMetrics metrics(option.font);
    // A text 40 wide in a font 16 high gives 40 + 2 * 8 = 56 by 16 + 4 = 20.
    return QSize(metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) + 2 * kChipPadding,
                 metrics.height() + kChipPadding / 2);
}
