#include "sync/ItemPageMerge.h"

#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "sync/ItemJSON.h"
#include "sync/ItemMergeRules.h"
#include "sync/LocalNotificationSink.h"
#include "sync/QXRestManager.h"

#include <QSet>

ItemPageMerge::ItemPageMerge(QXRestManager& manager, ItemMergeRules& rules) : m_manager(manager), m_rules(rules) {}

QHash<qint64, TODOItem*> ItemPageMerge::localItemsByServerID(const QList<TODOItem*>& servers, ObjectContext* context)
{
    QHash<qint64, TODOItem*> index;
    if (!context || servers.isEmpty())
        return index;
    QSet<qint64> wanted;
    wanted.reserve(servers.size());
    for (const TODOItem* server : servers)
        if (server->hasValueAt(TODOItem::serverIDAttribute) && server->serverID() != 0)
            wanted.insert(server->serverID());
    const QHash<qint64, ManagedObject*> found =
        context->objectsWithIntegers(TODOItem::entityName(), TODOItem::serverIDAttribute, wanted);
    index.reserve(found.size());
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        auto* item = static_cast<TODOItem*>(it.value());
        // A set-aside copy found first yields to a live copy with the same server id, if there is one.
        index.insert(it.key(), item->state() == 3 ? TODOItem::findWithID(it.key(), context) : item);
    }
    return index;
}

PollingStream::Page ItemPageMerge::merge(const QJsonObject& reply, bool inbox, const TakenCallback& taken)
{
    PollingStream::Page page;
    ObjectContext* context = m_manager.managedContext();
    if (!context)
        return page;
    ObjectContext scratch(context);
    const QList<TODOItem*> servers = ItemJSON::readList(reply, &scratch);
    page.objectCount = int(servers.size());
    QHash<qint64, TODOItem*> locals = localItemsByServerID(servers, context);
    LocalNotificationSink* sink = m_manager.notificationSink();

    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        const auto notify = [sink](TODOItem* item) {
            if (sink)
                sink->addNotificationWithNewObject(item, false);
        };
        const ItemMergeRules::PageScope pageScope(m_rules);
        for (TODOItem* server : servers) {
            // An object without a server id cannot be told apart from a new local item: skipped.
            if (!server->isValidUniID()) {
                ++page.takenCount;
                continue;
            }
            TODOItem* local = locals.value(server->serverID());
            const bool merged = inbox ? m_rules.updateOrCreateInboxItem(&local, server, notify, {})
                                      : m_rules.updateOrCreateItem(&local, server, notify, {});
            if (!merged) {
                page.refusedServerIDs.append(server->serverID());
                continue;
            }
            ++page.takenCount;
            if (taken)
                taken(server->serverID());
            if (local) {
                page.changed.append(local);
                locals.insert(server->serverID(), local);
            }
        }
        if (sink)
            sink->deliveryNotifications();
    });
    return page;
}
