#include "collaboration/ScheduledCall.h"

#include <algorithm>
#include <limits>

namespace {

// Qt's timers count in whole milliseconds of an int; a longer wait would fire at once.
std::chrono::milliseconds clamped(std::chrono::milliseconds delay)
{
    const auto longest = std::chrono::milliseconds(std::numeric_limits<int>::max());
    return std::clamp(delay, std::chrono::milliseconds(0), longest);
}

} // namespace

ScheduledCall::ScheduledCall(const Timing& timing, std::chrono::milliseconds interval, Repeat repeat,
                             std::function<void()> work)
    : m_timing(timing), m_interval(clamped(interval)), m_repeat(repeat), m_work(std::move(work)),
      m_guard(std::make_unique<QObject>())
{
    schedule();
}

ScheduledCall::~ScheduledCall() = default;

void ScheduledCall::schedule()
{
    QObject* guard = m_guard.get();
    m_timing.callAfter(m_interval, guard, [this, guard] {
        if (m_guard.get() != guard)
            return;
        if (m_repeat == Repeat::Repeating)
            schedule();
        else
            m_guard.reset();
        // The work may cancel or destroy this call: nothing of it is touched afterwards.
        std::function<void()> work = m_work;
        work();
    });
}
