/*
 * Lets the user mark a rectangle on a still picture. A left press sets both corners, moves shift
 * the second one, and release or Escape leads to end(), which cuts the area out of the picture and
 * emits one of the two signals. Painting and cutting both take the area from selection() and scale
 * it to the picture's pixels.
 */
#include "platform/widgets/ScreenSelectionOverlay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ScreenSelectionOverlay::ScreenSelectionOverlay(const QImage& screen, const QRect& geometry)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_screen(screen)
{
    setObjectName(QStringLiteral("screenSelectionOverlay"));
    setAccessibleName(tr("Draw the area to capture"));
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(geometry);
}

QRect ScreenSelectionOverlay::selection() const
{
    // Works for a drag in any direction: a press at (50, 80) dragged to (20, 30) gives the corner
    // (20, 30) and the size 30 by 50.
    return QRect(QPoint(qMin(m_origin.x(), m_current.x()), qMin(m_origin.y(), m_current.y())),
                 QSize(qAbs(m_current.x() - m_origin.x()), qAbs(m_current.y() - m_origin.y())));
}

void ScreenSelectionOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), m_screen);
    painter.fillRect(rect(), QColor(0, 0, 0, 90));
    if (!m_drawing)
        return;
    const QRect area = selection();
    // The chosen area shows undimmed.
    painter.drawImage(area, m_screen, QRectF(QPointF(area.topLeft()) * m_screen.devicePixelRatio(),
                                             QSizeF(area.size()) * m_screen.devicePixelRatio()));
    painter.setPen(QPen(Qt::white, 1, Qt::DashLine));
    // A one-pixel outline extends one pixel past the rectangle's width and height, so it is drawn
    // that much smaller to stay inside the area.
    painter.drawRect(area.adjusted(0, 0, -1, -1));
}

void ScreenSelectionOverlay::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_origin = m_current = event->position().toPoint();
    m_drawing = true;
    update();
}

void ScreenSelectionOverlay::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_drawing)
        return;
    m_current = event->position().toPoint();
    update();
}

void ScreenSelectionOverlay::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_drawing || event->button() != Qt::LeftButton)
        return;
    m_current = event->position().toPoint();
    // Both sides must be at least 2, so a plain click cancels.
    end(selection().width() > 1 && selection().height() > 1);
}

void ScreenSelectionOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        end(false);
    else
        QWidget::keyPressEvent(event);
}

void ScreenSelectionOverlay::end(bool taken)
{
    if (m_ended)
        return;
    m_ended = true;
    const qreal ratio = m_screen.devicePixelRatio();
    // A drag can run past the window's edge, and QImage::copy() would fill the part outside the
    // picture with blank pixels.
    const QRect area = selection().intersected(rect());
    const QImage picture = m_screen.copy(QRect(QPoint(qRound(area.x() * ratio), qRound(area.y() * ratio)),
                                               QSize(qRound(area.width() * ratio), qRound(area.height() * ratio))));
    // Hidden before the signal, so receivers run with the overlay already gone from the screen.
    // The close() at the end deletes the object.
    hide();
    if (taken && !picture.isNull())
        Q_EMIT selected(picture);
    else
        Q_EMIT cancelled();
    close();
}
