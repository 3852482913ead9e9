/*
 * Registers an SQLite VFS that forwards to the "unix" one and, for files in scope, returns error
 * codes in place of the real work while a fault is set. vfsOpen wraps each real file in a
 * FaultyFile and gives it kFileMethods, so SQLite's later reads, writes, locks and flushes on that
 * file pass through the functions here. The VFS and the open files all point to one State, which
 * the test changes while connections are in use; its mutex and atomics cover that sharing.
 * Connections must therefore be closed before the FaultyVfs is destroyed.
 */
#include "FaultyVfs.h"

#include <QByteArray>
#include <QFile>

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <new>

namespace testsupport {

// SQLite links the vfs member into its own list instead of copying it, so a State must not move
// while registered; FaultyVfs keeps it on the heap.
struct FaultyVfs::State
{
    sqlite3_vfs vfs{};
    sqlite3_vfs* real = nullptr;
    sqlite3_vfs* previousDefault = nullptr;
    std::mutex mutex;
    QByteArray prefix;
    Fault fault = Fault::None;
    // The first write, counted from 1 since inject(), that fails.
    int failFrom = 1;
    std::atomic<int> writes{0};
    std::atomic<int> failedWrites{0};
    std::atomic<qint64> slept{0};
    int faultWrites = 0; // writes in scope since the fault was injected
    QStringList synced;  // names of the files flushed, once per flush

    // Takes the mutex, which is not recursive, so it must not be called with the lock held. A file
    // without a name is never in scope, even with an empty prefix. The match is by bytes, not by
    // folder: "/tmp/a" covers "/tmp/a.db-wal" and "/tmp/ab" alike.
    bool inScope(const char* name)
    {
        std::lock_guard lock(mutex);
        return name && (prefix.isEmpty() || std::strncmp(name, prefix.constData(), size_t(prefix.size())) == 0);
    }
    Fault currentFault()
    {
        std::lock_guard lock(mutex);
        return fault;
    }
};

namespace {

// SQLite allocates this as raw memory of szOsFile bytes and knows it only as an sqlite3_file, so
// base must stay the first member and no constructor or destructor runs by itself.
struct FaultyFile
{
    sqlite3_file base;
    FaultyVfs::State* state;
    // Decided on opening; a later limitTo() does not change it for files already open.
    bool inScope;
    QString name;
    int mappedRegions; // of the shared-memory file
    sqlite3_file* real; // allocated right behind this struct
};

FaultyFile* wrapped(sqlite3_file* file)
{
    return reinterpret_cast<FaultyFile*>(file);
}

FaultyVfs::State* stateOf(sqlite3_vfs* vfs)
{
    return static_cast<FaultyVfs::State*>(vfs->pAppData);
}

// SQLITE_OK means that the fault does not touch writes, as with None and Locked.
int writeFailure(FaultyVfs::Fault fault)
{
    switch (fault) {
    case FaultyVfs::Fault::DiskFull:
        return SQLITE_FULL;
    case FaultyVfs::Fault::IOError:
        return SQLITE_IOERR_WRITE;
    case FaultyVfs::Fault::ReadOnly:
        return SQLITE_READONLY;
    default:
        return SQLITE_OK;
    }
}

int fileClose(sqlite3_file* file)
{
    FaultyFile* f = wrapped(file);
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    // The name was built by placement new in vfsOpen and SQLite just frees the memory, so it must
    // be destroyed by hand.
    f->name.~QString();
    return rc;
}

int fileRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset)
{
    FaultyFile* f = wrapped(file);
    return f->real->pMethods->xRead(f->real, buffer, amount, offset);
}

int fileWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset)
{
    FaultyFile* f = wrapped(file);
    if (f->inScope) {
        FaultyVfs::State* state = f->state;
        // Counted before the fault is looked at, so failed writes are included.
        ++state->writes;
        int failure = SQLITE_OK;
        {
            std::lock_guard lock(state->mutex);
            const int code = writeFailure(state->fault);
            // The count rises only while a write fault is set. With failFrom at 3, writes 1 and 2
            // go through and the third and later ones fail. Count and fault are read under one
            // lock, so two threads cannot take the same number.
            if (code != SQLITE_OK && ++state->faultWrites >= state->failFrom)
                failure = code;
        }
        if (failure != SQLITE_OK) {
            ++state->failedWrites;
            // A real full disk leaves this in errno, so the fault does too.
            if (failure == SQLITE_FULL)
                errno = ENOSPC;
            return failure;
        }
    }
    return f->real->pMethods->xWrite(f->real, buffer, amount, offset);
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    FaultyFile* f = wrapped(file);
    // Shrinking a file needs no space, so a full disk does not stop it.
    if (f->inScope && f->state->currentFault() == FaultyVfs::Fault::ReadOnly)
        return SQLITE_READONLY;
    return f->real->pMethods->xTruncate(f->real, size);
}

int fileSync(sqlite3_file* file, int flags)
{
    FaultyFile* f = wrapped(file);
    const int rc = f->real->pMethods->xSync(f->real, flags);
    // Recorded only after the real flush succeeded; no fault makes a flush itself fail.
    if (f->inScope && rc == SQLITE_OK) {
        std::lock_guard lock(f->state->mutex);
        f->state->synced.append(f->name);
    }
    return rc;
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    FaultyFile* f = wrapped(file);
    return f->real->pMethods->xFileSize(f->real, size);
}

int fileLock(sqlite3_file* file, int level)
{
    FaultyFile* f = wrapped(file);
    // Reserved and higher levels are those a writer takes. A shared lock still passes, so reading
    // goes on under Locked. This covers databases with a rollback journal; the write-ahead log
    // locks through fileShmLock.
    if (f->inScope && level >= SQLITE_LOCK_RESERVED && f->state->currentFault() == FaultyVfs::Fault::Locked)
        return SQLITE_BUSY;
    return f->real->pMethods->xLock(f->real, level);
}

int fileUnlock(sqlite3_file* file, int level)
{
    FaultyFile* f = wrapped(file);
    return f->real->pMethods->xUnlock(f->real, level);
}

int fileCheckReservedLock(sqlite3_file* file, int* result)
{
    FaultyFile* f = wrapped(file);
    return f->real->pMethods->xCheckReservedLock(f->real, result);
}

int fileControl(sqlite3_file* file, int op, void* argument)
{
    FaultyFile* f = wrapped(file);
    return f->real->pMethods->xFileControl(f->real, op, argument);
}

int fileSectorSize(sqlite3_file* file)
{
    FaultyFile* f = wrapped(file);
    return f->real->pMethods->xSectorSize(f->real);
}

int fileDeviceCharacteristics(sqlite3_file* file)
{
    FaultyFile* f = wrapped(file);
    return f->real->pMethods->xDeviceCharacteristics(f->real);
}

int fileShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** memory)
{
    FaultyFile* f = wrapped(file);
    // Only growth fails. With one region mapped through this file, region 0 is still handed out
    // and region 1 is refused.
    if (f->inScope && extend && region >= f->mappedRegions && f->state->currentFault() == FaultyVfs::Fault::DiskFull) {
        ++f->state->failedWrites;
        errno = ENOSPC;
        return SQLITE_IOERR_SHMSIZE;
    }
    const int rc = f->real->pMethods->xShmMap(f->real, region, size, extend, memory);
    // Without extend, success may come with a null pointer for a region that does not exist yet;
    // that one must not count as mapped.
    if (rc == SQLITE_OK && *memory)
        f->mappedRegions = std::max(f->mappedRegions, region + 1);
    return rc;
}

int fileShmLock(sqlite3_file* file, int offset, int count, int flags)
{
    FaultyFile* f = wrapped(file);
    // Slot 0 is the write-ahead log's writer lock: another program holding it keeps every save out.
    constexpr int kWriterLock = 0;
    // Releasing the lock, and locks on other slots, still pass, so readers keep working.
    if (f->inScope && offset == kWriterLock && (flags & SQLITE_SHM_LOCK) && (flags & SQLITE_SHM_EXCLUSIVE)
        && f->state->currentFault() == FaultyVfs::Fault::Locked)
        return SQLITE_BUSY;
    return f->real->pMethods->xShmLock(f->real, offset, count, flags);
}

void fileShmBarrier(sqlite3_file* file)
{
    FaultyFile* f = wrapped(file);
    f->real->pMethods->xShmBarrier(f->real);
}

int fileShmUnmap(sqlite3_file* file, int deleteFlag)
{
    FaultyFile* f = wrapped(file);
    return f->real->pMethods->xShmUnmap(f->real, deleteFlag);
}

int fileFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** pointer)
{
    FaultyFile* f = wrapped(file);
    // Memory-mapped pages would let writes bypass the layer: none are handed out.
    Q_UNUSED(f);
    // A null pointer with SQLITE_OK tells SQLite to use xRead and xWrite for this page instead.
    Q_UNUSED(offset);
    Q_UNUSED(amount);
    *pointer = nullptr;
    return SQLITE_OK;
}

int fileUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer)
{
    FaultyFile* f = wrapped(file);
    return f->real->pMethods->xUnfetch(f->real, offset, pointer);
}

// The entries are matched by position, so their order must follow sqlite3_io_methods. Version 3 is
// what makes SQLite look at the shared-memory and fetch entries.
const sqlite3_io_methods kFileMethods = {
    3,
    fileClose,
    fileRead,
    fileWrite,
    fileTruncate,
    fileSync,
    fileSize,
    fileLock,
    fileUnlock,
    fileCheckReservedLock,
    fileControl,
    fileSectorSize,
    fileDeviceCharacteristics,
    fileShmMap,
    fileShmLock,
    fileShmBarrier,
    fileShmUnmap,
    fileFetch,
    fileUnfetch,
};

int vfsOpen(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    FaultyVfs::State* state = stateOf(vfs);
    FaultyFile* f = wrapped(file);
    // SQLite calls xClose only when this is set, so a failed open, the early return below
    // included, leaves nothing to close.
    f->base.pMethods = nullptr;
    f->state = state;
    f->inScope = state->inScope(name);
    f->mappedRegions = 0;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    if (f->inScope && state->currentFault() == FaultyVfs::Fault::ReadOnly && (flags & SQLITE_OPEN_READWRITE)) {
        // A read-only file system: nothing new can be made, what exists opens for reading.
        if (!QFile::exists(QFile::decodeName(name)))
            return SQLITE_CANTOPEN;
        // Create goes along with read-write, since SQLite allows it only together with that flag.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    const int rc = state->real->xOpen(state->real, name, f->real, flags, outFlags);
    // SQLite closes only what opened, so only an opened file gets a name to destroy on closing.
    if (f->real->pMethods) {
        new (&f->name) QString(QFile::decodeName(name));
        f->base.pMethods = &kFileMethods;
    }
    return rc;
}

int vfsDelete(sqlite3_vfs* vfs, const char* name, int syncDir)
{
    FaultyVfs::State* state = stateOf(vfs);
    // The scope is checked by name on each call, so a deletion follows the current prefix, unlike
    // a file that is already open.
    if (state->inScope(name) && state->currentFault() == FaultyVfs::Fault::ReadOnly)
        return SQLITE_IOERR_DELETE;
    return state->real->xDelete(state->real, name, syncDir);
}

int vfsAccess(sqlite3_vfs* vfs, const char* name, int flags, int* result)
{
    FaultyVfs::State* state = stateOf(vfs);
    // The real VFS is passed on as the first argument, since its functions expect their own
    // structure and not this wrapper.
    return state->real->xAccess(state->real, name, flags, result);
}

int vfsFullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    FaultyVfs::State* state = stateOf(vfs);
    return state->real->xFullPathname(state->real, name, size, out);
}

void* vfsDlOpen(sqlite3_vfs* vfs, const char* name)
{
    return stateOf(vfs)->real->xDlOpen(stateOf(vfs)->real, name);
}

void vfsDlError(sqlite3_vfs* vfs, int size, char* message)
{
    stateOf(vfs)->real->xDlError(stateOf(vfs)->real, size, message);
}

void (*vfsDlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
{
    return stateOf(vfs)->real->xDlSym(stateOf(vfs)->real, handle, symbol);
}

void vfsDlClose(sqlite3_vfs* vfs, void* handle)
{
    stateOf(vfs)->real->xDlClose(stateOf(vfs)->real, handle);
}

int vfsRandomness(sqlite3_vfs* vfs, int size, char* out)
{
    return stateOf(vfs)->real->xRandomness(stateOf(vfs)->real, size, out);
}

int vfsSleep(sqlite3_vfs* vfs, int microseconds)
{
    FaultyVfs::State* state = stateOf(vfs);
    // Adds the time asked for, not the time the real sleep reports.
    state->slept += microseconds;
    return state->real->xSleep(state->real, microseconds);
}

int vfsCurrentTime(sqlite3_vfs* vfs, double* now)
{
    return stateOf(vfs)->real->xCurrentTime(stateOf(vfs)->real, now);
}

int vfsGetLastError(sqlite3_vfs* vfs, int size, char* out)
{
    return stateOf(vfs)->real->xGetLastError(stateOf(vfs)->real, size, out);
}

int vfsCurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now)
{
    return stateOf(vfs)->real->xCurrentTimeInt64(stateOf(vfs)->real, now);
}

} // namespace

FaultyVfs::FaultyVfs() : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    // Looked up before this VFS registers itself, or it would find itself; the destructor puts it
    // back.
    s.previousDefault = sqlite3_vfs_find(nullptr);
    // Found by name, so the layer sits right on the unix VFS whatever the default is at the
    // moment.
    s.real = sqlite3_vfs_find("unix");
    s.vfs.iVersion = 2;
    // SQLite allocates this much for each file: the wrapper, then the real file's own structure
    // right behind it.
    s.vfs.szOsFile = int(sizeof(FaultyFile)) + s.real->szOsFile;
    s.vfs.mxPathname = s.real->mxPathname;
    s.vfs.zName = "quexel-faulty";
    s.vfs.pAppData = &s;
    s.vfs.xOpen = vfsOpen;
    s.vfs.xDelete = vfsDelete;
    s.vfs.xAccess = vfsAccess;
    s.vfs.xFullPathname = vfsFullPathname;
    s.vfs.xDlOpen = vfsDlOpen;
    s.vfs.xDlError = vfsDlError;
    s.vfs.xDlSym = vfsDlSym;
    s.vfs.xDlClose = vfsDlClose;
    s.vfs.xRandomness = vfsRandomness;
    s.vfs.xSleep = vfsSleep;
    s.vfs.xCurrentTime = vfsCurrentTime;
    s.vfs.xGetLastError = vfsGetLastError;
    s.vfs.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    // The 1 makes it the default, so connections that name no VFS use it.
    sqlite3_vfs_register(&s.vfs, 1);
}

FaultyVfs::~FaultyVfs()
{
    // Must come first: SQLite's list would otherwise keep pointing into the State freed after this
    // body.
    sqlite3_vfs_unregister(&m_state->vfs);
    if (m_state->previousDefault)
        sqlite3_vfs_register(m_state->previousDefault, 1);
}

void FaultyVfs::limitTo(const QString& pathPrefix)
{
    std::lock_guard lock(m_state->mutex);
    // Encoded as file names are, because the comparison is made on the bytes SQLite passes.
    m_state->prefix = QFile::encodeName(pathPrefix);
}

void FaultyVfs::inject(Fault fault, int fromWrite)
{
    std::lock_guard lock(m_state->mutex);
    m_state->fault = fault;
    m_state->failFrom = fromWrite;
    // Restarts the count for fromWrite at this call. Files already open feel the fault as well,
    // and the totals of writes() and failedWrites() run on.
    m_state->faultWrites = 0;
}

void FaultyVfs::clear()
{
    inject(Fault::None);
}

FaultyVfs::Fault FaultyVfs::fault() const
{
    return m_state->currentFault();
}

int FaultyVfs::writes() const
{
    return m_state->writes;
}

int FaultyVfs::failedWrites() const
{
    // Includes the refused growth of shared-memory files, which writes() does not count.
    return m_state->failedWrites;
}

int FaultyVfs::syncs(const QString& suffix) const
{
    std::lock_guard lock(m_state->mutex);
    int count = 0;
    // Every name ends with an empty suffix, so that counts all flushes; "-wal" counts those of
    // write-ahead logs.
    for (const QString& name : m_state->synced)
        count += name.endsWith(suffix) ? 1 : 0;
    return count;
}

qint64 FaultyVfs::sleptMicroseconds() const
{
    return m_state->slept;
}

const char* faultName(FaultyVfs::Fault fault)
{
    switch (fault) {
    case FaultyVfs::Fault::None:
        return "none";
    case FaultyVfs::Fault::DiskFull:
        return "disk full";
    case FaultyVfs::Fault::IOError:
        return "I/O error";
    case FaultyVfs::Fault::ReadOnly:
        return "read-only";
    case FaultyVfs::Fault::Locked:
        return "locked";
    }
    // Reached only by a value outside the enumeration. With no default label, a compiler can warn
    // when a new fault has no name here.
    return "?";
}

} // namespace testsupport
