#pragma once

#include "platform/CalendarStore.h"

#include <functional>

// The desktop's calendar store is reached through a module of its own, opened at the first use of
// calendar sync: its client libraries (the calendar service's, GLib's object system and theirs)
// are neither loaded nor relocated at a start of the program. The module shares no code of the
// program: it answers through this interface, which has no part in Qt's object system, and the
// program wraps it in a CalendarStore.
class CalendarStoreModule
{
public:
    virtual ~CalendarStoreModule() = default;

    virtual CalendarReply<QList<CalendarInfo>> calendars() = 0;
    virtual CalendarReply<CalendarInfo> createLocalCalendar(const QString& title) = 0;
    virtual CalendarReply<QList<CalendarEvent>> events(const QString& calendarIdentifier, const QDateTime& from,
                                                       const QDateTime& to) = 0;
    virtual CalendarReply<std::optional<CalendarEvent>> event(const QString& calendarIdentifier,
                                                              const QString& eventIdentifier) = 0;
    virtual QString saveEvent(CalendarEvent& event) = 0;
    virtual QString removeEvent(const QString& calendarIdentifier, const QString& eventIdentifier) = 0;
};

// The module's one exported function: connects to the store and calls `changed` on the main thread
// whenever anything in the store changed; nothing, with the reason in `error`, when it cannot.
using OpenCalendarStoreModule = CalendarStoreModule* (*)(const std::function<void()>& changed, QString* error);
inline constexpr char kOpenCalendarStoreModule[] = "quexel_open_calendar_store";

// Where the module is for a program that runs from `programFolder`: in lib/quexel beside the bin
// folder of an installed program; for a program run from the build tree that made the module,
// where that build put it. Empty when neither holds: an installed program loads no module from
// outside its installation.
QString calendarStoreModulePath(const QString& programFolder);
