#include "sync/ProjectMergeRules.h"

#include "model/DataModelProtocol.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/ProjectUpdaterLoop.h"
#include "sync/QXRestManager.h"

#include <QPointer>

ProjectMergeRules::ProjectMergeRules(QXRestManager& manager, ProjectUpdaterLoop& loop) : m_manager(manager), m_loop(loop)
{
}

bool ProjectMergeRules::update(TODOList* local, TODOList* server, bool copyTags, std::optional<SyncError>* error)
{
    auto refuse = [&](SyncError::Code code) {
        if (error)
            *error = SyncError::refusal(code, local);
        return false;
    };
    if (!local || !server)
        return false;
    if (m_loop.objectsBeingSent().contains(local))
        return refuse(SyncError::ProjectBeingSent);
    if (m_manager.isObjectBeingEditing(local))
        return refuse(SyncError::ProjectBeingEdited);
    if (local->edited_since() != 0)
        return refuse(SyncError::ProjectHasUnsentEdit);
    if (!m_manager.canInstantSync())
        return refuse(SyncError::InstantSyncNotPossible);

    const qint64 localVersion = local->versionID();
    const qint64 serverVersion = server->versionID();
    if (localVersion < serverVersion) {
        apply(local, server, copyTags);
        return true;
    }
    if (localVersion > serverVersion)
        return true; // the local project is newer
    if (local->timestamp() > server->timestamp())
        return true;
    apply(local, server, copyTags);
    return true;
}

void ProjectMergeRules::apply(TODOList* local, TODOList* server, bool copyTags)
{
    server->copyTo(local, copyTags, true);
    local->setRequestedTime(m_manager.getServerSecondsSince1970());
    local->setEdited_since(0);
    if (server->state() == 3) {
        // A project discarded on the server takes its items with it.
        for (TODOItem* item : local->contains()) {
            item->setState(3);
            item->setEdited_since(0);
        }
    }
}

bool ProjectMergeRules::updateOrCreateProject(TODOList** local, TODOList* server, bool downloadingItemsIfNeeded,
                                              const ProjectCallback& success, const SyncFailure& failure)
{
    if (!local || !server) {
        if (failure)
            failure(std::nullopt);
        return false;
    }
    if (*local && m_manager.isObjectBeingEditing(*local)) {
        if (failure)
            failure(SyncError::refusal(SyncError::ProjectBeingEdited, *local));
        return false;
    }
    if (*local && (*local)->state() <= 0) {
        std::optional<SyncError> error;
        const bool dealt = update(*local, server, true, &error);
        if (dealt) {
            if (success)
                success(*local);
        } else if (failure) {
            failure(error);
        }
        return dealt;
    }

    // The store lacks the project, or holds it only as deleted: the server's copy decides.
    if (server->editedByDevice() == Utils::getDeviceUID() || server->state() > 0) {
        if (success)
            success(nullptr);
        return true;
    }
    if (!*local) {
        DataModelProtocol* model = m_manager.dataModel();
        if (!model) {
            if (failure)
                failure(std::nullopt);
            return false;
        }
        *local = model->newProjectToCopy();
    }
    server->copyTo(*local, true, true);
    if (downloadingItemsIfNeeded)
        downloadItems(*local, success, failure);
    else if (success)
        success(*local);
    return true;
}

void ProjectMergeRules::downloadItems(TODOList* project, const ProjectCallback& success, const SyncFailure& failure)
{
    ItemUpdaterLoop* items = m_manager.itemLoop();
    if (!items) {
        if (failure)
            failure(std::nullopt);
        return;
    }
    QPointer<ObjectContext> context = project->context();
    items->getItemsForProject(
        project,
        [context, project = ObjectHandle<TODOList>(project), success](const QList<TODOItem*>&) {
            if (context && success)
                success(project);
        },
        failure);
}
