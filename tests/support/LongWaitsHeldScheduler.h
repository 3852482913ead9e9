#pragma once

#include "platform/Scheduler.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

// A scheduler for a whole program in a test: waits shorter than `longest` run on Qt's timers as
// they would, and longer ones are held until the test lets that much time pass (passLongWait), so
// that a journey meets what happens after ten minutes without waiting for it.
class LongWaitsHeldScheduler : public Scheduler
{
public:
    explicit LongWaitsHeldScheduler(std::chrono::milliseconds longest) : m_longest(longest) {}

    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override
    {
        if (delay < m_longest)
            Scheduler::system().callAfter(delay, context, std::move(work));
        else
            m_held.push_back(Held{delay, context, std::move(work)});
    }

    // How many waits of `delay` are held now.
    int heldCount(std::chrono::milliseconds delay) const
    {
        int count = 0;
        for (const Held& held : m_held)
            count += held.delay == delay ? 1 : 0;
        return count;
    }

    // The time of every held wait of `delay` has passed: their work runs, in the order asked for.
    void passLongWait(std::chrono::milliseconds delay)
    {
        std::vector<Held> due;
        std::vector<Held> kept;
        for (Held& held : m_held)
            (held.delay == delay ? due : kept).push_back(std::move(held));
        m_held = std::move(kept);
        for (const Held& held : due)
            if (held.context)
                held.work();
    }

private:
    struct Held
    {
        std::chrono::milliseconds delay;
        QPointer<QObject> context;
        std::function<void()> work;
    };

    std::chrono::milliseconds m_longest;
    std::vector<Held> m_held;
};
