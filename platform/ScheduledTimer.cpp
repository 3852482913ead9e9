#include "platform/ScheduledTimer.h"

ScheduledTimer::ScheduledTimer(Scheduler& scheduler, QObject* context, std::function<void()> work)
    : m_state(std::make_shared<State>())
{
    m_state->scheduler = &scheduler;
    m_state->context = context;
    m_state->work = std::move(work);
}

ScheduledTimer::~ScheduledTimer()
{
    stop();
}

void ScheduledTimer::start(std::chrono::milliseconds interval)
{
    ++m_state->generation;
    m_state->active = true;
    m_state->repeating = false;
    m_state->interval = interval;
    arm(m_state);
}

void ScheduledTimer::startRepeating(std::chrono::milliseconds interval)
{
    ++m_state->generation;
    m_state->active = true;
    m_state->repeating = true;
    m_state->interval = interval;
    arm(m_state);
}

void ScheduledTimer::stop()
{
    ++m_state->generation;
    m_state->active = false;
}

void ScheduledTimer::arm(const std::shared_ptr<State>& state)
{
    if (!state->context)
        return;
    // The wait holds the timer's state weakly: a destroyed timer leaves only a wait that does nothing.
    const std::weak_ptr<State> weak = state;
    const quint64 generation = state->generation;
    state->scheduler->callAfter(state->interval, state->context, [weak, generation] {
        const std::shared_ptr<State> alive = weak.lock();
        if (!alive || alive->generation != generation || !alive->active)
            return;
        if (alive->repeating)
            arm(alive);
        else
            alive->active = false;
        // The work may restart or stop the timer, or destroy it: it runs last, on a copy.
        const std::function<void()> work = alive->work;
        work();
    });
}
