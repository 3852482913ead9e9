#pragma once

#include "sync/SyncRandom.h"

#include <QtGlobal>

// The randomised exponential wait before the next reconnection attempt: with n failed attempts the
// wait lies in [2^(n-1) - 1, 2^n - 2] (lower end 0 below two failures) plus 3 seconds, at most 300:
// 3 s, 3 s, 4-5 s, 6-9 s, 10-17 s, ... and 300 s from ten failures on, however many.
struct ReconnectionDelay
{
    static constexpr unsigned kMinimumSeconds = 3;
    static constexpr unsigned kMaximumSeconds = 300;

    qint64 low = 0;  // 2^(n-1) - 1, or 0
    qint64 high = 0; // 2^n - 1

    static ReconnectionDelay forFailedAttempts(quint32 failedAttempts);
    // Draws the wait in whole seconds.
    unsigned seconds(const SyncRandom& random) const;
};
