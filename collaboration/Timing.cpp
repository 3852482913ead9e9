/*
 * Forwards time queries and delayed work to a clock and a scheduler held by pointer; both must
 * outlive every copy.
 */
#include "collaboration/Timing.h"

#include "platform/Clock.h"
#include "platform/Scheduler.h"

Timing Timing::system()
{
    return Timing(Clock::system(), Scheduler::system());
}

QDateTime Timing::now() const
{
    return m_clock->now();
}

void Timing::callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) const
{
    m_scheduler->callAfter(delay, context, std::move(work));
}
