#include "ui/lists/ViewWithCenteredMovableView.h"

#include "ui/lists/MyMovableButton.h"

#include <QResizeEvent>

ViewWithCenteredMovableView::ViewWithCenteredMovableView(const MainWindowState* window, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), m_centerButton(new MyMovableButton(window, scheduler, this))
{
    setObjectName(QStringLiteral("quadrantsView"));
}

void ViewWithCenteredMovableView::setQuadrantViews(QWidget* topLeft, QWidget* topRight, QWidget* bottomLeft, QWidget* bottomRight)
{
    for (QWidget* area : {topLeft, topRight, bottomLeft, bottomRight}) {
        area->setParent(this);
        area->show();
    }
    m_centerButton->setAreas(topLeft, topRight, bottomLeft, bottomRight);
    m_centerButton->raise();
    m_centerButton->placeAreas(QPoint(width() / 2, height() / 2));
    placeCenterButton();
}

QWidget* ViewWithCenteredMovableView::firstView() const
{
    return m_centerButton->thirdView();
}

void ViewWithCenteredMovableView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!firstView())
        return;
    // The areas keep their shares of the container.
    const QSize old = event->oldSize();
    const QPoint meeting = m_centerButton->meetingPoint();
    const QPoint scaled = old.isValid() && !old.isEmpty()
        ? QPoint(qRound(double(meeting.x()) * width() / old.width()), qRound(double(meeting.y()) * height() / old.height()))
        : QPoint(width() / 2, height() / 2);
    m_centerButton->placeAreas(scaled);
    placeCenterButton();
}

void ViewWithCenteredMovableView::placeCenterButton()
{
    // On the meeting point, the top right corner of the bottom-left area.
    const QWidget* anchored = firstView();
    if (!anchored)
        return;
    const QSize handle = m_centerButton->size();
    m_centerButton->move(anchored->width() - handle.width() / 2 - 1, anchored->y() - handle.height() / 2);
}
