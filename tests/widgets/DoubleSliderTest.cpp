/*
 * Drives a slider with two knobs by keyboard, by mouse and from code, and checks both its values
 * and the signals it sends. The fixture puts the slider between two line edits in an active
 * window, so that focus can enter it and leave it at either end. Signals are gathered as text in
 * one list, which lets a test compare their order as well as their number. Within a test the steps
 * build on each other: each starts from the values the last one left.
 */
#include "platform/widgets/DoubleSlider.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A slider over the stops 0-10 between two fields, in a shown window.
class DoubleSliderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        before = new QLineEdit;
        slider = new DoubleSlider;
        slider->setRange(0, 10);
        slider->setValues(0, 10);
        after = new QLineEdit;
        auto* layout = new QVBoxLayout(&window);
        // Tab follows the order in which the widgets join the window, so this order gives before,
        // slider, after.
        layout->addWidget(before);
        layout->addWidget(slider);
        layout->addWidget(after);
        window.resize(300, 120);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Asks the slider where a stop lies, so the mouse tests do not depend on its width or margins.
    QPoint at(int value) const { return slider->knobCentre(value).toPoint(); }

    // Every signal of the slider, in the order it came, as "low 3", "low released", ...
    QStringList told;
    // Signals sent before this call are not in the list, so a test first brings the slider to its
    // starting values and then calls it.
    void record()
    {
        QObject::connect(slider, &DoubleSlider::lowValueChanged, [this](int v) { told.append(QStringLiteral("low %1").arg(v)); });
        QObject::connect(slider, &DoubleSlider::highValueChanged, [this](int v) { told.append(QStringLiteral("high %1").arg(v)); });
        QObject::connect(slider, &DoubleSlider::lowKnobReleased, [this] { told.append(QStringLiteral("low released")); });
        QObject::connect(slider, &DoubleSlider::highKnobReleased, [this] { told.append(QStringLiteral("high released")); });
    }

    QWidget window;
    QLineEdit* before = nullptr;
    DoubleSlider* slider = nullptr;
    QLineEdit* after = nullptr;
};

TEST_F(DoubleSliderTest, TheKeyboardReachesBothKnobsInTurnAndMovesThemOneStopAtATime)
{
    record();
    before->setFocus();
    struct Step
    {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int low;
        int high;
        const char* focus; // "low", "high" or the widget holding the focus
        QStringList told;
    };
    // The rows form one walk and cannot be reordered. A row with an empty list expects silence, as
    // when Right is pressed at stop 10. Shift+Tab is sent in both forms a key event can take,
    // Key_Tab with the Shift modifier and Key_Backtab.
    const Step steps[] = {
        {"Tab enters at the low knob", Qt::Key_Tab, {}, 0, 10, "low", {}},
        {"Right moves it one stop", Qt::Key_Right, {}, 1, 10, "low", {"low 1", "low released"}},
        {"Up does too", Qt::Key_Up, {}, 2, 10, "low", {"low 2", "low released"}},
        {"Tab goes to the high knob", Qt::Key_Tab, {}, 2, 10, "high", {}},
        {"Right stops at the end", Qt::Key_Right, {}, 2, 10, "high", {}},
        {"Home stops at the other knob", Qt::Key_Home, {}, 2, 2, "high", {"high 2", "high released"}},
        {"Shift+Tab goes back to the low knob", Qt::Key_Tab, Qt::ShiftModifier, 2, 2, "low", {}},
        {"the low knob cannot pass the high one", Qt::Key_Right, {}, 2, 2, "low", {}},
        {"Left moves it down", Qt::Key_Left, {}, 1, 2, "low", {"low 1", "low released"}},
        {"Tab, Tab leaves the slider", Qt::Key_Tab, {}, 1, 2, "high", {}},
        {"", Qt::Key_Tab, {}, 1, 2, "after", {}},
        {"Shift+Tab comes back at the high knob", Qt::Key_Backtab, Qt::ShiftModifier, 1, 2, "high", {}},
        {"End moves it to the end", Qt::Key_End, {}, 1, 10, "high", {"high 10", "high released"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        told.clear();
        // The key goes to whichever widget has the focus now, so the first Tab is sent to the
        // field before the slider and a later one leaves it.
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        EXPECT_EQ(slider->lowValue(), step.low);
        EXPECT_EQ(slider->highValue(), step.high);
        EXPECT_EQ(told, step.told);
        const QString focus = QString::fromLatin1(step.focus);
        if (focus == QStringLiteral("after")) {
            EXPECT_TRUE(after->hasFocus());
        } else {
            EXPECT_TRUE(slider->hasFocus());
            EXPECT_EQ(slider->focusedKnob(), focus == QStringLiteral("low") ? DoubleSlider::Knob::Low : DoubleSlider::Knob::High);
        }
    }
}

TEST_F(DoubleSliderTest, DraggingTellsEveryStopAndTheReleaseOnce)
{
    record();
    QTest::mousePress(slider, Qt::LeftButton, {}, at(0));
    QTest::mouseMove(slider, at(2));
    QTest::mouseMove(slider, at(4));
    // Each mouse move reports the stop it lands on; 1 and 3, which were jumped over, are not told.
    EXPECT_EQ(told, (QStringList{"low 2", "low 4"}));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at(4));
    EXPECT_EQ(told, (QStringList{"low 2", "low 4", "low released"}));

    // A click on the track brings the nearer knob; a click that moves nothing tells nothing.
    told.clear();
    // The knobs stand at 4 and 10, so stop 8 is 4 away from the low one and 2 from the high one.
    QTest::mouseClick(slider, Qt::LeftButton, {}, at(8));
    EXPECT_EQ(told, (QStringList{"high 8", "high released"}));
    told.clear();
    QTest::mouseClick(slider, Qt::LeftButton, {}, at(8));
    EXPECT_TRUE(told.isEmpty());

    // Dragging the high knob past the low one stops at it.
    QTest::mousePress(slider, Qt::LeftButton, {}, at(8));
    QTest::mouseMove(slider, at(1));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at(1));
    // The drag asked for 1, but the high knob was held at 4, and the low knob was not pushed
    // along.
    EXPECT_EQ(slider->lowValue(), 4);
    EXPECT_EQ(slider->highValue(), 4);
}

TEST_F(DoubleSliderTest, KnobsOnOneStopPartTheWayTheFirstMoveGoes)
{
    slider->setValues(5, 5);
    record();
    QTest::mouseClick(slider, Qt::LeftButton, {}, at(5));
    EXPECT_TRUE(told.isEmpty());

    // The press alone does not settle which knob is held; the move down to 3 picks the low one,
    // and the move up to 7 further on picks the high one.
    QTest::mousePress(slider, Qt::LeftButton, {}, at(5));
    QTest::mouseMove(slider, at(3));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at(3));
    EXPECT_EQ(told, (QStringList{"low 3", "low released"}));

    slider->setValues(5, 5);
    told.clear();
    QTest::mousePress(slider, Qt::LeftButton, {}, at(5));
    QTest::mouseMove(slider, at(7));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, at(7));
    EXPECT_EQ(told, (QStringList{"high 7", "high released"}));
    EXPECT_EQ(slider->focusedKnob(), DoubleSlider::Knob::High);
}

TEST_F(DoubleSliderTest, ValuesSetByTheProgramAreKeptInOrderAndTellNothing)
{
    record();
    // With the pair out of order the low value wins and the high one is raised to it: 7 and 3
    // become 7 and 7.
    slider->setValues(7, 3);
    EXPECT_EQ(slider->lowValue(), 7);
    EXPECT_EQ(slider->highValue(), 7);
    slider->setValues(-4, 40);
    EXPECT_EQ(slider->lowValue(), 0);
    EXPECT_EQ(slider->highValue(), 10);
    // A narrower range pulls the present values in with it, here from 0 and 10 to 2 and 6.
    slider->setRange(2, 6);
    EXPECT_EQ(slider->lowValue(), 2);
    EXPECT_EQ(slider->highValue(), 6);
    EXPECT_TRUE(told.isEmpty());
}

} // namespace
