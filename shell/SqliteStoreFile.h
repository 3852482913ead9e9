#pragma once

#include "platform/StoreFault.h"

#include <QString>
#include <QStringList>

// File operations on an SQLite store that may be open elsewhere in the program. Copies go through
// SQLite's backup interface, so data still in the write-ahead log are in the copy; every copy is
// written beside its destination (owner-only), checked, and only then put in place. Removing a
// store removes its "-wal" and "-shm" files with it.
class SqliteStoreFile
{
public:
    // Copies `source` to `destination`. Never overwrites: fails when `destination` exists. The copy
    // must pass SQLite's quick check before it is moved into place.
    static bool copy(const QString& source, const QString& destination, QString* error = nullptr,
                     StoreFault* fault = nullptr);

    // Copies `source` over `destination` (a rolling backup slot). The copy must pass SQLite's quick
    // check and hold at least one table: a damaged or empty store never takes a good copy's place.
    // On failure `destination` is left as it was.
    static bool replace(const QString& source, const QString& destination, QString* error = nullptr,
                        StoreFault* fault = nullptr);

    // Moves the store and its companion files to `destination`, which must not exist.
    static bool move(const QString& source, const QString& destination, QString* error = nullptr);

    // Removes the store and its companion files. Returns whether nothing of it is left.
    static bool remove(const QString& path, QString* error = nullptr);

    // Whether the file is a sound store holding at least one table, by SQLite's whole integrity
    // check (slower than the quick check that copies pass, but it finds every broken index).
    static bool isSound(const QString& path);

    // The store file followed by the companion files SQLite keeps beside it, and the note of the
    // file its log belongs to.
    static QStringList filesOf(const QString& path);
};
