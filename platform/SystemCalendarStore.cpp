/*
 * Gives the program a calendar store whose work is done by a library loaded at run time.
 * openSystemStore() finds the library and openModule() loads it; ModuleCalendarStore then passes
 * the calendar and event calls on to the object the library made. Change notices travel the other
 * way, through a callback that emits storeChanged(). A failure comes back as a null store with a
 * text in `error`.
 */
#include "platform/CalendarStore.h"
#include "platform/CalendarStoreModule.h"
#include "platform/ModulePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QTimer>

namespace {

// The store a module answers for, with the notices of its changes.
class ModuleCalendarStore final : public CalendarStore
{
public:
    ModuleCalendarStore() = default;

    // Nothing, with the reason, when the module is missing, is not one of ours or cannot connect.
    static std::unique_ptr<CalendarStore> open(const QString& path, QString* error)
    {
        QLibrary library(path);
        // Kept loaded: the store's code lives in it for as long as the program runs.
        library.setLoadHints(QLibrary::PreventUnloadHint);
        // resolve() loads the library if need be, so null means either that it did not load or
        // that it lacks the function. The cast checks nothing: the module has to export the
        // function with exactly this type.
        const auto openModule = reinterpret_cast<OpenCalendarStoreModule>(library.resolve(kOpenCalendarStoreModule));
        if (!openModule) {
            *error = QStringLiteral("The desktop calendar module cannot be loaded: %1").arg(library.errorString());
            return nullptr;
        }
        auto store = std::make_unique<ModuleCalendarStore>();
        // The callback needs the store's address, so the store is made before its module. The bare
        // pointer stays good when the unique_ptr moves to the caller, as the object itself stays
        // where it is.
        store->m_module.reset(openModule([store = store.get()] { Q_EMIT store->storeChanged(); }, error));
        if (!store->m_module)
            return nullptr;
        return store;
    }

    CalendarReply<QList<CalendarInfo>> calendars() override { return m_module->calendars(); }
    CalendarReply<CalendarInfo> createLocalCalendar(const QString& title) override
    {
        return m_module->createLocalCalendar(title);
    }
    CalendarReply<QList<CalendarEvent>> events(const QString& calendarIdentifier, const QDateTime& from,
                                               const QDateTime& to) override
    {
        return m_module->events(calendarIdentifier, from, to);
    }
    CalendarReply<std::optional<CalendarEvent>> event(const QString& calendarIdentifier,
                                                      const QString& eventIdentifier) override
    {
        return m_module->event(calendarIdentifier, eventIdentifier);
    }
    QString saveEvent(CalendarEvent& event) override { return m_module->saveEvent(event); }
    QString removeEvent(const QString& calendarIdentifier, const QString& eventIdentifier) override
    {
        return m_module->removeEvent(calendarIdentifier, eventIdentifier);
    }
    // The reply comes from the event loop, not from inside this call, and is dropped if the store
    // is destroyed first.
    void requestAccess(AccessReply reply) override
    {
        // The session's calendar service serves the session's own user; it has no access prompt.
        QTimer::singleShot(0, this, [reply = std::move(reply)] { reply(true, QString()); });
    }

private:
    std::unique_ptr<CalendarStoreModule> m_module;
};

} // namespace

std::unique_ptr<CalendarStore> CalendarStore::openModule(const QString& path, QString* error)
{
    // open() writes its reason without testing the pointer; the local string lets callers pass
    // null. It is copied on success too, which replaces an old text in `*error`.
    QString reason;
    std::unique_ptr<CalendarStore> store = ModuleCalendarStore::open(path, &reason);
    if (error)
        *error = reason;
    return store;
}

QString calendarStoreModulePath(const QString& programFolder)
{
#ifdef QUEXEL_CALENDAR_STORE_MODULE_NAME
    return modulePath(programFolder, QStringLiteral(QUEXEL_CALENDAR_STORE_MODULE_NAME),
                      QStringLiteral(QUEXEL_CALENDAR_STORE_MODULE_BUILT), QStringLiteral(QUEXEL_CALENDAR_STORE_BUILD_TREE));
#else
    Q_UNUSED(programFolder);
    return {};
#endif
}

std::unique_ptr<CalendarStore> CalendarStore::openSystemStore(QString* error)
{
#ifdef QUEXEL_CALENDAR_STORE_MODULE_NAME
    const QString path = calendarStoreModulePath(QCoreApplication::applicationDirPath());
    // An empty path means that no module was found. The folder in the message is worked out from
    // the program's own: /usr/bin gives /usr/lib/quexel.
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("The desktop calendar module cannot be loaded: it is not installed in %1")
                         .arg(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/quexel")));
        return nullptr;
    }
    return openModule(path, error);
#else
    if (error)
        *error = QStringLiteral("This build of Quexel cannot reach the desktop's calendars");
    return nullptr;
#endif
}
