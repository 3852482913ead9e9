#include "sync/ReconnectionDelay.h"

#include <algorithm>

namespace {

// Beyond this exponent the wait is the longest one anyway; capping it keeps the powers finite.
constexpr quint32 kLargestExponent = 32;

qint64 powerOfTwo(quint32 exponent)
{
    return qint64(1) << std::min(exponent, kLargestExponent);
}

} // namespace

ReconnectionDelay ReconnectionDelay::forFailedAttempts(quint32 failedAttempts)
{
    ReconnectionDelay delay;
    delay.low = failedAttempts >= 2 ? powerOfTwo(failedAttempts - 1) - 1 : 0;
    delay.high = powerOfTwo(failedAttempts) - 1;
    return delay;
}

unsigned ReconnectionDelay::seconds(const SyncRandom& random) const
{
    if (low >= kMaximumSeconds)
        return kMaximumSeconds;
    const qint64 span = high - low;
    const qint64 drawn = span > 0 ? qint64(random(quint32(std::min<qint64>(span, kMaximumSeconds)))) : 0;
    return unsigned(std::min<qint64>(low + drawn + kMinimumSeconds, kMaximumSeconds));
}
