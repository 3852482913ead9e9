/*
 * Manages the store file and its copies inside the private data folder: it carries stores of
 * earlier releases forward, rotates backups and restores one. Every path is built on
 * pathForFolder(), which makes the folder when needed and returns an empty string when it cannot.
 * File work goes through SqliteStoreFile, so companion files travel with their store. Slot
 * counters and the mark that freezes the backups live in the user defaults and thus outlast a run.
 */
#include "shell/StoreFiles.h"

#include "shell/SqliteStoreFile.h"

#include "platform/PrivateFolder.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <sys/stat.h>

namespace {

// One hop of the chain: the store named `from` is copied to `backup` and to `to`, then removed.
// The `to` of each step must be the `from` of the next, or a store would be stranded halfway.
struct MigrationStep
{
    const char* from;
    const char* to;
    const char* backup;
};

// Store file names of earlier releases, oldest first. The copy of the oldest file is named after
// release 2_3, and the 2_14 store leaves a copy named 2_15; 2_15, 2_19 and 2_20 never held a store.
constexpr std::array<MigrationStep, 19> kMigrationChain{{
    {"quexel.sqlite", "quexel_2_4.sqlite", "quexel_2_3.sqlite.bck"},
    {"quexel_2_4.sqlite", "quexel_2_5.sqlite", "quexel_2_4.sqlite.bck"},
    {"quexel_2_5.sqlite", "quexel_2_6.sqlite", "quexel_2_5.sqlite.bck"},
    {"quexel_2_6.sqlite", "quexel_2_7.sqlite", "quexel_2_6.sqlite.bck"},
    {"quexel_2_7.sqlite", "quexel_2_8.sqlite", "quexel_2_7.sqlite.bck"},
    {"quexel_2_8.sqlite", "quexel_2_9.sqlite", "quexel_2_8.sqlite.bck"},
    {"quexel_2_9.sqlite", "quexel_2_10.sqlite", "quexel_2_9.sqlite.bck"},
    {"quexel_2_10.sqlite", "quexel_2_11.sqlite", "quexel_2_10.sqlite.bck"},
    {"quexel_2_11.sqlite", "quexel_2_12.sqlite", "quexel_2_11.sqlite.bck"},
    {"quexel_2_12.sqlite", "quexel_2_13.sqlite", "quexel_2_12.sqlite.bck"},
    {"quexel_2_13.sqlite", "quexel_2_14.sqlite", "quexel_2_13.sqlite.bck"},
    {"quexel_2_14.sqlite", "quexel_2_16.sqlite", "quexel_2_15.sqlite.bck"},
    {"quexel_2_16.sqlite", "quexel_2_17.sqlite", "quexel_2_16.sqlite.bck"},
    {"quexel_2_17.sqlite", "quexel_2_18.sqlite", "quexel_2_17.sqlite.bck"},
    {"quexel_2_18.sqlite", "quexel_2_21.sqlite", "quexel_2_18.sqlite.bck"},
    {"quexel_2_21.sqlite", "quexel_2_22.sqlite", "quexel_2_21.sqlite.bck"},
    {"quexel_2_22.sqlite", "quexel_2_23.sqlite", "quexel_2_22.sqlite.bck"},
    {"quexel_2_23.sqlite", "quexel_2_24.sqlite", "quexel_2_23.sqlite.bck"},
    {"quexel_2_24.sqlite", "quexel_2_25.sqlite", "quexel_2_24.sqlite.bck"},
}};

} // namespace

StoreFiles::StoreFiles(const QString& dataHome, UserDefaults& defaults) : m_dataHome(dataHome), m_defaults(defaults)
{
}

QString StoreFiles::pathForFolder(StoreFolderError* error) const
{
    // With an empty data home this would be a path at the root of the file system, so the
    // emptiness is tested before the folder is made.
    const QString folder = m_dataHome + QStringLiteral("/Vornhalt/Quexel");
    if (m_dataHome.isEmpty() || !PrivateFolder::make(folder)) {
        if (error) {
            error->description = QStringLiteral("The data folder of Quexel could not be created.");
            error->filePath = folder;
            error->recoverySuggestion =
                QStringLiteral("Check that the folder can be created and written by you, then start Quexel again.");
        }
        return {};
    }
    // The folder holds the store and the sign-in state: only its owner may enter it.
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    return folder;
}

QString StoreFiles::pathForDataFile() const
{
    const QString folder = pathForFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + QLatin1String(kStoreFileName);
}

// Runs the steps in order, so one call carries a store from any age to the newest name. With only
// quexel_2_22.sqlite present the earlier steps find no source, and the last three take it through
// 2_23 and 2_24 to 2_25, each leaving its own backup. The first failure stops the chain, and the
// next call resumes at the name reached so far.
std::optional<MigrationFailure> StoreFiles::backupOnMigrationIfNeeded() const
{
    for (const MigrationStep& step : kMigrationChain) {
        MigrationFailure failure;
        if (!migrateIfNeeded(QLatin1String(step.from), QLatin1String(step.to), QLatin1String(step.backup), &failure))
            return failure;
    }
    return std::nullopt;
}

// Returns true when there is nothing to do as well as after a success; false means only that the
// store is still under its old name, with `failure` filled in if given.
bool StoreFiles::migrateIfNeeded(const QString& from, const QString& to, const QString& backup,
                                 MigrationFailure* failure) const
{
    const QString folder = pathForFolder();
    if (folder.isEmpty())
        return true;
    const QString fromPath = folder + QLatin1Char('/') + from;
    const QString toPath = folder + QLatin1Char('/') + to;
    const QString backupPath = folder + QLatin1Char('/') + backup;
    // An existing target is never overwritten, even if the older store is still there.
    if (!QFileInfo::exists(fromPath) || QFileInfo::exists(toPath))
        return true;
    qInfo().noquote() << QStringLiteral("We are migrating since %1 exists").arg(fromPath);

    QString error;
    StoreFault fault = StoreFault::None;
    qInfo().noquote() << QStringLiteral("Copying %1 to %2").arg(fromPath, backupPath);
    // A failed backup is logged but does not stop the migration. It also fails when the backup
    // exists from an earlier try, because copy() never overwrites; that first copy then stays. No
    // fault is asked for here, so `fault` describes the second copy alone.
    if (!SqliteStoreFile::copy(fromPath, backupPath, &error)) {
        qWarning().noquote() << QStringLiteral("Error copying %1 to %2").arg(fromPath, backupPath);
        qWarning().noquote() << QStringLiteral("Error message: %1").arg(error);
    }
    qInfo().noquote() << QStringLiteral("Copying %1 to %2").arg(fromPath, toPath);
    if (SqliteStoreFile::copy(fromPath, toPath, &error, &fault)) {
        qInfo().noquote() << QStringLiteral("Removing %1").arg(fromPath);
        // The data are complete under the new name by now, so a leftover old file is only logged
        // and the step counts as done.
        if (!SqliteStoreFile::remove(fromPath, &error)) {
            qWarning().noquote() << QStringLiteral("Error removing %1").arg(fromPath);
            qWarning().noquote() << QStringLiteral("Error message: %1").arg(error);
        }
        return true;
    }
    qWarning().noquote() << QStringLiteral("Error copying %1 to %2").arg(fromPath, toPath);
    qWarning().noquote() << QStringLiteral("Error message: %1").arg(error);
    // A damaged store cannot be copied, and trying again would never help: it goes forward as it
    // is, and opening it keeps it aside for rescue and tells the user.
    if (fault == StoreFault::Damaged && SqliteStoreFile::move(fromPath, toPath, &error)) {
        qWarning().noquote() << QStringLiteral("The damaged %1 was moved to %2").arg(fromPath, toPath);
        return true;
    }
    // The older store stays the source until it has been carried forward.
    if (failure)
        *failure = MigrationFailure{fromPath, error, fault == StoreFault::None ? StoreFault::Other : fault};
    // The message passed on is the last one written: that of the copy, or that of the move if
    // moving a damaged store failed too.
    return false;
}

// Each track counts its own slots, so tracks rotate independently of each other.
QString StoreFiles::slotCounterKey(const QString& track)
{
    return QStringLiteral("_currentBackupNumber") + track;
}

QString StoreFiles::backupPath(const QString& track, int slot) const
{
    // For track "daily" and slot 3 the name is daily_backup3_ followed by the store's file name.
    // newestSoundBackup() finds backups by this pattern, so both must change together.
    return QStringLiteral("%1/%2_backup%3_%4").arg(pathForFolder(), track).arg(slot).arg(QLatin1String(kStoreFileName));
}

namespace {

// The damaged file whose start made the backups kept (a user default).
const QString kBackupsKeptKey = QStringLiteral("_backupsKeptAfterDamagedStore");

} // namespace

// While this value exists, backupCurrentStoreWithTrack() refuses to write, so the rotation cannot
// replace good older copies. It lasts across restarts until releaseBackups() removes it.
void StoreFiles::keepBackups(const QString& damagedCopy)
{
    m_defaults.setValue(kBackupsKeptKey, damagedCopy);
    m_defaults.synchronize();
}

void StoreFiles::releaseBackups()
{
    m_defaults.removeValue(kBackupsKeptKey);
    m_defaults.synchronize();
}

bool StoreFiles::backupsKept() const
{
    // Tests that the value is present, not what it says.
    return m_defaults.contains(kBackupsKeptKey);
}

QString StoreFiles::keptDamagedCopy() const
{
    return m_defaults.stringValue(kBackupsKeptKey);
}

QString StoreFiles::newestSoundBackup() const
{
    const QString folder = pathForFolder();
    if (folder.isEmpty())
        return {};
    // The slots of all tracks are listed together, newest modification first, so the first one
    // that passes the check is the answer. The single digit in the pattern covers slots 0 to 9;
    // more slots would need a wider pattern.
    const QFileInfoList slots =
        QDir(folder).entryInfoList({QStringLiteral("*_backup[0-9]_") + QLatin1String(kStoreFileName)}, QDir::Files,
                                   QDir::Time);
    for (const QFileInfo& slot : slots)
        if (SqliteStoreFile::isSound(slot.filePath()))
            return slot.filePath();
    return {};
}

bool StoreFiles::restoreBackup(const QString& backup, QString* error) const
{
    const QString store = pathForDataFile();
    if (store.isEmpty()) {
        if (error)
            *error = QStringLiteral("The data folder could not be had.");
        return false;
    }
    // The time in UTC keeps the names of successive restores apart, so an earlier store that was
    // set aside is not in the way.
    const QString aside = store + QStringLiteral(".before-restore-")
                          + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const bool storeThere = QFileInfo::exists(store);
    // The store must leave its name first, since copy() refuses an existing destination. It is
    // moved and not deleted, so it remains available after a successful restore too.
    if (storeThere && !SqliteStoreFile::move(store, aside, error))
        return false;
    if (SqliteStoreFile::copy(backup, store, error))
        return true;
    // Puts the old store back after a failed copy. No error pointer is passed, so the caller still
    // gets the reason the copy failed.
    if (storeThere && !SqliteStoreFile::move(aside, store))
        qWarning().noquote() << QStringLiteral("The store stays at %1").arg(aside);
    return false;
}

// Writes the current store into the track's next slot. The double remainder also handles negative
// counters: with ten slots, 12 becomes 2 and -3 becomes 7.
bool StoreFiles::backupCurrentStoreWithTrack(const QString& track) const
{
    if (backupsKept()) {
        qInfo().noquote() << QStringLiteral("The backups are kept as they are until a damaged store is dealt with");
        return false;
    }
    // A counter edited outside the program is brought back into the ten slots.
    const int slot = int(((m_defaults.integerValue(slotCounterKey(track)) % kBackupSlots) + kBackupSlots) % kBackupSlots);
    const QString folder = pathForFolder();
    if (folder.isEmpty())
        return false;
    const QString target = backupPath(track, slot);
    const QString store = pathForDataFile();
    QString error;
    // The slot is replaced only by a complete, checked copy: on a full disk or with a damaged
    // store the good copy in it stays, and the counter stays on it for the next try.
    if (!SqliteStoreFile::replace(store, target, &error)) {
        qWarning().noquote() << QStringLiteral("Error copying %1 to %2 (%3)").arg(store, target, error);
        return false;
    }
    // Advances only after success and wraps around: with ten slots, 9 is followed by 0, so the
    // next backup replaces the oldest of the track.
    m_defaults.setValue(slotCounterKey(track), (slot + 1) % kBackupSlots);
    return true;
}
