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
    // A send the user asked for: `change` is made to the item and the item sent as soon as this
    // engine is free of it (no send of it on its way, not held back, nobody editing it, no poll
    // awaited), however often its uploads failed before. False, with no callback, when it cannot go
    // out now (offline, signed out, an item the server cannot take yet); one that waited and then
    // cannot go out, or whose item went away meanwhile, ends with `failure` and no error.
    bool sendWhenFree(TODOItem* item, std::function<void(TODOItem*)> change, std::function<void(TODOItem*)> success,
                      SyncFailure failure);
    // The engine stopped (a sign-out among others): every send still waiting for its item ends with
    // its `failure` and no error, its change not made, so that no later start sends it, perhaps
    // signed in as someone else.
    void abandonWaiting();
    // One batch of new items and one of existing ones; returns how many items they hold.
    int sendBulkItems(const QList<TODOItem*>& items);
    void bulkPost(const QList<TODOItem*>& items);
    void bulkPut(const QList<TODOItem*>& items);

    bool isSendingModifiedItems() const { return m_isSendingModifiedItems; }
    bool bulkDisabled() const { return m_disableBulk; }
    // Items a batch reply left out go alone next time, where a refusal names its reason.
    const QSet<ObjectHandle<TODOItem>>& itemsToSendSingly() const { return m_sendSingly; }

private:
    struct WaitingSend
    {
        ObjectHandle<TODOItem> item;
        std::function<void(TODOItem*)> change;
        std::function<void(TODOItem*)> success;
        SyncFailure failure;
    };

    bool canReachServer() const;
    // A send or a batch holds the item, the loop holds it back, the user edits it or its project,
    // or a lost creation waits for a poll.
    bool isBusyWith(TODOItem* item);
    // The request of one item, whatever the back-off of its earlier failures says.
    void startSend(TODOItem* item, std::function<void(TODOItem*)> success, SyncFailure failure);
    bool sendNow(const WaitingSend& send);
    // The waiting sends whose item is free go out.
    void sendWaiting();
    // Sends ended: the waiting ones get their turn once the ends have been dealt with.
    void itemsFreed();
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
    QList<WaitingSend> m_waiting;
};
