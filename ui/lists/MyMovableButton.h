#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class MainWindowState;
class QParallelAnimationGroup;
class Scheduler;

// The handle where the four quadrant areas of the project view meet. Dragging it moves the meeting
// point and resizes the four areas around it; a double click puts it back in the middle. The
// selected project remembers the point as percentages of the container's width (from the left) and
// height (from the bottom); the point always keeps 80 points from every edge of the container.
// With the keyboard, the arrow keys move it in steps and Return centres it.
class MyMovableButton : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kMargin = 80;
    static constexpr int kAnimationMs = 200;
    static constexpr int kKeyStep = 10;

    MyMovableButton(const MainWindowState* window, Scheduler& scheduler, QWidget* container);

    // The areas around the meeting point: top left (quadrant 0), top right, bottom left, bottom right.
    void setAreas(QWidget* firstView, QWidget* secondView, QWidget* thirdView, QWidget* fourthView);
    QWidget* firstView() const { return m_first; }
    QWidget* secondView() const { return m_second; }
    QWidget* thirdView() const { return m_third; }
    QWidget* fourthView() const { return m_fourth; }

    // The point where the areas meet, in the container: the top right corner of the bottom-left area.
    QPoint meetingPoint() const;
    // Lays the four areas out around a meeting point.
    void placeAreas(const QPoint& meetingPoint);
    // Lays the areas out for the container's current size with the shares of the last move, and
    // puts the handle on the meeting point. A move asked for while the container was too small to
    // keep the margins (not laid out yet) is made once it is large enough.
    void relayout();

    // Moves the meeting point to fractions of the container (y from the bottom). A fraction outside
    // 0 to 1 means the middle; unless forced, fractions stay between 0.1 and 0.9. With save, the
    // selected project keeps the point reached. In a container too small to keep the margins the
    // move waits for relayout().
    void moveToPosition(float x, float y, bool animate, bool force = false, bool save = false);
    // Moves the meeting point towards a point of the container, in whole points.
    void moveToPosition(const QPointF& point, bool animate);
    // The point kept `margin` away from the container's edges (the lower bound wins in a container
    // narrower than twice the margin).
    QPointF adjustPosition(const QPointF& point, int margin) const;
    // Stores the handle's point on the selected project.
    void saveCenterForCurrentList();

    bool isAnimating() const;
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The handle's frame and the areas' frames for a meeting point, with or without animation.
    void setFrames(const QRect& handle, const QPoint& meetingPoint, bool animate);
    void finishAnimation();
    void centre();
    void placeOnMeetingPoint();
    bool keepsMargins(const QSize& container) const;
    void saveCenter(const QRect& handleFrame);

    const MainWindowState* m_window;
    Scheduler& m_scheduler;
    QPointer<QWidget> m_first;
    QPointer<QWidget> m_second;
    QPointer<QWidget> m_third;
    QPointer<QWidget> m_fourth;
    QPointer<QParallelAnimationGroup> m_animation;
    bool m_dragging = false;
    // The meeting point as fractions of the container from the left and from the top: the shares
    // that a resize keeps.
    QPointF m_share{0.5, 0.5};
    // Fractions of a move asked for before the container could take it (y from the bottom).
    std::optional<QPointF> m_waitingMove;
};
