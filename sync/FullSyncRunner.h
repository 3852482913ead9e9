#pragma once

#include <QString>

class QObject;

// Told the outcome of every full sync, whoever started it.
class SyncControllerDelegate
{
public:
    virtual ~SyncControllerDelegate() = default;
    virtual void syncSucceededWithMessage(const QString& message) = 0; // a notice, or a null text
    virtual void syncFailedWithMessage(const QString& message) = 0;
    // The server's data were taken in but the store could not save them: the store's fault is the
    // cause and is told as such; the session is fine, and the next sync tries again.
    virtual void syncNotSavedWithMessage(const QString& message) { syncFailedWithMessage(message); }
};

// What the sign-in sheet needs of the full sync: whether one runs, starting one, and where its
// outcome goes.
class FullSyncRunner
{
public:
    virtual ~FullSyncRunner() = default;
    virtual bool isSyncing() const = 0;
    // False when a full sync already runs; otherwise starts one and returns true.
    virtual bool uploadToServer(QObject* sender) = 0;
    // The next full sync counts as the first.
    virtual void clearIsFirstSync() = 0;
    virtual void setDelegate(SyncControllerDelegate* delegate) = 0;
};
