/*
 * Supplies bounded random numbers from Qt's global generator, keeping no state.
 */
#include "sync/SyncRandom.h"

#include <QRandomGenerator>

SyncRandom systemSyncRandom()
{
    return [](quint32 bound) { return bound == 0 ? 0u : QRandomGenerator::global()->bounded(bound); };
}
