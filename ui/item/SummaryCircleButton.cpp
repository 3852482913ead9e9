/*
 * Holds the look of a round button as plain values; each setter stores its value and calls
 * update(), and paintEvent() draws everything from them. All sizes derive from the shorter side,
 * so the drawing scales with the widget, and unset colours fall back to the palette.
 */
#include "ui/item/SummaryCircleButton.h"

#include <QPainter>

SummaryCircleButton::SummaryCircleButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void SummaryCircleButton::setTitle(const QString& title, const QColor& color)
{
    setText(title);
    m_titleColor = color;
    update();
}

void SummaryCircleButton::setTintColor(const QColor& color)
{
    m_tintColor = color;
    update();
}

void SummaryCircleButton::setExtraInfo(bool extraInfo)
{
    m_extraInfo = extraInfo;
    update();
}

void SummaryCircleButton::setProgress(double progress)
{
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

void SummaryCircleButton::setShowsProgress(bool shows)
{
    m_showsProgress = shows;
    update();
}

void SummaryCircleButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal side = std::min(width(), height());
    const QRectF canvas((width() - side) / 2, (height() - side) / 2, side, side);
    const qreal line = std::max(1.5, side * 0.05);
    // The inset of a tenth leaves room for the thicker ring, the badge and the focus outline.
    const QRectF circle = canvas.adjusted(side * 0.1, side * 0.1, -side * 0.1, -side * 0.1);

    painter.setPen(QPen(m_tintColor.isValid() ? m_tintColor : palette().color(QPalette::Mid), line));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
    if (m_showsProgress && m_progress > 0) {
        QPen ring(m_tintColor.isValid() ? m_tintColor : palette().color(QPalette::Highlight), line * 2.2);
        ring.setCapStyle(Qt::FlatCap);
        painter.setPen(ring);
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock. The ring
        // thus starts at the top and runs clockwise: 0.25 gives -1440, a quarter turn.
        painter.drawArc(circle, 90 * 16, -int(m_progress * 360 * 16));
    }
    if (m_extraInfo) {
        const qreal badge = side * 0.24;
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_tintColor.isValid() ? m_tintColor : palette().color(QPalette::Highlight));
        // At side 44 the badge is 10.56 wide and passes the circle's right edge by about 3.2,
        // within the 4.4 inset.
        painter.drawEllipse(QRectF(circle.right() - badge * 0.7, circle.top() - badge * 0.3, badge, badge));
    }
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1, Qt::DotLine));
        painter.drawEllipse(canvas.adjusted(1, 1, -1, -1));
    }
    QFont font = painter.font();
    // At side 44 a title of up to three characters gets 11 pixels, a longer one 8, which is also
    // the minimum.
    font.setPixelSize(std::max(8, int(side * (text().size() > 3 ? 0.2 : 0.26))));
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(m_titleColor.isValid() ? m_titleColor : palette().color(QPalette::ButtonText));
    painter.drawText(circle, Qt::AlignCenter, text());
}
