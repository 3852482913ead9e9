#include "sync/ItemSender.h"

#include "model/ItemTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/CrashReporter.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"
#include "platform/Scheduler.h"
#include "sync/ItemJSON.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QScopeGuard>

#include <utility>

namespace {

const QString kObjects = QStringLiteral("objects");

QJsonDocument batchBody(const QList<TODOItem*>& items)
{
    QJsonArray objects;
    for (TODOItem* item : items)
        objects.append(ItemJSON::write(*item));
    return QJsonDocument(QJsonObject{{kObjects, objects}});
}

SyncError replyWithoutItem()
{
    SyncError error;
    error.domain = SyncError::kNetworkDomain;
    error.description = QStringLiteral("The reply holds no item with a server id");
    return error;
}

} // namespace

ItemSender::ItemSender(QXRestManager& manager, ItemUpdaterLoop& loop) : m_manager(manager), m_loop(loop) {}

void ItemSender::updateSendProblem()
{
    const bool problem = m_loop.resubmitPool().hasProblemObjects();
    if (problem != m_manager.itemsHaveSendProblem())
        m_manager.setItemsHaveSendProblem(problem);
}

void ItemSender::sendModifiedItems()
{
    sendWaiting();
    if (!m_manager.canInstantSync() || m_isSendingModifiedItems)
        return;
    m_isSendingModifiedItems = true;
    const auto done = qScopeGuard([this] { m_isSendingModifiedItems = false; });
    ObjectContext* context = m_manager.managedContext();
    if (!context)
        return;

    FetchRequest request(TODOItem::entityName(),
                         Predicate::key(QStringLiteral("edited_since")) == 1 && Predicate::key(QStringLiteral("state")) != 3);
    const QList<TODOItem*> edited = context->fetchObjects<TODOItem>(request);
    updateSendProblem();
    if (edited.isEmpty()) {
        m_manager.setItemsAreEdited(false);
        return;
    }
    m_manager.setItemsAreEdited(true);

    QList<TODOItem*> single;
    QList<TODOItem*> batchable;
    QList<TODOItem*> ofDiscardedProjects;
    for (TODOItem* item : edited) {
        if (m_manager.isObjectBeingEditing(item))
            continue;
        if (TODOList* project = item->list(); project && project->state() == 3) {
            ofDiscardedProjects.append(item);
            continue;
        }
        if (!itemSanityCheckForSending(item))
            continue;
        (m_sendSingly.contains(item) ? single : batchable).append(item);
    }
    // An item of a discarded project is discarded with it rather than sent. Not an edit of the
    // user's: marked as one, it would wait to be sent for good.
    if (!ofDiscardedProjects.isEmpty())
        m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
            for (TODOItem* item : std::as_const(ofDiscardedProjects))
                m_loop.mergeRules().yieldToDeletion(item);
        });
    if (batchable.size() == 1 || m_disableBulk)
        single.append(batchable);
    else if (batchable.size() > 1)
        sendBulkItems(batchable);
    for (TODOItem* item : single)
        sendToServer(item);
}

bool ItemSender::itemSanityCheckForSending(TODOItem* item) const
{
    if (!item || item->id_() == 0 || item->edited_since() != 1 || m_loop.objectsBeingSent().contains(item))
        return false;
    const TODOList* project = item->getProject();
    if (!project)
        return true;
    // Items of a project the server does not know yet (negative local id) wait for their project.
    return project->id_() > 0 && project->state() == 0;
}

void ItemSender::markBeingSent(TODOItem* item)
{
    m_loop.objectsBeingSent().insert(item);
}

bool ItemSender::canReachServer() const
{
    return m_manager.canInstantSync() && m_manager.getServerSecondsSince1970();
}

bool ItemSender::isBusyWith(TODOItem* item)
{
    return m_loop.objectsBeingSent().contains(item) || m_loop.isBlocked(item) || m_manager.isObjectBeingEditing(item)
        || (item->list() && m_manager.isObjectBeingEditing(item->list())) || awaitsPoll(item);
}

bool ItemSender::sendToServer(TODOItem* item, std::function<void(TODOItem*)> success, SyncFailure failure)
{
    if (!item || !canReachServer() || isBusyWith(item) || !itemSanityCheckForSending(item)
        || !m_loop.resubmitPool().shouldResubmit(item))
        return false;
    startSend(item, std::move(success), std::move(failure));
    return true;
}

bool ItemSender::sendWhenFree(TODOItem* item, std::function<void(TODOItem*)> change,
                              std::function<void(TODOItem*)> success, SyncFailure failure)
{
    if (!item || !canReachServer())
        return false;
    WaitingSend send{item, std::move(change), std::move(success), std::move(failure)};
    if (!isBusyWith(item))
        return sendNow(send);
    m_waiting.append(std::move(send));
    return true;
}

bool ItemSender::sendNow(const WaitingSend& send)
{
    TODOItem* item = send.item.get();
    item->setEdited_since(1);
    if (!itemSanityCheckForSending(item))
        return false;
    // Made only now: a send that was on its way would otherwise merge its reply over the change.
    if (send.change)
        send.change(item);
    startSend(item, send.success, send.failure);
    return true;
}

void ItemSender::sendWaiting()
{
    const QList<WaitingSend> waiting = std::exchange(m_waiting, {});
    for (const WaitingSend& send : waiting) {
        TODOItem* item = send.item.get();
        if (item && !item->isDeleted() && isBusyWith(item)) {
            m_waiting.append(send);
            continue;
        }
        const bool sent = item && !item->isDeleted() && canReachServer() && sendNow(send);
        if (!sent && send.failure)
            send.failure(std::nullopt);
    }
}

void ItemSender::abandonWaiting()
{
    const QList<WaitingSend> waiting = std::exchange(m_waiting, {});
    for (const WaitingSend& send : waiting)
        if (send.failure)
            send.failure(std::nullopt);
}

void ItemSender::itemsFreed()
{
    if (!m_waiting.isEmpty())
        m_manager.scheduler().callAfter(std::chrono::milliseconds(0), &m_loop, [this] { sendWaiting(); });
}

void ItemSender::startSend(TODOItem* item, std::function<void(TODOItem*)> success, SyncFailure failure)
{
    m_manager.processPendingChangesDisablingRegistrationWithBlock([item] {
        item->setEditedByDevice(Utils::getDeviceUID());
        item->setEdited_since(0);
    });
    m_manager.addSyncingObjects(1);
    markBeingSent(item);

    const bool isNew = !item->isValidUniID();
    const QJsonDocument body(ItemJSON::write(*item));
    const QList<ItemTag*> sentTags = isNew ? item->tags() : QList<ItemTag*>();
    QPointer<ObjectContext> context = item->context();
    // The item and its tags stay in memory until the answer, whatever happens to them meanwhile.
    const KeptObjects kept = keepObjects(sentTags) << item;
    auto onReply = [this, context, item, isNew, sentTags, kept, success, failure](const QJsonDocument& reply) {
        if (context)
            handleSingleReply(item, isNew, sentTags, reply, success, failure);
    };
    auto onFailure = [this, context, item, isNew, kept, failure](const SyncError& error) {
        if (context)
            handleSingleFailure(item, isNew, error, failure);
    };
    if (isNew)
        m_manager.manager().POST(QStringLiteral("item/"), body, onReply, onFailure);
    else
        m_manager.manager().PUT(QStringLiteral("item/%1/").arg(item->serverID()), body, onReply, onFailure);
}

void ItemSender::handleSingleReply(TODOItem* item, bool wasNew, const QList<ItemTag*>& sentTags,
                                   const QJsonDocument& reply, const std::function<void(TODOItem*)>& success,
                                   const SyncFailure& failure)
{
    ObjectContext scratch(m_manager.managedContext() ? m_manager.managedContext() : item->context());
    TODOItem* server = ItemJSON::readOne(reply.object(), &scratch);
    if (wasNew && !server) {
        // Without the server's id the item would stay unknown to the server for good.
        handleSingleFailure(item, wasNew, replyWithoutItem(), failure);
        return;
    }
    bool merged = false;
    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        m_loop.objectsBeingSent().remove(item);
        if (wasNew)
            item->setServerID(server->serverID());
        merged = m_loop._update(item, server);
        // The reply of a POST carries no tags: the item keeps the ones it was sent with.
        if (wasNew)
            item->addTags(sentTags);
        m_loop.resubmitPool().succeededObject(item);
        m_sendSingly.remove(item);
    });
    m_manager.addSyncingObjects(-1);
    updateSendProblem();
    itemsFreed();
    if (success)
        success(item);
    if (merged)
        m_loop.sendNotification(kNotificationItemUpdaterLooped, {item});
}

void ItemSender::handleSingleFailure(TODOItem* item, bool wasNew, const SyncError& error, const SyncFailure& failure)
{
    QX_BREADCRUMB(wasNew ? QStringLiteral("ItemUpdaterLoop: post failed") : QStringLiteral("ItemUpdaterLoop: put failed"));
    if (wasNew && UnconfirmedCreates::mayHaveBeenStored(error))
        m_unconfirmedCreates.add(item);
    bool resolved = false;
    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        item->setEdited_since(1);
        resolved = !wasNew && error.httpStatus == 409 && resolveVersionConflict(item, error);
        if (!resolved)
            m_loop.resubmitPool().failedObject(item);
        m_loop.objectsBeingSent().remove(item);
    });
    // The edit put on top of the server's version goes out again now, not at the next round of sends.
    if (resolved)
        m_manager.scheduler().callAfter(std::chrono::milliseconds(0), &m_loop, [loop = &m_loop] { loop->fireSend(); });
    m_manager.addSyncingObjects(-1);
    updateSendProblem();
    itemsFreed();
    if (failure)
        failure(error);
}

bool ItemSender::resolveVersionConflict(TODOItem* item, const SyncError& error)
{
    // The server refuses a PUT whose version is older than its own and answers with its copy.
    // The later change wins: a change another device made on the server after the local edit
    // replaces it; otherwise (this device's own earlier upload, or an older change) the local edit
    // is sent again on top of the server's version.
    ObjectContext scratch(item->context());
    TODOItem* server = ItemJSON::readOne(error.body.object().value(QStringLiteral("object")), &scratch);
    if (!server || server->serverID() != item->serverID() || server->versionID() <= item->versionID())
        return false;
    // The fields changed here are known: they go on top of the server's version, which keeps
    // every other change, and are sent again.
    if (m_loop.localEdits().has(item)) {
        m_loop.mergeRules().rebase(item, server);
        return true;
    }
    // Deleted on the server: the deletion wins however late the edit here was made, as it does
    // over a known edit. Which fields were edited is not known (the record went with a restart),
    // so the item keeps its own values.
    if (server->state() == 3) {
        item->setVersionID(server->versionID());
        m_loop.mergeRules().yieldToDeletion(item);
        return true;
    }
    if (server->editedByDevice() != Utils::getDeviceUID() && server->timestamp() > item->timestamp())
        m_loop.mergeRules().apply(item, server);
    else
        item->setVersionID(server->versionID());
    return true;
}

bool ItemSender::canTakeIntoBatch(TODOItem* item)
{
    return !m_loop.isBlocked(item) && !m_loop.objectsBeingSent().contains(item)
        && !m_manager.isObjectBeingEditing(item) && m_loop.resubmitPool().shouldResubmit(item) && !awaitsPoll(item);
}

bool ItemSender::awaitsPoll(TODOItem* item)
{
    const PollingStream& stream = item->list() ? m_loop.itemStream() : m_loop.inboxStream();
    return m_unconfirmedCreates.awaitsPoll(item, item->isValidUniID(), stream);
}

int ItemSender::sendBulkItems(const QList<TODOItem*>& items)
{
    if (!m_manager.canInstantSync() || !m_manager.getServerSecondsSince1970())
        return 0;
    auto markSending = [this](const QList<TODOItem*>& batch) {
        m_manager.processPendingChangesDisablingRegistrationWithBlock([&batch] {
            for (TODOItem* item : batch) {
                item->setEditedByDevice(Utils::getDeviceUID());
                item->setEdited_since(0);
            }
        });
    };

    int count = 0;
    // New items: a batch holds items of one project only, since the reply is matched to them by
    // their local id, which is unique only within a project.
    QList<TODOItem*> posts;
    const TODOList* batchProject = nullptr;
    QSet<qint64> localIDs;
    for (TODOItem* item : items) {
        if (item->isValidUniID() || !canTakeIntoBatch(item))
            continue;
        if (!posts.isEmpty() && item->list() != batchProject)
            continue;
        if (localIDs.contains(item->id_()))
            continue;
        batchProject = item->list();
        localIDs.insert(item->id_());
        posts.append(item);
        if (++count % kBatchSize == 0)
            break;
    }
    markSending(posts);
    bulkPost(posts);

    QList<TODOItem*> puts;
    for (TODOItem* item : items) {
        if (!item->isValidUniID() || !canTakeIntoBatch(item))
            continue;
        puts.append(item);
        if (++count % kBatchSize == 0)
            break;
    }
    markSending(puts);
    bulkPut(puts);
    return count;
}

template <typename Find, typename Merge, typename LeftOut>
void ItemSender::takeBulkAnswer(ObjectContext* context, const QList<TODOItem*>& items, const QJsonDocument& reply,
                                Find find, Merge merge, LeftOut leftOut)
{
    ObjectContext scratch(context);
    auto* read = scratch.insert<TODOItem>();
    for (TODOItem* item : items)
        m_loop.objectsBeingSent().remove(item);
    QList<TODOItem*> updated;
    QSet<TODOItem*> matched;
    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        ItemJSON::readEach(reply.object(), *read, [&](TODOItem& server) {
            TODOItem* item = find(server);
            if (!item || matched.contains(item))
                return;
            if (merge(item, server))
                updated.append(item);
            matched.insert(item);
            m_loop.resubmitPool().succeededObject(item);
        });
        for (TODOItem* item : items)
            if (!matched.contains(item)) {
                item->setEdited_since(1);
                m_loop.resubmitPool().failedObject(item);
                leftOut(item);
            }
    });
    bulkAnswered(items, updated);
}

// Ends a batch the server answered: its items are no longer in flight, and the updated ones are announced.
void ItemSender::bulkAnswered(const QList<TODOItem*>& items, const QList<TODOItem*>& updated)
{
    m_manager.addSyncingObjects(-items.size());
    updateSendProblem();
    itemsFreed();
    if (!updated.isEmpty())
        m_loop.sendNotification(kNotificationItemUpdaterLooped, updated);
}

// A batch the server refused as a whole: its items wait to be sent again, and batches stop for now.
void ItemSender::bulkFailed(const QList<TODOItem*>& items)
{
    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        for (TODOItem* item : items) {
            item->setEdited_since(1);
            m_loop.resubmitPool().failedObject(item);
            m_loop.objectsBeingSent().remove(item);
        }
    });
    m_manager.addSyncingObjects(-items.size());
    m_disableBulk = true;
    updateSendProblem();
    itemsFreed();
}

void ItemSender::bulkPost(const QList<TODOItem*>& items)
{
    if (items.isEmpty())
        return;
    QHash<qint64, TODOItem*> byLocalID;
    QHash<TODOItem*, QList<ItemTag*>> sentTags;
    for (TODOItem* item : items) {
        byLocalID.insert(item->id_(), item);
        sentTags.insert(item, item->tags());
    }
    m_manager.addSyncingObjects(items.size());
    for (TODOItem* item : items)
        markBeingSent(item);
    QPointer<ObjectContext> context = items.first()->context();
    // The items and their tags stay in memory until the answer, whatever happens to them meanwhile.
    KeptObjects kept = keepObjects(items);
    for (const QList<ItemTag*>& tags : std::as_const(sentTags))
        kept << keepObjects(tags);

    m_manager.manager().POST(
        QStringLiteral("item/"), batchBody(items),
        [this, context, items, kept, byLocalID, sentTags](const QJsonDocument& reply) {
            if (!context)
                return;
            QX_BREADCRUMB(QStringLiteral("It was successful"));
            takeBulkAnswer(
                context.data(), items, reply,
                [&](const TODOItem& server) {
                    return server.isValidUniID() ? byLocalID.value(server.id_()) : nullptr;
                },
                [&](TODOItem* item, TODOItem& server) {
                    item->setServerID(server.serverID());
                    const bool updated = m_loop._update(item, &server);
                    item->addTags(sentTags.value(item));
                    return updated;
                },
                // Left out of the answer: whether the server made it is unknown.
                [&](TODOItem* item) { m_unconfirmedCreates.add(item); });
        },
        [this, context, items, kept](const SyncError& error) {
            if (!context)
                return;
            QX_BREADCRUMB(QStringLiteral("ItemUpdaterLoop: multiple post failed"));
            if (UnconfirmedCreates::mayHaveBeenStored(error))
                for (TODOItem* item : items)
                    m_unconfirmedCreates.add(item);
            bulkFailed(items);
        });
}

void ItemSender::bulkPut(const QList<TODOItem*>& items)
{
    if (items.isEmpty())
        return;
    QHash<qint64, TODOItem*> byServerID;
    for (TODOItem* item : items)
        byServerID.insert(item->serverID(), item);
    m_manager.addSyncingObjects(items.size());
    for (TODOItem* item : items)
        markBeingSent(item);
    QPointer<ObjectContext> context = items.first()->context();
    const KeptObjects kept = keepObjects(items); // until the answer

    m_manager.manager().PUT(
        QStringLiteral("item/"), batchBody(items),
        [this, context, items, kept, byServerID](const QJsonDocument& reply) {
            if (!context)
                return;
            QX_BREADCRUMB(QStringLiteral("Bulk put was successful"));
            takeBulkAnswer(
                context.data(), items, reply,
                [&](const TODOItem& server) { return byServerID.value(server.serverID()); },
                [&](TODOItem* item, TODOItem& server) {
                    m_sendSingly.remove(item);
                    return m_loop._update(item, &server);
                },
                [&](TODOItem* item) { m_sendSingly.insert(item); });
        },
        [this, context, items, kept](const SyncError&) {
            if (!context)
                return;
            QX_BREADCRUMB(QStringLiteral("ItemUpdaterLoop: multiple put failed"));
            bulkFailed(items);
        });
}
