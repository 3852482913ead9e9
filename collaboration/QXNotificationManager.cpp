/*
 * Brings the notification manager up on a store, clears that state when another store opens, and
 * handles clicks, invitations, the help offer and clearing. Construction runs startWithStore,
 * which reloads the user's stored attention list, checks the notifications still on screen against
 * the rules and starts the timers; storeOpened empties the in-memory state and takes the same path
 * again. What a notification stands for travels in its user info: a type, a random number and ids
 * are written when it is built, and clicks, restarts and withdrawals read them back to find their
 * target. Model writes here go through withoutUndo.
 */
#include "collaboration/QXNotificationManager.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CollaborationManager.h"
#include "collaboration/CommentsManager.h"
#include "collaboration/MainWindowSelection.h"
#include "collaboration/SharingRequest.h"
#include "model/Avatar.h"
#include "model/CurrentUser.h"
#include "model/TODOItem.h"
#include "platform/DesktopNotificationCenter.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectContext.h"
#include "platform/UserDefaults.h"
#include "sync/AccountManager.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "sync/SyncController.h"

#include <QRandomGenerator>

// These strings are keys inside notifications that can outlive a run:
// takeBackDeliveredNotifications reads them from what the last run left on screen. With a changed
// URI or server id key, such a notification would no longer name its item and would be withdrawn
// at the next start.
const QString QXNotificationManager::kTypeKey = QStringLiteral("QXNotificationManagerTypeKey");
const QString QXNotificationManager::kNIDKey = QStringLiteral("QXNotificationManagerNIDKey");
const QString QXNotificationManager::kURIRepresentationKey = QStringLiteral("QXNotificationManagerURIRepresentationKey");
const QString QXNotificationManager::kServerIDKey = QStringLiteral("QXNotificationManagerServerIDKey");
const QString QXNotificationManager::kDateKey = QStringLiteral("QXNotificationManagerDateKey");
const QString QXNotificationManager::kNumCommentsKey = QStringLiteral("num_comments");
const QString QXNotificationManager::kIdentifierKey = QStringLiteral("identifier");

const QString QXNotificationManager::kTypeNewProject = QStringLiteral("New Project");
const QString QXNotificationManager::kTypeGroupedItems = QStringLiteral("Grouped Items");
const QString QXNotificationManager::kTypeAssignment = QStringLiteral("Assignment");
const QString QXNotificationManager::kTypeItemCompleted = QStringLiteral("Item Completed");
const QString QXNotificationManager::kTypeFollowingItem = QStringLiteral("Following Item");
const QString QXNotificationManager::kTypeNewItemComment = QStringLiteral("New Item Comment");
const QString QXNotificationManager::kTypeNewInboxItem = QStringLiteral("New Inbox Item");
const QString QXNotificationManager::kTypeItemDue = QStringLiteral("Item Due");
const QString QXNotificationManager::kTypeItemStart = QStringLiteral("Item Start");
const QString QXNotificationManager::kTypeItemReminder = QStringLiteral("Item Reminder");
const QString QXNotificationManager::kTypeHelpProject = QStringLiteral("Help Project");
const QString QXNotificationManager::kTypeNewSharingRequest = QStringLiteral("New Sharing Request");
const QString QXNotificationManager::kTypeItemDueScheduled = QStringLiteral("Item Due Scheduled");
const QString QXNotificationManager::kTypeItemStartScheduled = QStringLiteral("Item Start Scheduled");
const QString QXNotificationManager::kTypeItemReminderScheduled = QStringLiteral("Item Reminder Scheduled");

const QString QXNotificationManager::kAskedDownloadHelpListKey = QStringLiteral("_askedDownloadHelpList");

namespace {

using std::chrono::seconds;

} // namespace

// The objects given through setters are still null while this runs, so the restore judges items
// without knowing which one the main window shows. A comments manager that is still missing at the
// first receipt request, 2 seconds later, just means that request is skipped.
QXNotificationManager::QXNotificationManager(QXRestManager& rest, AccountManager& account,
                                             UserNotificationCenter& center, UserDefaults& defaults,
                                             const Timing& timing, QObject* parent)
    : QObject(parent), m_rest(rest), m_account(account), m_center(center), m_defaults(defaults), m_timing(timing),
      m_lastFullSync([] { return SyncController::sharedInstance().timeLastSync(); }),
      m_retryGuard(std::make_unique<QObject>())
{
    connect(&m_center, &UserNotificationCenter::didActivateNotification, this,
            &QXNotificationManager::didActivateNotification);
    startWithStore();

    // A changed item can leave the attention list here but cannot enter it, because updateItem
    // only removes. Ids that no longer lead to an item in the store are passed over.
    const auto changedItems = [this](const Notification& notification) {
        for (const QString& uri : notification.userInfo.value(ItemUpdaterLoopObjectIDsKey).toStringList())
            if (TODOItem* item = TODOItem::findWithObjectID(QUrl(uri), context()))
                updateItem(item);
    };
    NotificationCenter::defaultCenter().addObserver(this, kNotificationItemUpdaterLooped, changedItems);
    NotificationCenter::defaultCenter().addObserver(this, kNotificationInboxUpdaterLooped, changedItems);
}

QXNotificationManager::~QXNotificationManager()
{
    // The observer lambda captures this, so a registration left behind would call into a destroyed
    // object.
    NotificationCenter::defaultCenter().removeObserver(this);
}

QXNotificationManager& QXNotificationManager::sharedInstance()
{
    // Lives until the process ends.
    static QXNotificationManager* shared = [] {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        auto* center = new DesktopNotificationCenter(QDBusConnection::sessionBus(), defaults,
                                                     QStringLiteral("Quexel"));
        auto* manager = new QXNotificationManager(QXRestManager::sharedInstance(), AccountManager::sharedInstance(),
                                                  *center, defaults, Timing::system());
        // These are set after construction because the constructor does not take them. The main
        // window is not set here; until setMainWindow is called, a click withdraws its
        // notification but leads nowhere.
        manager->setCommentsManager(&CommentsManager::sharedInstance());
        manager->setCollaborationManager(&CollaborationManager::sharedInstance());
        manager->setAvatarManager(&AvatarManager::sharedInstance());
        CollaborationManager::sharedInstance().setNotificationManager(manager);
        return manager;
    }();
    return *shared;
}

// ---- Creation ----

void QXNotificationManager::startWithStore()
{
    // Remembered so that storeOpened can tell a new store from the one already restored.
    m_restoredContext = context();
    // The stored list comes first and the delivered notifications are laid over it.
    // addToAttentionNeeded takes an item out before putting it at index 0, so an item found in
    // both places is listed once.
    restoreAttentionNeeded();
    takeBackDeliveredNotifications();

    // After a start the receipts are asked for at 2 seconds, the dated timers are built at 20, the
    // consistency pass first runs at 60, and the dated timers are rebuilt at 300 and every 300
    // seconds from then on.
    m_timerForDatedItems = std::make_unique<ScheduledCall>(m_timing, seconds(kRescheduleSeconds),
                                                           ScheduledCall::Repeat::Repeating,
                                                           [this] { rescheduleAllNotificationsForItemDates(); });
    // A new guard replaces that of an earlier start, and the one-shot calls tied to the old guard
    // go with it. A store change within the first 20 seconds therefore does not leave two first
    // rebuilds waiting.
    m_startGuard = std::make_unique<QObject>();
    m_timing.callAfter(seconds(kFirstRescheduleSeconds), m_startGuard.get(),
                       [this] { rescheduleAllNotificationsForItemDates(); });
    m_consistencyTimer = std::make_unique<ScheduledCall>(m_timing, seconds(kConsistencySeconds),
                                                         ScheduledCall::Repeat::Repeating, [this] { runConsistency(); });
    m_timing.callAfter(seconds(kFirstReadReceiptsSeconds), m_startGuard.get(),
                       [this] { updateAttentionNeededWithReadReceipts(); });
}

void QXNotificationManager::storeOpened()
{
    // The remembered pointer turns null when its store is destroyed, so a call made while there is
    // no new store either compares null with null and returns without clearing anything.
    if (context() == m_restoredContext)
        return;
    // Timers, buckets and list entries refer to objects of the old store, so they go before
    // startWithStore fills in the new one.
    removeAllScheduledNotificationsForItemDates();
    m_notificationsContainer.clearAllNotifications();
    m_attentionNeeded.removeObjects(m_attentionNeeded.arrangedObjects());
    m_sharingIDsReceived.clear();
    // Forgetting the start date makes the next request ask without one, since the new store's read
    // marks may lag behind those of the old store.
    m_readReceiptsEmail.reset();
    m_readReceiptsSince.reset();
    startWithStore();
}

void QXNotificationManager::restoreAttentionNeeded()
{
    CurrentUser* user = currentUser();
    if (!user)
        return;
    // A copy is taken because updateItems may remove entries from the user's own list while it
    // walks this one. Items go in first and are checked afterwards, so those whose reason no
    // longer holds leave both the stored list and the shown one.
    const QList<TODOItem*> stored = user->attentionNeeded();
    m_attentionNeeded.addObjects(stored);
    updateItems(stored);
    m_attentionNeeded.rearrangeObjects();
}

void QXNotificationManager::takeBackDeliveredNotifications()
{
    // Invitations and the help offer carry neither an object URI nor a server id, so they name no
    // item and are withdrawn here. An invitation can then be told again, as the set of told ones
    // starts empty.
    for (const UserNotification& notification : m_center.deliveredNotifications()) {
        TODOItem* item = itemForUserInfo(notification.userInfo);
        if (item && canAddToAttentionNeeded(item))
            addToAttentionNeeded(item);
        else
            m_center.removeDeliveredNotification(notification.identifier);
    }
}

// ---- Shared helpers ----

QString QXNotificationManager::signedInEmail() const
{
    // An empty result covers both nobody signed in and a user whose email is not known yet;
    // canBeAddedToAttentionNeeded then drops its owner check.
    const std::optional<User> me = m_account.signedInUser();
    return me ? me->email : QString();
}

CurrentUser* QXNotificationManager::currentUser() const
{
    return m_account.currentUser();
}

ObjectContext* QXNotificationManager::context() const
{
    return m_rest.managedContext();
}

std::optional<QDateTime> QXNotificationManager::lastFullSync() const
{
    return m_lastFullSync ? m_lastFullSync() : std::nullopt;
}

// Model writes that the program makes on its own belong in here; made outside, they could be
// registered as edits the user can undo.
void QXNotificationManager::withoutUndo(const std::function<void()>& block)
{
    m_rest.processPendingChangesDisablingRegistrationWithBlock(block);
}

QVariantMap QXNotificationManager::userInfoOf(const QString& type) const
{
    // The random number lets didActivateNotification recognise a second notification built from
    // the same user info. The cast to 32 bits signed means it can be negative.
    return {{kTypeKey, type}, {kNIDKey, qint32(QRandomGenerator::global()->generate())}};
}

// Both the URI and the server id are stored: itemForUserInfo prefers the URI, while clicks and
// removeAllNotificationsForItem go by the server id.
QVariantMap QXNotificationManager::objectUserInfo(const QString& type, ManagedObject* object)
{
    QVariantMap info{{kTypeKey, type},
                     {kNIDKey, qint32(QRandomGenerator::global()->generate())},
                     {kURIRepresentationKey, object->objectID().toString()}};
    if (auto* item = dynamic_cast<TODOItem*>(object))
        info.insert(kServerIDKey, item->serverID());
    else
        info.insert(kServerIDKey, object->value(QStringLiteral("id_")).toLongLong());
    return info;
}

// The notification is taken by value so that the picture can be added without touching the
// caller's copy. A picture that is not loaded yet is left out rather than waited for.
quint64 QXNotificationManager::deliver(UserNotification notification, const QString& avatarEmail)
{
    if (m_avatars && !avatarEmail.isEmpty()) {
        const Avatar* avatar = m_avatars->avatarForEmail(avatarEmail);
        if (avatar && avatar->isImageLoaded())
            notification.contentImage = avatar->image();
    }
    return m_center.deliverNotification(std::move(notification));
}

std::optional<UserNotification>
QXNotificationManager::firstDelivered(const std::function<bool(const UserNotification&)>& matches) const
{
    for (const UserNotification& notification : m_center.deliveredNotifications())
        if (matches(notification))
            return notification;
    return std::nullopt;
}

void QXNotificationManager::removeDeliveredNotifications(const std::function<bool(const UserNotification&)>& matches)
{
    for (const UserNotification& notification : m_center.deliveredNotifications())
        if (matches(notification))
            m_center.removeDeliveredNotification(notification.identifier);
}

// ---- Clicks ----

void QXNotificationManager::didActivateNotification(const UserNotification& notification)
{
    // The type picks the destination and the ids in the user info pick the object. A type matched
    // by no branch leads nowhere, but its notification is still withdrawn below.
    const QVariantMap& info = notification.userInfo;
    const QString type = info.value(kTypeKey).toString();
    static const QStringList itemTypes{kTypeAssignment, kTypeItemCompleted, kTypeFollowingItem, kTypeNewItemComment,
                                       kTypeNewInboxItem, kTypeItemDue,     kTypeItemStart,     kTypeItemReminder};
    if (m_mainWindow) {
        if (type == kTypeNewProject)
            m_mainWindow->selectProjectWithID(info.value(kServerIDKey).toLongLong());
        else if (type == kTypeGroupedItems)
            m_mainWindow->showAttentionNeeded();
        else if (itemTypes.contains(type))
            m_mainWindow->selectItemWithServerID(info.value(kServerIDKey).toLongLong());
        else if (type == kTypeHelpProject)
            m_mainWindow->downloadHelpList();
        else if (type == kTypeNewSharingRequest)
            m_mainWindow->acceptSharingRequestWithIdentifier(info.value(kIdentifierKey).toLongLong());
    }
    m_center.removeDeliveredNotification(notification.identifier);
    // The clicked notification is already gone, so a match on the number is another one from the
    // same user info. The validity check is needed because two missing numbers are equal as empty
    // variants, and an unrelated notification would be withdrawn.
    const QVariant number = info.value(kNIDKey);
    if (const auto twin = firstDelivered([&](const UserNotification& other) {
            return number.isValid() && other.userInfo.value(kNIDKey) == number;
        }))
        m_center.removeDeliveredNotification(twin->identifier);
}

TODOItem* QXNotificationManager::itemForUserInfo(const QVariantMap& userInfo) const
{
    // The URI decides alone when present: if it finds nothing, the result is null and the server
    // id is not tried.
    const QVariant uri = userInfo.value(kURIRepresentationKey);
    if (uri.typeId() == QMetaType::QString)
        return TODOItem::findWithObjectID(QUrl(uri.toString()), context());
    const QVariant serverID = userInfo.value(kServerIDKey);
    if (serverID.isValid() && serverID.canConvert<qint64>())
        return TODOItem::findWithID(serverID, context());
    return nullptr;
}

// ---- Invitations ----

void QXNotificationManager::deliverNotificationForSharingRequest(const SharingRequest& request)
{
    // An invitation without an identifier could be neither recognised again nor accepted from a
    // click, so it is not shown.
    if (!request.identifier)
        return;
    const qint64 identifier = *request.identifier;
    const bool shown = firstDelivered([&](const UserNotification& notification) {
                           return notification.userInfo.value(kTypeKey) == kTypeNewSharingRequest
                               && notification.userInfo.value(kIdentifierKey).toLongLong() == identifier;
                       }).has_value();
    // Either test is enough to stay silent. The set covers invitations already dismissed, which
    // the notification center no longer lists.
    if (shown || m_sharingIDsReceived.contains(identifier))
        return;
    UserNotification notification;
    notification.title = QStringLiteral("Invited to project: %1").arg(request.projectName);
    notification.subtitle = QStringLiteral("By: %1").arg(request.sourceUsername);
    notification.actionButtonTitle = QStringLiteral("Accept");
    notification.otherButtonTitle = QStringLiteral("Close");
    notification.userInfo = userInfoOf(kTypeNewSharingRequest);
    notification.userInfo.insert(kIdentifierKey, identifier);
    deliver(notification, request.sourceUsername);
    // removeNotificationForSharingRequest leaves this entry in place, so a withdrawn invitation
    // stays silent until storeOpened moves to another store or the program restarts.
    m_sharingIDsReceived.insert(identifier);
}

void QXNotificationManager::removeNotificationForSharingRequest(const SharingRequest& request)
{
    if (!request.identifier)
        return;
    // The type has to be compared too, because a missing identifier reads as 0 and could otherwise
    // match a request numbered 0.
    const qint64 identifier = *request.identifier;
    if (const auto shown = firstDelivered([&](const UserNotification& notification) {
            return notification.userInfo.value(kTypeKey) == kTypeNewSharingRequest
                && notification.userInfo.value(kIdentifierKey).toLongLong() == identifier;
        }))
        m_center.removeDeliveredNotification(shown->identifier);
}

// ---- Help project ----

bool QXNotificationManager::askFirstDownloadHelpList()
{
    if (m_defaults.boolValue(kAskedDownloadHelpListKey))
        return true;
    // False makes the caller's timer try again later. With no main window set there is nobody to
    // object, and the offer is made at once.
    if (m_mainWindow && !m_mainWindow->shouldDownloadHelpList())
        return false;
    UserNotification notification;
    notification.title = QStringLiteral("Download help project");
    notification.informativeText =
        QStringLiteral("This project will teach you some of the basic features. Do you want to download it now?");
    notification.actionButtonTitle = QStringLiteral("Download");
    notification.otherButtonTitle = QStringLiteral("Close");
    notification.userInfo = userInfoOf(kTypeHelpProject);
    deliver(notification, QString());
    // The flag records that the question was put, not how it was answered, so closing the offer
    // also ends it for good.
    m_defaults.setValue(kAskedDownloadHelpListKey, true);
    return true;
}

// ---- Withdraw everything ----

void QXNotificationManager::removeAllNotifications()
{
    // Highlights and reasons are reset while the stored list still tells which items to visit;
    // emptying it first would leave them set on the items.
    withoutUndo([this] {
        if (CurrentUser* user = currentUser()) {
            for (TODOItem* item : user->attentionNeeded()) {
                item->setHighlight(false);
                item->setAttentionNeededState(0);
            }
            user->removeAllAttentionNeeded();
        }
    });
    // The shown list is separate from the user's stored one and is emptied even when there is no
    // current user. Dated timers are not touched and can still fire afterwards.
    m_attentionNeeded.removeObjects(m_attentionNeeded.arrangedObjects());
    m_center.removeAllDeliveredNotifications();
}
