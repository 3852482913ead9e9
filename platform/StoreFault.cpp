#include "platform/StoreFault.h"

#include <sqlite3.h>

StoreFault storeFaultOfSqliteCode(int code)
{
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
