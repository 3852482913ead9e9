#pragma once

#include "collaboration/Timing.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

// A call that runs after a delay, once or again and again at that interval, until it is cancelled
// or destroyed; the timers of this layer are made of it.
class ScheduledCall
{
public:
    enum class Repeat { Once, Repeating };

    ScheduledCall(const Timing& timing, std::chrono::milliseconds interval, Repeat repeat, std::function<void()> work);
    ~ScheduledCall();
    ScheduledCall(const ScheduledCall&) = delete;
    ScheduledCall& operator=(const ScheduledCall&) = delete;

    bool isActive() const { return bool(m_guard); }

private:
    void schedule();

    Timing m_timing;
    std::chrono::milliseconds m_interval;
    Repeat m_repeat;
    std::function<void()> m_work;
    // Pending calls run only while their guard lives: dropping it cancels them.
    std::unique_ptr<QObject> m_guard;
};
