/*
 * Brings server items into the local store by three routes: two polling streams, single requests,
 * and objects that arrive over the web socket. In the requests here, JSON is read into an item of
 * a scratch context, the local item is looked up by server ID, and m_merge brings the two
 * together. Callers and notifications therefore get the local item, not the one read from the
 * reply. Single item, whole-list and web socket merges also feed the notification sink item by
 * item, and deliver once the merging is over.
 */
#include "sync/ItemUpdaterLoop.h"

#include "model/InstantSyncStatus.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "sync/ItemJSON.h"
#include "sync/ItemPageMerge.h"
#include "sync/LocalNotificationSink.h"
#include "sync/QXRestManager.h"

#include <QPointer>

// streamSettings(true) reads m_inboxTick, so that member has to be initialised before
// m_inboxStream. The declaration order in the class decides this, not the order of this list.
ItemUpdaterLoop::ItemUpdaterLoop(QXRestManager& manager)
    : UpdaterLoop(manager, manager.itemPollingInterval(), ItemUpdaterLoopObjectIDsKey),
      m_inboxTick(addFixedTick(kInboxIntervalSeconds * 1000, [this](bool atOnce) { GETModifiedInboxItems(atOnce); })),
      m_merge(manager, *this),
      m_sender(manager, *this),
      m_itemStream(manager, streamSettings(false)),
      m_inboxStream(manager, streamSettings(true))
{
}

ItemUpdaterLoop::~ItemUpdaterLoop() = default;

PollingStream::Settings ItemUpdaterLoop::streamSettings(bool inbox)
{
    PollingStream::Settings settings;
    settings.resource = inbox ? QStringLiteral("me/inbox/") : QStringLiteral("item/");
    settings.limit = QStringLiteral("1000");
    settings.leadingParameters = {{QStringLiteral("returnfollowers"), QStringLiteral("1")}};
    // Each stream keeps its own polling date, so progress of the inbox poll does not move the date
    // of the item poll, or the reverse.
    settings.pollingDateAttribute = inbox ? InstantSyncStatus::lastInboxItemPollingDateAttribute
                                          : InstantSyncStatus::lastItemPollingDateAttribute;
    settings.startedNotification = inbox ? kNotificationInboxUpdaterStarted : kNotificationItemUpdaterStarted;
    settings.failedNotification = inbox ? kNotificationInboxUpdaterLoopedFailed : kNotificationItemUpdaterLoopedFailed;
    // A new ItemPageMerge is made for each page, while m_merge is shared with the single requests
    // and the web socket. IDs the page merge reports go to refusedObjectTaken.
    settings.mergePage = [this, inbox](const QJsonObject& reply) {
        return ItemPageMerge(manager(), m_merge).merge(reply, inbox,
                                                       [this](qint64 serverID) { refusedObjectTaken(serverID); });
    };
    return withLoopSettings(std::move(settings), inbox ? kNotificationInboxUpdaterLooped : kNotificationItemUpdaterLooped,
                            inbox ? m_inboxTick : fetchTick());
}

// ---- Polling ----

void ItemUpdaterLoop::GETModifiedItems(bool atOnce)
{
    // Both kinds of poll are followed by fetchRefused. The inbox tick does not call it, so refused
    // objects are fetched at the pace of this tick alone.
    atOnce ? m_itemStream.fetchAtOnce() : m_itemStream.tick();
    fetchRefused();
}

void ItemUpdaterLoop::GETModifiedInboxItems(bool atOnce)
{
    atOnce ? m_inboxStream.fetchAtOnce() : m_inboxStream.tick();
}

// ---- Single requests ----

bool ItemUpdaterLoop::mergeSingle(TODOItem* server, const ItemMergeRules::ItemCallback& success,
                                  const SyncFailure& failure)
{
    // Null when the item is not known locally. The merge gets the address of the pointer, so it
    // can put a created item there. The server's copy, not the local one, decides between the
    // project and the inbox path.
    TODOItem* local = TODOItem::findWithID(server->serverID(), manager().managedContext());
    if (server->getProjectID().isValid())
        return m_merge.updateOrCreateItem(&local, server, success, failure);
    return m_merge.updateOrCreateInboxItem(&local, server, success, failure);
}

void ItemUpdaterLoop::getItemWithServerID(const QVariant& serverID, std::function<void(TODOItem*)> success,
                                          SyncFailure failure)
{
    // Text that is not a number converts to 0 and is turned away here like a negative ID. The
    // failure callback then runs before this method returns, with no error and no request sent.
    if (!serverID.isValid() || serverID.isNull() || serverID.toLongLong() <= 0) {
        if (failure)
            failure(std::nullopt);
        return;
    }
    // The reply comes later, and the context may be gone by then. In that case neither callback
    // runs.
    QPointer<ObjectContext> context = manager().managedContext();
    manager().manager().GET(
        QStringLiteral("item/%1/").arg(serverID.toLongLong()), {{QStringLiteral("returnfollowers"), QStringLiteral("1")}},
        [this, context, success, failure](const QJsonDocument& reply) {
            if (!context)
                return;
            ObjectContext scratch(context.data());
            TODOItem* server = ItemJSON::readOne(reply.object(), &scratch);
            // A reply that holds no readable item counts as success with a null item, so callers
            // have to check the pointer.
            if (!server) {
                if (success)
                    success(nullptr);
                return;
            }
            manager().processPendingChangesDisablingRegistrationWithBlock([&] {
                mergeSingle(
                    server,
                    [this, success](TODOItem* item) {
                        notifySink(item);
                        if (success)
                            success(item);
                    },
                    failure);
            });
            deliverNotifications();
        },
        handOnFailure(failure, SyncError::ItemFetchUnauthorized));
}

void ItemUpdaterLoop::getItemsForProject(TODOList* project, std::function<void(const QList<TODOItem*>&)> success,
                                         SyncFailure failure)
{
    // A project without a positive server ID has no resource to ask for, so the call ends at once
    // through failure, with no error.
    if (!project || !project->hasValueAt(TODOList::id_Attribute) || project->id_() <= 0) {
        if (failure)
            failure(std::nullopt);
        return;
    }
    fetchReply(
        QStringLiteral("project/%1/items/").arg(project->id_()), {{QStringLiteral("limit"), QStringLiteral("10000")}},
        [this, success](const QJsonObject& reply, ObjectContext* context) {
            QList<TODOItem*> merged;
            ObjectContext scratch(context);
            // One item serves for reading all records of the reply, so nothing may hold on to
            // `server` after its turn; the list collects local items instead.
            auto* read = scratch.insert<TODOItem>();
            manager().processPendingChangesDisablingRegistrationWithBlock([&] {
                // The scope spans all records of the reply and ends before success is called.
                const ItemMergeRules::PageScope pageScope(m_merge);
                ItemJSON::readEach(reply, *read, [&](TODOItem& server) {
                    if (!server.isValidUniID())
                        return;
                    // As a polled page finds it: a live copy before a set-aside one, an item of
                    // another project, and one made for an earlier object of the reply.
                    TODOItem* local = TODOItem::findWithID(server.serverID(), context);
                    // Goes straight to the project path, even for a record that names no project.
                    // The result is read back from `local`, and a record that leaves it null is
                    // missing from the list.
                    m_merge.updateOrCreateItem(&local, &server, {}, {});
                    if (local)
                        merged.append(local);
                });
            });
            if (success)
                success(merged);
        },
        handOnFailure(failure, SyncError::ProjectFetchUnauthorized));
}

void ItemUpdaterLoop::getAllItems(std::function<void(const QList<TODOItem*>&)> success, SyncFailure failure)
{
    // Asks only for items with a state below 2, in a single request of up to 10000.
    fetchReply(
        QStringLiteral("item/"), {{QStringLiteral("state__lt"), QStringLiteral("2")}, {QStringLiteral("limit"), QStringLiteral("10000")}},
        [this, success](const QJsonObject& reply, ObjectContext* context) {
            QList<TODOItem*> merged;
            ObjectContext scratch(context);
            auto* read = scratch.insert<TODOItem>();
            manager().processPendingChangesDisablingRegistrationWithBlock([&] {
                ItemJSON::readEach(reply, *read, [&](TODOItem& server) {
                    if (!server.isValidUniID())
                        return;
                    // The callback writes to `merged` by reference, so the merge has to call it
                    // before returning. Records that fail to merge are dropped without a report,
                    // as no failure callback is passed.
                    mergeSingle(
                        &server,
                        [this, &merged](TODOItem* item) {
                            notifySink(item);
                            if (item)
                                merged.append(item);
                        },
                        {});
                });
            });
            deliverNotifications();
            if (success)
                success(merged);
        },
        handOnFailure(failure));
}

void ItemUpdaterLoop::processItemDictionaryFromWebSocket(const QJsonObject& item)
{
    const bool read = mergeFromChangeChannel(item, [this](TODOItem* server, ObjectContext*) {
        // Taken from the received object before merging: one with a valid project ID is announced
        // as an item update, one without as an inbox update.
        const bool inProject = server->getProjectID().isValid();
        mergeSingle(
            server,
            [this, inProject](TODOItem* merged) {
                if (!merged)
                    return;
                notifySink(merged);
                sendNotification(inProject ? kNotificationItemUpdaterLooped : kNotificationInboxUpdaterLooped, {merged});
            },
            {});
    });
    // An object that could not be read has added nothing to the sink, so there is nothing to
    // deliver.
    if (read)
        deliverNotifications();
}

// ---- Notifications ----

void ItemUpdaterLoop::announceCaughtUp(TODOItem* merged)
{
    // No server object is at hand here, so the local item's list makes the choice. `merged` must
    // not be null.
    sendNotification(merged->list() ? kNotificationItemUpdaterLooped : kNotificationInboxUpdaterLooped, {merged});
}

void ItemUpdaterLoop::notifySink(TODOItem* item)
{
    // The manager may have no sink; notifications are then skipped and merging goes on as usual.
    if (LocalNotificationSink* sink = manager().notificationSink())
        sink->addNotificationWithNewObject(item, false);
}

void ItemUpdaterLoop::deliverNotifications()
{
    if (LocalNotificationSink* sink = manager().notificationSink())
        sink->deliveryNotifications();
}
