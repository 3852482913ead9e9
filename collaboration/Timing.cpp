#include "collaboration/Timing.h"

#include "sync/SyncClock.h"
#include "sync/SyncScheduler.h"

Timing Timing::system()
{
    return Timing(SyncClock::system(), SyncScheduler::system());
}

QDateTime Timing::now() const
{
    return m_clock->now();
}

void Timing::callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) const
{
    m_scheduler->callAfter(delay, context, std::move(work));
}
