#include "sync/ItemMergeRules.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/ObjectContext.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"

#include <algorithm>

namespace {

bool isQuadrant(const TODOItem& item)
{
    return item.hasValueAt(TODOItem::quadrantAttribute) && item.quadrant() >= 0 && item.quadrant() <= 3;
}

// Every list shows an item by its quadrant, so an item without one would be listed nowhere. A
// server item that names none of the four (absent, null or out of range) leaves the local item
// where it was (keepOnServerCopy), and a new item goes to the first quadrant, where new items start.
void keepInAQuadrant(TODOItem* created, const TODOItem& server)
{
    if (isQuadrant(server))
        return;
    created->setQuadrant(0);
}

std::optional<int> quadrantOf(const TODOItem& item)
{
    return isQuadrant(item) ? std::optional<int>(item.quadrant()) : std::nullopt;
}

bool hasLocalID(const TODOItem& item)
{
    return item.hasValueAt(TODOItem::id_Attribute) && item.id_() != 0;
}

// The sender refuses an item without its local id, so an edit made here to one the server sent
// without it would never leave. Such an item keeps the id it had here (keepOnServerCopy), or draws
// one unique in its project when it is new or had none; the next send gives the server that id.
void keepALocalID(TODOItem* merged, const TODOItem& server)
{
    if (hasLocalID(server))
        return;
    merged->setId_(MyDocument::uniqueIdForItemInProject(merged->list()));
}

// What the local item keeps although the server's copy has nothing there (its quadrant and local
// id) and the time of this merge go onto the server's copy before it is copied: cleared by the
// copy and set again afterwards, an unchanged value would count as a change, announced and saved.
void keepOnServerCopy(TODOItem& server, const TODOItem& local, std::optional<qint64> requestedTime)
{
    if (!isQuadrant(server))
        server.setQuadrant(quadrantOf(local).value_or(0));
    if (!hasLocalID(server) && hasLocalID(local))
        server.setId_(local.id_());
    server.setRequestedTime(requestedTime);
}

// Tag changes still waiting in the item's queue have not reached the server: its copy's tags would
// undo them, so the item keeps its own until the queue has gone out.
bool takesServerTags(const TODOItem& local)
{
    return local.queuedTagChanges().isEmpty();
}

} // namespace

ItemMergeRules::ItemMergeRules(QXRestManager& manager, ItemUpdaterLoop& loop)
    : MergeRules(manager, loop, {SyncError::ItemBeingSent, SyncError::ItemBeingEdited, SyncError::ItemHasUnsentEdit}),
      m_localEdits(loop.localEdits())
{
}

bool ItemMergeRules::update(TODOItem* local, TODOItem* server, std::optional<SyncError>* error)
{
    return decide(local, server, error, [&] { apply(local, server); });
}

void ItemMergeRules::apply(TODOItem* local, TODOItem* server)
{
    const std::optional<qint64> now = m_manager.getServerSecondsSince1970();
    keepOnServerCopy(*server, *local, now);
    server->copyTo(local, true, takesServerTags(*local), true, true);
    keepALocalID(local, *server);
    local->setEdited_since(0);
    m_localEdits.forget(local);
}

void ItemMergeRules::rebase(TODOItem* local, TODOItem* server)
{
    const QVariantHash mine = m_localEdits.valuesOf(local);
    const std::optional<qint64> now = m_manager.getServerSecondsSince1970();
    keepOnServerCopy(*server, *local, now);
    server->copyTo(local, true, takesServerTags(*local), true, true);
    keepALocalID(local, *server);
    for (auto it = mine.cbegin(); it != mine.cend(); ++it)
        local->setValue(it.key(), it.value());
    // A deleted item is never sent, so an edit kept on top of it would wait for good.
    if (server->state() == 3) {
        yieldToDeletion(local);
        return;
    }
    local->setEdited_since(1);
    local->setTimestamp(now);
}

void ItemMergeRules::yieldToDeletion(TODOItem* local)
{
    local->setState(3);
    local->setEdited_since(0);
    m_localEdits.forget(local);
}

bool ItemMergeRules::updateOrCreateItem(TODOItem** local, TODOItem* server, const ItemCallback& success,
                                        const SyncFailure& failure)
{
    return updateOrCreate(local, server, success, failure, false);
}

bool ItemMergeRules::updateOrCreateInboxItem(TODOItem** local, TODOItem* server, const ItemCallback& success,
                                             const SyncFailure& failure)
{
    return updateOrCreate(local, server, success, failure, true);
}

bool ItemMergeRules::updateOrCreate(TODOItem** local, TODOItem* server, const ItemCallback& success,
                                    const SyncFailure& failure, bool inbox)
{
    if (!local) {
        if (failure)
            failure(std::nullopt);
        return false;
    }
    if (*local) {
        // An item being edited is refused there, and its newer version noted for when the edit ends.
        std::optional<SyncError> error;
        const bool dealt = update(*local, server, &error);
        if (dealt) {
            if (success)
                success(*local);
        } else if (failure) {
            failure(error);
        }
        return dealt;
    }

    // The store does not know the item.
    if (!server)
        return false;
    if (server->editedByDevice() == Utils::getDeviceUID()) {
        TODOList* project = inbox ? nullptr : TODOList::findWithID(server->getProjectID(), m_manager.managedContext());
        if (inbox || project)
            return mergeOwnCopy(local, server, project, success, failure);
        // Made here for a project the store does not have: the local copy went with it.
        if (success)
            success(nullptr);
        return true;
    }
    const bool discarded = server->state() == 2 || server->state() == 3;
    if (inbox) {
        if (discarded) {
            if (success)
                success(nullptr);
            return true;
        }
    } else {
        const QVariant projectID = server->getProjectID();
        TODOList* project = TODOList::findWithID(projectID, m_manager.managedContext());
        if (!project) {
            fetchProjectThenItem(projectID.toLongLong(), server->serverID(), success, failure);
            return false;
        }
        if (discarded) {
            if (success)
                success(nullptr);
            return true;
        }
    }
    DataModelProtocol* model = m_manager.dataModel();
    if (!model)
        return false;
    TODOItem* created = model->newItemToCopy();
    server->copyTo(created, true, true, true, !inbox);
    keepInAQuadrant(created, *server);
    keepALocalID(created, *server);
    created->setEdited_since(0);
    *local = created;
    if (success)
        success(created);
    return true;
}

bool ItemMergeRules::mergeOwnCopy(TODOItem** local, TODOItem* server, TODOList* project, const ItemCallback& success,
                                  const SyncFailure& failure)
{
    QList<TODOItem*> sameLocalID;
    if (!server->hasValueAt(TODOItem::id_Attribute) || server->id_() == 0) {
        // Without its local id it cannot be told apart from anything made here.
    } else if (project) {
        for (TODOItem* item : project->contains())
            if (item->id_() == server->id_())
                sameLocalID.append(item);
    } else if (ObjectContext* context = m_manager.managedContext()) {
        for (TODOItem* item : context->fetchObjects<TODOItem>(
                 FetchRequest(TODOItem::entityName(), Predicate::key(QStringLiteral("id_")) == server->id_())))
            if (!item->list())
                sameLocalID.append(item);
    }

    // The item whose creation reply was lost.
    for (TODOItem* item : sameLocalID)
        if (!item->isValidUniID() && item->state() != 3)
            return takeOverCreation(item, server, local, success, failure);

    // A second copy of an item the store has, not changed since by anyone: it goes to the trash,
    // on both sides.
    const bool duplicate = server->versionID() <= 1 && server->state() < 2
        && std::any_of(sameLocalID.cbegin(), sameLocalID.cend(), [server](const TODOItem* item) {
               return item->isValidUniID() && item->serverID() != server->serverID();
           });
    if (duplicate) {
        if (DataModelProtocol* model = m_manager.dataModel()) {
            TODOItem* copy = model->newItemToCopy();
            server->copyTo(copy, true, true, true, project != nullptr);
            keepInAQuadrant(copy, *server);
            discardSecondCopy(copy, 2);
            *local = copy;
        }
    } else if (sameLocalID.isEmpty() && server->state() < 2 && m_manager.isRecoveringFromUncleanEnd()) {
        // Made here and stored on the server, but lost here when the last run ended before its
        // save: the server's copy comes back.
        if (DataModelProtocol* model = m_manager.dataModel()) {
            TODOItem* adopted = model->newItemToCopy();
            server->copyTo(adopted, true, true, true, project != nullptr);
            keepALocalID(adopted, *server);
            adopted->setEdited_since(0);
            *local = adopted;
            if (success)
                success(adopted);
            return true;
        }
    }
    if (success)
        success(nullptr);
    return true;
}

void ItemMergeRules::takeServerID(TODOItem* waiting, const TODOItem& server)
{
    waiting->setServerID(server.serverID());
}

void ItemMergeRules::fetchProjectThenItem(qint64 projectID, qint64 itemServerID, const ItemCallback& success,
                                          const SyncFailure& failure)
{
    const bool inFlight = m_projectFetches.contains(projectID);
    m_projectFetches[projectID].append(Waiter{itemServerID, success, failure});
    if (inFlight)
        return;
    m_manager.getProjectWithID(
        projectID, true,
        [this, projectID](TODOList*) {
            const QList<Waiter> waiters = m_projectFetches.take(projectID);
            for (const Waiter& waiter : waiters)
                if (waiter.success)
                    waiter.success(TODOItem::findWithID(waiter.itemServerID, m_manager.managedContext()));
        },
        [this, projectID](const std::optional<SyncError>& error) {
            const QList<Waiter> waiters = m_projectFetches.take(projectID);
            for (const Waiter& waiter : waiters)
                if (waiter.failure)
                    waiter.failure(error);
        });
}
