/*
 * These tests drive the time filter through its slider, with keys, mouse drags and preset calls,
 * and check the labels, the selected dates, the signals and the saved settings that result. The
 * range object holds the state and the view draws it, so a knob moved by hand reaches the range
 * and a preset chosen on the range moves the knobs. Both work on one settings file and a manual
 * clock shared by the fixture. Each test calls show() before it touches the slider, and calling it
 * again plays the next run of the program.
 */
#include "support/ManualClock.h"
#include "support/TestSupport.h"

#include "model/Utils.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/DoubleSlider.h"
#include "ui/lists/DateRangeSliderView.h"
#include "ui/lists/TimeFilterRange.h"
#include "ui/main/ItemFilter.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DateRangeSliderViewTest : public ::testing::Test
{
protected:
    void show()
    {
        // Both objects are built from the fixture's settings, so a second call finds whatever the
        // first pair saved there. The range has to exist before the view, which is constructed on
        // it.
        range = std::make_unique<TimeFilterRange>(defaults, clock);
        view = std::make_unique<DateRangeSliderView>(*range);
        view->resize(400, 60);
        view->show();
        QApplication::setActiveWindow(view.get());
        // Key events need an active window and a focused slider. The assertion ends only this
        // helper when activation fails, and the test body would carry on after it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        view->slider()->setFocus(Qt::TabFocusReason);
    }

    QStringList labels() const
    {
        return {view->leftLabel()->text(), view->centreLabel()->text(), view->rightLabel()->text()};
    }

    QDateTime startOfDay(int daysFromToday) const
    {
        // Counted in calendar days of local time rather than in steps of 24 hours, so the expected
        // value is still a day's beginning when the clocks change in between.
        return clock.now().toLocalTime().date().addDays(daysFromToday).startOfDay();
    }

    qint64 timeFilterState() const { return defaults.integerValue(ItemFilter::kTimeFilterState); }

    testsupport::TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    ManualClock clock;
    std::unique_ptr<TimeFilterRange> range;
    std::unique_ptr<DateRangeSliderView> view;
};

TEST_F(DateRangeSliderViewTest, TheFirstRunShowsTheWholeRange)
{
    show();
    EXPECT_EQ(view->slider()->lowValue(), 0);
    EXPECT_EQ(view->slider()->highValue(), 30);
    EXPECT_EQ(labels(), (QStringList{"Past", "(Time Filter)", "Future"}));
    EXPECT_EQ(timeFilterState(), 0);
    EXPECT_EQ(view->slider()->objectName(), QStringLiteral("dateRangeSlider"));
    EXPECT_EQ(view->slider()->accessibleName(), QStringLiteral("Time range"));
    EXPECT_EQ(view->slider()->accessibleDescription(), QStringLiteral("From Past to Future"));
}

TEST_F(DateRangeSliderViewTest, KeysMoveTheKnobsStopByStopAndEachStepReportsItsRange)
{
    show();
    QSignalSpy reported(range.get(), &TimeFilterRange::changedFilterState);
    QSignalSpy lowMoved(range.get(), &TimeFilterRange::changedLoValue);
    // Fifteen presses take the low knob from stop 0 to stop 15, which is "Today". Each press is a
    // finished move of its own, so both signals are counted 15 times below.
    for (int stop = 0; stop < 15; ++stop)
        QTest::keyClick(view->slider(), Qt::Key_Right);
    EXPECT_EQ(labels(), (QStringList{"Today", "(Time Filter)", "Future"}));
    EXPECT_EQ(timeFilterState(), 1);
    EXPECT_EQ(range->minSelectedDate(), startOfDay(0));
    EXPECT_EQ(range->maxSelectedDate(), Utils::distantFuture());
    EXPECT_EQ(reported.size(), 15);
    EXPECT_EQ(lowMoved.size(), 15);
    EXPECT_EQ(defaults.integerValue(TimeFilterRange::kLoKnobKey), 15);

    // Both knobs on "Today": one label in the middle; the range is today, to the start of tomorrow.
    QTest::keyClick(view->slider(), Qt::Key_Tab);
    // Tab has passed the keyboard to the high knob. Home would take it to the lowest stop, but it
    // halts at the low knob, so it lands on 15 and not on 0.
    QTest::keyClick(view->slider(), Qt::Key_Home);
    EXPECT_EQ(labels(), (QStringList{"", "Today", ""}));
    EXPECT_EQ(range->minSelectedDate(), startOfDay(0));
    EXPECT_EQ(range->maxSelectedDate(), startOfDay(1));
    EXPECT_EQ(view->slider()->accessibleDescription(), QStringLiteral("From Today to Today"));

    // "+1 week" lies eight days ahead: the range ends at the start of the ninth day.
    for (int stop = 15; stop < 20; ++stop)
        QTest::keyClick(view->slider(), Qt::Key_Right);
    EXPECT_EQ(labels(), (QStringList{"Today", "(Time Filter)", "+1 week"}));
    // The last day belongs to the range, so its end is the start of the day after: 8 days ahead
    // plus 1 gives 9, just as "Today" alone ended at day 1.
    EXPECT_EQ(range->maxSelectedDate(), startOfDay(9));
    EXPECT_EQ(defaults.integerValue(TimeFilterRange::kHiKnobKey), 20);
}

TEST_F(DateRangeSliderViewTest, WhileAKnobIsDraggedTheLabelsFollowAndTheDatesWaitForTheRelease)
{
    show();
    DoubleSlider* slider = view->slider();
    QSignalSpy reported(range.get(), &TimeFilterRange::changedFilterState);
    QTest::mousePress(slider, Qt::LeftButton, {}, slider->knobCentre(30).toPoint());
    QTest::mouseMove(slider, slider->knobCentre(16).toPoint());
    EXPECT_EQ(labels(), (QStringList{"Past", "(Time Filter)", "Tomorrow"}));
    EXPECT_EQ(timeFilterState(), 1);
    // During the drag the filter state already says 1, while the end date, the report and the
    // saved knob still stand as they were before the press.
    EXPECT_EQ(range->maxSelectedDate(), Utils::distantFuture());
    EXPECT_EQ(reported.size(), 0);
    EXPECT_FALSE(defaults.contains(TimeFilterRange::kHiKnobKey));

    QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->knobCentre(16).toPoint());
    EXPECT_EQ(reported.size(), 1);
    // Stop 16 is "Tomorrow", day 1, and it is included in full, so the range ends at the start of
    // day 2.
    EXPECT_EQ(range->maxSelectedDate(), startOfDay(2));
    EXPECT_EQ(defaults.integerValue(TimeFilterRange::kHiKnobKey), 16);

    // Dragged back to the whole range, the state is the whole range again.
    QTest::mousePress(slider, Qt::LeftButton, {}, slider->knobCentre(16).toPoint());
    QTest::mouseMove(slider, slider->knobCentre(30).toPoint());
    EXPECT_EQ(timeFilterState(), 0);
    QTest::mouseRelease(slider, Qt::LeftButton, {}, slider->knobCentre(30).toPoint());
    EXPECT_EQ(range->maxSelectedDate(), Utils::distantFuture());
}

TEST_F(DateRangeSliderViewTest, PresetsAndResetsMoveTheKnobsAndTheLastReleasedKnobsComeBack)
{
    show();
    range->selectCustom(9); // "Today" to "+2 weeks"
    EXPECT_EQ(view->slider()->lowValue(), 15);
    EXPECT_EQ(view->slider()->highValue(), 21);
    EXPECT_EQ(labels(), (QStringList{"Today", "(Time Filter)", "+2 weeks"}));
    range->selectCustom(2); // "-1 month" to "Today": the low knob moves below the high one's old place
    EXPECT_EQ(view->slider()->lowValue(), 7);
    EXPECT_EQ(view->slider()->highValue(), 15);

    QTest::keyClick(view->slider(), Qt::Key_Right); // the low knob, let go at "-3 weeks"
    range->reset();
    EXPECT_EQ(view->slider()->lowValue(), 0);
    EXPECT_EQ(view->slider()->highValue(), 30);
    EXPECT_EQ(labels(), (QStringList{"Past", "(Time Filter)", "Future"}));

    // After the reset the low knob stands at 0, so two presses leave it at 2. That is the last
    // position set by hand and the one the second show() has to bring back, not the preset's.
    QTest::keyClick(view->slider(), Qt::Key_Right);
    QTest::keyClick(view->slider(), Qt::Key_Right);
    range->selectCustom(7); // a preset's knobs are not kept for the next run
    show();
    EXPECT_EQ(view->slider()->lowValue(), 2);
    EXPECT_EQ(view->slider()->highValue(), 30);
    EXPECT_EQ(timeFilterState(), 1);
    EXPECT_EQ(labels(), (QStringList{"-9 months", "(Time Filter)", "Future"}));
}

} // namespace
