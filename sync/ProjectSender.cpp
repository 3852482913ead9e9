#include "sync/ProjectSender.h"

#include "model/TODOList.h"
#include "model/TagManager.h"
#include "model/Utils.h"
#include "platform/CrashReporter.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"
#include "platform/Scheduler.h"
#include "sync/ProjectJSON.h"
#include "sync/ProjectUpdaterLoop.h"
#include "sync/QXRestManager.h"

#include <QPointer>
#include <QScopeGuard>
#include <QSet>

namespace {

SyncError replyWithoutProject()
{
    SyncError error;
    error.domain = SyncError::kNetworkDomain;
    error.description = QStringLiteral("The reply holds no project with a server id");
    return error;
}

} // namespace

ProjectSender::ProjectSender(QXRestManager& manager, ProjectUpdaterLoop& loop) : m_manager(manager), m_loop(loop) {}

void ProjectSender::updateSendProblem()
{
    const bool problem = m_loop.resubmitPool().hasProblemObjects();
    if (problem != m_manager.projectsHaveSendProblem())
        m_manager.setProjectsHaveSendProblem(problem);
}

void ProjectSender::sendModifiedProjects()
{
    if (!m_manager.canInstantSync() || m_isSendingModifiedProjects)
        return;
    m_isSendingModifiedProjects = true;
    const auto done = qScopeGuard([this] { m_isSendingModifiedProjects = false; });
    ObjectContext* context = m_manager.managedContext();
    if (!context)
        return;

    // Discarded projects (state 3) are never uploaded again.
    FetchRequest request(TODOList::entityName(),
                         Predicate::key(QStringLiteral("edited_since")) == 1 && Predicate::key(QStringLiteral("state")) != 3);
    const QList<TODOList*> edited = context->fetchObjects<TODOList>(request);
    updateSendProblem();
    m_manager.setProjectsAreEdited(!edited.isEmpty());
    for (TODOList* project : edited)
        sendToServer(project);
}

bool ProjectSender::sendToServer(TODOList* project, ProjectCallback success, SyncFailure failure)
{
    // A discarded project (state 3) is never uploaded again, however it is asked for.
    if (!project || project->state() == 3 || !m_manager.canInstantSync() || m_manager.isObjectBeingEditing(project)
        || project->edited_since() != 1 || m_loop.objectsBeingSent().contains(project) || m_loop.isBlocked(project)
        || !m_loop.resubmitPool().shouldResubmit(project) || !m_manager.getServerSecondsSince1970()
        || m_unconfirmedCreates.awaitsPoll(project, project->isValidUniID(), m_loop.projectStream()))
        return false;

    m_manager.processPendingChangesDisablingRegistrationWithBlock([project] {
        project->setEditedByDevice(Utils::getDeviceUID());
        project->setEdited_since(0);
        if (!project->isValidUniID() && !project->creationDate().isValid())
            project->setCreationDate(creationDateForUpload(project));
    });
    m_manager.addSyncingObjects(1);
    m_loop.objectsBeingSent().insert(project);

    // A project with a negative local id has never reached the server; it keeps that id until the
    // server gives it one.
    const bool isNew = !project->isValidUniID();
    const QJsonDocument body(ProjectJSON::write(*project));
    QPointer<ObjectContext> context = project->context();
    // The project stays in memory until the answer, whatever happens to it meanwhile.
    const ObjectHandle<TODOList> kept(project);
    auto onReply = [this, context, project, kept, isNew, success, failure](const QJsonDocument& reply) {
        if (context)
            handleReply(project, isNew, reply, success, failure);
    };
    auto onFailure = [this, context, project, kept, isNew, failure](const SyncError& error) {
        if (context)
            handleFailure(project, isNew, error, failure);
    };
    if (isNew)
        m_manager.manager().POST(QStringLiteral("project/"), body, onReply, onFailure);
    else
        m_manager.manager().PUT(QStringLiteral("project/%1/").arg(project->id_()), body, onReply, onFailure);
    return true;
}

void ProjectSender::handleReply(TODOList* project, bool wasNew, const QJsonDocument& reply,
                                const ProjectCallback& success, const SyncFailure& failure)
{
    ObjectContext scratch(m_manager.managedContext() ? m_manager.managedContext() : project->context());
    TODOList* server = ProjectJSON::readOne(reply.object(), &scratch);
    if (wasNew && !server) {
        // Without the server's id the project would stay unknown to the server for good.
        handleFailure(project, wasNew, replyWithoutProject(), failure);
        return;
    }
    m_loop.objectsBeingSent().remove(project);
    m_manager.addSyncingObjects(-1);
    bool merged = false;
    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        m_loop.resubmitPool().succeededObject(project);
        if (!server)
            return;
        if (wasNew)
            project->setId_(server->id_());
        // The reply of a creation carries no tags: the project keeps the ones the user gave it,
        // which the tag manager sends once the project has its server id.
        merged = m_loop.update(project, server, !wasNew);
    });
    updateSendProblem();
    if (wasNew) {
        if (merged)
            m_loop.sendNotification(kNotificationProjectUpdaterLooped, {project});
        if (success)
            success(project);
        TagManager::sharedInstance().sendProjectTags();
        return;
    }
    if (success)
        success(project);
    if (merged)
        m_loop.sendNotification(kNotificationProjectUpdaterLooped, {project});
}

QDateTime ProjectSender::creationDateForUpload(const TODOList* project)
{
    // Whole seconds, as the server keeps them; a second no other project waiting for its server
    // id was made in.
    QSet<qint64> taken;
    for (const ManagedObject* object : project->context()->objectsOfEntity(TODOList::entityName())) {
        const auto* other = static_cast<const TODOList*>(object);
        if (other != project && !other->isDeleted() && !other->isValidUniID() && other->creationDate().isValid())
            taken.insert(other->creationDate().toSecsSinceEpoch());
    }
    qint64 seconds = QDateTime::currentSecsSinceEpoch();
    while (taken.contains(seconds))
        ++seconds;
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

void ProjectSender::handleFailure(TODOList* project, bool wasNew, const SyncError& error, const SyncFailure& failure)
{
    QX_BREADCRUMB(wasNew ? QStringLiteral("ProjectUpdaterLoop: post failed") : QStringLiteral("ProjectUpdaterLoop: put failed"));
    if (wasNew && UnconfirmedCreates::mayHaveBeenStored(error))
        m_unconfirmedCreates.add(project);
    bool resolved = false;
    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        project->setEdited_since(1);
        resolved = !wasNew && error.httpStatus == 409 && resolveVersionConflict(project, error);
        if (!resolved)
            m_loop.resubmitPool().failedObject(project);
    });
    m_loop.objectsBeingSent().remove(project);
    // The edit put on top of the server's version goes out again now, not at the next round of sends.
    if (resolved)
        m_manager.scheduler().callAfter(std::chrono::milliseconds(0), &m_loop, [loop = &m_loop] { loop->fireSend(); });
    m_manager.addSyncingObjects(-1);
    updateSendProblem();
    if (failure)
        failure(error);
}

bool ProjectSender::resolveVersionConflict(TODOList* project, const SyncError& error)
{
    // The server refuses a PUT whose version is older than its own and answers with its copy.
    // The later change wins: a change another device made on the server after the local edit
    // replaces it; otherwise the local edit is sent again on top of the server's version.
    ObjectContext scratch(project->context());
    TODOList* server = ProjectJSON::readOne(error.body.object().value(QStringLiteral("object")), &scratch);
    if (!server || server->id_() != project->id_() || server->versionID() <= project->versionID())
        return false;
    // The fields changed here are known: they go on top of the server's version, which keeps
    // every other change, and are sent again.
    if (m_loop.localEdits().has(project)) {
        m_loop.mergeRules().rebase(project, server);
        return true;
    }
    if (server->editedByDevice() != Utils::getDeviceUID() && server->timestamp() > project->timestamp())
        m_loop.mergeRules().apply(project, server, true);
    else
        project->setVersionID(server->versionID());
    return true;
}
