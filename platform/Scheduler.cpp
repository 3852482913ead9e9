/*
 * Hands each wait to a Qt single-shot timer, through one stateless scheduler that is made on first
 * use.
 */
#include "platform/Scheduler.h"

#include <QTimer>

namespace {

class TimerScheduler final : public Scheduler
{
public:
    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override
    {
        QTimer::singleShot(delay, context, std::move(work));
    }
};

} // namespace

Scheduler& Scheduler::system()
{
    static TimerScheduler scheduler;
    return scheduler;
}
