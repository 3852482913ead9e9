#pragma once

#include <QObject>

#include <chrono>
#include <functional>

// Delayed work on the main thread: the reconnection attempts wait minutes, a status text clears
// itself after seconds, lists re-sort a moment after a burst of changes. Every such wait goes
// through a scheduler, so tests hand in one they run by hand instead of waiting.
class Scheduler
{
public:
    virtual ~Scheduler() = default;
    // Runs `work` once after `delay` on `context`'s thread; nothing runs once `context` is gone.
    virtual void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) = 0;

    // Qt's single-shot timers.
    static Scheduler& system();
};
