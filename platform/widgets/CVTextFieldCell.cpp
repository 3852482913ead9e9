/*
 * Draws an item in two steps: the style paints the cell with its text removed, then the text is
 * painted separately in a rectangle centred in the style's text area. Measuring and painting share
 * the same text flags, so the height found is the height used. Icons are shrunk beforehand, while
 * the style option is filled in.
 */
#include "platform/widgets/CVTextFieldCell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>

#include <algorithm>

namespace {

const QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

int textFlags(const QStyleOptionViewItem& option)
{
    // The option's vertical alignment is dropped for AlignTop, because the rectangle itself is
    // already centred.
    const bool wraps = option.features.testFlag(QStyleOptionViewItem::WrapText);
    return int(option.displayAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop
        | (wraps ? Qt::TextWordWrap : Qt::TextSingleLine);
}

// The style's text area, as tall as the text needs and centred in the style's height.
QRect centredTitleRect(const QStyleOptionViewItem& option)
{
    const QRect base = styleOf(option)->subElementRect(QStyle::SE_ItemViewItemText, &option, option.widget);
    const int needed = option.fontMetrics.boundingRect(base, textFlags(option), option.text).height();
    // Text needing 16 in an area 40 high starts 12 below its top; text needing 60 is held to 40
    // and starts at the top, so its first lines show.
    const int height = std::clamp(needed, 0, base.height());
    return QRect(base.x(), base.y() + (base.height() - height) / 2, base.width(), height);
}

} // namespace

void CVTextFieldCell::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const auto* view = qobject_cast<const QAbstractItemView*>(option->widget);
    if (!view || !view->iconSize().isValid() || !option->features.testFlag(QStyleOptionViewItem::HasDecoration))
        return;
    const QSize wanted = view->iconSize();
    // Only shrinks, keeping proportions: 40 by 20 within 16 by 16 becomes 16 by 8.
    if (option->decorationSize.width() > wanted.width() || option->decorationSize.height() > wanted.height())
        option->decorationSize = option->decorationSize.scaled(wanted, Qt::KeepAspectRatio);
}

void CVTextFieldCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem styled(option);
    initStyleOption(&styled, index);
    // Measured before the text is cleared below, since both the style's text area and the needed
    // height depend on it.
    const QRect title = centredTitleRect(styled);
    const QString text = styled.text;

    // The style draws the cell without its text: background, selection, icon and focus frame.
    styled.text.clear();
    styleOf(styled)->drawControl(QStyle::CE_ItemViewItem, &styled, painter, styled.widget);

    const bool selected = styled.state.testFlag(QStyle::State_Selected);
    // Disabled wins over active, so a disabled cell looks the same in any window.
    const QPalette::ColorGroup group = !styled.state.testFlag(QStyle::State_Enabled) ? QPalette::Disabled
        : styled.state.testFlag(QStyle::State_Active)                               ? QPalette::Normal
                                                                                     : QPalette::Inactive;
    const int flags = textFlags(styled);
    // Wrapped text is passed on whole; a single line is shortened to the title's width.
    const QString shown = flags & Qt::TextWordWrap ? text : styled.fontMetrics.elidedText(text, styled.textElideMode, title.width());
    // The view uses the same painter for other cells, so font, pen and clip are put back
    // afterwards.
    painter->save();
    painter->setFont(styled.font);
    painter->setPen(styled.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
    painter->setClipRect(styled.rect);
    painter->drawText(title, flags, shown);
    painter->restore();
}
