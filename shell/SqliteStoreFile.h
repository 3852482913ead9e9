#pragma once

#include <QString>
#include <QStringList>

// File operations on an SQLite store that may be open elsewhere in the program. Copies go through
// SQLite's backup interface, so data still in the write-ahead log are in the copy; removing a store
// removes its "-wal" and "-shm" files with it.
class SqliteStoreFile
{
public:
    // Copies `source` to `destination`. Never overwrites: fails when `destination` exists. The copy is
    // written beside the destination and moved into place only when complete.
    static bool copy(const QString& source, const QString& destination, QString* error = nullptr);

    // Removes the store and its companion files. Returns whether nothing of it is left.
    static bool remove(const QString& path, QString* error = nullptr);

    // The store file followed by the companion files SQLite keeps beside it.
    static QStringList filesOf(const QString& path);
};
