/*
 * Runs delayed work on Qt's single-shot timers, which need a running event loop to fire.
 */
#include "sync/SyncScheduler.h"

#include <QRandomGenerator>
#include <QTimer>

namespace {

class TimerSyncScheduler final : public SyncScheduler
{
public:
    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override
    {
        QTimer::singleShot(delay, context, std::move(work));
    }
};

} // namespace

SyncScheduler& SyncScheduler::system()
{
    // Built on the first call and shared by every caller; it holds no state.
    static TimerSyncScheduler scheduler;
    return scheduler;
}

SyncRandom systemSyncRandom()
{
    return [](quint32 bound) { return bound == 0 ? 0u : QRandomGenerator::global()->bounded(bound); };
}
