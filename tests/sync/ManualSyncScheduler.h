#pragma once

#include "sync/SyncScheduler.h"

#include <QPointer>

#include <chrono>
#include <deque>

// A scheduler whose waits a test runs by hand, in the order they were asked for.
class ManualSyncScheduler : public SyncScheduler
{
public:
    struct Call
    {
        std::chrono::milliseconds delay;
        QPointer<QObject> context;
        std::function<void()> work;
    };

    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override
    {
        m_calls.push_back(Call{delay, context, std::move(work)});
        m_delays.push_back(delay);
    }

    bool hasPending() const { return !m_calls.empty(); }
    std::size_t pendingCount() const { return m_calls.size(); }
    // Every wait asked for so far, run or not.
    const std::vector<std::chrono::milliseconds>& delays() const { return m_delays; }
    std::chrono::milliseconds nextDelay() const { return m_calls.front().delay; }

    // Runs the oldest pending call; false when none is pending.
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

private:
    std::deque<Call> m_calls;
    std::vector<std::chrono::milliseconds> m_delays;
};
