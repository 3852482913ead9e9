/*
 * Keeps projects and the inbox in step with calendars, using a stored map from calendar identifier
 * to project key. Notices from the calendar store lead to an import of all couples, and notices of
 * changed items queue their projects for export; both wait until things are quiet and nothing is
 * being edited. Each run resolves project and calendar from the couple, lets the EventManager
 * register events and items, applies the changes and saves the links between them. The lookups
 * remove stale couples as they go, and observation stops when a removal leaves none.
 */
#include "webapps/iCalController.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/Predicate.h"
#include "platform/UserDefaults.h"
#include "sync/ItemUpdaterLoop.h"
#include "platform/Scheduler.h"
#include "webapps/CalendarEventLinks.h"
#include "webapps/CalendarSyncHost.h"

const QString iCalController::kICalControllerDictionary = QStringLiteral("kICalControllerDictionary");

namespace {

const QString kSyncing = QStringLiteral("Syncing Calendar ...");
const QString kDoneSync = QStringLiteral("Done Sync Calendar");
const QString kImporting = QStringLiteral("Importing your items from the calendar...");
const QString kDoneImporting = QStringLiteral("Done importing from calendar");
const QString kExporting = QStringLiteral("Exporting your items to the calendar...");
const QString kDoneExporting = QStringLiteral("Done exporting to calendar");
const QString kMerging = QStringLiteral("Syncing between %1 Project and %2 Calendar");
const QString kInbox = QStringLiteral("Inbox");
const QString kDefaultCalendarTitle = QStringLiteral("Quexel");
const QString kUnanswered = QStringLiteral("Calendar sync could not read your calendars: %1");
const QString kNoCalendarsListed = QStringLiteral("the calendar store lists no calendars");

// A null project stands for the inbox, which has no state or server ID of its own and therefore
// always passes.
bool isActiveOnServer(const TODOList* project)
{
    return !project || (project->state() == 0 && project->id_() > 0);
}

} // namespace

// Only references are kept, so every object passed in must outlive the controller. The links are
// the EventManager's own, so both classes work on one set. Nothing runs until observation is
// started.
iCalController::iCalController(MyDocument& document, EventManager& eventManager, UserDefaults& defaults,
                               CalendarSyncHost& host, Scheduler& scheduler, QObject* parent)
    : QObject(parent),
      m_document(document),
      m_events(eventManager),
      m_links(eventManager.links()),
      m_defaults(defaults),
      m_host(host),
      m_scheduler(scheduler)
{
}

// The notification handlers capture this, so they must be removed before the object goes.
iCalController::~iCalController()
{
    stopObservingCalendarNotifications();
}

// ---- Observation ----

void iCalController::startObservingCalendarNotifications()
{
    if (m_observing || coupledProjectKeys().isEmpty())
        return;
    // The flag is not reset when observation stops or the user signs out, so a later start goes
    // straight to listening. The observers are attached after this sync, so notices sent
    // synchronously while it runs do not schedule further runs.
    if (!m_hasSynced) {
        m_hasSynced = true;
        sync();
        if (coupledProjectKeys().isEmpty()) // the sync dropped every couple
            return;
    }
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const QString& name : {kNotificationItemUpdaterLooped, kNotificationInboxUpdaterLooped})
        m_observerTokens.append(
            center.addObserver(this, name, [this](const Notification& notification) { itemUpdater(notification); }));
    m_storeConnection = connect(&m_events.eventStore(), &CalendarStore::storeChanged, this, &iCalController::eventsChanged);
    m_observing = true;
}

// Runs that are already waiting are not cancelled. With no couples left, a waiting import has
// nothing to loop over.
void iCalController::stopObservingCalendarNotifications()
{
    if (!m_observing)
        return;
    for (int token : std::as_const(m_observerTokens))
        NotificationCenter::defaultCenter().removeObserver(token);
    m_observerTokens.clear();
    disconnect(m_storeConnection);
    m_observing = false;
}

// ---- Couples ----

std::optional<QVariantMap> iCalController::getSynchronizedCouples() const
{
    // No stored value gives nullopt, as after sign-out. Removing the last couple one by one leaves
    // an empty map instead, so callers treat both as no couples.
    if (!m_defaults.contains(kICalControllerDictionary))
        return std::nullopt;
    return m_defaults.value(kICalControllerDictionary).toMap();
}

void iCalController::writeCouples(const QVariantMap& couples)
{
    m_defaults.setValue(kICalControllerDictionary, couples);
}

// Returns a separate list, so a run can loop over it while the lookups inside the loop remove
// couples from the defaults.
QList<qint64> iCalController::coupledProjectKeys() const
{
    QList<qint64> keys;
    for (const QVariant& value : getSynchronizedCouples().value_or(QVariantMap()))
        if (!keys.contains(value.toLongLong()))
            keys.append(value.toLongLong());
    return keys;
}

// Keeps the relation one to one. With A coupled to 5 and B to 7, coupling project 5 with B first
// erases A, then insert overwrites B's 7 with 5, which leaves project 7 without a calendar.
void iCalController::addSynchronisationBetweenProject(TODOList* project, const CalendarInfo& calendar)
{
    const qint64 key = EventManager::projectKey(project);
    QVariantMap couples = getSynchronizedCouples().value_or(QVariantMap());
    // One calendar per project: a new calendar takes the place of the one coupled before.
    for (auto couple = couples.begin(); couple != couples.end();)
        couple = couple.value().toLongLong() == key ? couples.erase(couple) : std::next(couple);
    couples.insert(calendar.identifier, key);
    // Must be stored before observation starts, which does nothing while no couple is found.
    writeCouples(couples);
    mergeProject(project, calendar);
    startObservingCalendarNotifications();
}

void iCalController::removeSynchronisationOfProject(const TODOList* project)
{
    removeSynchronisationOfProjectIdentifier(EventManager::projectKey(project));
}

// Key 0 removes the inbox's couple. The defaults are written only when something matched, but
// observation is stopped whenever the map is empty.
void iCalController::removeSynchronisationOfProjectIdentifier(qint64 projectKey)
{
    QVariantMap couples = getSynchronizedCouples().value_or(QVariantMap());
    bool removed = false;
    for (auto couple = couples.begin(); couple != couples.end();) {
        const bool matches = couple.value().toLongLong() == projectKey;
        removed = removed || matches;
        couple = matches ? couples.erase(couple) : std::next(couple);
    }
    if (removed)
        writeCouples(couples);
    if (couples.isEmpty())
        stopObservingCalendarNotifications();
}

void iCalController::removeSynchronisationOfCalendarIdentifier(const QString& calendarIdentifier)
{
    if (calendarIdentifier.isEmpty())
        return;
    QVariantMap couples = getSynchronizedCouples().value_or(QVariantMap());
    if (couples.remove(calendarIdentifier) > 0)
        writeCouples(couples);
    if (couples.isEmpty())
        stopObservingCalendarNotifications();
}

// Stopping leaves a waiting export in place; because the queue is emptied, that export finds
// nothing to do when its time comes.
void iCalController::cleanSynchronisation()
{
    m_defaults.removeValue(kICalControllerDictionary);
    stopObservingCalendarNotifications();
    // Nothing of the signed-out user's may reach the calendars of the next one.
    m_projectsIdentifierToExport.clear();
    m_lastQueued.clear();
    m_links.clear();
    m_links.save();
}

// The filter is the same test as isActiveOnServer makes for a project. The inbox is not in this
// list, as it has no project object.
QList<TODOList*> iCalController::projects() const
{
    return m_document.getAllProjectsWithFilter(Predicate::key(QStringLiteral("state")) == 0
                                               && Predicate::key(QStringLiteral("id_")) > 0);
}

CalendarReply<QList<CalendarInfo>> iCalController::calendars()
{
    CalendarStore& store = m_events.eventStore();
    const CalendarReply<QList<CalendarInfo>> all = store.calendars();
    if (all.failed())
        return all;
    QList<CalendarInfo> writable;
    for (const CalendarInfo& calendar : all.value)
        if (calendar.allowsContentModifications)
            writable.append(calendar);
    if (!writable.isEmpty())
        return {writable, {}};
    // Failing to make it changes nothing: the next request tries again.
    store.createLocalCalendar(kDefaultCalendarTitle);
    return store.calendars();
}

std::optional<CalendarInfo> iCalController::getCalendarWithIdentifier(const QString& calendarIdentifier)
{
    const CalendarReply<QList<CalendarInfo>> listed = m_events.eventStore().calendars();
    if (listed.failed() || listed.value.isEmpty()) {
        // Noted so that endRun can show it in place of the normal closing text. The couple stays,
        // because no answer does not prove that the calendar is gone.
        m_events.noteUnanswered(listed.failed() ? listed.error : kNoCalendarsListed);
        return std::nullopt;
    }
    for (const CalendarInfo& calendar : listed.value)
        if (calendar.identifier == calendarIdentifier)
            return calendar;
    removeSynchronisationOfCalendarIdentifier(calendarIdentifier);
    return std::nullopt;
}

// A null result has two meanings: the inbox for key 0, or a project that was not found, whose
// couple has then been removed. Callers tell them apart by looking up the calendar afterwards.
TODOList* iCalController::getProjectWithIdentifier(qint64 projectKey)
{
    if (projectKey == 0)
        return nullptr;
    for (TODOList* project : projects())
        if (project->id_() == projectKey)
            return project;
    // Deleted, left, or never on the server.
    removeSynchronisationOfProjectIdentifier(projectKey);
    return nullptr;
}

// The loop walks a local copy of the map, so the lookup may remove the couple from the defaults
// without disturbing it.
std::optional<CalendarInfo> iCalController::getCalendarWithProjectIdentifier(qint64 projectKey)
{
    const QVariantMap couples = getSynchronizedCouples().value_or(QVariantMap());
    for (auto couple = couples.constBegin(); couple != couples.constEnd(); ++couple)
        if (couple.value().toLongLong() == projectKey)
            return getCalendarWithIdentifier(couple.key());
    return std::nullopt;
}

std::optional<qint64> iCalController::getProjectIdentifierWithCalendarIdentifier(const QString& calendarIdentifier) const
{
    const QVariantMap couples = getSynchronizedCouples().value_or(QVariantMap());
    const auto couple = couples.constFind(calendarIdentifier);
    if (couple == couples.constEnd())
        return std::nullopt;
    return couple.value().toLongLong();
}

// Null means either that the calendar is not coupled, that its project is gone, or that it belongs
// to the inbox.
TODOList* iCalController::getProjectWithCalendarIdentifier(const QString& calendarIdentifier)
{
    const std::optional<qint64> key = getProjectIdentifierWithCalendarIdentifier(calendarIdentifier);
    return key ? getProjectWithIdentifier(*key) : nullptr;
}

// ---- Runs ----

void iCalController::beginRun(const QString& text)
{
    // Cleared at the start so that the closing text reports only what went unanswered in this run.
    m_events.clearUnanswered();
    m_host.setStatusBarMessage(text);
}

// The links are saved once for the whole run, not after each item.
void iCalController::endRun(const QString& text)
{
    m_links.save();
    const QString unanswered = m_events.unanswered();
    reloadTablesOnMainThreadWithMessage(unanswered.isEmpty() ? text : kUnanswered.arg(unanswered));
}

void iCalController::reloadTablesOnMainThreadWithMessage(const QString& text)
{
    m_scheduler.callAfter(kStatusDelay, this, [this, text] {
        if (!m_host.isTerminating())
            m_host.setStatusBarMessage(text);
    });
}

void iCalController::sync()
{
    beginRun(kSyncing);
    for (qint64 key : coupledProjectKeys()) {
        // The project must be looked up before the calendar. For a stale key this returns null and
        // removes the couple, so the calendar lookup then finds nothing and both steps return. The
        // other way round, the null project would be taken for the inbox and the calendar's events
        // would land there.
        TODOList* project = getProjectWithIdentifier(key);
        const std::optional<CalendarInfo> calendar = getCalendarWithProjectIdentifier(key);
        // Import comes first, so the export works on items that already hold the calendar's
        // changes.
        importFromCalendar(calendar, project);
        exportProject(project, calendar);
    }
    endRun(kDoneSync);
}

void iCalController::importAllCouples()
{
    beginRun(kImporting);
    for (qint64 key : coupledProjectKeys()) {
        // Kept as its own statement because C++ does not fix the order in which arguments are
        // evaluated, and the project lookup has to come first.
        TODOList* project = getProjectWithIdentifier(key);
        importFromCalendar(getCalendarWithProjectIdentifier(key), project);
    }
    endRun(kDoneImporting);
}

// A key may have lost its couple while the export was waiting; the calendar lookup then gives
// nothing and that project is skipped.
void iCalController::exportProjectsWithIdentifiers(const QList<qint64>& projectKeys)
{
    beginRun(kExporting);
    for (qint64 key : projectKeys) {
        TODOList* project = getProjectWithIdentifier(key);
        exportProject(project, getCalendarWithProjectIdentifier(key));
    }
    endRun(kDoneExporting);
}

void iCalController::mergeProject(TODOList* project, const CalendarInfo& calendar)
{
    // The two-argument form fills both places in one pass, so a project name that itself contains
    // %2 is not replaced again.
    beginRun(kMerging.arg(project ? project->name() : kInbox, calendar.title));
    mergeBetweenProject(project, calendar);
    endRun(kDoneSync);
}

// ---- Steps ----

void iCalController::importFromCalendar(const std::optional<CalendarInfo>& calendar, TODOList* project)
{
    // Without the calendar's events nothing may be concluded, as every linked item would look as
    // if its event had been deleted.
    if (!calendar || !m_events.registerEventsForCalendar(calendar->identifier))
        return;
    const QString& calendarIdentifier = calendar->identifier;
    m_events.registerItemsForProject(project, calendarIdentifier);

    // The items of this calendar's events, by event; what is left after the events were applied
    // lost its event from the window.
    QHash<QString, TODOItem*> withoutEvent;
    // Only items linked to this very calendar are collected. Items without a link, or linked to
    // another calendar, can therefore not be trashed below.
    for (TODOItem* item : m_events.itemsForProject(project)) {
        const std::optional<CalendarEventLinks::Link> link = m_links.linkOfItem(item);
        if (link && link->calendarIdentifier == calendarIdentifier)
            withoutEvent.insert(link->eventIdentifier, item);
    }
    // Suppose items are linked to e1, e2 and e3 and the window holds e1 and e4. e1 updates its
    // item, e4 is applied as an event without a linked item, and e2 and e3 remain to be looked up
    // one by one.
    for (const CalendarEvent& event : m_events.eventsForCalendar(calendarIdentifier)) {
        m_events.updateItemForEvent(event, project, calendarIdentifier);
        withoutEvent.remove(event.identifier);
    }
    for (auto entry = withoutEvent.constBegin(); entry != withoutEvent.constEnd(); ++entry) {
        TODOItem* item = entry.value();
        CalendarEvent moved;
        switch (m_events.lookUpEvent(calendarIdentifier, entry.key(), &moved)) {
        case EventManager::Lookup::Found: // moved out of the window in the calendar: the item follows
            // An item that already matches the event is not written, so it does not count as
            // changed.
            if (!EventManager::isItem(*item, moved))
                EventManager::updateItem(*item, moved);
            break;
        case EventManager::Lookup::Missing: // deleted in the calendar
            // State 2 marks the item as trashed. The link goes too, since the event it points to
            // no longer exists.
            item->setState(2);
            m_links.unlinkItem(item);
            break;
        // No answer is not a deletion: the item and its link stay as they are, and a later import
        // asks again.
        case EventManager::Lookup::Unanswered:
            break;
        }
    }
}

void iCalController::exportProject(TODOList* project, const std::optional<CalendarInfo>& calendar)
{
    // The store is asked last, so a project that cannot be exported costs no request. A null
    // project passes as the inbox.
    if (!calendar || !isActiveOnServer(project) || !m_events.registerEventsForCalendar(calendar->identifier))
        return;
    m_events.registerItemsForProject(project, calendar->identifier);
    // Events of trashed or deleted items go first, then the remaining items are written to their
    // events.
    m_events.deleteEventsOfDeletedItems(project, calendar->identifier);
    for (TODOItem* item : m_events.itemsForProject(project))
        m_events.updateEventForItem(item, calendar->identifier);
}

// Joins both sides without the import's search for lost events, so an item whose event is missing
// is not trashed here. Events are applied before the items are read, and one registration of each
// serves both directions.
void iCalController::mergeBetweenProject(TODOList* project, const CalendarInfo& calendar)
{
    if (!m_events.registerEventsForCalendar(calendar.identifier))
        return;
    m_events.registerItemsForProject(project, calendar.identifier);
    if (!isActiveOnServer(project))
        return;
    for (const CalendarEvent& event : m_events.eventsForCalendar(calendar.identifier))
        m_events.updateItemForEvent(event, project, calendar.identifier);
    m_events.deleteEventsOfDeletedItems(project, calendar.identifier);
    for (TODOItem* item : m_events.itemsForProject(project))
        m_events.updateEventForItem(item, calendar.identifier);
}

// ---- Triggers ----

void iCalController::runAfterDelay(PendingRun& run, void (iCalController::*handler)())
{
    // Each call makes earlier waits void. With changes at 0 s and 1 s, the first wait ends at 2.5
    // s holding generation 1, finds 2 and does nothing; the second ends at 3.5 s and runs the
    // handler. The callback holds run by reference, so it must be a member and not a local. Import
    // and export have separate counters and so do not cancel each other.
    const quint64 generation = ++run.generation;
    m_scheduler.callAfter(kRunDelay, this, [this, &run, generation, handler] {
        if (run.generation == generation)
            (this->*handler)();
    });
}

// Whichever calendar changed, the run that follows imports every couple.
void iCalController::eventsChanged()
{
    runAfterDelay(m_importRun, &iCalController::handlerToImport);
}

void iCalController::handlerToImport()
{
    // Never under the user's hands: the import waits until the edit is over.
    if (m_host.hasObjectsBeingEdited()) {
        runAfterDelay(m_importRun, &iCalController::handlerToImport);
        return;
    }
    importAllCouples();
}

// Items are only recorded here and their projects queued; the events are written later by
// handlerToExport. URIs that no longer lead to an item are skipped.
void iCalController::itemUpdater(const Notification& notification)
{
    const QStringList uris = notification.userInfo.value(ItemUpdaterLoopObjectIDsKey).toStringList();
    if (uris.isEmpty())
        return;
    const QList<qint64> coupled = coupledProjectKeys();
    for (const QString& uri : uris) {
        TODOItem* item = TODOItem::findWithObjectID(QUrl(uri), m_document.managedObjectContext());
        if (!item)
            continue;
        const TODOList* project = item->list();
        const qint64 key = EventManager::projectKey(project);
        // A project that is not yet on the server must be refused before its key is used, because
        // a key of 0 would be mistaken for the inbox.
        if ((project && key <= 0) || !coupled.contains(key) || !isNewVersion(*item))
            continue;
        // An item with an event queues its project also when its dates left the window, so that
        // its event follows it.
        if (!m_events.isRelevantItem(*item) && !m_links.linkOfItem(item))
            continue;
        // Recorded when the item queues its project, not when the export is done, so a repeated
        // notice of the same state adds nothing.
        m_lastQueued.insert(item->objectID(), {item->versionID(), item->timestamp()});
        if (!m_projectsIdentifierToExport.contains(key))
            m_projectsIdentifierToExport.append(key);
    }
    // The wait starts again even when no project was added; the handler returns early if the queue
    // is empty.
    runAfterDelay(m_exportRun, &iCalController::handlerToExport);
}

// With version 7 and timestamp 100 recorded, (7, 100) and (7, 90) are not new, while (7, 120) and
// (8, 100) are. Any other version counts, but the timestamp must be later.
bool iCalController::isNewVersion(const TODOItem& item) const
{
    const auto last = m_lastQueued.constFind(item.objectID());
    if (last == m_lastQueued.constEnd())
        return true;
    return item.versionID() != last->first || item.timestamp() > last->second;
}

void iCalController::handlerToExport()
{
    // While something is being edited, the queue is kept and the check is repeated after another
    // 2.5 s.
    if (m_host.hasObjectsBeingEdited()) {
        runAfterDelay(m_exportRun, &iCalController::handlerToExport);
        return;
    }
    if (m_projectsIdentifierToExport.isEmpty())
        return;
    // Copied and emptied before the run, so that a project queued while it is under way stays for
    // the next export.
    const QList<qint64> keys = m_projectsIdentifierToExport;
    m_projectsIdentifierToExport.clear();
    exportProjectsWithIdentifiers(keys);
    const ObjectContext* context = m_document.managedObjectContext();
    // Forgets items whose URI no longer resolves, so the table does not keep growing. Without a
    // context everything is forgotten, which merely makes each item count as new at its next
    // notice.
    m_lastQueued.removeIf([context](const auto& entry) { return !context || !context->objectWithURI(entry.key()); });
}
