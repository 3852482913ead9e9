/*
 * Moves the enclosing window by the pointer's distance from where the left button went down.
 */
#include "shell/OnboardingViewToMoveWindow.h"

#include <QMouseEvent>

OnboardingViewToMoveWindow::OnboardingViewToMoveWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("onboardingViewToMoveWindow"));
}

void OnboardingViewToMoveWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The base handler is not called for the left button, as it would ignore the event and pass
    // the press to the parent.
    m_dragging = true;
    m_pressedAt = event->globalPosition().toPoint();
    m_windowOrigin = window()->pos();
}

void OnboardingViewToMoveWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // Global positions stay valid while the window moves under the pointer. Pressed at (400, 300)
    // and now at (420, 310), a window from (100, 50) goes to (120, 60).
    window()->move(m_windowOrigin + (event->globalPosition().toPoint() - m_pressedAt));
}

void OnboardingViewToMoveWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}
