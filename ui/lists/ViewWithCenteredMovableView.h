#pragma once

#include <QWidget>

class MainWindowState;
class MyMovableButton;
class Scheduler;

// The project view's centre: four quadrant areas that meet at the movable handle. When the
// container is resized the areas keep their shares of it (those of the handle's last move) and the
// handle stays on the meeting point.
class ViewWithCenteredMovableView : public QWidget
{
    Q_OBJECT
public:
    ViewWithCenteredMovableView(const MainWindowState* window, Scheduler& scheduler, QWidget* parent = nullptr);

    // The four areas, top left (quadrant 0) to bottom right; the container takes them over.
    void setQuadrantViews(QWidget* topLeft, QWidget* topRight, QWidget* bottomLeft, QWidget* bottomRight);
    // The area anchored at the container's origin corner, bottom left, whose top right corner is
    // the meeting point.
    QWidget* firstView() const;
    MyMovableButton* centerButton() const { return m_centerButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MyMovableButton* m_centerButton;
};
