#pragma once

#include "platform/ObjectHandle.h"

#include <QDateTime>
#include <QHash>

#include <optional>

class ManagedObject;
class Clock;

// The back-off of failed uploads of one updater loop, per object (by its local identity, so that
// objects the server does not know yet back off too). After a failure the next upload waits 30 s,
// then three times the previous wait after each further failure, up to the longest wait of
// 2430 s, at which it stays: an object is never given up because its uploads fail.
class ResubmitPool
{
public:
    struct Record
    {
        int numRetries = 0;      // failures in a row so far
        qint64 delaySeconds = 0; // the wait after the last failure
        QDateTime lastSubmission; // when the last failure was recorded
    };

    static constexpr qint64 kFirstDelaySeconds = 30;
    static constexpr qint64 kGrowthFactor = 3;
    static constexpr int kLongestWaitStep = 4; // 30 * 3^4 = 2430 s
    static constexpr qint64 kLongestDelaySeconds = 2430;
    // Failures in a row after which the object counts as a send problem: the sixth failure, which
    // comes after the longest wait.
    static constexpr int kProblemRetries = 6;

    explicit ResubmitPool(const Clock& clock);

    // Whether an upload of the object is due now.
    bool shouldResubmit(const ManagedObject* object) const;
    void failedObject(const ManagedObject* object);
    void succeededObject(const ManagedObject* object);

    std::optional<Record> recordFor(const ManagedObject* object) const;
    // Some object has failed again after waiting the longest wait.
    bool hasProblemObjects() const;
    int size() const { return int(m_objects.size()); }

    static qint64 delayAfterFailures(int failures);

private:
    const Clock& m_clock;
    QHash<ObjectHandle<const ManagedObject>, Record> m_objects;
};
