#pragma once

#include <QtGlobal>

class ManagedObject;

// Where merged projects and items go so that the user is told what others changed: the
// notification manager of the collaboration layer implements it.
class LocalNotificationSink
{
public:
    virtual ~LocalNotificationSink() = default;
    // Files a merged object for a local notification when one of the manager's rules applies.
    virtual void addNotificationWithNewObject(ManagedObject* object, bool isFullSync) = 0;
    // Delivers what has been filed.
    virtual void deliveryNotifications() = 0;
    // Delivers what has been filed in one bucket (0: new projects); a sink without buckets
    // delivers everything.
    virtual void deliveryNotificationsOfType(int type)
    {
        Q_UNUSED(type);
        deliveryNotifications();
    }
};
