// Change notifications: the rules that sort merged projects and items into buckets, and the
// delivery of the buckets after each merged batch.
#include "collaboration/QXNotificationManager.h"

#include "collaboration/CollaborationManager.h"
#include "collaboration/CommentsManager.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"

#include <QPointer>
#include <QRegularExpression>

namespace {

// The value a key had before the current change event: nothing when it did not change, an
// invalid variant when it had no value.
std::optional<QVariant> oldValue(const ManagedObject* object, const QString& key)
{
    // This is a snapshot of one change event, so the answer holds only while that event is the
    // current one. The rules tell the two empty cases apart: no entry means the key was untouched,
    // while an entry with an invalid variant means it was set from nothing.
    const QVariantHash changes = object->changedValuesForCurrentEvent();
    const auto found = changes.constFind(key);
    return found == changes.cend() ? std::nullopt : std::optional<QVariant>(*found);
}

// Made by the merge being told. An object from an earlier merge may wait for its first save, and
// so for a permanent id, for some seconds: a change to it in that time is no new object.
bool isNew(const ManagedObject* object)
{
    // An object without a context counts as not new, so the rules then look for an old value
    // instead.
    return object->context() && object->context()->isInsertedInCurrentEvent(object);
}

// An old value that was absent and one stored as null are treated alike. Each rule decides for
// itself whether that blocks the notification or lets it through.
bool isNull(const QVariant& value)
{
    return !value.isValid() || value.isNull();
}

// Not read since the time t (seconds since 1970).
bool unreadAgainst(const TODOItem* item, double t)
{
    // A lastRead of 0 stands for never read and passes for any t. The comparison is strict and
    // keeps fractions: with lastRead 1000, t = 1000.0 counts as read and t = 1000.5 as unread. A
    // caller that passes 0.0 for a missing date therefore gets true for a never-read item and
    // false for one read at 1000.
    return item->lastRead() == 0 || double(item->lastRead()) < t;
}

// An item without a project gives an empty name, which the callers test for in order to leave out
// the project line.
QString projectName(const TODOItem* item)
{
    const TODOList* project = item->getProject();
    return project ? project->name() : QString();
}

QString withoutTags(const QString& text)
{
    // The pattern is built once and shared by later calls. "<b>Hi</b> there" becomes "Hi there"; a
    // "<" with no ">" after it stays, and so do entities such as "&amp;".
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    return QString(text).remove(tag);
}

} // namespace

// ---- Intake ----

void QXNotificationManager::addNotificationWithNewObject(ManagedObject* object, bool isFullSync)
{
    // The null test has to come first, because the last test dereferences the object.
    if (!object || !context() || object->context() != context())
        return;
    // The casts here decide which type may enter which bucket: projects go to NewProjectBucket and
    // items to the others. Delivery relies on this and uses static_cast without checking again, so
    // a new kind of object needs its own bucket and its own delivery code.
    if (auto* project = dynamic_cast<TODOList*>(object)) {
        if (needToNotifyNewProject(project))
            m_notificationsContainer.addNotification(NewProjectBucket, project);
        return;
    }
    auto* item = dynamic_cast<TODOItem*>(object);
    if (!item)
        return;
    // The merge that calls in keeps edit marking off; its old values must stay the current
    // event's until every rule has read them, so no bracket of our own is opened here.
    if (needToNotifyByDelegation(item, isFullSync))
        m_notificationsContainer.addNotification(DelegationBucket, item);
    // The rules are not alternatives, so one item can enter several buckets: a new item without a
    // project that somebody else created and assigned to the user can meet both the delegation and
    // the inbox rule. A rule that matches sets the attention state before the next one runs, so
    // the order of these calls is part of the behaviour.
    if (needToNotifyByCompletion(item, isFullSync))
        m_notificationsContainer.addNotification(CompletionBucket, item);
    if (needToNotifyByFollowing(item, isFullSync))
        m_notificationsContainer.addNotification(FollowingBucket, item);
    if (needToNotifyNewComment(item, isFullSync))
        m_notificationsContainer.addNotification(NewCommentBucket, item);
    if (needToNotifyNewInboxItem(item, isFullSync))
        m_notificationsContainer.addNotification(InboxItemBucket, item);
}

// Only the creator is compared with the signed-in user. With nobody signed in, a new project with
// any named creator passes, unlike the item rules that demand a signed-in user.
bool QXNotificationManager::needToNotifyNewProject(TODOList* project) const
{
    const QString creator = project->creatorUsername();
    return isNew(project) && !creator.isEmpty() && creator != signedInEmail();
}

// Tells the user about an open item that somebody else has just assigned to them. On success it
// also changes the item, setting attention state 3, so it must not be called as a mere query.
bool QXNotificationManager::needToNotifyByDelegation(TODOItem* item, bool isFullSync)
{
    Q_UNUSED(isFullSync);
    const QString me = signedInEmail();
    const QString delegatedBy = item->delegatedByUsername();
    if (!defaultConditionForAttentionNeededState(3, item) || item->state() != 0)
        return false;
    if (me.isEmpty() || delegatedBy.isEmpty() || item->ownerUsername() != me || delegatedBy == me)
        return false;
    if (!unreadAgainst(item, item->delegationTimestamp()))
        return false;
    // A new item has no earlier owner to compare with, so the creator stands in. The owner is the
    // signed-in user by now, which means an item that user created is turned down here even if
    // another person is named as delegating it.
    if (isNew(item)) {
        if (item->ownerUsername() == item->creatorUsername())
            return false;
    } else {
        // A known item must have changed owner in this very event. Ann to me passes, nobody to me
        // passes, but me to me fails, as does an event that leaves the owner alone.
        const std::optional<QVariant> oldOwner = oldValue(item, QStringLiteral("ownerUsername"));
        if (!oldOwner || (!isNull(*oldOwner) && oldOwner->toString() == item->ownerUsername()))
            return false;
    }
    item->setAttentionNeededState(3);
    return true;
}

// Tells the user that somebody else completed an item. It needs state 1 where delegation needs
// state 0, so one item cannot meet both rules in the same pass. Success sets attention state 5.
bool QXNotificationManager::needToNotifyByCompletion(TODOItem* item, bool isFullSync)
{
    const QString me = signedInEmail();
    const QString completedBy = item->completedByUsername();
    if (!defaultConditionForAttentionNeededState(5, item) || item->state() != 1)
        return false;
    if (me.isEmpty() || completedBy.isEmpty() || completedBy == me)
        return false;
    // The date is turned into seconds with a fraction to match lastRead. Without a valid date the
    // time is 0.0, and then an item that has been read before does not pass.
    const QDateTime completion = item->completionDate();
    if (!unreadAgainst(item, completion.isValid() ? double(completion.toMSecsSinceEpoch()) / 1000.0 : 0.0))
        return false;
    // An item that arrives already completed is news in a partial sync, but a full sync can bring
    // in many old completed items, which would otherwise each raise a notification.
    if (isNew(item)) {
        if (isFullSync)
            return false;
    } else {
        // The step must be from state 0 to state 1. An event that changes other fields of a
        // completed item has no old state and is turned down, and so is an old state that was
        // null.
        const std::optional<QVariant> oldState = oldValue(item, QStringLiteral("state"));
        if (!oldState || isNull(*oldState) || oldState->toInt() != 0)
            return false;
    }
    item->setAttentionNeededState(5);
    return true;
}

// Tells the user about an open item of another owner that they have begun to follow. Changes the
// user made are left out through editedByUsername. Unlike the other item rules, this one does not
// look at the time of the last read. Success sets attention state 4.
bool QXNotificationManager::needToNotifyByFollowing(TODOItem* item, bool isFullSync)
{
    const QString me = signedInEmail();
    if (!defaultConditionForAttentionNeededState(4, item) || item->state() != 0)
        return false;
    if (me.isEmpty() || item->ownerUsername() == me || item->editedByUsername() == me)
        return false;
    if (isNew(item)) {
        if (isFullSync || !item->following())
            return false;
    } else {
        // The flag must have been a recorded false and now be true. A null old value does not
        // count as false here, and switching following off gives no notification.
        const std::optional<QVariant> oldFollowing = oldValue(item, QStringLiteral("following"));
        if (!oldFollowing || isNull(*oldFollowing) || oldFollowing->toBool() || !item->following())
            return false;
    }
    item->setAttentionNeededState(4);
    return true;
}

// Recognises a new comment by the item's lastCommentID growing, without having the comment itself;
// the text is fetched at delivery. New items are left out because their comments arrive together
// with them. Success sets attention state 6.
bool QXNotificationManager::needToNotifyNewComment(TODOItem* item, bool isFullSync)
{
    Q_UNUSED(isFullSync);
    if (!defaultConditionForAttentionNeededState(6, item) || signedInEmail().isEmpty() || isNew(item))
        return false;
    const std::optional<QVariant> oldComment = oldValue(item, QStringLiteral("lastCommentID"));
    // Both an old and a present id are required, and the id must rise: 7 to 9 passes, while 9 to
    // 7, as when the last comment goes away, does not. A jump from 7 to 9 still gives one entry,
    // and delivery asks for comment 9 alone.
    if (!oldComment || isNull(*oldComment) || !item->hasValue(QStringLiteral("lastCommentID"))
        || oldComment->toLongLong() >= item->lastCommentID())
        return false;
    if (!unreadAgainst(item, double(item->timestamp())))
        return false;
    item->setAttentionNeededState(6);
    return true;
}

// Tells the user about a new item that belongs to no project. Having nobody signed in, or no
// creator on the item, does not block it; only a creator equal to the signed-in user does. Success
// sets attention state 2.
bool QXNotificationManager::needToNotifyNewInboxItem(TODOItem* item, bool isFullSync)
{
    Q_UNUSED(isFullSync);
    if (item->getProject() || !isNew(item) || !defaultConditionForAttentionNeededState(2, item))
        return false;
    const QString me = signedInEmail();
    if (!me.isEmpty() && !item->creatorUsername().isEmpty() && me == item->creatorUsername())
        return false;
    if (!unreadAgainst(item, double(item->timestamp())))
        return false;
    item->setAttentionNeededState(2);
    return true;
}

// ---- Delivery ----

void QXNotificationManager::deliveryNotifications()
{
    // The buckets are copied and the container emptied before anything is delivered, so entries
    // added while delivery runs stay for the next batch instead of being wiped.
    std::array<QList<ManagedObject*>, NotificationsContainer::kBucketCount> buckets;
    for (int bucket = 0; bucket < NotificationsContainer::kBucketCount; ++bucket)
        buckets[size_t(bucket)] = m_notificationsContainer.notificationsOfType(bucket);
    m_notificationsContainer.clearAllNotifications();

    // Projects are delivered one by one and stay out of the count below, so a batch with many
    // projects does not push the items into a grouped notification.
    deliveryNotificationsNewProject(buckets[NewProjectBucket]);
    // This counts entries, not distinct items: an item that sits in two buckets adds two. The
    // loops go by number, so the order of the bucket constants decides what falls between the two
    // ends.
    qsizetype entries = 0;
    for (int bucket = DelegationBucket; bucket <= InboxItemBucket; ++bucket)
        entries += buckets[size_t(bucket)].size();
    // Grouping has two levels. Below kGroupAllAt each bucket is handled alone and may still be
    // grouped by kGroupBucketAt; from kGroupAllAt on, a single notification replaces them.
    if (entries < kGroupAllAt) {
        for (int bucket = DelegationBucket; bucket <= InboxItemBucket; ++bucket)
            deliverBucket(bucket, buckets[size_t(bucket)]);
        return;
    }
    QList<ManagedObject*> all;
    for (int bucket = DelegationBucket; bucket <= InboxItemBucket; ++bucket)
        all.append(buckets[size_t(bucket)]);
    deliveryGroupedNotifications(all);
}

void QXNotificationManager::deliveryNotificationsOfType(int bucket)
{
    const QList<ManagedObject*> objects = m_notificationsContainer.notificationsOfType(bucket);
    // Cleared before delivery for the same reason as in the full delivery; the other buckets keep
    // their entries.
    m_notificationsContainer.clearAllNotificationsOfType(bucket);
    deliverBucket(bucket, objects);
}

// Picks the delivery by bucket number. Comments take their own path because their text must be
// fetched first. A number that is not listed is dropped without a message, so a new bucket has to
// be added here too.
void QXNotificationManager::deliverBucket(int bucket, const QList<ManagedObject*>& objects)
{
    if (objects.isEmpty())
        return;
    switch (bucket) {
    case NewProjectBucket:
        deliveryNotificationsNewProject(objects);
        break;
    case NewCommentBucket:
        deliveryNotificationsNewComment(objects);
        break;
    case DelegationBucket:
    case CompletionBucket:
    case FollowingBucket:
    case InboxItemBucket:
        deliveryNotificationsForItems(bucket, objects);
        break;
    default:
        break;
    }
}

void QXNotificationManager::deliveryNotificationsNewProject(const QList<ManagedObject*>& projects)
{
    for (ManagedObject* object : projects) {
        auto* project = static_cast<TODOList*>(object);
        UserNotification notification;
        notification.title = QStringLiteral("New project: %1").arg(project->name());
        if (!project->creatorUsername().isEmpty())
            notification.subtitle = QStringLiteral("created by %1").arg(project->creatorUsername());
        notification.userInfo = objectUserInfo(kTypeNewProject, project);
        deliver(notification, project->creatorUsername());
    }
}

void QXNotificationManager::deliveryNotificationsForItems(int bucket, const QList<ManagedObject*>& items)
{
    // Every item is recorded as needing attention before the choice between single and grouped
    // notifications, so grouping changes what is shown and not what is recorded.
    for (ManagedObject* item : items)
        addToAttentionNeeded(static_cast<TODOItem*>(item));
    if (items.size() < kGroupBucketAt) {
        for (ManagedObject* object : items) {
            auto* item = static_cast<TODOItem*>(object);
            const UserNotification notification = itemNotification(bucket, item);
            // The person handed to deliver depends on the bucket: who assigned, who completed, the
            // owner of a followed item, or the creator of an inbox item.
            QString person;
            switch (bucket) {
            case DelegationBucket:
                person = item->delegatedByUsername();
                break;
            case CompletionBucket:
                person = item->completedByUsername();
                break;
            case FollowingBucket:
                person = item->ownerUsername();
                break;
            default:
                person = item->creatorUsername();
                break;
            }
            deliver(notification, person);
        }
        return;
    }
    static const QHash<int, QString> groupedTitles{{DelegationBucket, QStringLiteral("%1 Assigned Items")},
                                                   {CompletionBucket, QStringLiteral("%1 Completed Items")},
                                                   {FollowingBucket, QStringLiteral("%1 Following Items")},
                                                   {InboxItemBucket, QStringLiteral("%1 New Inbox Items")}};
    // The grouped notification names no item and no person and is silent. With 12 assigned items
    // its title reads "12 Assigned Items".
    UserNotification grouped;
    grouped.title = groupedTitles.value(bucket).arg(items.size());
    grouped.sound = UserNotification::Sound::None;
    grouped.userInfo = userInfoOf(kTypeGroupedItems);
    deliver(grouped, QString());
}

UserNotification QXNotificationManager::itemNotification(int bucket, TODOItem* item) const
{
    UserNotification notification;
    const QString project = projectName(item);
    // Each case sets its own type in userInfo, which is how a shown notification can later be told
    // apart. A followed item has no "By:" line, so its project moves up to the subtitle.
    switch (bucket) {
    case DelegationBucket:
        notification.title = QStringLiteral("Assigned: %1").arg(item->name());
        notification.subtitle = QStringLiteral("By: %1").arg(displayName(item->delegatedByUsername()));
        if (!project.isEmpty())
            notification.informativeText = QStringLiteral("In project: %1").arg(project);
        notification.userInfo = objectUserInfo(kTypeAssignment, item);
        break;
    case CompletionBucket:
        notification.title = QStringLiteral("Done: %1").arg(item->name());
        notification.subtitle = QStringLiteral("By: %1").arg(displayName(item->completedByUsername()));
        if (!project.isEmpty())
            notification.informativeText = QStringLiteral("In project: %1").arg(project);
        notification.userInfo = objectUserInfo(kTypeItemCompleted, item);
        break;
    case FollowingBucket:
        notification.title = QStringLiteral("Following: %1").arg(item->name());
        if (!project.isEmpty())
            notification.subtitle = QStringLiteral("In project: %1").arg(project);
        notification.userInfo = objectUserInfo(kTypeFollowingItem, item);
        break;
    case InboxItemBucket:
        notification.title = QStringLiteral("Inbox: %1").arg(item->name());
        notification.subtitle = QStringLiteral("By: %1").arg(item->creatorUsername());
        notification.userInfo = objectUserInfo(kTypeNewInboxItem, item);
        break;
    default:
        break;
    }
    return notification;
}

// Falls back in steps: the address as given when there is no collaboration manager or no such
// user, then the user's own email when the full name is null.
QString QXNotificationManager::displayName(const QString& email) const
{
    const std::optional<User> user = m_collaboration ? m_collaboration->findUserForEmail(email) : std::nullopt;
    if (!user)
        return email;
    return user->fullName.isNull() ? user->email : user->fullName;
}

void QXNotificationManager::deliveryGroupedNotifications(const QList<ManagedObject*>& items)
{
    // Items are still recorded one by one, since the single notification below carries only their
    // count.
    for (ManagedObject* item : items)
        addToAttentionNeeded(static_cast<TODOItem*>(item));
    UserNotification grouped;
    grouped.title = QStringLiteral("%1 Modified Items").arg(items.size());
    grouped.sound = UserNotification::Sound::None;
    grouped.userInfo = userInfoOf(kTypeGroupedItems);
    deliver(grouped, QString());
}

void QXNotificationManager::deliveryNotificationsNewComment(const QList<ManagedObject*>& items)
{
    const QString me = signedInEmail();
    if (me.isEmpty() || !m_comments)
        return;
    // One request goes out per item, and each notification is made in commentArrived when its
    // reply comes. The signed-in address is captured now, so a reply is judged by the user who was
    // signed in when it was asked for.
    for (ManagedObject* object : items) {
        auto* item = static_cast<TODOItem*>(object);
        // The item is found again when the comment arrives: the store may have let it go by then.
        const QUrl itemURI = item->objectID();
        const QPointer<ObjectContext> itemContext = item->context();
        const QPointer<QXNotificationManager> self(this);
        m_comments->getItemCommentForID(
            item->lastCommentID(),
            [self, itemURI, itemContext, me](const TODOComment& comment) {
                // The reply may come after the manager or the context is gone. Both QPointers are
                // null in that case, and the reply is dropped.
                if (!self || !itemContext)
                    return;
                if (TODOItem* commented = TODOItem::findWithObjectID(itemURI, itemContext))
                    self->commentArrived(commented, comment, me);
            },
            [](const std::optional<SyncError>& error) {
                // After a failure no notification is shown and the item is not added to the
                // attention list, because both happen in commentArrived. There is no retry here.
                qWarning().noquote() << QStringLiteral("Error getting the comment of a notification: %1")
                                            .arg(error ? error->description : QStringLiteral("no reply"));
            });
    }
}

// Matches on type and server id together, since other kinds of notification can carry the same
// server id. commentArrived replaces the earlier match, which keeps it to one per item.
std::optional<UserNotification> QXNotificationManager::findCommentNotificationForItem(const TODOItem* item) const
{
    return firstDelivered([item](const UserNotification& notification) {
        return notification.userInfo.value(kTypeKey) == kTypeNewItemComment
            && notification.userInfo.value(kServerIDKey).toLongLong() == item->serverID();
    });
}

void QXNotificationManager::commentArrived(TODOItem* item, const TODOComment& comment, const QString& me)
{
    // Looked up before anything is removed, because the earlier notification supplies both the
    // running count and the identifier to remove.
    const std::optional<UserNotification> earlier = findCommentNotificationForItem(item);
    const QDateTime written = comment.timestamp();
    // The user's own comments do not count. For others the time must be later than the last read:
    // with lastRead 1000, a comment from 1000 is old and one from 1001 is new. An item never read
    // counts even when the comment has no valid time.
    const bool counts = comment.authorEmail() != me
        && (item->lastRead() == 0 || (written.isValid() && written.toSecsSinceEpoch() > item->lastRead()));
    if (!counts) {
        // The newest comment is the user's own or already read, so a notification still on show
        // for this item is out of date and is withdrawn.
        if (earlier)
            m_center.removeDeliveredNotification(earlier->identifier);
        return;
    }
    addToAttentionNeeded(item);
    UserNotification notification;
    // Both values go into one arg call, which replaces the markers in a single pass. With two
    // chained calls, a "%2" inside the author's name would be filled with the comment text.
    notification.title = QStringLiteral("%1: '%2'").arg(comment.authorFullname(), withoutTags(comment.text()));
    notification.subtitle = QStringLiteral("On: %1").arg(item->name());
    const QString project = projectName(item);
    if (!project.isEmpty())
        notification.informativeText = QStringLiteral("Project: %1").arg(project);
    notification.sound = UserNotification::Sound::Message;
    notification.userInfo = objectUserInfo(kTypeNewItemComment, item);
    // The count lives in the shown notification itself. The first comment gives 1 and keeps the
    // project line; the second reads 1, stores 2 and shows " and one more comment"; the third
    // stores 3 and shows " and 2 more comments". Once the notification is gone from the delivered
    // ones, counting starts again at 1.
    const int comments = earlier ? earlier->userInfo.value(kNumCommentsKey).toInt() + 1 : 1;
    notification.userInfo.insert(kNumCommentsKey, comments);
    if (comments == 2)
        notification.informativeText = QStringLiteral(" and one more comment");
    else if (comments > 2)
        notification.informativeText = QStringLiteral(" and %1 more comments").arg(comments - 1);
    if (earlier)
        m_center.removeDeliveredNotification(earlier->identifier);
    deliver(notification, comment.authorEmail());
}
