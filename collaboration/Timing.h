#pragma once

#include <QDateTime>

#include <chrono>
#include <functional>

class QObject;
class Clock;
class Scheduler;

// The clock and the scheduler that every delay and every age in this layer goes through, so that
// tests drive the time instead of waiting for it.
class Timing
{
public:
    Timing(const Clock& clock, Scheduler& scheduler) : m_clock(&clock), m_scheduler(&scheduler) {}
    static Timing system();

    QDateTime now() const;
    // Runs `work` once after `delay` on the context's thread, unless the context is gone by then.
    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) const;

private:
    const Clock* m_clock;
    Scheduler* m_scheduler;
};
