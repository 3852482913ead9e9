#pragma once

#include <QDateTime>

// The wall clock. Whatever waits for or stamps a time reads it through this (resubmission waits,
// the server clock), so that tests can move time on without waiting.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;

    // The system's clock, shared by the whole program.
    static const Clock& system();
};
