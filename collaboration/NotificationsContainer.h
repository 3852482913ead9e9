#pragma once

#include "platform/ObjectHandle.h"

#include <QList>

#include <array>

// The merged projects and items collected for change notifications since the last delivery, by
// bucket (0 new projects, 1 assigned, 2 completed by others, 3 newly followed, 4 commented,
// 5 new in the inbox). A bucket keeps duplicates; it is handed out oldest change first.
class NotificationsContainer
{
public:
    static constexpr int kBucketCount = 6;

    // A bucket outside 0-5 is ignored.
    void addNotification(int bucket, ManagedObject* object);
    // A copy sorted by "timestamp" ascending (equal timestamps keep their order).
    QList<ManagedObject*> notificationsOfType(int bucket) const;
    void clearAllNotifications();
    void clearAllNotificationsOfType(int bucket);

private:
    std::array<QList<ObjectHandle<ManagedObject>>, kBucketCount> m_notificationsByType;
};
