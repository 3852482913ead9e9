#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QWidget>

// A window over the whole screen that shows a still picture of the screen, dimmed, and lets the user
// draw a rectangle on it with the mouse. Releasing the button hands over the picture of that
// rectangle; Escape, or a click without a drag, cancels. The window closes itself either way.
class ScreenSelectionOverlay : public QWidget
{
    Q_OBJECT
public:
    // `screen` is the picture shown, at the overlay's size; `geometry` the screen's area.
    ScreenSelectionOverlay(const QImage& screen, const QRect& geometry);

    // The rectangle drawn so far, from the press to the pointer.
    QRect selection() const;

Q_SIGNALS:
    void selected(const QImage& picture);
    void cancelled();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void end(bool taken);

    QImage m_screen;
    QPoint m_origin;
    QPoint m_current;
    bool m_drawing = false;
    bool m_ended = false;
};
