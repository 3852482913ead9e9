#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

// One calendar of the desktop's calendar store.
struct CalendarInfo
{
    QString identifier;
    QString title;
    bool allowsContentModifications = false;
};

// One event as calendar sync reads and writes it. An event not saved yet has no identifier; the
// store gives it one when it is first saved.
struct CalendarEvent
{
    QString identifier;
    QString calendarIdentifier;
    QString title;
    QString notes; // null: the event has none
    QDateTime start;
    QDateTime end;
    bool allDay = false;
    QUrl url;
};

// What a read of the calendar store gave: the value, or, when the store could not answer, why.
// A store that cannot be reached is not the same as one without calendars or events: calendar
// sync drops a couple or trashes an item only on an answer.
template <class T> struct CalendarReply
{
    T value{};
    QString error; // empty when the store answered

    bool failed() const { return !error.isEmpty(); }
    static CalendarReply failure(const QString& error) { return CalendarReply{T{}, error}; }
};

// The desktop's calendar store: its calendars and their events, written one at a time (each save
// or removal reaches the store at once), with a notice whenever anything in it changed, made by
// this program or any other. All calls on the main thread.
class CalendarStore : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Event calendars, writable or not.
    virtual CalendarReply<QList<CalendarInfo>> calendars() = 0;
    // A new event calendar with that title in the store's calendars of this computer.
    virtual CalendarReply<CalendarInfo> createLocalCalendar(const QString& title) = 0;
    // The events of one calendar that overlap the range from `from` to `to`.
    virtual CalendarReply<QList<CalendarEvent>> events(const QString& calendarIdentifier, const QDateTime& from,
                                                       const QDateTime& to) = 0;
    // One event by its identifier, wherever its dates lie; nothing when the calendar has no such event.
    virtual CalendarReply<std::optional<CalendarEvent>> event(const QString& calendarIdentifier,
                                                              const QString& eventIdentifier) = 0;
    // Adds the event to its calendar (no identifier yet: the store gives it one) or replaces the
    // event's fields, keeping what calendar sync does not carry (alarms, attendees). Returns the
    // error, empty on success.
    virtual QString saveEvent(CalendarEvent& event) = 0;
    virtual QString removeEvent(const QString& calendarIdentifier, const QString& eventIdentifier) = 0;

    // Asks for access to the events; the answer may come later, on the main thread.
    using AccessReply = std::function<void(bool granted, const QString& error)>;
    virtual void requestAccess(AccessReply reply) = 0;

    // The desktop's own store, or nothing, with the reason, where this build or this session has
    // none: calendar sync is then unavailable.
    static std::unique_ptr<CalendarStore> openSystemStore(QString* error);
    // The store of the calendar module at `path` (see CalendarStoreModule.h); nothing, with the
    // reason, when the file is missing or not such a module, or the module cannot connect.
    static std::unique_ptr<CalendarStore> openModule(const QString& path, QString* error);

Q_SIGNALS:
    void storeChanged();
};
