/*
 * Decides when a failed upload may be tried again. failedObject() stores the failure count, the
 * wait it leads to and the time, and shouldResubmit() compares their sum with the clock. A success
 * removes the record, so the next failure starts again at the shortest wait.
 */
#include "sync/ResubmitPool.h"

#include "platform/Clock.h"

#include <algorithm>
#include <limits>

ResubmitPool::ResubmitPool(const Clock& clock) : m_clock(clock)
{
    m_objects.reserve(10);
}

qint64 ResubmitPool::delayAfterFailures(int failures)
{
    // The exponent is capped, so the wait can never overflow.
    const int step = std::clamp(failures - 1, 0, kLongestWaitStep);
    // Three failures give step 2 and so 30 * 3 * 3 = 270 s; a count of 0 is treated like 1 and
    // gives 30 s.
    qint64 delay = kFirstDelaySeconds;
    for (int i = 0; i < step; ++i)
        delay *= kGrowthFactor;
    return delay;
}

bool ResubmitPool::shouldResubmit(const ManagedObject* object) const
{
    if (!object)
        return true;
    const auto found = m_objects.constFind(object);
    if (found == m_objects.cend())
        return true;
    // The comparison is strict: at the exact end of the wait the object is not due yet.
    return found->lastSubmission.addSecs(found->delaySeconds) < m_clock.now();
}

void ResubmitPool::failedObject(const ManagedObject* object)
{
    if (!object)
        return;
    Record& record = m_objects[object];
    // The count stops at the largest int instead of overflowing.
    record.numRetries = record.numRetries < std::numeric_limits<int>::max() ? record.numRetries + 1 : record.numRetries;
    record.delaySeconds = delayAfterFailures(record.numRetries);
    record.lastSubmission = m_clock.now();
}

void ResubmitPool::succeededObject(const ManagedObject* object)
{
    m_objects.remove(object);
}

std::optional<ResubmitPool::Record> ResubmitPool::recordFor(const ManagedObject* object) const
{
    const auto found = m_objects.constFind(object);
    return found == m_objects.cend() ? std::nullopt : std::optional<Record>(*found);
}

bool ResubmitPool::hasProblemObjects() const
{
    return std::any_of(m_objects.cbegin(), m_objects.cend(),
                       [](const Record& record) { return record.numRetries >= kProblemRetries; });
}
