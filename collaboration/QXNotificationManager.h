#pragma once

#include "collaboration/AttentionNeededArrayController.h"
#include "collaboration/NotificationsContainer.h"
#include "collaboration/ScheduledCall.h"
#include "collaboration/Timing.h"
#include "platform/UserNotificationCenter.h"
#include "sync/LocalNotificationSink.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AccountManager;
class AvatarManager;
class CollaborationManager;
class CommentsManager;
class CurrentUser;
class MainWindowSelection;
class ObjectContext;
class Predicate;
class ManagedObject;
class QXRestManager;
class SharingRequest;
class TODOComment;
class TODOItem;
class TODOList;
class User;
class UserDefaults;

// The one owner of the program's desktop notifications and of the attention-needed list (the items
// the signed-in user should look at). It is fed by the merges of server data (which it sorts into
// buckets and turns into notifications), by the dates of items (one timer per item, kind and date,
// each notified once, also across restarts), by read receipts and visits (which take items off the
// list), by invitations to projects and by the one-time offer of the help project. A click on a
// notification goes to the main window. Its store changes are never user edits. Main thread only.
class QXNotificationManager : public QObject, public LocalNotificationSink
{
    Q_OBJECT
public:
    // Keys of a notification's user info.
    static const QString kTypeKey;              // "QXNotificationManagerTypeKey"
    static const QString kNIDKey;               // "QXNotificationManagerNIDKey": the delivery number
    static const QString kURIRepresentationKey; // "QXNotificationManagerURIRepresentationKey"
    static const QString kServerIDKey;          // "QXNotificationManagerServerIDKey"
    static const QString kDateKey;              // "QXNotificationManagerDateKey"
    static const QString kNumCommentsKey;       // "num_comments"
    static const QString kIdentifierKey;        // "identifier" of a sharing request

    // Notification types.
    static const QString kTypeNewProject;
    static const QString kTypeGroupedItems;
    static const QString kTypeAssignment;
    static const QString kTypeItemCompleted;
    static const QString kTypeFollowingItem;
    static const QString kTypeNewItemComment;
    static const QString kTypeNewInboxItem;
    static const QString kTypeItemDue;
    static const QString kTypeItemStart;
    static const QString kTypeItemReminder;
    static const QString kTypeHelpProject;
    static const QString kTypeNewSharingRequest;
    // Types of the dated timers only, never of a delivered notification.
    static const QString kTypeItemDueScheduled;
    static const QString kTypeItemStartScheduled;
    static const QString kTypeItemReminderScheduled;

    static const QString kAskedDownloadHelpListKey; // "_askedDownloadHelpList"

    enum Bucket { NewProjectBucket, DelegationBucket, CompletionBucket, FollowingBucket, NewCommentBucket, InboxItemBucket };
    // From this many entries on, buckets 1 to 5 together are told as one notification; from
    // kGroupBucketAt items on, one bucket is.
    static constexpr int kGroupAllAt = 11;
    static constexpr int kGroupBucketAt = 4;

    static constexpr int kRescheduleSeconds = 300;
    static constexpr int kFirstRescheduleSeconds = 20;
    static constexpr int kConsistencySeconds = 60;
    static constexpr int kFirstReadReceiptsSeconds = 2;
    static constexpr int kEditingRetrySeconds = 60;

    // Creation restores the stored attention-needed list, takes back the notifications still shown
    // from the last run and starts the timers. The program uses sharedInstance(), made once the
    // store is open; tests make their own.
    QXNotificationManager(QXRestManager& rest, AccountManager& account, UserNotificationCenter& center,
                          UserDefaults& defaults, const Timing& timing, QObject* parent = nullptr);
    ~QXNotificationManager() override;
    static QXNotificationManager& sharedInstance();

    // Where clicks go, and who names, pictures and comments people; each may be absent.
    void setMainWindow(MainWindowSelection* mainWindow) { m_mainWindow = mainWindow; }
    void setCommentsManager(CommentsManager* comments) { m_comments = comments; }
    void setCollaborationManager(CollaborationManager* collaboration) { m_collaboration = collaboration; }
    void setAvatarManager(AvatarManager* avatars) { m_avatars = avatars; }
    // The date of the last successful full sync; the full sync's own by default.
    using LastFullSync = std::function<std::optional<QDateTime>()>;
    void setLastFullSyncSource(LastFullSync source) { m_lastFullSync = std::move(source); }

    UserNotificationCenter& center() const { return m_center; }

    // The store the REST client works on changed (one opened after another closed in the same
    // process, as a new start of the program): the last store's pending changes, timers, told
    // invitations and attention list are let go, and the new store's are restored as at creation.
    // Nothing happens while the client's store is the one restored last.
    void storeOpened();

    // ---- Notifications, clicks, invitations, help project ----

    // Sign-out and the clear-all command: empties the list and withdraws every notification.
    void removeAllNotifications();
    // Notifies a pending invitation once per run of the program, even after it was dismissed.
    void deliverNotificationForSharingRequest(const SharingRequest& request);
    void removeNotificationForSharingRequest(const SharingRequest& request);
    // One tick of the main window's 20 s timer after a sync: offers the help project once per
    // installation. True once it has asked (now or before): the timer then stops.
    bool askFirstDownloadHelpList();
    // A click on the notification or its action button: the type decides where it goes.
    void didActivateNotification(const UserNotification& notification);
    // The item a user info names: by object URI when it has one, else by server id.
    TODOItem* itemForUserInfo(const QVariantMap& userInfo) const;

    // ---- Change notifications (LocalNotificationSink) ----

    // Files a merged project or item in the buckets its rules choose (while the merge's old values
    // are still the current change event's). YES for the transfer-format merge.
    void addNotificationWithNewObject(ManagedObject* object, bool isFullSync) override;
    void deliveryNotifications() override;
    void deliveryNotificationsOfType(int bucket) override;

    // ---- Dated notifications ----

    // Rebuilds every timer of due dates, start dates and reminders from the store.
    void rescheduleAllNotificationsForItemDates();
    void removeAllScheduledNotificationsForItemDates();
    // Schedules (or, for a date that has come, delivers) one kind for one item; no date: the item's own.
    void scheduleNotificationForItemDue(TODOItem* item, const QDateTime& date = QDateTime());
    void scheduleNotificationForItemStart(TODOItem* item, const QDateTime& date = QDateTime());
    void scheduleNotificationForItemReminder(TODOItem* item, const QDateTime& date = QDateTime());
    // "notify_<type>_<server id>_<date>" of a timer or of a delivery record.
    static QString keyFor(const QVariantMap& userInfo);
    QStringList scheduledKeys() const { return m_timers.keys(); }

    // ---- Attention-needed list ----

    AttentionNeededArrayController& attentionNeededArrayController() { return m_attentionNeeded; }
    bool isAttentionNeeded(TODOItem* item) const;
    // The rule for the item's own reason; a no also clears the reason.
    bool canAddToAttentionNeeded(TODOItem* item);
    void addToAttentionNeeded(TODOItem* item);
    void removeFromAttentionNeeded(TODOItem* item);
    // The user flags the item (reason 1), which then stays until cleared by hand.
    void addItemToAttentionNeededManually(TODOItem* item);
    // The user looks at the item: it leaves the list and its notifications are withdrawn.
    void removeAllNotificationsForItem(TODOItem* item);
    void updateItems(const QList<TODOItem*>& items);
    void updateItem(TODOItem* item);
    // Runs the consistency pass now.
    void check();
    void updateAttentionNeededWithReadReceipts();

    // The rules, also used with a fixed reason by the change notifications.
    bool canBeAddedToAttentionNeeded(TODOItem* item) const;
    bool defaultConditionForAttentionNeededState(unsigned state, TODOItem* item) const;

private:
    // Creation, and each store opened after.
    void startWithStore();
    void restoreAttentionNeeded();
    void takeBackDeliveredNotifications();

    // Change notifications: deciders and delivery routines.
    bool needToNotifyNewProject(TODOList* project) const;
    bool needToNotifyByDelegation(TODOItem* item, bool isFullSync);
    bool needToNotifyByCompletion(TODOItem* item, bool isFullSync);
    bool needToNotifyByFollowing(TODOItem* item, bool isFullSync);
    bool needToNotifyNewComment(TODOItem* item, bool isFullSync);
    bool needToNotifyNewInboxItem(TODOItem* item, bool isFullSync);
    void deliverBucket(int bucket, const QList<ManagedObject*>& objects);
    void deliveryNotificationsNewProject(const QList<ManagedObject*>& projects);
    void deliveryNotificationsForItems(int bucket, const QList<ManagedObject*>& items);
    void deliveryNotificationsNewComment(const QList<ManagedObject*>& items);
    void deliveryGroupedNotifications(const QList<ManagedObject*>& items);
    void commentArrived(TODOItem* item, const TODOComment& comment, const QString& me);
    std::optional<UserNotification> findCommentNotificationForItem(const TODOItem* item) const;
    UserNotification itemNotification(int bucket, TODOItem* item) const;
    QString displayName(const QString& email) const;

    // Dated notifications.
    void scheduleDated(const QString& kind, TODOItem* item, const QDateTime& date);
    bool makeTimer(const QVariantMap& timerInfo, const QDateTime& fireDate);
    void fireDatedTimer(const QVariantMap& timerInfo);
    void retryWhileEdited(const QString& kind, TODOItem* item, const QDateTime& date);
    bool shouldDeliverDatedNotification(TODOItem* item) const;
    void deliverNotificationForItemDue(TODOItem* item);
    void deliverNotificationForItemStart(TODOItem* item);
    void deliverNotificationForItemReminder(const QDateTime& date, TODOItem* item);
    bool deliverDated(const QString& type, TODOItem* item, const QDateTime& date, bool withObjectURI,
                      bool onlyForOwner, const QString& subtitleFormat);
    QList<TODOItem*> findItemsWithPredicate(const Predicate& predicate) const;
    void pruneDeliveryRecords(const QDateTime& lastFullSync);

    // Attention-needed list.
    void runConsistency();
    void readReceiptsArrived(const User& user, const QList<TODOComment>& receipts);

    // Shared helpers.
    QString signedInEmail() const;
    CurrentUser* currentUser() const;
    ObjectContext* context() const;
    std::optional<QDateTime> lastFullSync() const;
    // Store changes that are no user edits.
    void withoutUndo(const std::function<void()>& block);
    quint64 deliver(UserNotification notification, const QString& avatarEmail);
    QVariantMap userInfoOf(const QString& type) const;
    static QVariantMap objectUserInfo(const QString& type, ManagedObject* object);
    void removeDeliveredNotifications(const std::function<bool(const UserNotification&)>& matches);
    std::optional<UserNotification> firstDelivered(const std::function<bool(const UserNotification&)>& matches) const;

    QXRestManager& m_rest;
    AccountManager& m_account;
    UserNotificationCenter& m_center;
    UserDefaults& m_defaults;
    Timing m_timing;
    MainWindowSelection* m_mainWindow = nullptr;
    CommentsManager* m_comments = nullptr;
    CollaborationManager* m_collaboration = nullptr;
    AvatarManager* m_avatars = nullptr;
    LastFullSync m_lastFullSync;

    QSet<qint64> m_sharingIDsReceived;
    QHash<QString, std::shared_ptr<ScheduledCall>> m_timers;
    // Pending retries of items being edited; replaced (so cancelled) by every rebuild.
    std::unique_ptr<QObject> m_retryGuard;
    std::unique_ptr<ScheduledCall> m_consistencyTimer;
    std::unique_ptr<ScheduledCall> m_timerForDatedItems;
    std::unique_ptr<QObject> m_startGuard; // the one-shot calls of creation
    NotificationsContainer m_notificationsContainer;
    // The store restored last; null once it has closed.
    QPointer<ObjectContext> m_restoredContext;
    AttentionNeededArrayController m_attentionNeeded;

    // Read receipts: whom the last request was for, and from when the next one asks.
    std::optional<QString> m_readReceiptsEmail;
    std::optional<QDateTime> m_readReceiptsSince;
};
