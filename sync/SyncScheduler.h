#pragma once

#include <QObject>

#include <chrono>
#include <functional>

// Delayed work of the sync engine on the main thread: the reconnection attempts and the reopening
// of the change channel wait minutes, so tests hand in a scheduler they run by hand.
class SyncScheduler
{
public:
    virtual ~SyncScheduler() = default;
    // Runs `work` once after `delay` on `context`'s thread; nothing runs once `context` is gone.
    virtual void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) = 0;

    // Qt's single-shot timers.
    static SyncScheduler& system();
};

// A uniformly random whole number from 0 to bound - 1 (0 when bound is 0).
using SyncRandom = std::function<quint32(quint32 bound)>;
SyncRandom systemSyncRandom();
