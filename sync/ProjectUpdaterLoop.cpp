#include "sync/ProjectUpdaterLoop.h"

#include "model/InstantSyncStatus.h"
#include "model/TODOList.h"
#include "platform/CrashReporter.h"
#include "platform/NotificationCenter.h"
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
        if (id > 0 && !index.contains(id))
            index.insert(id, static_cast<TODOList*>(object));
    }
    return index;
}

} // namespace

ProjectUpdaterLoop::ProjectUpdaterLoop(QXRestManager& manager)
    : m_manager(manager),
      m_resubmitPool(manager.clock()),
      m_merge(manager, *this),
      m_sender(manager, *this),
      m_stream(manager, streamSettings())
{
    const std::optional<qint64> interval = manager.projectPollingInterval();
    m_currentInterval = interval && *interval != 0 ? *interval : 5;
    connect(&m_timerPOST, &QTimer::timeout, this, &ProjectUpdaterLoop::sendModifiedProjects);
    connect(&m_timerGET, &QTimer::timeout, this, &ProjectUpdaterLoop::GETModifiedProjects);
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
    settings.sender = this;
    settings.isEnding = [this] { return m_isEnding; };
    settings.mergePage = [this](const QJsonObject& reply) { return mergePage(reply); };
    settings.pageCompleted = [this](const PollingStream::Page& page) {
        QList<TODOList*> changed;
        for (ManagedObject* object : page.changed)
            changed.append(static_cast<TODOList*>(object));
        if (!changed.isEmpty())
            sendProjectNotification(kNotificationProjectUpdaterLooped, changed);
    };
    settings.refusedObjectsLeftBehind = [this](const QList<qint64>& ids) {
        for (qint64 id : ids)
            if (id > 0)
                m_refusedProjectsToFetch.insert(id);
    };
    settings.fire = [this] { fireGETModifiedProjects(); };
    return settings;
}

// ---- Timers ----

void ProjectUpdaterLoop::startLoopWithInterval(unsigned seconds)
{
    if (seconds == 0)
        return;
    if (m_timerGET.isActive() && qint64(seconds) == m_currentInterval)
        return;
    m_isEnding = false;
    m_currentInterval = seconds;
    m_timerPOST.start(int(qint64(seconds) * 1000 / 4));
    m_timerGET.start(int(qint64(seconds) * 1000));
    fireSendModifiedProjects();
    fireGETModifiedProjects();
}

void ProjectUpdaterLoop::stopLoop()
{
    m_isEnding = true;
    m_timerGET.stop();
    m_timerPOST.stop();
}

void ProjectUpdaterLoop::fireSendModifiedProjects()
{
    if (m_timerPOST.isActive())
        sendModifiedProjects();
}

void ProjectUpdaterLoop::fireGETModifiedProjects()
{
    if (m_timerGET.isActive())
        GETModifiedProjects();
}

// ---- Polling ----

void ProjectUpdaterLoop::GETModifiedProjects()
{
    m_stream.tick();
    fetchRefusedProjects();
}

PollingStream::Page ProjectUpdaterLoop::mergePage(const QJsonObject& reply)
{
    PollingStream::Page page;
    ObjectContext* context = m_manager.managedContext();
    if (!context)
        return page;
    ObjectContext scratch(context);
    const QList<TODOList*> servers = ProjectJSON::readList(reply, &scratch);
    page.objectCount = int(servers.size());
    QHash<qint64, TODOList*> locals = projectsByID(context);

    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        for (TODOList* server : servers) {
            TODOList* local = locals.value(server->id_());
            const bool known = local != nullptr;
            if (!m_merge.updateOrCreateProject(&local, server, true, {}, {})) {
                page.refusedServerIDs.append(server->id_());
                continue;
            }
            if (!known)
                tellIfNew(local);
            ++page.takenCount;
            m_refusedProjectsToFetch.remove(server->id_());
            if (local) {
                page.changed.append(local);
                locals.insert(server->id_(), local);
            }
        }
    });
    return page;
}

void ProjectUpdaterLoop::fetchRefusedProjects()
{
    if (m_refusedProjectsToFetch.isEmpty() || !m_manager.canInstantSync())
        return;
    int started = 0;
    const QList<qint64> ids(m_refusedProjectsToFetch.begin(), m_refusedProjectsToFetch.end());
    for (qint64 id : ids) {
        if (started >= kRefusedFetchesPerTick)
            break;
        if (m_refusedProjectsInFlight.contains(id))
            continue;
        // Wait until the reason of the refusal is gone; the send's own reply may settle it first.
        TODOList* local = TODOList::findWithID(id, m_manager.managedContext());
        if (local && (m_objectsBeingSent.contains(local) || m_manager.isObjectBeingEditing(local) || local->edited_since()))
            continue;
        ++started;
        m_refusedProjectsInFlight.insert(id);
        getProjectWithID(
            id, true,
            [this, id](TODOList*) {
                m_refusedProjectsInFlight.remove(id);
                m_refusedProjectsToFetch.remove(id);
            },
            [this, id](const std::optional<SyncError>& error) {
                m_refusedProjectsInFlight.remove(id);
                // A project the server no longer has is not asked for again.
                if (error && error->isNetworkError() && error->httpStatus == 404)
                    m_refusedProjectsToFetch.remove(id);
            });
    }
}

// ---- Single requests ----

void ProjectUpdaterLoop::mergeSingleReply(const QJsonObject& reply, std::optional<qint64> lookupID,
                                          bool downloadingItems, const ProjectCallback& success,
                                          const SyncFailure& failure)
{
    ObjectContext* context = m_manager.managedContext();
    if (!context)
        return;
    ObjectContext scratch(context);
    TODOList* server = ProjectJSON::readOne(reply, &scratch);
    if (!server) {
        if (success)
            success(nullptr);
        return;
    }
    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        TODOList* local = TODOList::findWithID(lookupID.value_or(server->id_()), context);
        const bool known = local != nullptr;
        m_merge.updateOrCreateProject(&local, server, downloadingItems, success, failure);
        if (!known)
            tellIfNew(local);
    });
}

void ProjectUpdaterLoop::getProjectWithID(qint64 projectID, bool downloadingItemsIfNeeded, ProjectCallback success,
                                          SyncFailure failure)
{
    if (projectID <= 0) {
        if (failure)
            failure(std::nullopt);
        return;
    }
    QPointer<ObjectContext> context = m_manager.managedContext();
    m_manager.manager().GET(
        QStringLiteral("project/%1/").arg(projectID), {},
        [this, context, projectID, downloadingItemsIfNeeded, success, failure](const QJsonDocument& reply) {
            if (context)
                mergeSingleReply(reply.object(), projectID, downloadingItemsIfNeeded, success, failure);
        },
        [failure](const SyncError& error) {
            QX_BREADCRUMB(QStringLiteral("ProjectUpdaterLoop: %1").arg(error.description));
            if (!failure)
                return;
            failure(error.httpStatus == 401 ? SyncError::unauthorized(SyncError::ProjectFetchUnauthorized) : error);
        });
}

void ProjectUpdaterLoop::getProjects(std::function<void(const QList<TODOList*>&)> success, SyncFailure failure)
{
    QPointer<ObjectContext> context = m_manager.managedContext();
    m_manager.manager().GET(
        QStringLiteral("project/"), {{QStringLiteral("state__lt"), QStringLiteral("2")}, {QStringLiteral("limit"), QStringLiteral("10000")}},
        [this, context, success](const QJsonDocument& reply) {
            if (!context)
                return;
            ObjectContext scratch(context.data());
            const QList<TODOList*> servers = ProjectJSON::readList(reply.object(), &scratch);
            QList<TODOList*> collected;
            if (!servers.isEmpty()) {
                m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
                    QHash<qint64, TODOList*> locals = projectsByID(context.data());
                    for (TODOList* server : servers) {
                        TODOList* local = locals.value(server->id_());
                        const bool known = local != nullptr;
                        m_merge.updateOrCreateProject(&local, server, true, {}, {});
                        if (!known)
                            tellIfNew(local);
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
        [failure](const SyncError& error) {
            QX_BREADCRUMB(QStringLiteral("ProjectUpdaterLoop: %1").arg(error.description));
            if (failure)
                failure(error);
        });
}

bool ProjectUpdaterLoop::instantiateTemplate(qint64 templateID, const std::optional<QDateTime>& startingDate,
                                             ProjectCallback success, SyncFailure failure)
{
    if (!m_manager.canInstantSync())
        return false;
    QueryParameters parameters;
    if (startingDate && startingDate->isValid()) // whole seconds since 1970, cut toward zero
        parameters.append({QStringLiteral("starting_date"), QString::number(startingDate->toMSecsSinceEpoch() / 1000)});
    QPointer<ObjectContext> context = m_manager.managedContext();
    m_manager.manager().GET(
        QStringLiteral("template/%1/instantiate/").arg(templateID), parameters,
        [this, context, success, failure](const QJsonDocument& reply) {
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
    ObjectContext* context = m_manager.managedContext();
    if (!context)
        return;
    ObjectContext scratch(context);
    TODOList* server = ProjectJSON::readOne(project, &scratch);
    if (!server)
        return;
    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        TODOList* local = TODOList::findWithID(server->id_(), context);
        const bool known = local != nullptr;
        m_merge.updateOrCreateProject(&local, server, true,
                                      [this](TODOList* merged) {
                                          if (merged)
                                              sendProjectNotification(kNotificationProjectUpdaterLooped, {merged});
                                      },
                                      {});
        if (!known)
            tellIfNew(local);
    });
}

// ---- Blocking and notifications ----

void ProjectUpdaterLoop::blockSyncForProject(TODOList* project)
{
    if (project)
        m_blockProjects.insert(project);
}

void ProjectUpdaterLoop::unblockSyncForProject(TODOList* project)
{
    if (project)
        m_blockProjects.remove(project);
}

void ProjectUpdaterLoop::sendProjectNotification(const QString& name, const QList<TODOList*>& projects)
{
    if (projects.isEmpty())
        return;
    QVariantMap userInfo;
    if (projects.first()->context()) {
        // Object URIs of this store stay valid for the whole run, also for projects not saved yet.
        QStringList uris;
        uris.reserve(projects.size());
        for (TODOList* project : projects)
            uris.append(project->objectID().toString());
        userInfo.insert(ProjectUpdaterLoopObjectIDsKey, uris);
    }
    NotificationCenter::defaultCenter().post(name, this, userInfo);
}

void ProjectUpdaterLoop::tellIfNew(TODOList* project)
{
    LocalNotificationSink* sink = m_manager.notificationSink();
    if (!project || !sink)
        return;
    sink->addNotificationWithNewObject(project, false);
    sink->deliveryNotificationsOfType(kNewProjectsBucket);
}
