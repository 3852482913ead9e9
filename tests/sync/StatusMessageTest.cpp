// The status line and the account line, in the order their conditions are tested.
#include "sync/SyncStatusMessage.h"

#include <gtest/gtest.h>

// Runs a table of input combinations through SyncStatusMessage::compute and checks both texts it
// returns. Most cases start from the signed-in, online inputs that online() builds and change a
// few fields. Several set two or more competing conditions at once, so the expected text also pins
// which one wins. Cases are independent of each other, and one loop at the end evaluates them all.
TEST(SyncStatusMessageTest, Table)
{
    using Inputs = SyncStatusMessage::Inputs;
    // Month and day differ, and the hour is past noon, so "03/05 at 14:07" fails if the date order
    // is swapped or a 12-hour clock is used. The 9 seconds must not appear.
    const QDateTime polled(QDate(2018, 3, 5), QTime(14, 7, 9), Qt::LocalTime);
    auto online = [&] {
        Inputs inputs;
        inputs.isOnline = true;
        inputs.signedInEmail = QStringLiteral("ann@example.com");
        inputs.lastServerPollingDate = polled;
        return inputs;
    };
    struct Case
    {
        const char* name;
        Inputs inputs;
        const char* status;
        const char* logging;
    };
    std::vector<Case> cases;
    {
        Inputs in = online();
        // Both conditions hold here: the full sync must win over being offline on both lines.
        in.fullSyncRunning = true;
        in.isOnline = false;
        cases.push_back({"full sync", in, "Full sync in progress -- Please wait", "Syncing in Progress..."});
    }
    {
        // Not built from online(), so no email is set and the account line is a bare "Offline"
        // with no address.
        Inputs in;
        in.workingOfflineOnly = true;
        cases.push_back({"offline only, nobody", in, "Work Offline Mode", "Offline"});
    }
    {
        Inputs in = online();
        in.isOnline = false;
        // The trailing space is part of the expected text, since the comparison is exact.
        cases.push_back({"offline", in, "Offline -- Signed out or app is in background ", "Offline: ann@example.com"});
    }
    {
        Inputs in = online();
        in.isOnline = false;
        in.sessionRefused = true;
        cases.push_back({"session refused", in, "Offline -- The server refused the session. Sign in to sync again.",
                         "Offline: ann@example.com"});
    }
    {
        Inputs in = online();
        // One object is still being sent, yet the hold is what must be reported.
        in.editingHoldIsEmpty = false;
        in.syncingObjectsCount = 1;
        cases.push_back({"held while sending", in, "Editing in progress -- Sync is on hold...", "ann@example.com"});
    }
    {
        Inputs in = online();
        in.syncingObjectsCount = 2;
        // Edited items and a send problem both stay hidden while the count is above zero; the next
        // case drops the count and the problem shows.
        in.itemsAreEdited = true;
        in.sendProblem = true;
        cases.push_back({"sending", in, "Syncing...", "ann@example.com"});
    }
    {
        Inputs in = online();
        in.itemsAreEdited = true;
        in.sendProblem = true;
        cases.push_back({"refused for long", in,
                         "Sync problem -- Some changes are not accepted by the server yet, retrying...",
                         "ann@example.com"});
    }
    {
        Inputs in = online();
        in.projectsAreEdited = true;
        cases.push_back({"modified", in, "Modified...", "ann@example.com"});
    }
    cases.push_back({"synced", online(), "Last synced: 03/05 at 14:07", "ann@example.com"});
    {
        Inputs in = online();
        in.sessionForThisRunOnly = true;
        cases.push_back({"session without a keychain", in,
                         "Last synced: 03/05 at 14:07 -- Signed in for this run only (no keychain)", "ann@example.com"});
        // The earlier case keeps its own copy of the inputs, so changing them here affects only
        // the next one.
        in.itemsAreEdited = true;
        cases.push_back({"modified, session without a keychain", in,
                         "Modified... -- Signed in for this run only (no keychain)", "ann@example.com"});
    }
    {
        Inputs in = online();
        in.lastServerPollingDate = QDateTime();
        in.signedInEmail = QString();
        cases.push_back({"never polled", in, "Last synced: never", ""});
    }
    {
        // Changes at risk come before everything else; the account line is as usual.
        Inputs in = online();
        in.fullSyncRunning = true;
        in.storeFault = StoreFault::DiskFull;
        cases.push_back({"disk full during a full sync", in, "Changes not saved -- The disk is full, retrying...",
                         "Syncing in Progress..."});
        in = online();
        // Starting again from online() cleared the full sync, so the account line is back to the
        // offline form.
        in.isOnline = false;
        in.storeFault = StoreFault::Locked;
        cases.push_back({"locked while offline", in,
                         "Changes not saved yet -- Another program holds the data file, retrying...",
                         "Offline: ann@example.com"});
    }
    for (const Case& c : cases) {
        const SyncStatusMessage result = SyncStatusMessage::compute(c.inputs);
        EXPECT_EQ(result.statusMessage, QLatin1String(c.status)) << c.name;
        EXPECT_EQ(result.loggingMessage, QLatin1String(c.logging)) << c.name;
    }
}
