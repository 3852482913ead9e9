/*
 * Paints a centred check box through the widget's own style and turns a left-button release inside
 * it into a signal. Painting and hit testing both take the box from checkBoxRect, so the spot that
 * is drawn is the spot that answers. The tick is read from the model's check state at each paint,
 * and the signal carries just the index.
 */
#include "ui/lists/ItemStateCell.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

QRect ItemStateCell::checkBoxRect(const QStyleOptionViewItem& option)
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const int width = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    const int height = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget);
    // Centred both ways: a 14 pixel wide indicator in a 24 pixel wide cell leaves 5 pixels on
    // either side.
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(width, height), option.rect);
}

void ItemStateCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &option, painter, widget);
    // The panel is painted before this test, so an unselected cell still gets its background.
    if (!(option.state & QStyle::State_Selected))
        return;
    QStyleOptionButton box;
    box.rect = checkBoxRect(option);
    box.state = QStyle::State_Enabled
        | (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
}

bool ItemStateCell::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Returning true ends the handling here, ahead of the base class, which has its own
        // response to clicks on checkable cells.
        if (mouse->button() == Qt::LeftButton && checkBoxRect(option).contains(mouse->position().toPoint())) {
            Q_EMIT toggleRequested(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
