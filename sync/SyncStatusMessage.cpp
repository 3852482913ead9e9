/*
 * Turns a snapshot of the sync state into two display texts. compute() first lets syncTexts() pick
 * both from the sync state, where the first matching condition wins, and then lets a store fault
 * replace the status line. Nothing is kept between calls, so the same inputs give the same texts,
 * apart from the local time zone.
 */
#include "sync/SyncStatusMessage.h"

#include <QLocale>

namespace {

// The texts of where sync stands.
SyncStatusMessage syncTexts(const SyncStatusMessage::Inputs& inputs)
{
    SyncStatusMessage result;
    // Tested before isOnline, so a running full sync shows its own text even when the inputs say
    // offline.
    if (inputs.fullSyncRunning) {
        result.loggingMessage = QStringLiteral("Syncing in Progress...");
        result.statusMessage = QStringLiteral("Full sync in progress -- Please wait");
        return result;
    }
    if (!inputs.isOnline) {
        result.loggingMessage = inputs.signedInEmail.isEmpty()
            ? QStringLiteral("Offline")
            : QStringLiteral("Offline: %1").arg(inputs.signedInEmail);
        if (inputs.workingOfflineOnly)
            result.statusMessage = QStringLiteral("Work Offline Mode");
        else if (inputs.sessionRefused)
            result.statusMessage = QStringLiteral("Offline -- The server refused the session. Sign in to sync again.");
        else
            result.statusMessage = QStringLiteral("Offline -- Signed out or app is in background ");
        return result;
    }
    // A null address becomes an empty, non-null text.
    result.loggingMessage = inputs.signedInEmail.isNull() ? QStringLiteral("") : inputs.signedInEmail;
    // The order is the priority: an edit under way hides running transfers, and a send problem
    // shows only when nothing is being transferred.
    if (!inputs.editingHoldIsEmpty)
        result.statusMessage = QStringLiteral("Editing in progress -- Sync is on hold...");
    else if (inputs.syncingObjectsCount >= 1)
        result.statusMessage = QStringLiteral("Syncing...");
    else if (inputs.sendProblem)
        result.statusMessage = QStringLiteral("Sync problem -- Some changes are not accepted by the server yet, retrying...");
    else if (inputs.projectsAreEdited || inputs.itemsAreEdited)
        result.statusMessage = QStringLiteral("Modified...");
    else
        result.statusMessage = QStringLiteral("Last synced: %1").arg(SyncStatusMessage::lastSyncedText(inputs.lastServerPollingDate));
    // Reached only when online with no full sync running, since both other cases have returned
    // above.
    if (inputs.sessionForThisRunOnly && !inputs.signedInEmail.isEmpty())
        result.statusMessage += QStringLiteral(" -- Signed in for this run only (no keychain)");
    return result;
}

} // namespace

SyncStatusMessage SyncStatusMessage::compute(const Inputs& inputs)
{
    SyncStatusMessage result = syncTexts(inputs);
    // Replaces the whole status line, including the note on a session for this run only; the
    // account line stays.
    if (inputs.storeFault != StoreFault::None)
        result.statusMessage = storeFaultText(inputs.storeFault);
    return result;
}

QString SyncStatusMessage::storeFaultText(StoreFault fault)
{
    switch (fault) {
    case StoreFault::None:
        return {};
    case StoreFault::DiskFull:
        return QStringLiteral("Changes not saved -- The disk is full, retrying...");
    case StoreFault::ReadOnly:
        return QStringLiteral("Changes not saved -- The data file cannot be written, retrying...");
    case StoreFault::Locked:
        return QStringLiteral("Changes not saved yet -- Another program holds the data file, retrying...");
    case StoreFault::IOError:
        return QStringLiteral("Changes not saved -- The disk reported an error, retrying...");
    case StoreFault::FileReplaced:
    case StoreFault::Damaged:
        return QStringLiteral("Changes not saved -- The data file was changed by another program");
    case StoreFault::Other:
        // Leaves the switch for the general text below, which also serves a value outside the
        // enumerators.
        break;
    }
    return QStringLiteral("Changes not saved -- retrying...");
}

QString SyncStatusMessage::lastSyncedText(const QDateTime& date)
{
    // Digits only, so the fixed C locale serves as the POSIX one.
    // Before the first poll has finished there is no date to show.
    if (!date.isValid())
        return QStringLiteral("never");
    // The quotes keep Qt from reading the letters of "at" as format codes. With local time two
    // hours ahead, 14:07 UTC on 5 March reads "03/05 at 16:07".
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("MM/dd 'at' HH:mm"));
}
