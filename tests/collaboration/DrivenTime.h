#pragma once

#include "collaboration/Timing.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QPointer>

#include <algorithm>
#include <deque>

// A clock and a scheduler that move only when a test moves them: advance() runs every call that
// comes due on the way, in the order of their times, with the clock set to each call's time.
class DrivenTime : public Clock, public Scheduler
{
public:
    DrivenTime() : m_now(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)) {}

    QDateTime now() const override { return m_now; }
    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override
    {
        m_calls.push_back(Call{m_now.addMSecs(std::max<qint64>(0, delay.count())), m_sequence++, context, std::move(work)});
    }

    Timing timing() { return Timing(*this, *this); }

    void advanceSeconds(double seconds) { advanceTo(m_now.addMSecs(qint64(seconds * 1000))); }
    void advanceTo(const QDateTime& target)
    {
        while (true) {
            auto next = std::min_element(m_calls.begin(), m_calls.end(), [](const Call& a, const Call& b) {
                return a.due != b.due ? a.due < b.due : a.sequence < b.sequence;
            });
            if (next == m_calls.end() || next->due > target)
                break;
            Call call = std::move(*next);
            m_calls.erase(next);
            m_now = std::max(m_now, call.due);
            if (call.context)
                call.work();
        }
        m_now = std::max(m_now, target);
    }
    // Calls whose context still lives.
    std::size_t pendingCount() const
    {
        return std::size_t(std::count_if(m_calls.begin(), m_calls.end(), [](const Call& call) { return bool(call.context); }));
    }

private:
    struct Call
    {
        QDateTime due;
        quint64 sequence;
        QPointer<QObject> context;
        std::function<void()> work;
    };

    QDateTime m_now;
    quint64 m_sequence = 0;
    std::deque<Call> m_calls;
};
