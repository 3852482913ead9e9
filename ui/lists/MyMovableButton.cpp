/*
 * Tiles a container with four areas around one point and moves that point by mouse, keyboard or
 * call. Moves end in moveToPosition(point), which keeps the point off the edges, and then in
 * setFrames(), which places or animates the handle and the areas together. setFrames() also
 * records the point as shares of the container, from which relayout() works after a resize. Widget
 * coordinates count y from the top, whereas the fractions passed in and the percentages stored on
 * the project count it from the bottom. setAreas() should come before any move, because the
 * current point is read from the bottom-left area.
 */
#include "ui/lists/MyMovableButton.h"

#include "model/TODOList.h"
#include "platform/Scheduler.h"
#include "ui/main/MainWindowState.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>

#include <array>
#include <cmath>

namespace {

constexpr float kLowestFraction = 0.1f;
constexpr float kHighestFraction = 0.9f;
constexpr float kMiddle = 0.5f;
constexpr int kCentredPercent = 50;
constexpr std::chrono::milliseconds kCentreSaveDelay{100};

// The four areas' frames around a meeting point: top left, top right, bottom left, bottom right.
std::array<QRect, 4> areaFrames(const QSize& container, const QPoint& point)
{
    // The frames share their edges without gap or overlap. For a 400 by 300 container and the
    // point (150, 100), the top left is 150 by 100, the top right 250 by 100, the bottom left 150
    // by 200 and the bottom right 250 by 200.
    const int w = container.width();
    const int h = container.height();
    return {QRect(0, 0, point.x(), point.y()), QRect(point.x(), 0, w - point.x(), point.y()),
            QRect(0, point.y(), point.x(), h - point.y()), QRect(point.x(), point.y(), w - point.x(), h - point.y())};
}

} // namespace

// The container becomes the parent, and its size is the base of all the calculations. The window
// may be null; then no project is found and nothing is stored.
MyMovableButton::MyMovableButton(const MainWindowState* window, Scheduler& scheduler, QWidget* container)
    : QWidget(container), m_window(window), m_scheduler(scheduler)
{
    setObjectName(QStringLiteral("centreHandle"));
    setAccessibleName(tr("Quadrant divider"));
    setToolTip(tr("Drag to resize the quadrants; double-click to centre them"));
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::StrongFocus);
    resize(sizeHint());
}

// Only remembers the areas; they take their frames at the next move or relayout(). A null area is
// skipped there.
void MyMovableButton::setAreas(QWidget* firstView, QWidget* secondView, QWidget* thirdView, QWidget* fourthView)
{
    m_first = firstView;
    m_second = secondView;
    m_third = thirdView;
    m_fourth = fourthView;
}

// Adds x and width because QRect::right() would be one less. Without a bottom-left area the
// handle's own centre stands in.
QPoint MyMovableButton::meetingPoint() const
{
    if (!m_third)
        return geometry().center();
    return QPoint(m_third->x() + m_third->width(), m_third->y());
}

void MyMovableButton::placeAreas(const QPoint& meetingPoint)
{
    // A running animation would go on overwriting the frames set below.
    finishAnimation();
    if (!parentWidget())
        return;
    const auto frames = areaFrames(parentWidget()->size(), meetingPoint);
    const std::array<QWidget*, 4> areas{m_first, m_second, m_third, m_fourth};
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (areas[i])
            areas[i]->setGeometry(frames[i]);
}

// Works from the stored shares, not from the current frames, so rounding does not add up over many
// resizes. A share of 0.25 gives 200 in a container 800 wide and 250 in one 1000 wide.
void MyMovableButton::relayout()
{
    if (!parentWidget())
        return;
    const QSize container = parentWidget()->size();
    placeAreas(QPoint(qRound(m_share.x() * container.width()), qRound(m_share.y() * container.height())));
    placeOnMeetingPoint();
    if (m_waitingMove && keepsMargins(container)) {
        const QPointF move = *m_waitingMove;
        // Forced, because the fractions were already limited when the move was asked for, unless
        // that call was itself forced.
        moveToPosition(float(move.x()), float(move.y()), false, true);
    }
}

void MyMovableButton::placeOnMeetingPoint()
{
    // Centred on the top right corner of the bottom-left area, one point to its left.
    if (!m_third)
        return;
    // The area starts at the container's left edge, so its width is also its right edge. With an
    // 18 by 18 handle and an area 300 wide at y 200, the handle goes to (290, 191).
    move(m_third->width() - width() / 2 - 1, m_third->y() - height() / 2);
}

// Below 160 points in either direction the margins of opposite edges would overlap and leave no
// room for the point.
bool MyMovableButton::keepsMargins(const QSize& container) const
{
    return container.width() >= 2 * kMargin && container.height() >= 2 * kMargin;
}

// In an 800 by 600 container, (0.25, 0.25) becomes the point (200, 450). An x of 1.5 becomes 0.5,
// while 0.95 becomes 0.9 unless forced. Even a forced 0.95, which is 760, is held at 720 by the
// margin.
void MyMovableButton::moveToPosition(float x, float y, bool animate, bool force, bool save)
{
    if (!parentWidget())
        return;
    if (x > 1 || x < 0)
        x = kMiddle;
    if (y > 1 || y < 0)
        y = kMiddle;
    if (!force) {
        x = qBound(kLowestFraction, x, kHighestFraction);
        y = qBound(kLowestFraction, y, kHighestFraction);
    }
    const QSize container = parentWidget()->size();
    if (!keepsMargins(container)) {
        // Not laid out yet (or far too small): the areas take these shares until it grows.
        m_waitingMove = QPointF(x, y);
        m_share = QPointF(x, 1 - y);
        return;
    }
    m_waitingMove.reset();
    moveToPosition(QPointF(x * container.width(), (1 - y) * container.height()), animate);
    // During an animation geometry() is still on its way, so the final frame is taken from the
    // property that setFrames() put on the group.
    if (save)
        saveCenter(isAnimating() ? m_animation->property("handleEnd").toRect() : geometry());
}

// Any running animation is finished first, so that the distance is measured from a resting place.
// Handle and meeting point shift by the same whole number of points: from a centre of 400 to a
// target of 410.7 both move by 10.
void MyMovableButton::moveToPosition(const QPointF& point, bool animate)
{
    finishAnimation();
    const QPointF current(x() + width() / 2.0, y() + height() / 2.0);
    const QPointF target = adjustPosition(point, kMargin);
    const int dx = int(std::trunc(target.x() - current.x()));
    const int dy = int(std::trunc(target.y() - current.y()));
    setFrames(geometry().translated(dx, dy), meetingPoint() + QPoint(dx, dy), animate);
}

QPointF MyMovableButton::adjustPosition(const QPointF& point, int margin) const
{
    const QSize container = parentWidget() ? parentWidget()->size() : QSize();
    QPointF adjusted = point;
    if (adjusted.x() < margin)
        adjusted.setX(margin);
    else if (adjusted.x() > container.width() - margin)
        adjusted.setX(container.width() - margin);
    if (adjusted.y() < margin)
        adjusted.setY(margin);
    else if (adjusted.y() > container.height() - margin)
        adjusted.setY(container.height() - margin);
    return adjusted;
}

void MyMovableButton::saveCenterForCurrentList()
{
    saveCenter(geometry());
}

// In an 800 by 600 container a handle centred on (200, 450) is stored as 25 and 25, the second
// counted from the bottom. The check for an empty container also prevents a division by zero.
void MyMovableButton::saveCenter(const QRect& handleFrame)
{
    TODOList* project = m_window ? m_window->selectedProject() : nullptr;
    const QSize container = parentWidget() ? parentWidget()->size() : QSize();
    if (!project || container.isEmpty())
        return;
    const double centreX = handleFrame.x() + handleFrame.width() / 2.0;
    const double centreY = handleFrame.y() + handleFrame.height() / 2.0;
    project->setCenterX(qRound(centreX * 100 / container.width()));
    project->setCenterY(qRound((container.height() - centreY) * 100 / container.height()));
}

bool MyMovableButton::isAnimating() const
{
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

// The share is recorded before any animation starts, so a resize in mid-flight lays out for the
// destination. The caller must have finished an earlier animation, since m_animation holds only
// one.
void MyMovableButton::setFrames(const QRect& handle, const QPoint& meetingPoint, bool animate)
{
    if (const QSize container = parentWidget() ? parentWidget()->size() : QSize(); !container.isEmpty())
        m_share = QPointF(double(meetingPoint.x()) / container.width(), double(meetingPoint.y()) / container.height());
    if (!animate || !parentWidget()) {
        setGeometry(handle);
        placeAreas(meetingPoint);
        return;
    }
    auto* group = new QParallelAnimationGroup(this);
    group->setProperty("handleEnd", handle);
    const auto frames = areaFrames(parentWidget()->size(), meetingPoint);
    const std::array<QWidget*, 5> moved{this, m_first, m_second, m_third, m_fourth};
    const std::array<QRect, 5> ends{handle, frames[0], frames[1], frames[2], frames[3]};
    for (std::size_t i = 0; i < moved.size(); ++i) {
        if (!moved[i])
            continue;
        // With no start value set, each animation begins at the widget's current frame.
        auto* animation = new QPropertyAnimation(moved[i], "geometry", group);
        animation->setDuration(kAnimationMs);
        animation->setEndValue(ends[i]);
        group->addAnimation(animation);
    }
    m_animation = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void MyMovableButton::finishAnimation()
{
    if (!isAnimating())
        return;
    // Jumping to the end puts the widgets on their final frames; stop() alone would leave them
    // halfway. The group is deleted later by the event loop, so the pointer still holds for the
    // next line.
    m_animation->setCurrentTime(m_animation->totalDuration());
    m_animation->stop();
}

void MyMovableButton::centre()
{
    // Moves without saving, so the percentages written below are the only ones stored by this
    // call.
    moveToPosition(kMiddle, kMiddle, false);
    // The stored point becomes exactly the middle a moment later, once the move has settled.
    m_scheduler.callAfter(kCentreSaveDelay, this, [this] {
        if (TODOList* project = m_window ? m_window->selectedProject() : nullptr) {
            project->setCenterX(kCentredPercent);
            project->setCenterY(kCentredPercent);
        }
    });
}

void MyMovableButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset keeps the outline inside the widget: at 18 points the circle runs from 1.5 to
    // 16.5.
    const QRectF knob = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1));
    painter.setBrush(palette().color(QPalette::Button));
    painter.drawEllipse(knob);
    painter.setPen(QPen(hasFocus() ? palette().color(QPalette::Highlight) : palette().color(QPalette::Dark), 1.5));
    const QPointF centre = knob.center();
    painter.drawLine(QPointF(centre.x() - 4, centre.y()), QPointF(centre.x() + 4, centre.y()));
    painter.drawLine(QPointF(centre.x(), centre.y() - 4), QPointF(centre.x(), centre.y() + 4));
}

void MyMovableButton::mousePressEvent(QMouseEvent* event)
{
    m_dragging = event->button() == Qt::LeftButton;
    event->accept();
}

// Does not start a drag, so the release that ends the double click stores nothing.
void MyMovableButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        centre();
    event->accept();
}

void MyMovableButton::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    // The event's position is relative to the handle, which moves during the drag, so it is
    // converted to the container's coordinates. The project is written once, on release.
    moveToPosition(mapToParent(event->position()), false);
}

void MyMovableButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        saveCenterForCurrentList();
    }
}

void MyMovableButton::keyPressEvent(QKeyEvent* event)
{
    QPoint step;
    switch (event->key()) {
    case Qt::Key_Left:
        step = QPoint(-kKeyStep, 0);
        break;
    case Qt::Key_Right:
        step = QPoint(kKeyStep, 0);
        break;
    case Qt::Key_Up:
        step = QPoint(0, -kKeyStep);
        break;
    case Qt::Key_Down:
        step = QPoint(0, kKeyStep);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        centre();
        return;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // QRectF gives the exact centre. For a handle at x 191 and 18 wide that is 200, so a step
    // moves by the full 10; QRect::center() would give 199 and a step to the right of only 9.
    moveToPosition(QRectF(geometry()).center() + QPointF(step), false);
    saveCenterForCurrentList();
}
