/*
 * Draws the base button and then a round-capped arc over it, sized as fractions of the canvas
 * width so that it scales with the button. setProgress stores the value and asks for a repaint;
 * drawCanvas then takes the path from progressArc, which lies on the circle from progressRect.
 */
#include "ui/main/ProgressCircleLineButton.h"

#include <QPainter>
#include <QPainterPath>

ProgressCircleLineButton::ProgressCircleLineButton(QWidget* parent) : CircleButton(parent)
{
}

void ProgressCircleLineButton::setProgress(double progress)
{
    // Stored as given, without clamping to 0 to 1. The description rounds: 0.256 reads as "26%".
    m_progress = progress;
    setAccessibleDescription(QStringLiteral("%1%").arg(qRound(progress * 100)));
    update();
}

QRectF ProgressCircleLineButton::progressRect(const QRectF& canvas) const
{
    const double w = canvas.width();
    // With a width of 100 and margin() and lineWidth() both 0.1, the radius is (100 - 10 - 10) / 2
    // = 40. The height plays no part.
    const double radius = (w - margin() * w - w * lineWidth()) / 2;
    return QRectF(canvas.center().x() - radius, canvas.center().y() - radius, 2 * radius, 2 * radius);
}

QPainterPath ProgressCircleLineButton::progressArc(const QRectF& canvas) const
{
    // From twelve o'clock, clockwise on screen (negative spans in Qt's angles).
    const QRectF circle = progressRect(canvas);
    QPainterPath arc;
    arc.arcMoveTo(circle, 90);
    // A progress of 0.25 spans -90 degrees, from twelve to three o'clock.
    arc.arcTo(circle, 90, -m_progress * 360);
    return arc;
}

void ProgressCircleLineButton::drawCanvas(QPainter& painter, const QRectF& canvas)
{
    CircleButton::drawCanvas(painter, canvas);
    painter.save();
    QPen pen(tintColor(), canvas.width() * m_progressWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPainterPath arc = progressArc(canvas);
    if (m_progress <= 0)
        painter.drawPoint(arc.currentPosition()); // the round caps of an empty arc: a dot
    else
        painter.drawPath(arc);
    painter.restore();
}
