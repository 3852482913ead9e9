#pragma once

#include <QtGlobal>

#include <functional>

// A uniformly random whole number from 0 to bound - 1 (0 when bound is 0): the spread of the
// reconnection waits, which tests pin down.
using SyncRandom = std::function<quint32(quint32 bound)>;
SyncRandom systemSyncRandom();
