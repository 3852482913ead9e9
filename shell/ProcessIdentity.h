#pragma once

#include <QString>

// What the system tells about a running process, read from /proc.
class ProcessIdentity
{
public:
    // The process runs a program file named `programFileName` and belongs to the current user.
    static bool isProgramOfCurrentUser(qint64 pid, const QString& programFileName);
    // The file name of the program the process runs (empty when it cannot be read).
    static QString programFileName(qint64 pid);
    // The process has ended but is still there: its program can no longer be read while the
    // system gives back what it held (its memory first, its open files last).
    static bool isBeingTornDown(qint64 pid);
};
