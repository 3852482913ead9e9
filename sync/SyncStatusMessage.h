#pragma once

#include "platform/StoreFault.h"

#include <QDateTime>
#include <QString>

// The sync status line and the account line beside it, computed from where sync stands.
struct SyncStatusMessage
{
    struct Inputs
    {
        bool fullSyncRunning = false;
        bool isOnline = false;
        bool workingOfflineOnly = false;
        QString signedInEmail;
        bool editingHoldIsEmpty = true;
        qint64 syncingObjectsCount = 0;
        bool itemsAreEdited = false;
        bool projectsAreEdited = false;
        // Some change has waited at the longest resubmission wait: the server keeps refusing it.
        bool sendProblem = false;
        // No keychain kept the session: it ends with this run.
        bool sessionForThisRunOnly = false;
        // The server answered 401: sync stopped until the user signs in again.
        bool sessionRefused = false;
        QDateTime lastServerPollingDate;
        // Why the store's saves fail now: it comes before everything else, as changes are at risk.
        StoreFault storeFault = StoreFault::None;
    };

    QString statusMessage;
    QString loggingMessage;

    static SyncStatusMessage compute(const Inputs& inputs);
    // The status line while the store's saves fail.
    static QString storeFaultText(StoreFault fault);
    // "MM/dd 'at' HH:mm" in the local time zone.
    static QString lastSyncedText(const QDateTime& date);
};
