/*
 * Collects changed objects in a fixed array of lists, one per bucket. Reading a bucket sorts a
 * copy and leaves the stored order alone; nothing is removed until one of the clear methods is
 * called.
 */
#include "collaboration/NotificationsContainer.h"

#include "platform/ManagedObject.h"
#include "platform/ObjectHandleLists.h"

#include <algorithm>

namespace {

// The range is tested while the number is still signed: cast to size_t, -1 would become a huge
// index.
bool isBucket(int bucket)
{
    return bucket >= 0 && bucket < NotificationsContainer::kBucketCount;
}

} // namespace

void NotificationsContainer::addNotification(int bucket, ManagedObject* object)
{
    if (isBucket(bucket))
        m_notificationsByType[size_t(bucket)].append(object);
}

QList<ManagedObject*> NotificationsContainer::notificationsOfType(int bucket) const
{
    if (!isBucket(bucket))
        return {};
    QList<ManagedObject*> sorted = objectsOf(m_notificationsByType[size_t(bucket)]);
    std::stable_sort(sorted.begin(), sorted.end(), [](const ManagedObject* a, const ManagedObject* b) {
        // A value that does not convert to a number counts as 0 and so sorts before positive
        // timestamps.
        return a->value(QStringLiteral("timestamp")).toLongLong() < b->value(QStringLiteral("timestamp")).toLongLong();
    });
    return sorted;
}

void NotificationsContainer::clearAllNotifications()
{
    for (QList<ObjectHandle<ManagedObject>>& bucket : m_notificationsByType)
        bucket.clear();
}

void NotificationsContainer::clearAllNotificationsOfType(int bucket)
{
    if (isBucket(bucket))
        m_notificationsByType[size_t(bucket)].clear();
}
