/*
 * Moves the handle that splits a container into four areas and compares its place, the areas'
 * rectangles and the centre stored in the project. The fixture feeds one project to the container
 * through a stubbed window state, so a move can be followed from the request through the pixels to
 * the stored percentages. Requests are shares from 0 to 1 and storage uses whole percentages; both
 * count y from the bottom, while widget geometry counts it from the top. Delayed work waits for a
 * hand-driven scheduler.
 */
#include "model/DocumentFixture.h"

#include "model/TODOList.h"
#include "support/ManualScheduler.h"
#include "ui/lists/MyMovableButton.h"
#include "ui/lists/ViewWithCenteredMovableView.h"
#include "ui/main/MainWindowState.h"

#include <QTest>

namespace {

class SelectedProject : public MainWindowState
{
public:
    TODOList* selectedProject() const override { return project; }
    int activeQuadrant() const override { return 0; }
    bool isFiltering() const override { return false; }
    bool isShowingArchived() const override { return false; }
    QList<TODOList*> arrangedProjects() const override { return {}; }
    QList<TODOList*> getAllProjects() const override { return {}; }

    // Null until SetUp makes the project, so the container is constructed while nothing is
    // selected.
    TODOList* project = nullptr;
};

class CentreHandleTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        window.project = document->newProject();
        window.project->setCenterX(50);
        window.project->setCenterY(50);
        quadrants.setQuadrantViews(areas[0], areas[1], areas[2], areas[3]);
        resize(600, 400);
        quadrants.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&quadrants));
    }

    // Also runs the queued events, so that a check right after a resize reads settled geometry.
    void resize(int width, int height)
    {
        quadrants.resize(width, height);
        QApplication::processEvents();
    }

    MyMovableButton& handle() const { return *quadrants.centerButton(); }
    // QRectF keeps the true middle, where QRect would round: a button 18 wide with its left at 511
    // gives 520 here but 519 from QRect::center().
    QPointF handleCentre() const { return QRectF(handle().geometry()).center(); }
    // The meeting point as percentages from the left and from the bottom.
    QPointF shownPercent() const
    {
        // The meeting point is one pixel right of the handle's centre: a centre of (520, 320) in
        // 600 by 400 means (521, 320), shown as about 86.8 and 20 percent.
        const QPoint meeting = handle().meetingPoint();
        return QPointF(100.0 * meeting.x() / quadrants.width(), 100.0 * (quadrants.height() - meeting.y()) / quadrants.height());
    }
    // Compares exactly, so a gap or overlap of one pixel fails. The areas run top left, top right,
    // bottom left, bottom right.
    void expectTiled() const
    {
        const QPoint p = handle().meetingPoint();
        const int w = quadrants.width();
        const int h = quadrants.height();
        EXPECT_EQ(areas[0]->geometry(), QRect(0, 0, p.x(), p.y()));
        EXPECT_EQ(areas[1]->geometry(), QRect(p.x(), 0, w - p.x(), p.y()));
        EXPECT_EQ(areas[2]->geometry(), QRect(0, p.y(), p.x(), h - p.y()));
        EXPECT_EQ(areas[3]->geometry(), QRect(p.x(), p.y(), w - p.x(), h - p.y()));
    }

    // The container receives the window and the scheduler, so both are declared before it and
    // outlive it.
    SelectedProject window;
    ManualScheduler scheduler;
    ViewWithCenteredMovableView quadrants{&window, scheduler};
    QWidget* areas[4] = {new QWidget, new QWidget, new QWidget, new QWidget};
};

TEST_F(CentreHandleTest, StoredCentresOutsideTheLimitsAreShownInside)
{
    // At this size the 10 percent limit is 100 pixels, more than the 80-pixel margin. At 600 by
    // 400 the margin would win, with 13.3 and 20 percent.
    resize(1000, 1000);
    struct Case
    {
        const char* name;
        float x, y;
        QPointF shown;
    };
    // Shares outside 0 to 1 are expected in the middle, not at the nearest limit; shares inside 0
    // to 1 but past a limit stop at that limit.
    const Case cases[] = {
        {"beyond the right, below the bottom", 1.2f, -0.1f, {50, 50}},
        {"close to the left and the top", 0.05f, 0.95f, {10, 90}},
        {"close to the right and the bottom", 0.95f, 0.05f, {90, 10}},
        {"within the limits", 0.3f, 0.7f, {30, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handle().moveToPosition(c.x, c.y, false);
        EXPECT_NEAR(shownPercent().x(), c.shown.x(), 0.2);
        EXPECT_NEAR(shownPercent().y(), c.shown.y(), 0.2);
        expectTiled();
    }
    // Selecting a project shows its point without storing anything.
    EXPECT_EQ(window.project->centerX(), 50);
    EXPECT_EQ(window.project->centerY(), 50);
}

TEST_F(CentreHandleTest, MaximisingAQuadrantStopsAtTheMarginAnimatesAndStoresThePoint)
{
    handle().moveToPosition(0.9f, 0.1f, true, true, true);
    // The point is stored while the handle is still moving. 520 of 600 is 86.67, stored as 87.
    EXPECT_TRUE(handle().isAnimating());
    // Asked for (540, 40 from the bottom), kept 80 from the edges: (520, 80 from the bottom).
    EXPECT_EQ(window.project->centerX(), 87);
    EXPECT_EQ(window.project->centerY(), 20);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !handle().isAnimating(); }, std::chrono::seconds(2)));
    EXPECT_EQ(handleCentre(), QPointF(520, 320));
    expectTiled();
    EXPECT_EQ(areas[0]->width(), 521); // the quadrant 0 area takes most of the space
}

TEST_F(CentreHandleTest, DraggingMovesTheAreasAndStopsAtTheMarginAndReleasingStoresThePoint)
{
    QTest::mousePress(&handle(), Qt::LeftButton, {}, QPoint(9, 9));
    // The position is local to the handle, hence the mapping from the container. A move names no
    // causing button and lists the left one as held.
    QMouseEvent drag(QEvent::MouseMove, handle().mapFromParent(QPointF(200, 150)), handle().mapToGlobal(QPointF(0, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&handle(), &drag);
    EXPECT_EQ(handleCentre(), QPointF(200, 150));
    expectTiled();
    EXPECT_EQ(window.project->centerX(), 50); // nothing stored while dragging

    // Mapped afresh because the handle has moved since the last event. The point breaks both
    // margins: 30 becomes 80, and 390 becomes 400 - 80 = 320.
    QMouseEvent nearEdge(QEvent::MouseMove, handle().mapFromParent(QPointF(30, 390)), handle().mapToGlobal(QPointF(0, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&handle(), &nearEdge);
    EXPECT_EQ(handleCentre(), QPointF(80, 320));
    QTest::mouseRelease(&handle(), Qt::LeftButton, {}, handle().rect().center());
    EXPECT_EQ(window.project->centerX(), 13); // 80 of 600
    EXPECT_EQ(window.project->centerY(), 20); // 80 of 400 from the bottom

    // The keyboard moves it in steps and stores each step.
    handle().setFocus();
    // One step is 10 pixels: 80 becomes 90, which is 15 percent of 600.
    QTest::keyClick(&handle(), Qt::Key_Right);
    EXPECT_EQ(handleCentre(), QPointF(90, 320));
    EXPECT_EQ(window.project->centerX(), 15);
}

TEST_F(CentreHandleTest, ADoubleClickCentresAtOnceAndStoresTheMiddleATenthOfASecondLater)
{
    handle().moveToPosition(0.2f, 0.8f, false, false, true);
    EXPECT_EQ(window.project->centerX(), 20);
    QTest::mouseDClick(&handle(), Qt::LeftButton, {}, QPoint(9, 9));
    EXPECT_NEAR(shownPercent().x(), 50, 0.5);
    EXPECT_NEAR(shownPercent().y(), 50, 0.5);
    ASSERT_TRUE(scheduler.hasPending());
    EXPECT_EQ(scheduler.nextDelay(), std::chrono::milliseconds(100));
    // Puts a value other than 50 back, so that the 50 read below can come only from the delayed
    // store.
    window.project->setCenterX(20);
    scheduler.advance(std::chrono::milliseconds(100));
    EXPECT_EQ(window.project->centerX(), 50);
    EXPECT_EQ(window.project->centerY(), 50);
}

TEST_F(CentreHandleTest, ResizingKeepsTheSharesAndTheHandleOnTheMeetingPoint)
{
    handle().moveToPosition(0.25f, 0.75f, false);
    // The point starts at (150, 100) from the top left and should land near (300, 200) once both
    // sides double.
    resize(1200, 800);
    EXPECT_NEAR(shownPercent().x(), 25, 0.5);
    EXPECT_NEAR(shownPercent().y(), 75, 0.5);
    expectTiled();
    // Centred on the top right corner of the bottom-left area, one point to its left.
    const QRect bottomLeft = quadrants.firstView()->geometry();
    EXPECT_EQ(quadrants.firstView(), areas[2]);
    EXPECT_EQ(handleCentre(), QPointF(bottomLeft.width() - 1, bottomLeft.y()));
}

TEST_F(CentreHandleTest, APointAskedForBeforeTheContainerIsLaidOutIsShownOnceItIs)
{
    // A new container has no size of its own yet: the project's point waits for one.
    ViewWithCenteredMovableView fresh(&window, scheduler);
    QWidget* freshAreas[4] = {new QWidget, new QWidget, new QWidget, new QWidget};
    fresh.setQuadrantViews(freshAreas[0], freshAreas[1], freshAreas[2], freshAreas[3]);
    fresh.centerButton()->moveToPosition(0.3f, 0.25f, false);
    fresh.resize(800, 600);
    fresh.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fresh));
    const QPoint meeting = fresh.centerButton()->meetingPoint();
    EXPECT_NEAR(meeting.x(), 240, 1);
    EXPECT_NEAR(meeting.y(), 450, 1); // 25 % from the bottom
    EXPECT_EQ(window.project->centerX(), 50); // showing a point stores nothing

    // Shrinking the window below the margins and back keeps the shares.
    handle().moveToPosition(0.3f, 0.7f, false);
    // Two margins of 80 need 160 pixels, more than either side offers here. The shares must
    // therefore survive on their own; reading them back from the squeezed pixels would lose 30 and
    // 70.
    resize(120, 90);
    resize(600, 400);
    EXPECT_NEAR(shownPercent().x(), 30, 0.5);
    EXPECT_NEAR(shownPercent().y(), 70, 0.5);
    expectTiled();
}

} // namespace
