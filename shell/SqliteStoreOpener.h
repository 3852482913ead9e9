#pragma once

#include "shell/StoreOpener.h"

struct sqlite3;

// Holds the store file open as an SQLite database in write-ahead-log mode: a new store is an empty
// database, an existing one must be readable as SQLite. It keeps no unsaved changes of its own.
class SqliteStoreOpener : public StoreOpener
{
public:
    SqliteStoreOpener() = default;
    ~SqliteStoreOpener() override;
    SqliteStoreOpener(const SqliteStoreOpener&) = delete;
    SqliteStoreOpener& operator=(const SqliteStoreOpener&) = delete;

    void openStore(const QString& path, Completion completion) override;
    void createStore(const QString& path, Completion completion) override;
    void saveContext() override;
    void closeStore() override;
    bool isOpen() const override { return m_db != nullptr; }

private:
    QString open(const QString& path, bool create);

    sqlite3* m_db = nullptr;
};
