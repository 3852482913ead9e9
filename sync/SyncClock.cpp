/*
 * Supplies the current time in UTC from one clock object, built on first use.
 */
#include "sync/SyncClock.h"

namespace {

class SystemSyncClock final : public SyncClock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

} // namespace

const SyncClock& SyncClock::system()
{
    static const SystemSyncClock clock;
    return clock;
}
