#pragma once

#include "sync/SyncError.h"

#include <optional>

class QXRestManager;

// Told how reconnection goes (the main window). Every operation is optional: the defaults do nothing.
class QXRestManagerDelegate
{
public:
    virtual ~QXRestManagerDelegate() = default;
    // A delayed attempt is scheduled.
    virtual void qxRestManagerWillTryReconnecting(QXRestManager& manager, unsigned seconds)
    {
        Q_UNUSED(manager);
        Q_UNUSED(seconds);
    }
    // An attempt starts, after the failed attempts so far (0 for a fresh start).
    virtual void qxRestManagerDidStartReconnection(QXRestManager& manager, unsigned attempts)
    {
        Q_UNUSED(manager);
        Q_UNUSED(attempts);
    }
    virtual void qxRestManagerDidSuccessReconnection(QXRestManager& manager) { Q_UNUSED(manager); }
    // An attempt failed in a way that is reported; no error when the configuration reply held no object.
    virtual void qxRestManagerDidFailReconnection(QXRestManager& manager, unsigned attempts,
                                                  const std::optional<SyncError>& error)
    {
        Q_UNUSED(manager);
        Q_UNUSED(attempts);
        Q_UNUSED(error);
    }
};
