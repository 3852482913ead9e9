#pragma once

#include "model/TODOItem.h"
#include "sync/ItemMergeRules.h"
#include "sync/ItemSender.h"
#include "sync/PollingStream.h"
#include "sync/SyncError.h"
#include "sync/UpdaterLoop.h"

#include <QJsonObject>

#include <functional>
#include <optional>

class QXRestManager;
class TODOList;

// Notifications of the item loop, posted with the loop as sender.
inline const QString kNotificationItemUpdaterStarted = QStringLiteral("kNotificationItemUpdaterStarted");
inline const QString kNotificationItemUpdaterLooped = QStringLiteral("kNotificationItemUpdaterLooped");
inline const QString kNotificationItemUpdaterLoopedFailed = QStringLiteral("kNotificationItemUpdaterLoopedFailed");
inline const QString kNotificationInboxUpdaterStarted = QStringLiteral("kNotificationInboxUpdaterStarted");
inline const QString kNotificationInboxUpdaterLooped = QStringLiteral("kNotificationInboxUpdaterLooped");
inline const QString kNotificationInboxUpdaterLoopedFailed = QStringLiteral("kNotificationInboxUpdaterLoopedFailed");
// The user information of the looped notifications: the changed items' object URIs as texts.
inline const QString ItemUpdaterLoopObjectIDsKey = QStringLiteral("ItemUpdaterLoopObjectIDsKey");

// The item half of instant sync, on the loop both halves share (see UpdaterLoop). Three ticks:
// the send tick (a quarter of the polling interval) uploads items edited here, the item fetch tick
// (the interval) polls "item/" and the inbox fetch tick (30 s) polls "me/inbox/"; every polled item
// passes the item merge rules. Besides the ticks it fetches single items, a project's items and all
// items, merges items from the change channel, holds items back from sending and tells the views
// which items changed.
class ItemUpdaterLoop : public UpdaterLoop<TODOItem>
{
    Q_OBJECT
public:
    static constexpr int kInboxIntervalSeconds = 30;

    explicit ItemUpdaterLoop(QXRestManager& manager);
    ~ItemUpdaterLoop() override;

    // ---- Ticks (and see UpdaterLoop) ----
    int inboxTimerIntervalMs() const { return m_inboxTick.timer.interval(); }
    void fireGETModifiedInboxItems() { m_inboxTick.fire(); }

    // ---- Polling ----
    // `atOnce`: see PollingStream::fetchAtOnce.
    void GETModifiedItems(bool atOnce = false);
    void GETModifiedInboxItems(bool atOnce = false);
    void _resetOffsetMethod() { m_itemStream.resetPaging(); }
    void _resetInboxOffsetMethod() { m_inboxStream.resetPaging(); }
    PollingStream& itemStream() { return m_itemStream; }
    PollingStream& inboxStream() { return m_inboxStream; }

    // ---- Single requests ----
    void getItemWithServerID(const QVariant& serverID, std::function<void(TODOItem*)> success, SyncFailure failure);
    void getItemsForProject(TODOList* project, std::function<void(const QList<TODOItem*>&)> success,
                            SyncFailure failure);
    void getAllItems(std::function<void(const QList<TODOItem*>&)> success, SyncFailure failure);
    void processItemDictionaryFromWebSocket(const QJsonObject& item);

    // ---- Sending (see ItemSender) ----
    void sendModifiedItems() { m_sender.sendModifiedItems(); }
    bool itemSanityCheckForSending(TODOItem* item) const { return m_sender.itemSanityCheckForSending(item); }
    bool sendToServer(TODOItem* item, std::function<void(TODOItem*)> success = {}, SyncFailure failure = {})
    {
        return m_sender.sendToServer(item, std::move(success), std::move(failure));
    }
    int sendBulkItems(const QList<TODOItem*>& items) { return m_sender.sendBulkItems(items); }
    ItemSender& sender() { return m_sender; }

    // ---- Merges (see ItemMergeRules) ----
    ItemMergeRules& mergeRules() { return m_merge; }
    bool _update(TODOItem* local, TODOItem* server, std::optional<SyncError>* error = nullptr)
    {
        return m_merge.update(local, server, error);
    }

private:
    void sendModified() override { sendModifiedItems(); }
    void pollModified(bool atOnce) override { GETModifiedItems(atOnce); }
    void fetchOne(qint64 serverID, ObjectCallback success, SyncFailure failure) override
    {
        getItemWithServerID(serverID, std::move(success), std::move(failure));
    }
    void announceCaughtUp(TODOItem* merged) override;

    PollingStream::Settings streamSettings(bool inbox);
    // Merges a server item read into a scratch context, by the rule its project calls for.
    bool mergeSingle(TODOItem* server, const ItemMergeRules::ItemCallback& success, const SyncFailure& failure);
    void notifySink(TODOItem* item);
    void deliverNotifications();

    Tick& m_inboxTick;
    ItemMergeRules m_merge;
    ItemSender m_sender;
    PollingStream m_itemStream;
    PollingStream m_inboxStream;
};

extern template class UpdaterLoop<TODOItem>;
