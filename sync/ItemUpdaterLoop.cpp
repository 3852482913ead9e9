#include "sync/ItemUpdaterLoop.h"

#include "model/InstantSyncStatus.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/CrashReporter.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"
#include "sync/ItemJSON.h"
#include "sync/ItemPageMerge.h"
#include "sync/LocalNotificationSink.h"
#include "sync/QXRestManager.h"

#include <QPointer>

ItemUpdaterLoop::ItemUpdaterLoop(QXRestManager& manager)
    : m_manager(manager),
      m_resubmitPool(manager.clock()),
      m_merge(manager, *this),
      m_sender(manager, *this),
      m_itemStream(manager, streamSettings(false)),
      m_inboxStream(manager, streamSettings(true))
{
    const std::optional<qint64> interval = manager.itemPollingInterval();
    m_currentInterval = interval && *interval != 0 ? *interval : 5;
    connect(&m_timerSEND, &QTimer::timeout, this, &ItemUpdaterLoop::sendModifiedItems);
    connect(&m_timerGET, &QTimer::timeout, this, &ItemUpdaterLoop::GETModifiedItems);
    connect(&m_timerINBOX, &QTimer::timeout, this, &ItemUpdaterLoop::GETModifiedInboxItems);
}

ItemUpdaterLoop::~ItemUpdaterLoop() = default;

PollingStream::Settings ItemUpdaterLoop::streamSettings(bool inbox)
{
    PollingStream::Settings settings;
    settings.resource = inbox ? QStringLiteral("me/inbox/") : QStringLiteral("item/");
    settings.limit = QStringLiteral("1000");
    settings.leadingParameters = {{QStringLiteral("returnfollowers"), QStringLiteral("1")}};
    settings.pollingDateAttribute = inbox ? InstantSyncStatus::lastInboxItemPollingDateAttribute
                                          : InstantSyncStatus::lastItemPollingDateAttribute;
    settings.startedNotification = inbox ? kNotificationInboxUpdaterStarted : kNotificationItemUpdaterStarted;
    settings.failedNotification = inbox ? kNotificationInboxUpdaterLoopedFailed : kNotificationItemUpdaterLoopedFailed;
    settings.sender = this;
    settings.isEnding = [this] { return m_isEnding; };
    settings.mergePage = [this, inbox](const QJsonObject& reply) { return mergePage(reply, inbox); };
    settings.pageCompleted = [this, inbox](const PollingStream::Page& page) {
        QList<TODOItem*> changed;
        for (ManagedObject* object : page.changed)
            changed.append(static_cast<TODOItem*>(object));
        if (!changed.isEmpty())
            sendItemNotification(inbox ? kNotificationInboxUpdaterLooped : kNotificationItemUpdaterLooped, changed);
    };
    settings.refusedObjectsLeftBehind = [this](const QList<qint64>& serverIDs) {
        for (qint64 serverID : serverIDs)
            if (serverID > 0)
                m_refusedItemsToFetch.insert(serverID);
    };
    settings.fire = inbox ? std::function<void()>([this] { fireGETModifiedInboxItems(); })
                          : std::function<void()>([this] { fireGETModifiedItems(); });
    return settings;
}

// ---- Timers ----

void ItemUpdaterLoop::startLoopWithInterval(unsigned seconds)
{
    if (seconds == 0)
        return;
    if (m_timerGET.isActive() && qint64(seconds) == m_currentInterval)
        return;
    m_isEnding = false;
    m_currentInterval = seconds;
    m_timerSEND.start(int(qint64(seconds) * 1000 / 4));
    m_timerGET.start(int(qint64(seconds) * 1000));
    m_timerINBOX.start(kInboxIntervalSeconds * 1000);
    fireSendModifiedItems();
    fireGETModifiedItems();
    fireGETModifiedInboxItems();
}

void ItemUpdaterLoop::stopLoop()
{
    m_isEnding = true;
    m_timerSEND.stop();
    m_timerGET.stop();
    m_timerINBOX.stop();
}

void ItemUpdaterLoop::fireSendModifiedItems()
{
    if (m_timerSEND.isActive())
        sendModifiedItems();
}

void ItemUpdaterLoop::fireGETModifiedItems()
{
    if (m_timerGET.isActive())
        GETModifiedItems();
}

void ItemUpdaterLoop::fireGETModifiedInboxItems()
{
    if (m_timerINBOX.isActive())
        GETModifiedInboxItems();
}

// ---- Polling ----

void ItemUpdaterLoop::GETModifiedItems()
{
    m_itemStream.tick();
    fetchRefusedItems();
}

void ItemUpdaterLoop::GETModifiedInboxItems()
{
    m_inboxStream.tick();
}

PollingStream::Page ItemUpdaterLoop::mergePage(const QJsonObject& reply, bool inbox)
{
    return ItemPageMerge(m_manager, m_merge).merge(reply, inbox,
                                                   [this](qint64 serverID) { m_refusedItemsToFetch.remove(serverID); });
}

void ItemUpdaterLoop::fetchRefusedItems()
{
    if (m_refusedItemsToFetch.isEmpty() || !m_manager.canInstantSync())
        return;
    int started = 0;
    const QList<qint64> serverIDs(m_refusedItemsToFetch.begin(), m_refusedItemsToFetch.end());
    for (qint64 serverID : serverIDs) {
        if (started >= kRefusedFetchesPerTick)
            break;
        if (m_refusedItemsInFlight.contains(serverID))
            continue;
        // Wait until the reason of the refusal is gone; the send's own reply may settle it first.
        TODOItem* local = TODOItem::findWithID(serverID, m_manager.managedContext());
        if (local && (m_objectsBeingSent.contains(local) || m_manager.isObjectBeingEditing(local) || local->edited_since()))
            continue;
        ++started;
        m_refusedItemsInFlight.insert(serverID);
        getItemWithServerID(
            serverID,
            [this, serverID](TODOItem*) {
                m_refusedItemsInFlight.remove(serverID);
                m_refusedItemsToFetch.remove(serverID);
            },
            [this, serverID](const std::optional<SyncError>& error) {
                m_refusedItemsInFlight.remove(serverID);
                // An item the server no longer has is not asked for again.
                if (error && error->isNetworkError() && error->httpStatus == 404)
                    m_refusedItemsToFetch.remove(serverID);
            });
    }
}

// ---- Single requests ----

bool ItemUpdaterLoop::mergeSingle(TODOItem* server, const ItemMergeRules::ItemCallback& success,
                                  const SyncFailure& failure)
{
    TODOItem* local = TODOItem::findWithID(server->serverID(), m_manager.managedContext());
    if (server->getProjectID().isValid())
        return m_merge.updateOrCreateItem(&local, server, success, failure);
    return m_merge.updateOrCreateInboxItem(&local, server, success, failure);
}

void ItemUpdaterLoop::getItemWithServerID(const QVariant& serverID, std::function<void(TODOItem*)> success,
                                          SyncFailure failure)
{
    if (!serverID.isValid() || serverID.isNull() || serverID.toLongLong() <= 0) {
        if (failure)
            failure(std::nullopt);
        return;
    }
    QPointer<ObjectContext> context = m_manager.managedContext();
    m_manager.manager().GET(
        QStringLiteral("item/%1/").arg(serverID.toLongLong()), {{QStringLiteral("returnfollowers"), QStringLiteral("1")}},
        [this, context, success, failure](const QJsonDocument& reply) {
            if (!context)
                return;
            ObjectContext scratch(context.data());
            TODOItem* server = ItemJSON::readOne(reply.object(), &scratch);
            if (!server) {
                if (success)
                    success(nullptr);
                return;
            }
            m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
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
        [failure](const SyncError& error) {
            QX_BREADCRUMB(QStringLiteral("ItemUpdaterLoop: %1").arg(error.description));
            if (!failure)
                return;
            failure(error.httpStatus == 401 ? SyncError::unauthorized(SyncError::ItemFetchUnauthorized) : error);
        });
}

void ItemUpdaterLoop::getItemsForProject(TODOList* project, std::function<void(const QList<TODOItem*>&)> success,
                                         SyncFailure failure)
{
    if (!project || !project->hasValueAt(TODOList::id_Attribute) || project->id_() <= 0) {
        if (failure)
            failure(std::nullopt);
        return;
    }
    QPointer<ObjectContext> context = m_manager.managedContext();
    m_manager.manager().GET(
        QStringLiteral("project/%1/items/").arg(project->id_()), {{QStringLiteral("limit"), QStringLiteral("10000")}},
        [this, context, project = ObjectHandle<TODOList>(project), success](const QJsonDocument& reply) {
            if (!context)
                return;
            ObjectContext scratch(context.data());
            const QList<TODOItem*> servers = ItemJSON::readList(reply.object(), &scratch);
            QList<TODOItem*> merged;
            m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
                DataModelProtocol* model = m_manager.dataModel();
                // A project without items in the store needs no look-ups.
                const bool hasItems = model && model->hasItemsProject(project, Predicate());
                const QHash<qint64, TODOItem*> locals = hasItems ? ItemPageMerge::localItemsByServerID(servers, context.data())
                                                                 : QHash<qint64, TODOItem*>();
                for (TODOItem* server : servers) {
                    if (!server->isValidUniID())
                        continue;
                    TODOItem* local = locals.value(server->serverID());
                    m_merge.updateOrCreateItem(&local, server, {}, {});
                    if (local)
                        merged.append(local);
                }
            });
            if (success)
                success(merged);
        },
        [failure](const SyncError& error) {
            QX_BREADCRUMB(QStringLiteral("ItemUpdaterLoop: %1").arg(error.description));
            if (!failure)
                return;
            failure(error.httpStatus == 401 ? SyncError::unauthorized(SyncError::ProjectFetchUnauthorized) : error);
        });
}

void ItemUpdaterLoop::getAllItems(std::function<void(const QList<TODOItem*>&)> success, SyncFailure failure)
{
    QPointer<ObjectContext> context = m_manager.managedContext();
    m_manager.manager().GET(
        QStringLiteral("item/"), {{QStringLiteral("state__lt"), QStringLiteral("2")}, {QStringLiteral("limit"), QStringLiteral("10000")}},
        [this, context, success](const QJsonDocument& reply) {
            if (!context)
                return;
            ObjectContext scratch(context.data());
            const QList<TODOItem*> servers = ItemJSON::readList(reply.object(), &scratch);
            QList<TODOItem*> merged;
            m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
                for (TODOItem* server : servers) {
                    if (!server->isValidUniID())
                        continue;
                    mergeSingle(
                        server,
                        [this, &merged](TODOItem* item) {
                            notifySink(item);
                            if (item)
                                merged.append(item);
                        },
                        {});
                }
            });
            deliverNotifications();
            if (success)
                success(merged);
        },
        [failure](const SyncError& error) {
            QX_BREADCRUMB(QStringLiteral("ItemUpdaterLoop: %1").arg(error.description));
            if (failure)
                failure(error);
        });
}

void ItemUpdaterLoop::processItemDictionaryFromWebSocket(const QJsonObject& item)
{
    ObjectContext* context = m_manager.managedContext();
    if (!context)
        return;
    ObjectContext scratch(context);
    TODOItem* server = ItemJSON::readOne(item, &scratch);
    if (!server)
        return;
    const bool inProject = server->getProjectID().isValid();
    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        mergeSingle(
            server,
            [this, inProject](TODOItem* merged) {
                if (!merged)
                    return;
                notifySink(merged);
                sendItemNotification(inProject ? kNotificationItemUpdaterLooped : kNotificationInboxUpdaterLooped,
                                     {merged});
            },
            {});
    });
    deliverNotifications();
}

void ItemUpdaterLoop::catchUpAfterEditing()
{
    const QList<TODOItem*> stale =
        m_localEdits.takeStale([this](TODOItem* item) { return m_manager.isObjectBeingEditing(item); });
    for (TODOItem* item : stale) {
        if (!item->isValidUniID())
            continue;
        // The edit is not sent with the version it began on: the newer version is merged first
        // and the edit goes on top of it.
        blockSyncForItem(item);
        const ObjectHandle<TODOItem> handle(item);
        auto release = [this, handle] {
            unblockSyncForItem(handle);
            if (handle && handle->edited_since() != 0)
                fireSendModifiedItems();
        };
        // The version merged now is told like a polled one, so that the lists show it.
        getItemWithServerID(
            item->serverID(),
            [this, release](TODOItem* merged) {
                if (merged)
                    sendItemNotification(merged->list() ? kNotificationItemUpdaterLooped : kNotificationInboxUpdaterLooped,
                                         {merged});
                release();
            },
            [release](const std::optional<SyncError>&) { release(); });
    }
}

// ---- Blocking and notifications ----

void ItemUpdaterLoop::blockSyncForItem(TODOItem* item)
{
    if (item)
        m_blockItems.insert(item);
}

void ItemUpdaterLoop::unblockSyncForItem(TODOItem* item)
{
    if (item)
        m_blockItems.remove(item);
}

void ItemUpdaterLoop::sendItemNotification(const QString& name, const QList<TODOItem*>& items)
{
    if (items.isEmpty())
        return;
    QVariantMap userInfo;
    if (items.first()->context()) {
        // Object URIs of this store stay valid for the whole run, also for items not saved yet.
        QStringList uris;
        uris.reserve(items.size());
        for (TODOItem* item : items)
            uris.append(item->objectID().toString());
        userInfo.insert(ItemUpdaterLoopObjectIDsKey, uris);
    }
    NotificationCenter::defaultCenter().post(name, this, userInfo);
}

void ItemUpdaterLoop::notifySink(TODOItem* item)
{
    if (LocalNotificationSink* sink = m_manager.notificationSink())
        sink->addNotificationWithNewObject(item, false);
}

void ItemUpdaterLoop::deliverNotifications()
{
    if (LocalNotificationSink* sink = m_manager.notificationSink())
        sink->deliveryNotifications();
}
