#include "shell/SqliteStoreFile.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr int kBusyRetries = 100;
constexpr int kBusyPauseMs = 50;

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString sqliteMessage(sqlite3* db, int code)
{
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
}

// Runs the backup of `source` into the new file `target`; the caller removes `target` on failure.
bool backupInto(const QString& source, const QString& target, QString* error)
{
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(source).constData(), &from, SQLITE_OPEN_READWRITE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_open_v2(QFile::encodeName(target).constData(), &to,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    bool done = false;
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
        done = rc == SQLITE_DONE && finish == SQLITE_OK;
        if (!done)
            setError(error, QString::fromUtf8(sqlite3_errstr(rc == SQLITE_DONE ? finish : rc)));
    } else {
        setError(error, sqliteMessage(to, SQLITE_ERROR));
    }
    if (done && sqlite3_close(to) != SQLITE_OK) {
        setError(error, sqliteMessage(to, SQLITE_ERROR));
        done = false;
    }
    if (!done)
        sqlite3_close_v2(to);
    sqlite3_close_v2(from);
    return done;
}

} // namespace

QStringList SqliteStoreFile::filesOf(const QString& path)
{
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal")};
}

bool SqliteStoreFile::copy(const QString& source, const QString& destination, QString* error)
{
    if (!QFileInfo::exists(source)) {
        setError(error, QStringLiteral("The file %1 does not exist.").arg(source));
        return false;
    }
    if (QFileInfo::exists(destination)) {
        setError(error, QStringLiteral("The file %1 already exists.").arg(destination));
        return false;
    }
    const QString partial = destination + QStringLiteral(".partial");
    remove(partial);
    if (!backupInto(source, partial, error)) {
        remove(partial);
        return false;
    }
    // Companion files without their store belong to no store any more; SQLite would read a stale
    // write-ahead log into the new file, so they go before it is moved into place.
    const QStringList companions = filesOf(destination).mid(1);
    for (const QString& companion : companions)
        QFile::remove(companion);
    // A hard link fails when the destination appeared meanwhile, so nothing is ever overwritten.
    const bool placed = ::link(QFile::encodeName(partial).constData(), QFile::encodeName(destination).constData()) == 0;
    if (!placed)
        setError(error, QStringLiteral("The copy could not be moved to %1.").arg(destination));
    remove(partial);
    return placed;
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
