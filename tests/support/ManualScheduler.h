#pragma once

#include "platform/Scheduler.h"

#include <QPointer>

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

// A scheduler whose waits a test runs by hand: one at a time in the order they were asked for
// (runNext), or by moving the scheduler's own time on (advance), which runs what falls due in the
// order of the times it falls due.
class ManualScheduler : public Scheduler
{
public:
    struct Call
    {
        std::chrono::milliseconds delay;
        std::chrono::milliseconds due; // on the scheduler's time
        QPointer<QObject> context;
        std::function<void()> work;
    };

    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override
    {
        m_calls.push_back(Call{delay, m_now + delay, context, std::move(work)});
        m_delays.push_back(delay);
    }

    bool hasPending() const { return !m_calls.empty(); }
    std::size_t pendingCount() const { return m_calls.size(); }
    // Every wait asked for so far, run or not.
    const std::vector<std::chrono::milliseconds>& delays() const { return m_delays; }
    std::chrono::milliseconds nextDelay() const { return m_calls.front().delay; }
    // The time the scheduler has been moved on by.
    std::chrono::milliseconds elapsed() const { return m_now; }

    // Runs the oldest pending call, whenever it falls due; false when none is pending.
    bool runNext()
    {
        if (m_calls.empty())
            return false;
        Call call = std::move(m_calls.front());
        m_calls.pop_front();
        if (call.context)
            call.work();
        return true;
    }

    // Moves time on by `duration`, running every call that falls due meanwhile (also those the
    // calls ask for on the way), each at its own time; calls due at the same time run in the
    // order they were asked for.
    void advance(std::chrono::milliseconds duration)
    {
        const std::chrono::milliseconds end = m_now + duration;
        for (;;) {
            const auto next = std::min_element(m_calls.begin(), m_calls.end(),
                                               [](const Call& a, const Call& b) { return a.due < b.due; });
            if (next == m_calls.end() || next->due > end)
                break;
            Call call = std::move(*next);
            m_calls.erase(next);
            m_now = std::max(m_now, call.due);
            if (call.context)
                call.work();
        }
        m_now = end;
    }

private:
    std::deque<Call> m_calls;
    std::vector<std::chrono::milliseconds> m_delays;
    std::chrono::milliseconds m_now{0};
};
