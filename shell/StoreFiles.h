#pragma once

#include "platform/StoreFault.h"

#include <QString>

#include <optional>

class UserDefaults;

// Why the data folder could not be had.
struct StoreFolderError
{
    QString description;
    QString filePath;
    QString recoverySuggestion;
};

// Why a store of an earlier release could not be carried forward to the current name.
struct MigrationFailure
{
    QString fromPath;
    QString error;
    StoreFault fault = StoreFault::Other;
};

// Where the one local store lives and how its files are carried forward and backed up: the data
// folder "Vornhalt/Quexel" in the user's data home, the store file in it, the chain that copies
// store files of earlier releases forward to the current name, and the rolling backups.
class StoreFiles
{
public:
    static constexpr const char* kStoreFileName = "quexel_2_25.sqlite";
    static constexpr int kBackupSlots = 10;

    // `dataHome` is the user's data home (XDG_DATA_HOME); the slot counters live in `defaults`.
    StoreFiles(const QString& dataHome, UserDefaults& defaults);

    // The data folder, made when missing (missing levels 0700; the data folder itself is kept 0700,
    // the folders above it are left as they are). Empty when it cannot be had; then `error` says why.
    QString pathForFolder(StoreFolderError* error = nullptr) const;

    // The store file in the data folder; empty when there is no data folder.
    QString pathForDataFile() const;

    // Carries a store of any earlier file name forward to the current name, leaving a ".bck" copy
    // per step. Runs before the store is opened. When a step fails, the older store stays where it
    // is, so the chain stops there and the next start tries again; the failure is returned.
    std::optional<MigrationFailure> backupOnMigrationIfNeeded() const;
    // One step: acts only when `from` exists and `to` does not. `from` is removed only after a
    // checked copy of it is in place as `to`; a damaged `from` is moved to `to` as it is, so that
    // opening it sets it aside and says so. False (with the reason) when `from` had to stay.
    bool migrateIfNeeded(const QString& from, const QString& to, const QString& backup,
                         MigrationFailure* failure = nullptr) const;

    // Writes a checked copy of the store over the next of the track's ten slots
    // ("<folder>/<track>_backup<N>_<store>") and then advances the track's slot counter. A copy that
    // fails, or of a store that is damaged or holds no table, leaves the slot and the counter as
    // they were; so does every backup while the backups are kept. The copies are readable by their
    // owner only.
    bool backupCurrentStoreWithTrack(const QString& track) const;

    // After a start that found the store damaged, the backups are the only copies of the user's
    // data from before it: none is replaced, across starts and quits, until the user has chosen to
    // restore one or to go on with the new store. `damagedCopy` is where the damaged file was kept.
    void keepBackups(const QString& damagedCopy);
    void releaseBackups();
    bool backupsKept() const;
    QString keptDamagedCopy() const;
    // The newest backup of any track that holds a sound store (SQLite's integrity check); empty
    // when there is none.
    QString newestSoundBackup() const;
    // Puts a checked copy of `backup` in the place of the store, which no one may have open. The
    // store there is moved aside first ("<store>.before-restore-<time>"), never deleted. False (with
    // the reason) when the store stays as it was.
    bool restoreBackup(const QString& backup, QString* error) const;
    QString backupPath(const QString& track, int slot) const;
    static QString slotCounterKey(const QString& track);

private:
    QString m_dataHome;
    UserDefaults& m_defaults;
};
