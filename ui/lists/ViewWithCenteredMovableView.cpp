/*
 * Holds four quadrant areas and the movable handle in one container and, once the areas are set,
 * has the handle lay them out again on each resize.
 */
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
        // setParent hides a widget, so each area is shown again.
        area->show();
    }
    m_centerButton->setAreas(topLeft, topRight, bottomLeft, bottomRight);
    // The areas were added after the handle and would cover it.
    m_centerButton->raise();
    m_centerButton->relayout();
}

QWidget* ViewWithCenteredMovableView::firstView() const
{
    return m_centerButton->thirdView();
}

void ViewWithCenteredMovableView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A resize can come before the areas are set.
    if (firstView())
        m_centerButton->relayout();
}
