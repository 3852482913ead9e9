#pragma once

#include "platform/StoreFault.h"

#include <QString>

class AlertPresenter;

// Tells the user, in plain words and with what to do, when the store file cannot be written,
// opened or carried forward, and asks what to do where the program cannot go on by itself.
class StoreFaultReporter
{
public:
    explicit StoreFaultReporter(AlertPresenter& alerts) : m_alerts(alerts) {}

    // A save failed. The first failure of an episode shows an alert; the episode lasts until
    // savesWorkAgain(), so a failing autosave does not ask for attention again and again.
    void saveFailed(StoreFault fault, const QString& storePath);
    void savesWorkAgain() { m_inEpisode = false; }

    // The store could not be opened or made at the start. True: try again; false: quit.
    bool askRetryOpening(StoreFault fault, const QString& storePath, const QString& detail);
    // A store of an earlier release could not be carried forward. True: try again; false: quit.
    bool askRetryMigration(StoreFault fault, const QString& olderStorePath, const QString& detail);
    // Quitting, `unsavedChanges` objects could not be saved. True: try again; false: quit and
    // lose them.
    bool askRetrySavingBeforeQuit(StoreFault fault, const QString& storePath, int unsavedChanges);

private:
    // What went wrong and what the user can do about it.
    static QString explanation(StoreFault fault, const QString& path, const QString& detail);

    AlertPresenter& m_alerts;
    bool m_inEpisode = false;
};
