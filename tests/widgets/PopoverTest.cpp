/*
 * Checks where a popover opens, what gets the focus, and how it closes. The fixture builds a
 * window with an anchor button and gives the popover a line edit as its content, but leaves the
 * window hidden until a test places it. Positions are compared in screen coordinates, and signal
 * spies count the notices of opening and closing.
 */
#include "platform/widgets/Popover.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PopoverTest : public ::testing::Test
{
protected:
    // The window is not shown here because one test needs an anchor whose window is still hidden.
    void SetUp() override
    {
        window.setObjectName(QStringLiteral("window"));
        window.resize(400, 300);
        anchor = new QPushButton(QStringLiteral("Filter"), &window);
        anchor->setGeometry(150, 20, 100, 24);
        auto* field = new QLineEdit;
        field->setObjectName(QStringLiteral("filterText"));
        field->setAccessibleName(QStringLiteral("Filter text"));
        field->setMinimumWidth(180);
        popover.setContentWidget(field);
    }

    void showWindowAt(const QPoint& topLeft)
    {
        window.move(topLeft);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // The button's own geometry is relative to its window, while the popover's is on the screen,
    // so the corner is mapped first.
    QRect anchorOnScreen() const { return QRect(anchor->mapToGlobal(QPoint(0, 0)), anchor->size()); }

    QWidget window;
    QPushButton* anchor = nullptr;
    // Declared after the window, so it is destroyed first, while the anchor still exists.
    Popover popover;
};

TEST_F(PopoverTest, ShowsOnThePreferredSideOfItsAnchorWithItsContentFocused)
{
    showWindowAt(QPoint(50, 50));
    QSignalSpy shown(&popover, &Popover::shown);
    popover.showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
    ASSERT_TRUE(popover.isShown());
    EXPECT_EQ(shown.size(), 1);
    EXPECT_GT(popover.geometry().top(), anchorOnScreen().bottom());
    // Centres are rounded to whole pixels, so an odd and an even width can differ by one.
    EXPECT_LE(std::abs(popover.geometry().center().x() - anchorOnScreen().center().x()), 1);
    EXPECT_EQ(QApplication::focusWidget(), popover.contentWidget());
    EXPECT_EQ(popover.accessibleName(), QStringLiteral("Filter text"));

    // Shown again where it is: no second notice.
    popover.showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
    EXPECT_EQ(shown.size(), 1);
    // Closed first, so that the next call is a new opening and not a repeat of the one above.
    popover.close();

    popover.showRelativeTo(anchor->rect(), anchor, Qt::RightEdge);
    EXPECT_GT(popover.geometry().left(), anchorOnScreen().right());
}

TEST_F(PopoverTest, TakesTheOtherSideWhenThePreferredOneHasNoRoom)
{
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    // The anchor goes to 270 in a window that starts 320 above the screen's bottom. With its 24
    // pixels of height that leaves fewer than 30 below it, too few for the popover.
    showWindowAt(QPoint(50, screen.bottom() - 320));
    anchor->move(150, 270);
    popover.showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
    ASSERT_TRUE(popover.isShown());
    EXPECT_LT(popover.geometry().bottom(), anchorOnScreen().top());
    EXPECT_TRUE(screen.contains(popover.geometry()));
}

TEST_F(PopoverTest, EscapeAClickOutsideAndCloseEachCloseItOnce)
{
    showWindowAt(QPoint(50, 50));
    QSignalSpy closed(&popover, &Popover::closed);
    struct Case
    {
        const char* name;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"Escape", [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        // Through the window system, as a real click comes: the popup sees it first.
        {"a click outside", [&] { QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(5, 290)); }},
        {"close()", [&] { popover.close(); }},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        popover.showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
        ASSERT_TRUE(popover.isShown());
        c.close();
        // A click sent through the window system may take effect only when the event loop turns,
        // hence the wait.
        EXPECT_TRUE(testsupport::waitUntil([&] { return !popover.isShown(); }));
        // The spy lives through the whole loop, so a second notice from one case would break this
        // count.
        EXPECT_EQ(closed.size(), ++expected);
    }
}

TEST_F(PopoverTest, AnAnchorOutsideAShownWindowShowsNothing)
{
    QSignalSpy shown(&popover, &Popover::shown);
    popover.showRelativeTo(anchor->rect(), anchor, Qt::BottomEdge);
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(shown.size(), 0);
}

} // namespace
