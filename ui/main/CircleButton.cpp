/*
 * Paints the button in layers: the title over the whole widget, then drawCanvas on top of it, then
 * a dotted ring while it has the focus. The canvas is the middle square of the widget, and
 * circleRect and badgeRect place their shapes relative to it. Clicks and keys are left to
 * QAbstractButton, and the setters store a value and ask for a redraw.
 */
#include "ui/main/CircleButton.h"

#include "model/Utils.h"

#include <QFontDatabase>
#include <QPainter>

#include <algorithm>

#include <cmath>

CircleButton::CircleButton(QWidget* parent) : QAbstractButton(parent), m_tintColor(Utils::systemBlueColor())
{
    setFocusPolicy(Qt::StrongFocus);
    m_titleColor = palette().color(QPalette::ButtonText);
}

void CircleButton::setTintColor(const QColor& color)
{
    m_tintColor = color;
    update();
}

void CircleButton::setExtraInfo(bool extraInfo)
{
    m_extraInfo = extraInfo;
    update();
}

void CircleButton::setTitle(const QString& title, const QColor& color)
{
    m_titleColor = color;
    setText(title);
    if (accessibleName().isEmpty())
        setAccessibleName(title);
    // setText does nothing for an unchanged text, so a change of colour alone needs this redraw.
    update();
}

QRectF CircleButton::circleRect(const QRectF& canvas) const
{
    const double line = width() * m_lineWidth;
    const double margin = width() * m_margin;
    const double side = canvas.width() - margin - line;
    // The pen runs along the middle of this edge, so half the line lies outside it. At 40 by 40
    // the line is 1 and the margin 4, which gives a side of 35 starting at 2.5; the stroke's outer
    // edge is then at 2.
    return QRectF(canvas.x() + (line + margin) / 2, canvas.y() + (line + margin) / 2, side, side);
}

QRectF CircleButton::badgeRect(const QRectF& canvas) const
{
    const double w = canvas.width();
    const double h = canvas.height();
    // About two thirds of the width lie left of the badge. For a 40 by 40 canvas k is 26, and the
    // badge is 13 by 13 at (25.5, 1.5); the half pixels let its 1-pixel outline fall on whole
    // pixels.
    const double k = std::floor((w - 0.5) * 0.66555);
    return QRectF(canvas.x() + k - 0.5, canvas.y() + 1.5, w - 1 - k, std::floor((h - 0.5) * 0.33445 + 0.5));
}

void CircleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(m_titleColor);
    painter.drawText(rect(), Qt::AlignCenter, text());
    // A layout may make the button wider or taller than it asked: the circle keeps to the middle
    // square, whole.
    const qreal side = std::min(width(), height());
    // A button of 60 by 40 gets a square of 40 that starts at x = 10.
    const QRectF canvas((width() - side) / 2, (height() - side) / 2, side, side);
    drawCanvas(painter, canvas);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circleRect(canvas).adjusted(-1, -1, 1, 1));
    }
}

void CircleButton::drawCanvas(QPainter& painter, const QRectF& canvas)
{
    // Saved and restored so that the badge's clip does not cut off the focus ring painted
    // afterwards.
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_tintColor, canvas.width() * m_lineWidth));
    painter.drawEllipse(circleRect(canvas));
    if (m_extraInfo) {
        const QRectF badge = badgeRect(canvas);
        // The white fill hides the part of the circle that runs beneath the badge.
        painter.setBrush(Qt::white);
        painter.setPen(QPen(m_tintColor, 1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawEllipse(badge);
        if (!text().isEmpty()) {
            QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
            // A quarter of the height, 10 pixels for 40; at least 1, because a font's pixel size
            // must be above zero.
            font.setPixelSize(qMax(1, int(canvas.height() * 0.25)));
            painter.setFont(font);
            painter.setPen(m_titleColor);
            painter.setClipRect(badge);
            painter.drawText(badge, Qt::AlignCenter, QStringLiteral("\u27F2"));
        }
    }
    painter.restore();
}
