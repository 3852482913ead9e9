#pragma once

#include "CollaborationFixture.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CollaborationManager.h"
#include "collaboration/CommentsManager.h"
#include "collaboration/QXNotificationManager.h"

#include <algorithm>

// The notification manager with its companions on the collaboration fixture: Bob (bob@example.com,
// "Bob Smith") works with the signed-in Ann, the last full sync was a day before the driven clock's
// start, and the main window is the recording stand-in.
class NotificationFixture : public CollaborationFixture
{
protected:
    void SetUp() override
    {
        CollaborationFixture::SetUp();
        lastFullSync = time.now().addDays(-1);
        comments = std::make_unique<CommentsManager>(*rest);
        collaboration = std::make_unique<CollaborationManager>(*rest, *account, time.timing());
        avatars = std::make_unique<AvatarManager>(*rest, *account, time.timing());
    }

    void TearDown() override
    {
        manager.reset();
        collaboration.reset();
        avatars.reset();
        CollaborationFixture::TearDown();
    }

    QXNotificationManager& makeManager()
    {
        manager.reset();
        manager = std::make_unique<QXNotificationManager>(*rest, *account, *center, *defaults, time.timing());
        manager->setMainWindow(&mainWindow);
        manager->setCommentsManager(comments.get());
        manager->setCollaborationManager(collaboration.get());
        manager->setAvatarManager(avatars.get());
        manager->setLastFullSyncSource([this] { return lastFullSync; });
        collaboration->setNotificationManager(manager.get());
        return *manager;
    }

    // What a merge of the sync loops does: the changes are no user edits, and every merged object is
    // handed in while its old values are still the current change event's; then the batch is told.
    void merge(const std::function<QList<ManagedObject*>()>& changes, bool fullSync = false)
    {
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            for (ManagedObject* object : changes())
                manager->addNotificationWithNewObject(object, fullSync);
            manager->deliveryNotifications();
        });
    }

    // Bob's item, saved in the store; the later merge makes the change.
    TODOItem* bobsItem(TODOList* project, const QString& name, qint64 serverID)
    {
        TODOItem* item = storedItem(project, name, serverID);
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { item->setOwnerUsername(kBob); });
        EXPECT_TRUE(context->save());
        return item;
    }

    // The change of a merge that assigns the item to the signed-in user.
    void assignToMe(TODOItem* item)
    {
        item->setOwnerUsername(kMe);
        item->setDelegatedByUsername(kBob);
        item->setDelegationTimestamp(kServerStart + 10);
        item->setLastAttention(qint64(kServerStart) + 10);
    }

    QStringList titles() const
    {
        QStringList listed;
        for (const UserNotification& notification : center->deliveredNotifications())
            listed.append(notification.title);
        return listed;
    }

    std::optional<UserNotification> delivered(const QString& title) const
    {
        for (const UserNotification& notification : center->deliveredNotifications())
            if (notification.title == title)
                return notification;
        return std::nullopt;
    }

    std::optional<QDateTime> lastFullSync;
    std::unique_ptr<CommentsManager> comments;
    std::unique_ptr<CollaborationManager> collaboration;
    std::unique_ptr<AvatarManager> avatars;
    std::unique_ptr<QXNotificationManager> manager;
};
