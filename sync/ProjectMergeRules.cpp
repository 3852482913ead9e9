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

#include <algorithm>

ProjectMergeRules::ProjectMergeRules(QXRestManager& manager, ProjectUpdaterLoop& loop)
    : MergeRules(manager, loop,
                 {SyncError::ProjectBeingSent, SyncError::ProjectBeingEdited, SyncError::ProjectHasUnsentEdit})
{
}

bool ProjectMergeRules::update(TODOList* local, TODOList* server, bool copyTags, std::optional<SyncError>* error)
{
    return decide(local, server, error, [&] { apply(local, server, copyTags); });
}

void ProjectMergeRules::apply(TODOList* local, TODOList* server, bool copyTags)
{
    // Tag changes still waiting in the project's queue have not reached the server: its copy's
    // tags would undo them, so the project keeps its own until the queue has gone out.
    server->copyTo(local, copyTags && local->queuedTagChanges().isEmpty(), true);
    local->setRequestedTime(m_manager.getServerSecondsSince1970());
    local->setEdited_since(0);
    m_loop.localEdits().forget(local);
    if (server->state() == 3) {
        // A project discarded on the server takes its items with it, edited here or not. (The
        // REST client makes its item loop before this loop and ends it after.)
        ItemMergeRules& items = m_manager.itemLoop()->mergeRules();
        for (TODOItem* item : local->contains())
            items.yieldToDeletion(item);
    }
}

void ProjectMergeRules::rebase(TODOList* local, TODOList* server)
{
    LocalEdits<TODOList>& edits = m_loop.localEdits();
    const QVariantHash mine = edits.valuesOf(local);
    const QVariantHash before = edits.valuesBefore(local);
    // Of two changes to the same field the later one wins: the other device's when it changed a
    // field edited here, after this edit. Fields only one side changed keep that side's change.
    const bool theirsIsLater = server->editedByDevice() != Utils::getDeviceUID() && server->timestamp() > local->timestamp();
    const std::optional<qint64> now = m_manager.getServerSecondsSince1970();
    server->copyTo(local, local->queuedTagChanges().isEmpty(), true);
    for (auto it = mine.cbegin(); it != mine.cend(); ++it) {
        // The tags went by their own requests; they are the server's, as in apply.
        if (it.key() == QLatin1String("tags"))
            continue;
        if (!theirsIsLater || server->value(it.key()) == before.value(it.key()))
            local->setValue(it.key(), it.value());
    }
    edits.rebased(local, *server);
    local->setRequestedTime(now);
    local->setEdited_since(1);
    local->setTimestamp(now);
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
        refusedWhileEditing(*local, server);
        if (failure)
            failure(SyncError::refusal(SyncError::ProjectBeingEdited, *local));
        return false;
    }
    if (*local && (*local)->state() <= 0) {
        std::optional<SyncError> error;
        const bool dealt = update(*local, server, true, &error);
        if (dealt) {
            // A held project whose items were never downloaded gets them now, when asked to.
            if (downloadingItemsIfNeeded && (*local)->lazyFetch())
                downloadItems(*local, success, failure);
            else if (success)
                success(*local);
        } else if (failure) {
            failure(error);
        }
        return dealt;
    }

    // The store lacks the project, or holds it only as deleted: the server's copy decides.
    if (!*local && server->editedByDevice() == Utils::getDeviceUID())
        return mergeOwnCopy(local, server, downloadingItemsIfNeeded, success, failure);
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

bool ProjectMergeRules::mergeOwnCopy(TODOList** local, TODOList* server, bool downloadingItemsIfNeeded,
                                     const ProjectCallback& success, const SyncFailure& failure)
{
    const QDateTime created = server->creationDate();
    ObjectContext* context = m_manager.managedContext();
    QList<TODOList*> waiting; // made here, still without a server id
    TODOList* kept = nullptr; // an earlier copy of the same project, already known by its id
    if (created.isValid() && context) {
        for (ManagedObject* object : context->objectsOfEntity(TODOList::entityName())) {
            auto* project = static_cast<TODOList*>(object);
            if (project->isDeleted() || project->state() == 3 || !project->creationDate().isValid()
                || project->creationDate().toSecsSinceEpoch() != created.toSecsSinceEpoch())
                continue;
            if (!project->isValidUniID())
                waiting.append(project);
            else if (project->id_() != server->id_() && project->name() == server->name())
                kept = project;
        }
    }

    // The project whose creation reply was lost: the one of the same name first, should several
    // have been made in the same second.
    if (!waiting.isEmpty()) {
        const auto sameName = std::find_if(waiting.cbegin(), waiting.cend(),
                                           [server](const TODOList* project) { return project->name() == server->name(); });
        return takeOverCreation(sameName != waiting.cend() ? *sameName : waiting.first(), server, local, success, failure);
    }

    // A second copy, not changed since by anyone: deleted for everybody, on both sides.
    if (kept && server->versionID() <= 1 && server->state() == 0) {
        if (DataModelProtocol* model = m_manager.dataModel()) {
            TODOList* copy = model->newProjectToCopy();
            server->copyTo(copy, true, true);
            discardSecondCopy(copy, 1);
            *local = copy;
        }
    } else if (!kept && server->state() == 0 && m_manager.isRecoveringFromUncleanEnd()) {
        // Made here and stored on the server, but lost here when the last run ended before its
        // save: the server's copy comes back. Its items come with it: a poll of the items that was
        // answered before this one passed them over, as items of a project the store did not have.
        if (DataModelProtocol* model = m_manager.dataModel()) {
            *local = model->newProjectToCopy();
            server->copyTo(*local, true, true);
            if (downloadingItemsIfNeeded)
                downloadItems(*local, success, failure);
            else if (success)
                success(*local);
            return true;
        }
    }
    if (success)
        success(nullptr);
    return true;
}

void ProjectMergeRules::takeServerID(TODOList* waiting, const TODOList& server)
{
    waiting->setId_(server.id_());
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
