#pragma once

#include "model/TODOItem.h"
#include "platform/ObjectHandle.h"
#include "sync/SyncError.h"
#include "sync/UnconfirmedCreates.h"

#include <QJsonDocument>
#include <QList>
#include <QSet>

#include <functional>

class ItemUpdaterLoop;
class ObjectContext;
class QXRestManager;

// Uploads the items edited on this computer: one by one (PUT of the item's resource, POST of a
// new item) or in batches of new items of one project and of existing items. A failed upload
// marks the item edited again and backs off in the loop's resubmission pool; an item is never
// given up because its uploads fail. A failed batch switches batches off for the rest of the run.
// A new item whose creation may have been stored despite the failure is not sent again before a
// poll of its list has shown that the server does not have it.
class ItemSender
{
public:
    static constexpr int kBatchSize = 10;

    ItemSender(QXRestManager& manager, ItemUpdaterLoop& loop);

    // The send tick.
    void sendModifiedItems();
    bool itemSanityCheckForSending(TODOItem* item) const;
    // True when a request was sent; no callback is called otherwise.
    bool sendToServer(TODOItem* item, std::function<void(TODOItem*)> success = {}, SyncFailure failure = {});
    // One batch of new items and one of existing ones; returns how many items they hold.
    int sendBulkItems(const QList<TODOItem*>& items);
    void bulkPost(const QList<TODOItem*>& items);
    void bulkPut(const QList<TODOItem*>& items);

    bool isSendingModifiedItems() const { return m_isSendingModifiedItems; }
    bool bulkDisabled() const { return m_disableBulk; }
    // Items a batch reply left out go alone next time, where a refusal names its reason.
    const QSet<ObjectHandle<TODOItem>>& itemsToSendSingly() const { return m_sendSingly; }

private:
    bool canTakeIntoBatch(TODOItem* item);
    bool awaitsPoll(TODOItem* item);
    void markBeingSent(TODOItem* item);
    void handleSingleReply(TODOItem* item, bool wasNew, const QList<class ItemTag*>& sentTags,
                           const QJsonDocument& reply, const std::function<void(TODOItem*)>& success,
                           const SyncFailure& failure);
    void handleSingleFailure(TODOItem* item, bool wasNew, const SyncError& error, const SyncFailure& failure);
    // A PUT refused because the item changed on the server since this copy was read.
    bool resolveVersionConflict(TODOItem* item, const SyncError& error);
    void updateSendProblem();
    // Reads a batch's answer into its items, each at most once: `find` names the item a record of the
    // answer is for (none to pass the record over) and `merge` takes the record into that item, saying
    // whether it changed it. An item the answer leaves out is marked edited, to go out again, and
    // handed to `leftOut`.
    template <typename Find, typename Merge, typename LeftOut>
    void takeBulkAnswer(ObjectContext* context, const QList<TODOItem*>& items, const QJsonDocument& reply, Find find,
                        Merge merge, LeftOut leftOut);
    void bulkAnswered(const QList<TODOItem*>& items, const QList<TODOItem*>& updated);
    void bulkFailed(const QList<TODOItem*>& items);

    QXRestManager& m_manager;
    ItemUpdaterLoop& m_loop;
    bool m_isSendingModifiedItems = false;
    bool m_disableBulk = false;
    QSet<ObjectHandle<TODOItem>> m_sendSingly;
    UnconfirmedCreates m_unconfirmedCreates;
};
