#pragma once

#include <QDateTime>

// The wall clock of the sync engine. The resubmission waits and the server clock read the time
// through it, so that tests can move time on without waiting.
class SyncClock
{
public:
    virtual ~SyncClock() = default;
    virtual QDateTime now() const = 0;

    // The system's clock, shared by the whole program.
    static const SyncClock& system();
};
