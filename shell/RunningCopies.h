#pragma once

#include <QtGlobal>

#include <optional>

// Another running copy of the program for the same user.
struct OtherCopy
{
    qint64 pid = 0;
};

// Finds another running copy of the program and asks it to quit. `requestQuit` is the polite
// request, `forceQuit` ends the process; both tell whether the request was accepted.
class RunningCopies
{
public:
    virtual ~RunningCopies() = default;
    virtual std::optional<OtherCopy> findOtherCopy() = 0;
    virtual bool requestQuit(const OtherCopy& copy) = 0;
    virtual bool forceQuit(const OtherCopy& copy) = 0;
};
