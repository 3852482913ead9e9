#pragma once

// Why the store file could not be opened, written or copied, in terms the user can act on.
enum class StoreFault {
    None,
    DiskFull,     // no space left on the disk
    ReadOnly,     // the file, its folder or the disk cannot be written
    Locked,       // another program holds the file
    IOError,      // the disk reported an error
    Damaged,      // the file is no sound store
    FileReplaced, // the file at the store's path is no longer the one that was opened
    Other,
};

// The fault behind an SQLite result code (primary or extended). `systemError` is the errno SQLite
// saw with it (sqlite3_system_errno), when known.
StoreFault storeFaultOfSqliteCode(int code, int systemError = 0);
