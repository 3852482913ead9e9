#pragma once

#include "platform/Scheduler.h"

#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

// A timer on a scheduler. start() fires the work once, an interval later; startRepeating() fires
// it every interval until stopped. Starting a running timer begins its wait anew, so a status text
// cleared by a one-shot timer that each new message restarts goes an interval after the last
// message. Stopping or destroying the timer drops what it had pending; nothing fires once its
// context is gone.
class ScheduledTimer
{
public:
    ScheduledTimer(Scheduler& scheduler, QObject* context, std::function<void()> work);
    ~ScheduledTimer();
    ScheduledTimer(const ScheduledTimer&) = delete;
    ScheduledTimer& operator=(const ScheduledTimer&) = delete;

    void start(std::chrono::milliseconds interval);
    void startRepeating(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const { return m_state->active; }
    std::chrono::milliseconds interval() const { return m_state->interval; }

private:
    struct State
    {
        Scheduler* scheduler = nullptr;
        QPointer<QObject> context;
        std::function<void()> work;
        quint64 generation = 0; // a wait of an older generation was restarted or stopped
        bool active = false;
        bool repeating = false;
        std::chrono::milliseconds interval{0};
    };
    static void arm(const std::shared_ptr<State>& state);

    std::shared_ptr<State> m_state;
};
