#pragma once

#include "platform/CalendarStore.h"
#include "webapps/EventManager.h"

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <optional>

class CalendarEventLinks;
class CalendarSyncHost;
class MyDocument;
class Scheduler;
class TODOItem;
class TODOList;
class UserDefaults;
struct Notification;

// Two-way sync of projects, and of the inbox, with calendars of the desktop's calendar store.
// A couple joins one calendar with one project (or the inbox, project key 0); every event of the
// calendar inside the sync window becomes an item of the project, every item of the project in
// the window becomes an event, edits travel both ways, an event deleted in the calendar trashes
// its item and an item trashed or deleted here removes its event.
//
// The controller keeps the couples in the user defaults, decides when to run (2.5 s after the
// last change of the calendar store, 2.5 s after the last notice of changed items of a coupled
// project) and runs the import, export and merge steps; EventManager does the work per item.
// The program makes one controller, on the main thread, where everything here runs.
class iCalController : public QObject
{
    Q_OBJECT
public:
    static const QString kICalControllerDictionary; // the couples: calendar identifier -> project key
    static constexpr std::chrono::milliseconds kRunDelay{2500};
    static constexpr std::chrono::milliseconds kStatusDelay{1000};

    iCalController(MyDocument& document, EventManager& eventManager, UserDefaults& defaults, CalendarSyncHost& host,
                   Scheduler& scheduler, QObject* parent = nullptr);
    ~iCalController() override;

    // ---- Observation ----
    // With at least one couple: the first time in the life of the process a full sync runs at
    // once; then the calendar store's and the item loops' notices are heard.
    void startObservingCalendarNotifications();
    void stopObservingCalendarNotifications();
    bool isObserving() const { return m_observing; }

    // ---- Couples ----
    std::optional<QVariantMap> getSynchronizedCouples() const;
    // Couples the project (the inbox for none) with the calendar, in place of the calendar's
    // earlier couple and of the project's earlier calendar, merges the two and starts observing.
    void addSynchronisationBetweenProject(TODOList* project, const CalendarInfo& calendar);
    void removeSynchronisationOfProject(const TODOList* project);
    void removeSynchronisationOfProjectIdentifier(qint64 projectKey);
    void removeSynchronisationOfCalendarIdentifier(const QString& calendarIdentifier);
    // At sign-out: no couples, no links between items and events, nothing waiting for export.
    void cleanSynchronisation();

    // Active projects that are on the sync server: only these can be coupled.
    QList<TODOList*> projects() const;
    // The calendars a project can be coupled with: the writable ones. Where there are none, the
    // calendar "Quexel" is made in this computer's calendars and every calendar is listed.
    CalendarReply<QList<CalendarInfo>> calendars();

    // Lookups that drop the couple they find stale. A calendar's couple goes only when the store
    // lists its calendars and that calendar is not among them; a store that does not answer, or
    // lists none, keeps every couple (the run then says so in the status bar).
    std::optional<CalendarInfo> getCalendarWithIdentifier(const QString& calendarIdentifier);
    TODOList* getProjectWithIdentifier(qint64 projectKey);
    std::optional<CalendarInfo> getCalendarWithProjectIdentifier(qint64 projectKey);
    std::optional<qint64> getProjectIdentifierWithCalendarIdentifier(const QString& calendarIdentifier) const;
    TODOList* getProjectWithCalendarIdentifier(const QString& calendarIdentifier);

    // ---- Runs: each shows its text at once and its closing text a second after it ends ----
    void sync();
    void importAllCouples();
    void exportProjectsWithIdentifiers(const QList<qint64>& projectKeys);
    void mergeProject(TODOList* project, const CalendarInfo& calendar);

private:
    struct PendingRun
    {
        quint64 generation = 0; // a wait of an older generation was replaced
    };

    void writeCouples(const QVariantMap& couples);
    QList<qint64> coupledProjectKeys() const;
    void beginRun(const QString& text);
    void endRun(const QString& text);
    void reloadTablesOnMainThreadWithMessage(const QString& text);
    void runAfterDelay(PendingRun& run, void (iCalController::*handler)());

    void importFromCalendar(const std::optional<CalendarInfo>& calendar, TODOList* project);
    void exportProject(TODOList* project, const std::optional<CalendarInfo>& calendar);
    void mergeBetweenProject(TODOList* project, const CalendarInfo& calendar);

    void eventsChanged();
    void handlerToImport();
    void itemUpdater(const Notification& notification);
    void handlerToExport();
    bool isNewVersion(const TODOItem& item) const;

    MyDocument& m_document;
    EventManager& m_events;
    CalendarEventLinks& m_links;
    UserDefaults& m_defaults;
    CalendarSyncHost& m_host;
    Scheduler& m_scheduler;

    bool m_observing = false;
    bool m_hasSynced = false;
    QList<int> m_observerTokens;
    QMetaObject::Connection m_storeConnection;
    PendingRun m_importRun;
    PendingRun m_exportRun;
    QList<qint64> m_projectsIdentifierToExport;
    // The version and timestamp of each item (by object URI) when it last queued its project for
    // export; an item that is gone leaves it after the export.
    QHash<QUrl, std::pair<qint64, qint64>> m_lastQueued;
};
