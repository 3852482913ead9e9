#include "shell/OverlayView.h"

#include <QEvent>
#include <QPainter>

OverlayView::OverlayView(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("overlayView"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    show();
}

void OverlayView::setOverlayView(QWidget* view)
{
    if (m_view == view)
        return;
    watch(m_view, false);
    m_view = view;
    watch(m_view, true);
    update();
}

// The view and every widget it sits in, up to the window: a move of any of them moves the view.
void OverlayView::watch(QWidget* view, bool watching)
{
    for (QWidget* widget = view; widget && widget != parentWidget(); widget = widget->parentWidget()) {
        if (watching)
            widget->installEventFilter(this);
        else
            widget->removeEventFilter(this);
    }
}

QRect OverlayView::framedRect() const
{
    if (!m_view || !m_view->isVisible() || !parentWidget() || !parentWidget()->isAncestorOf(m_view))
        return {};
    return QRect(m_view->mapTo(parentWidget(), QPoint(0, 0)) - pos(), m_view->size());
}

bool OverlayView::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == parentWidget())
            setGeometry(parentWidget()->rect());
        update();
        break;
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
        update();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void OverlayView::paintEvent(QPaintEvent*)
{
    const QRect frame = framedRect();
    if (frame.isEmpty())
        return;
    QPainter painter(this);
    QPen pen(QColor(0, 122, 255));
    pen.setWidth(kBorderWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    // The pen is centred on the path: inset by half its width, the frame stays inside the view.
    const int inset = kBorderWidth / 2;
    painter.drawRect(frame.adjusted(inset, inset, -inset, -inset));
}
