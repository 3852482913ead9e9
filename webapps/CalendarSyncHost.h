#pragma once

#include <QString>

// What calendar sync asks of the rest of the program: whether the user is in the middle of an
// edit (the REST client's editing hold), whether the program is quitting, and the main window's
// status bar. The program's wiring hands in the real ones; tests hand in a stand-in.
class CalendarSyncHost
{
public:
    virtual ~CalendarSyncHost() = default;
    virtual bool hasObjectsBeingEdited() const = 0;
    virtual bool isTerminating() const = 0;
    virtual void setStatusBarMessage(const QString& text) = 0;
};
