/*
 * Fills the area being redrawn once a colour is set; edges are smoothed only for a radius above 0,
 * since straight ones need none.
 */
#include "ui/main/ColoredView.h"

#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

ColoredView::ColoredView(QWidget* parent) : QWidget(parent)
{
}

void ColoredView::paintEvent(QPaintEvent* event)
{
    if (!m_actualColor)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, m_radius > 0);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(event->rect()), m_radius, m_radius);
    painter.fillPath(shape, *m_actualColor);
}
