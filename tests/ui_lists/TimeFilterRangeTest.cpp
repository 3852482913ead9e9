#include "support/TextPrinting.h"
#include "support/ManualClock.h"
#include "support/TestSupport.h"

#include "model/Utils.h"
#include "platform/UserDefaults.h"
#include "ui/lists/TimeFilterRange.h"
#include "ui/main/ItemFilter.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TimeFilterRangeTest : public ::testing::Test
{
protected:
    TimeFilterRange& makeRange()
    {
        range = std::make_unique<TimeFilterRange>(defaults, clock);
        return *range;
    }

    QDateTime startOfDay(int daysFromToday) const
    {
        return clock.now().toLocalTime().date().addDays(daysFromToday).startOfDay();
    }

    testsupport::TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    ManualClock clock;
    std::unique_ptr<TimeFilterRange> range;
};

TEST_F(TimeFilterRangeTest, TheFirstRunCoversEverything)
{
    makeRange();
    EXPECT_EQ(range->loStop(), 0);
    EXPECT_EQ(range->hiStop(), 30);
    EXPECT_EQ(defaults.integerValue(ItemFilter::kTimeFilterState), 0);
    EXPECT_EQ(range->minSelectedDate(), Utils::distantPast());
    EXPECT_EQ(range->maxSelectedDate(), Utils::distantFuture());
    EXPECT_EQ(range->rangeLabels(), (QStringList{"Past", "(Time Filter)", "Future"}));
    EXPECT_EQ(TimeFilterRange::dateLabels().size(), 31);
}

TEST_F(TimeFilterRangeTest, PresetsRunFromTheStartOfTheLowDayToTheEndOfTheHighDay)
{
    struct Case
    {
        int state;
        int firstDay;
        int dayAfterLast;
        QStringList labels;
    };
    const Case cases[] = {
        {2, -30, 1, {"-1 month", "(Time Filter)", "Today"}},
        {5, -1, 1, {"Yesterday", "(Time Filter)", "Today"}},
        {6, 0, 1, {"", "Today", ""}},
        {7, 0, 2, {"Today", "(Time Filter)", "Tomorrow"}},
        {8, 0, 9, {"Today", "(Time Filter)", "+1 week"}}, // "+1 week" lies 8 days ahead
    };
    makeRange();
    for (const Case& c : cases) {
        range->selectCustom(c.state);
        EXPECT_EQ(range->minSelectedDate(), startOfDay(c.firstDay)) << "state " << c.state;
        EXPECT_EQ(range->maxSelectedDate(), startOfDay(c.dayAfterLast)) << "state " << c.state;
        EXPECT_EQ(range->rangeLabels(), c.labels) << "state " << c.state;
    }
}

TEST_F(TimeFilterRangeTest, BoundsStayOnLocalMidnightAcrossADaylightSavingChange)
{
    // Berlin moves its clocks on 31 March 2024; "+1 week" from 28 March ends on 6 April.
    clock.advanceSeconds(double(QDateTime(QDate(2024, 3, 28), QTime(12, 0)).toSecsSinceEpoch() - clock.now().toSecsSinceEpoch()));
    makeRange().selectCustom(8);
    EXPECT_EQ(range->maxSelectedDate().toLocalTime(), QDateTime(QDate(2024, 4, 6), QTime(0, 0)));
    EXPECT_EQ(range->maxSelectedDate().toLocalTime().time(), QTime(0, 0));
}

TEST_F(TimeFilterRangeTest, OnlyAMoveOfTheStopsIsReported)
{
    makeRange();
    QSignalSpy reported(range.get(), &TimeFilterRange::changedFilterState);
    range->selectCustom(6);
    EXPECT_EQ(reported.size(), 1);
    range->selectCustom(1); // custom: the stops stay
    range->selectCustom(6);
    EXPECT_EQ(reported.size(), 1);
    EXPECT_EQ(range->loStop(), 15);
    EXPECT_EQ(range->hiStop(), 15);
    range->selectCustom(42); // no preset: the whole range
    EXPECT_EQ(reported.size(), 2);
    EXPECT_EQ(range->minSelectedDate(), Utils::distantPast());
}

TEST_F(TimeFilterRangeTest, AResetOpensTheRangeSilentlyAndIsKeptForTheNextRun)
{
    defaults.setValue(TimeFilterRange::kLoKnobKey, 10);
    defaults.setValue(TimeFilterRange::kHiKnobKey, 15);
    makeRange();
    EXPECT_EQ(range->minSelectedDate(), startOfDay(-7));
    EXPECT_EQ(defaults.integerValue(ItemFilter::kTimeFilterState), 1);
    range->selectCustom(8);
    QSignalSpy reported(range.get(), &TimeFilterRange::changedFilterState);
    range->reset();
    EXPECT_EQ(reported.size(), 0);
    EXPECT_EQ(defaults.integerValue(ItemFilter::kTimeFilterState), 0);
    EXPECT_EQ(range->maxSelectedDate(), Utils::distantFuture());
    makeRange();
    EXPECT_EQ(range->loStop(), 0);
    EXPECT_EQ(range->hiStop(), 30);
}

} // namespace
