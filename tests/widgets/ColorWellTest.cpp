/*
 * Drives the colour well through its dialog as a user would, first accepting a colour and then
 * cancelling, and compares the colour held, the colour painted and the signals sent.
 */
#include "platform/widgets/ColorWell.h"

#include <QApplication>
#include <QColorDialog>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(ColorWellTest, AColourPickedInTheDialogIsShownAndReportedOnceAndTheProgramsOwnIsNot)
{
    QWidget window;
    auto* well = new ColorWell(&window);
    well->setColor(QColor(10, 20, 30));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy picked(well, &ColorWell::colorPicked);

    // The keyboard reaches it as the mouse does.
    well->setFocus();
    QTest::keyClick(well, Qt::Key_Space);
    ASSERT_NE(well->dialog(), nullptr);
    EXPECT_EQ(well->dialog()->currentColor(), QColor(10, 20, 30));
    well->dialog()->setCurrentColor(QColor(200, 100, 50));
    well->dialog()->accept();
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked.at(0).at(0).value<QColor>(), QColor(200, 100, 50));
    EXPECT_EQ(well->color(), QColor(200, 100, 50));
    // Reads a painted pixel, so a colour that is stored but not drawn fails as well.
    EXPECT_EQ(well->grab().toImage().pixelColor(well->rect().center()), QColor(200, 100, 50));

    // Cancelling keeps the colour; a colour set by the program is not a pick.
    QTest::mouseClick(well, Qt::LeftButton);
    ASSERT_NE(well->dialog(), nullptr);
    EXPECT_TRUE(well->dialog()->isVisible());
    EXPECT_EQ(well->dialog()->currentColor(), QColor(200, 100, 50));
    well->dialog()->setCurrentColor(Qt::red);
    well->dialog()->reject();
    well->setColor(Qt::blue);
    // Still the one pick from before: neither the red that was rejected nor the blue set from code
    // has added a signal.
    EXPECT_EQ(picked.size(), 1);
    EXPECT_EQ(well->color(), QColor(Qt::blue));
}

} // namespace
