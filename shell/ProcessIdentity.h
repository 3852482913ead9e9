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
};
