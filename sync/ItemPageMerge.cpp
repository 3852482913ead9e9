#include "sync/ItemPageMerge.h"

#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "sync/ItemJSON.h"
#include "sync/ItemMergeRules.h"
#include "sync/LocalNotificationSink.h"
#include "sync/QXRestManager.h"

ItemPageMerge::ItemPageMerge(QXRestManager& manager, ItemMergeRules& rules) : m_manager(manager), m_rules(rules) {}

PollingStream::Page ItemPageMerge::merge(const QJsonObject& reply, bool inbox, const TakenCallback& taken)
{
    PollingStream::Page page;
    ObjectContext* context = m_manager.managedContext();
    if (!context)
        return page;
    // Each object of the reply is read into the same scratch item and merged before the next is
    // read: an item of its own per object cost some twenty-five allocations and their release,
    // on a heap that the store's loaded items leave fragmented.
    ObjectContext scratch(context);
    auto* server = scratch.insert<TODOItem>();
    LocalNotificationSink* sink = m_manager.notificationSink();

    m_manager.processPendingChangesDisablingRegistrationWithBlock([&] {
        const auto notify = [sink](TODOItem* item) {
            if (sink)
                sink->addNotificationWithNewObject(item, false);
        };
        const ItemMergeRules::PageScope pageScope(m_rules);
        page.objectCount = int(ItemJSON::readEach(reply, *server, [&](TODOItem& server) {
            // An object without a server id cannot be told apart from a new local item: skipped.
            if (!server.isValidUniID()) {
                ++page.takenCount;
                return;
            }
            const qint64 serverID = server.serverID();
            // A live copy before a set-aside one; an item made for an earlier object of the page is found too.
            TODOItem* local = TODOItem::findWithID(serverID, context);
            const bool dealt = inbox ? m_rules.updateOrCreateInboxItem(&local, &server, notify, {})
                                     : m_rules.updateOrCreateItem(&local, &server, notify, {});
            if (!dealt) {
                page.refusedServerIDs.append(serverID);
                return;
            }
            ++page.takenCount;
            if (taken)
                taken(serverID);
            if (local)
                page.changed.append(local);
        }));
        if (sink)
            sink->deliveryNotifications();
    });
    return page;
}
