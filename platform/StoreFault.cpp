#include "platform/StoreFault.h"

#include <sqlite3.h>

#include <cerrno>

StoreFault storeFaultOfSqliteCode(int code, int systemError)
{
    // A full disk is an I/O error where SQLite grows a file other than by a plain write (its
    // shared-memory file, a file extended ahead of its writes): the system's own reason tells.
    if ((code & 0xff) == SQLITE_IOERR) {
        if (systemError == ENOSPC || systemError == EDQUOT)
            return StoreFault::DiskFull;
        if (systemError == EROFS)
            return StoreFault::ReadOnly;
    }
    switch (code & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW:
        return StoreFault::None;
    case SQLITE_FULL:
        return StoreFault::DiskFull;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return StoreFault::ReadOnly;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
    case SQLITE_PROTOCOL: // the write-ahead log's locks stayed taken by others
        return StoreFault::Locked;
    case SQLITE_IOERR:
        return StoreFault::IOError;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return StoreFault::Damaged;
    default:
        return StoreFault::Other;
    }
}
