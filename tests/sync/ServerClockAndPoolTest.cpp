// The server clock and the resubmission waits, on a clock that tests move by hand.
#include "support/ManualClock.h"

#include "model/TODOItem.h"
#include "sync/ResubmitPool.h"
#include "sync/SyncServerClock.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

// Objects of no store: only their identity counts in the pool.
const ManagedObject* object(int number)
{
    static TODOItem items[8];
    return &items[number];
}

} // namespace

TEST(SyncServerClockTest, UnknownUntilTheFirstReply)
{
    ManualClock clock;
    SyncServerClock server(clock);
    EXPECT_FALSE(server.secondsSince1970());
    EXPECT_FALSE(server.date().isValid());
}

TEST(SyncServerClockTest, AdvancesByWholeElapsedSecondsAndFreezesAfterAFailedPoll)
{
    ManualClock clock;
    SyncServerClock server(clock);
    server.replyReceived(1000);
    clock.advanceSeconds(10.7);
    EXPECT_EQ(server.secondsSince1970(), 1010);
    EXPECT_EQ(server.date(), QDateTime::fromSecsSinceEpoch(1010, Qt::UTC));

    server.stopAdvancing(); // a failed poll
    EXPECT_EQ(server.secondsSince1970(), 1000);
    clock.advanceSeconds(500);
    EXPECT_EQ(server.secondsSince1970(), 1000);

    server.replyReceived(2000.9); // the next answered poll: fractions of the server's time are cut
    clock.advanceSeconds(1.5);
    EXPECT_EQ(server.secondsSince1970(), 2001);
}

TEST(ResubmitPoolTest, WaitsGrowToTheLongestWaitAndStayThere)
{
    ManualClock clock;
    ResubmitPool pool(clock);
    const ManagedObject* item = object(0);
    EXPECT_TRUE(pool.shouldResubmit(item));
    const qint64 expectedWaits[] = {30, 90, 270, 810, 2430, 2430, 2430, 2430};
    int failures = 0;
    for (qint64 wait : expectedWaits) {
        pool.failedObject(item);
        ++failures;
        EXPECT_FALSE(pool.shouldResubmit(item)) << "failure " << failures;
        clock.advanceSeconds(double(wait) - 0.5);
        EXPECT_FALSE(pool.shouldResubmit(item)) << "failure " << failures;
        clock.advanceSeconds(1);
        EXPECT_TRUE(pool.shouldResubmit(item)) << "failure " << failures;
        EXPECT_EQ(pool.recordFor(item)->delaySeconds, wait);
        // Never given up: the problem shows from the failure after the longest wait on.
        EXPECT_EQ(pool.hasProblemObjects(), failures >= ResubmitPool::kProblemRetries) << "failure " << failures;
    }
}

TEST(ResubmitPoolTest, SuccessStartsAgainAtTheFirstWait)
{
    ManualClock clock;
    ResubmitPool pool(clock);
    for (int i = 0; i < 7; ++i)
        pool.failedObject(object(1));
    EXPECT_TRUE(pool.hasProblemObjects());
    pool.succeededObject(object(1));
    EXPECT_FALSE(pool.hasProblemObjects());
    EXPECT_TRUE(pool.shouldResubmit(object(1)));
    pool.failedObject(object(1));
    EXPECT_EQ(pool.recordFor(object(1))->delaySeconds, 30);
    EXPECT_TRUE(pool.shouldResubmit(object(2))); // records are per object
}

TEST(ResubmitPoolTest, TheWaitNeverOverflows)
{
    EXPECT_EQ(ResubmitPool::delayAfterFailures(1), 30);
    EXPECT_EQ(ResubmitPool::delayAfterFailures(5), 2430);
    EXPECT_EQ(ResubmitPool::delayAfterFailures(1000000), 2430);
    EXPECT_EQ(ResubmitPool::delayAfterFailures(std::numeric_limits<int>::max()), 2430);
}
