/*
 * Checks the timer's one-shot, repeating and stopping behaviour by counting callback runs. Most of
 * the tests drive a manual scheduler, where time moves only through advance(), so the expected
 * firing moments are exact and no test waits for them. The last test uses the system scheduler and
 * the real event loop instead, so it waits on a condition rather than an exact time.
 */
#include "platform/ScheduledTimer.h"
#include "support/ManualScheduler.h"
#include "support/TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

// The status text's case: each message restarts the one-shot timer, which clears the text 15 s
// after the last message, once.
TEST(ScheduledTimerTest, ARestartedOneShotFiresOnceAnIntervalAfterTheLastStart)
{
    ManualScheduler scheduler;
    QObject context;
    QList<std::chrono::milliseconds> fired;
    ScheduledTimer clear(scheduler, &context, [&] { fired << scheduler.elapsed(); });

    clear.start(15s);
    scheduler.advance(10s);
    clear.start(15s); // a second message 10 s after the first
    EXPECT_TRUE(clear.isActive());
    // Now at 24 s, past the 15 s at which the first start would have fired; the restart moved that
    // to 10 + 15 = 25 s.
    scheduler.advance(14s);
    EXPECT_TRUE(fired.isEmpty());
    scheduler.advance(1s);
    EXPECT_EQ(fired, (QList<std::chrono::milliseconds>{25s}));
    EXPECT_FALSE(clear.isActive());
    scheduler.advance(60s);
    EXPECT_EQ(fired.size(), 1);
}

TEST(ScheduledTimerTest, ARepeatingTimerFiresEveryIntervalUntilStopped)
{
    ManualScheduler scheduler;
    QObject context;
    int checks = 0;
    ScheduledTimer sharingRequests(scheduler, &context, [&] { ++checks; });
    sharingRequests.startRepeating(60s);
    // One advance over three intervals must run the work at 60, 120 and 180 s, the end point
    // included.
    scheduler.advance(180s);
    EXPECT_EQ(checks, 3);
    EXPECT_TRUE(sharingRequests.isActive());
    EXPECT_EQ(sharingRequests.interval(), 60s);
    sharingRequests.stop();
    scheduler.advance(180s);
    EXPECT_EQ(checks, 3);
}

TEST(ScheduledTimerTest, NothingFiresForAGoneTimerOrContextOrFromTheWorkThatStopsIt)
{
    ManualScheduler scheduler;
    int fired = 0;
    {
        QObject context;
        ScheduledTimer timer(scheduler, &context, [&] { ++fired; });
        timer.start(1s);
    } // timer gone
    auto context = std::make_unique<QObject>();
    ScheduledTimer orphan(scheduler, context.get(), [&] { ++fired; });
    orphan.startRepeating(1s);
    // The timer object itself lives on here, so only the loss of its context can keep the work
    // from running.
    context.reset(); // context gone
    scheduler.advance(5s);
    EXPECT_EQ(fired, 0);

    // Work that stops its own repeating timer ends it at once.
    QObject owner;
    // Declared before it is filled, so that the work can capture it by reference and reach the
    // timer when it fires.
    std::unique_ptr<ScheduledTimer> selfStopping;
    selfStopping = std::make_unique<ScheduledTimer>(scheduler, &owner, [&] {
        ++fired;
        selfStopping->stop();
    });
    selfStopping->startRepeating(1s);
    scheduler.advance(5s);
    EXPECT_EQ(fired, 1);
}

TEST(ScheduledTimerTest, OnTheSystemSchedulerItFiresOnTheEventLoop)
{
    QObject context;
    int fired = 0;
    ScheduledTimer timer(Scheduler::system(), &context, [&] { ++fired; });
    timer.startRepeating(5ms);
    EXPECT_TRUE(testsupport::waitUntil([&] { return fired >= 2; }));
    timer.stop();
    // More than two firings may have happened by now, so the count is taken after stopping; 30 ms
    // would leave room for about six more.
    const int stoppedAt = fired;
    testsupport::spinEventLoop(30ms);
    EXPECT_EQ(fired, stoppedAt);
}

} // namespace
