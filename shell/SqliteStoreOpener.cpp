/*
 * Opens or creates one SQLite database file and keeps its handle until the store is closed,
 * replaced or destroyed. Both entry points go through open() and call their completion before they
 * return, with an empty string for success and a message otherwise.
 */
#include "shell/SqliteStoreOpener.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

SqliteStoreOpener::~SqliteStoreOpener()
{
    closeStore();
}

void SqliteStoreOpener::openStore(const QString& path, Completion completion)
{
    completion(open(path, false));
}

void SqliteStoreOpener::createStore(const QString& path, Completion completion)
{
    if (QFileInfo::exists(path)) {
        completion(QStringLiteral("The file %1 already exists.").arg(path));
        return;
    }
    completion(open(path, true));
}

void SqliteStoreOpener::saveContext()
{
}

void SqliteStoreOpener::closeStore()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

QString SqliteStoreOpener::open(const QString& path, bool create)
{
    // The previous store is closed first, so after a failed open no store is open at all.
    closeStore();
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    // Reading the schema proves that the file is an SQLite database; WAL keeps readers (backups)
    // from blocking the program.
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "PRAGMA schema_version; PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        const QString error = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        // SQLite usually hands out a handle even when opening fails; it must be closed, but only
        // after its message has been read.
        sqlite3_close_v2(db);
        return error.isEmpty() ? QStringLiteral("The store could not be opened.") : error;
    }
    m_db = db;
    return {};
}
