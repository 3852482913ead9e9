/*
 * Brings the server's projects into the main store, whether they come from a polled page, a single
 * request, the full list or the change channel. A reply is read into a scratch child context, each
 * project in it is paired with the local one of the same server id, and the merge rules decide
 * between the two inside the merge bracket. Whether the store knew the id is noted before the
 * merge, because the merge itself may fill in the local pointer; a project that was unknown until
 * then goes to the notification sink. Uploads belong to the sender that the loop owns.
 */
#include "sync/ProjectUpdaterLoop.h"

#include "model/InstantSyncStatus.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "sync/LocalNotificationSink.h"
#include "sync/ProjectJSON.h"
#include "sync/QXRestManager.h"

#include <QHash>
#include <QPointer>

namespace {

// The bucket of the notification manager that holds new projects.
constexpr int kNewProjectsBucket = 0;

// The local projects by server id, built once for a page instead of one scan of the store per object.
QHash<qint64, TODOList*> projectsByID(ObjectContext* context)
{
    QHash<qint64, TODOList*> index;
    if (!context)
        return index;
    for (ManagedObject* object : context->objectsOfEntity(TODOList::entityName())) {
        if (object->isDeleted() || !object->hasValueAt(TODOList::id_Attribute))
            continue;
        const qint64 id = object->integerAt(TODOList::id_Attribute);
        // Negative ids are local ones the server has never seen, so a project with id -5 is left
        // out. Should two projects share an id, the first one listed stays in the index.
        if (id > 0 && !index.contains(id))
            index.insert(id, static_cast<TODOList*>(object));
    }
    return index;
}

} // namespace

// streamSettings runs while the loop is still being constructed: it can rely on the base class but
// must not read members that are initialized later.
ProjectUpdaterLoop::ProjectUpdaterLoop(QXRestManager& manager)
    : UpdaterLoop(manager, manager.projectPollingInterval(), ProjectUpdaterLoopObjectIDsKey),
      m_merge(manager, *this),
      m_sender(manager, *this),
      m_stream(manager, streamSettings())
{
}

ProjectUpdaterLoop::~ProjectUpdaterLoop() = default;

PollingStream::Settings ProjectUpdaterLoop::streamSettings()
{
    PollingStream::Settings settings;
    settings.resource = QStringLiteral("project/");
    settings.limit = QStringLiteral("20");
    settings.pollingDateAttribute = InstantSyncStatus::lastProjectPollingDateAttribute;
    settings.startedNotification = kNotificationProjectUpdaterStarted;
    settings.failedNotification = kNotificationProjectUpdaterLoopedFailed;
    settings.mergePage = [this](const QJsonObject& reply) { return mergePage(reply); };
    return withLoopSettings(std::move(settings), kNotificationProjectUpdaterLooped, fetchTick());
}

// ---- Polling ----

void ProjectUpdaterLoop::GETModifiedProjects(bool atOnce)
{
    atOnce ? m_stream.fetchAtOnce() : m_stream.tick();
    fetchRefused();
}

// Merges one page and reports how it went. If 20 projects arrive and 2 of them are being edited
// here, objectCount is 20, takenCount is 18 and refusedServerIDs holds the 2 ids. Without a main
// context the page comes back empty.
PollingStream::Page ProjectUpdaterLoop::mergePage(const QJsonObject& reply)
{
    PollingStream::Page page;
    ObjectContext* context = manager().managedContext();
    if (!context)
        return page;
    ObjectContext scratch(context);
    const QList<TODOList*> servers = ProjectJSON::readList(reply, &scratch);
    page.objectCount = int(servers.size());
    QHash<qint64, TODOList*> locals = projectsByID(context);

    manager().processPendingChangesDisablingRegistrationWithBlock([&] {
        // Whether instant sync is possible reads the session and the settings: once per page.
        const ProjectMergeRules::PageScope pageScope(m_merge);
        for (TODOList* server : servers) {
            TODOList* local = locals.value(server->id_());
            const bool known = local != nullptr;
            // No callbacks are passed: the return value alone tells a refusal, and the page does
            // not wait for item downloads started here.
            if (!m_merge.updateOrCreateProject(&local, server, true, {}, {})) {
                page.refusedServerIDs.append(server->id_());
                continue;
            }
            if (!known)
                tellIfNew(local);
            ++page.takenCount;
            refusedObjectTaken(server->id_());
            // A project can be dealt with and still have no local counterpart, for instance one
            // already discarded on the server that the store never held. It counts as taken but
            // not as changed.
            if (local) {
                page.changed.append(local);
                // The index was built before the merge, so a project created just now is added by
                // hand; a second copy of it later in the page then updates it instead of creating
                // another.
                locals.insert(server->id_(), local);
            }
        }
    });
    return page;
}

// ---- Single requests ----

void ProjectUpdaterLoop::mergeSingleReply(const QJsonObject& reply, std::optional<qint64> lookupID,
                                          bool downloadingItems, const ProjectCallback& success,
                                          const SyncFailure& failure)
{
    ObjectContext* context = manager().managedContext();
    if (!context)
        return;
    ObjectContext scratch(context);
    TODOList* server = ProjectJSON::readOne(reply, &scratch);
    // A reply without a usable project counts as success with a null project, so callers must
    // check the pointer.
    if (!server) {
        if (success)
            success(nullptr);
        return;
    }
    manager().processPendingChangesDisablingRegistrationWithBlock([&] {
        // The id that was asked for decides which local project is merged; the reply's own id
        // serves only when the caller had none.
        TODOList* local = TODOList::findWithID(lookupID.value_or(server->id_()), context);
        const bool known = local != nullptr;
        // The local pointer is filled in before any item download starts, so a new project is
        // announced without waiting for its items, whereas success waits for them.
        m_merge.updateOrCreateProject(&local, server, downloadingItems, success, failure);
        if (!known)
            tellIfNew(local);
    });
}

void ProjectUpdaterLoop::getProjectWithID(qint64 projectID, bool downloadingItemsIfNeeded, ProjectCallback success,
                                          SyncFailure failure)
{
    // Only positive ids exist on the server; for others the failure is reported at once and no
    // request is made.
    if (projectID <= 0) {
        if (failure)
            failure(std::nullopt);
        return;
    }
    // The guarded pointer lets a reply that arrives after the store is gone be dropped without
    // touching it.
    QPointer<ObjectContext> context = manager().managedContext();
    manager().manager().GET(
        QStringLiteral("project/%1/").arg(projectID), {},
        [this, context, projectID, downloadingItemsIfNeeded, success, failure](const QJsonDocument& reply) {
            if (context)
                mergeSingleReply(reply.object(), projectID, downloadingItemsIfNeeded, success, failure);
        },
        handOnFailure(failure, SyncError::ProjectFetchUnauthorized));
}

// Merges the whole list of projects with a state below 2 and hands over their local counterparts.
// Success may come before the items of new projects have arrived.
void ProjectUpdaterLoop::getProjects(std::function<void(const QList<TODOList*>&)> success, SyncFailure failure)
{
    fetchReply(
        QStringLiteral("project/"), {{QStringLiteral("state__lt"), QStringLiteral("2")}, {QStringLiteral("limit"), QStringLiteral("10000")}},
        [this, success](const QJsonObject& reply, ObjectContext* context) {
            ObjectContext scratch(context);
            const QList<TODOList*> servers = ProjectJSON::readList(reply, &scratch);
            QList<TODOList*> collected;
            if (!servers.isEmpty()) {
                manager().processPendingChangesDisablingRegistrationWithBlock([&] {
                    QHash<qint64, TODOList*> locals = projectsByID(context);
                    const ProjectMergeRules::PageScope pageScope(m_merge);
                    for (TODOList* server : servers) {
                        TODOList* local = locals.value(server->id_());
                        const bool known = local != nullptr;
                        m_merge.updateOrCreateProject(&local, server, true, {}, {});
                        if (!known)
                            tellIfNew(local);
                        // A refused project is collected too, as its local version stands
                        // unchanged; only projects with no local counterpart are missing from the
                        // result.
                        if (local) {
                            collected.append(local);
                            locals.insert(server->id_(), local);
                        }
                    }
                });
            }
            if (success)
                success(collected);
        },
        handOnFailure(failure));
}

// False means that no request was made and no callback will follow. A missing or invalid starting
// date is simply not sent.
bool ProjectUpdaterLoop::instantiateTemplate(qint64 templateID, const std::optional<QDateTime>& startingDate,
                                             ProjectCallback success, SyncFailure failure)
{
    if (!manager().canInstantSync())
        return false;
    QueryParameters parameters;
    if (startingDate && startingDate->isValid()) // whole seconds since 1970, cut toward zero
        parameters.append({QStringLiteral("starting_date"), QString::number(startingDate->toMSecsSinceEpoch() / 1000)});
    QPointer<ObjectContext> context = manager().managedContext();
    manager().manager().GET(
        QStringLiteral("template/%1/instantiate/").arg(templateID), parameters,
        [this, context, success, failure](const QJsonDocument& reply) {
            // The id of the instantiated project is known only from the reply, hence no lookup id.
            if (context)
                mergeSingleReply(reply.object(), std::nullopt, true, success, failure);
        },
        [failure](const SyncError& error) {
            if (failure)
                failure(error);
        });
    return true;
}

void ProjectUpdaterLoop::processProjectDictionaryFromWebSocket(const QJsonObject& project)
{
    mergeFromChangeChannel(project, [this](TODOList* server, ObjectContext* context) {
        TODOList* local = TODOList::findWithID(server->id_(), context);
        const bool known = local != nullptr;
        m_merge.updateOrCreateProject(&local, server, true,
                                      [this](TODOList* merged) {
                                          // This runs once the items are stored if they had to be
                                          // downloaded, so listeners find the project complete.
                                          // The pointer is null when the rules left the project
                                          // alone.
                                          if (merged)
                                              sendNotification(kNotificationProjectUpdaterLooped, {merged});
                                      },
                                      {});
        if (!known)
            tellIfNew(local);
    });
}

// ---- Notifications ----

void ProjectUpdaterLoop::tellIfNew(TODOList* project)
{
    LocalNotificationSink* sink = manager().notificationSink();
    if (!project || !sink)
        return;
    // The notification has to be added before its bucket is delivered, or this project would miss
    // the delivery.
    sink->addNotificationWithNewObject(project, false);
    sink->deliveryNotificationsOfType(kNewProjectsBucket);
}
