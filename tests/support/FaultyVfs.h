#pragma once

#include <QString>

#include <sqlite3.h>

#include <memory>

namespace testsupport {

// A layer under SQLite for tests: it wraps the default VFS and, when told, makes the files below a
// path behave as a full disk, a failing disk, a read-only file system or a file whose write lock
// another program holds. While it lives it is the default VFS of the process, so every connection
// opened meanwhile (the store, its backups, migration copies) goes through it.
class FaultyVfs
{
public:
    enum class Fault { None, DiskFull, IOError, ReadOnly, Locked };

    FaultyVfs();
    ~FaultyVfs();
    FaultyVfs(const FaultyVfs&) = delete;
    FaultyVfs& operator=(const FaultyVfs&) = delete;

    // Faults touch only files whose name starts with this path (all files when empty).
    void limitTo(const QString& pathPrefix);
    // From the n-th write on (1: the next one) every write fails: "disk full", "I/O error" or "read-only".
    // A full disk also keeps the shared-memory file from growing, which SQLite reports as an I/O
    // error with the system's "no space left on device", as a real full disk does.
    // With ReadOnly, files are also opened for reading only and new files cannot be made.
    // With Locked, the write lock is held by someone else from now on (n is not used).
    void inject(Fault fault, int fromWrite = 1);
    // The cause is gone: everything works again.
    void clear();

    Fault fault() const;
    // Writes that reached the files in scope since the VFS was made.
    int writes() const;
    // Writes that failed because of the fault.
    int failedWrites() const;
    // Flushes to the disk of files in scope whose name ends with `suffix` (all files when empty).
    int syncs(const QString& suffix = {}) const;
    // The time SQLite asked to sleep for, in total (its busy waits go through this).
    qint64 sleptMicroseconds() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// Human-readable name of a fault, for test case names.
const char* faultName(FaultyVfs::Fault fault);

} // namespace testsupport
