#include "shell/SqliteStoreFile.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int kBusyRetries = 100;
constexpr int kBusyPauseMs = 50;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

void setFault(StoreFault* fault, StoreFault value)
{
    if (fault)
        *fault = value;
}

QString sqliteMessage(sqlite3* db, int code)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

// Makes the empty file a copy is written into, readable by its owner only from the start: the
// copy holds the same private data as the store.
bool makePrivateFile(const QString& path, QString* error)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return true;
    setError(error, QStringLiteral("The file %1 could not be made: %2").arg(path, file.errorString()));
    return false;
}

// Runs the backup of `source` into the new file `target`; the caller removes `target` on failure.
// Returns SQLite's result: SQLITE_DONE when the copy is complete; `systemError` is the errno
// behind a failure.
int backupInto(const QString& source, const QString& target, QString* error, int& systemError)
{
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READWRITE, nullptr);
    // Reading must leave the source as it is: closing would otherwise fold its log into it, or drop
    // a log it cannot read (of a damaged store, whose log is part of what can be rescued).
    if (rc == SQLITE_OK)
        sqlite3_db_config(from, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &to,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        setError(error, sqliteMessage(to ? to : from, rc));
    } else if (sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main")) {
        int attempts = 0;
        do {
            rc = sqlite3_backup_step(backup, -1);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
                QThread::msleep(kBusyPauseMs);
        } while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++attempts < kBusyRetries);
        const int finish = sqlite3_backup_finish(backup);
        if (rc == SQLITE_DONE && finish != SQLITE_OK)
            rc = finish;
        // The copy stands alone: without the log mode it would make a log and a shared-memory
        // file beside itself whenever it is read.
        if (rc == SQLITE_DONE && sqlite3_exec(to, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr) != SQLITE_OK)
            rc = sqlite3_extended_errcode(to);
        if (rc != SQLITE_DONE)
            setError(error, QString::fromUtf8(sqlite3_errstr(rc)));
    } else {
        rc = sqlite3_extended_errcode(to);
        setError(error, sqliteMessage(to, rc));
    }
    if (rc == SQLITE_DONE && sqlite3_close(to) != SQLITE_OK) {
        rc = sqlite3_extended_errcode(to);
        setError(error, sqliteMessage(to, rc));
    }
    if (rc != SQLITE_DONE) {
        // A full disk can show in either file (the source's shared memory, the copy).
        systemError = to ? sqlite3_system_errno(to) : 0;
        if (systemError == 0 && from)
            systemError = sqlite3_system_errno(from);
        sqlite3_close_v2(to);
    }
    sqlite3_close_v2(from);
    return rc;
}

// Whether the file is a sound SQLite database (and, when asked, holds at least one table).
bool isSoundCopy(const QString& path, bool requireTables, QString* error, const char* checkStatement = "PRAGMA quick_check")
{
    sqlite3* db = nullptr;
    bool sound = false;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* check = nullptr;
        if (sqlite3_prepare_v2(db, checkStatement, -1, &check, nullptr) == SQLITE_OK
            && sqlite3_step(check) == SQLITE_ROW)
            sound = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok") == 0;
        sqlite3_finalize(check);
        sqlite3_stmt* tables = nullptr;
        if (sound && requireTables) {
            sound = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &tables, nullptr) == SQLITE_OK
                    && sqlite3_step(tables) == SQLITE_ROW && sqlite3_column_int64(tables, 0) > 0;
            sqlite3_finalize(tables);
        }
    }
    sqlite3_close_v2(db);
    if (!sound)
        setError(error, requireTables ? QStringLiteral("The copy %1 is damaged or holds no data.").arg(path)
                                      : QStringLiteral("The copy %1 is damaged.").arg(path));
    return sound;
}

// Writes a checked copy of `source` to `<destination>.partial` and returns its path, or nothing.
QString checkedCopyBeside(const QString& source, const QString& destination, bool requireTables, QString* error,
                          StoreFault* fault)
{
    if (!QFileInfo::exists(source)) {
        setError(error, QStringLiteral("The file %1 does not exist.").arg(source));
        setFault(fault, StoreFault::Other);
        return {};
    }
    const QString partial = destination + QStringLiteral(".partial");
    SqliteStoreFile::remove(partial);
    if (!makePrivateFile(partial, error)) {
        setFault(fault, StoreFault::ReadOnly);
        return {};
    }
    int systemError = 0;
    const int result = backupInto(source, partial, error, systemError);
    if (result != SQLITE_DONE) {
        setFault(fault, storeFaultOfSqliteCode(result, systemError));
        SqliteStoreFile::remove(partial);
        return {};
    }
    if (!isSoundCopy(partial, requireTables, error)) {
        setFault(fault, StoreFault::Damaged);
        SqliteStoreFile::remove(partial);
        return {};
    }
    return partial;
}

// Companion files without their store belong to no store any more; SQLite would read a stale
// write-ahead log into the file that takes the store's name, so they go before it is put there.
void removeCompanions(const QString& path)
{
    const QStringList companions = SqliteStoreFile::filesOf(path).mid(1);
    for (const QString& companion : companions)
        QFile::remove(companion);
}

} // namespace

bool SqliteStoreFile::isSound(const QString& path)
{
    return QFileInfo::exists(path) && isSoundCopy(path, true, nullptr, "PRAGMA integrity_check(1)");
}

QStringList SqliteStoreFile::filesOf(const QString& path)
{
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal"),
            path + QStringLiteral("-logowner")};
}

bool SqliteStoreFile::copy(const QString& source, const QString& destination, QString* error, StoreFault* fault)
{
    if (QFileInfo::exists(destination)) {
        setError(error, QStringLiteral("The file %1 already exists.").arg(destination));
        setFault(fault, StoreFault::Other);
        return false;
    }
    const QString partial = checkedCopyBeside(source, destination, false, error, fault);
    if (partial.isEmpty())
        return false;
    removeCompanions(destination);
    // A hard link fails when the destination appeared meanwhile, so nothing is ever overwritten.
    const bool placed = ::link(QFile::encodeName(partial).constData(), QFile::encodeName(destination).constData()) == 0;
    if (!placed) {
        setError(error, QStringLiteral("The copy could not be moved to %1.").arg(destination));
        setFault(fault, StoreFault::ReadOnly);
    }
    remove(partial);
    return placed;
}

bool SqliteStoreFile::replace(const QString& source, const QString& destination, QString* error, StoreFault* fault)
{
    const QString partial = checkedCopyBeside(source, destination, true, error, fault);
    if (partial.isEmpty())
        return false;
    removeCompanions(destination);
    if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(destination).constData()) != 0) {
        setError(error, QStringLiteral("The copy could not be moved to %1.").arg(destination));
        setFault(fault, StoreFault::ReadOnly);
        remove(partial);
        return false;
    }
    return true;
}

bool SqliteStoreFile::move(const QString& source, const QString& destination, QString* error)
{
    if (QFileInfo::exists(destination)) {
        setError(error, QStringLiteral("The file %1 already exists.").arg(destination));
        return false;
    }
    removeCompanions(destination);
    // The companions first, so that the store never appears under its new name without its log.
    const QStringList from = filesOf(source);
    const QStringList to = filesOf(destination);
    for (int index = int(from.size()) - 1; index >= 0; --index) {
        if (QFileInfo::exists(from.at(index)) && !QFile::rename(from.at(index), to.at(index))) {
            setError(error, QStringLiteral("The file %1 could not be moved to %2.").arg(from.at(index), to.at(index)));
            return false;
        }
    }
    return true;
}

bool SqliteStoreFile::remove(const QString& path, QString* error)
{
    bool removedAll = true;
    for (const QString& file : filesOf(path)) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            setError(error, QStringLiteral("The file %1 could not be removed.").arg(file));
            removedAll = false;
        }
    }
    return removedAll;
}
