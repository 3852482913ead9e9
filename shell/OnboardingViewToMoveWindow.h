#pragma once

#include <QWidget>

// The background of the tutorial's panel: dragging it with the left button moves the window.
class OnboardingViewToMoveWindow : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingViewToMoveWindow(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool m_dragging = false;
    QPoint m_pressedAt;     // global
    QPoint m_windowOrigin;  // at the press
};
