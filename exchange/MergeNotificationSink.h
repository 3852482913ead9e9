#pragma once

class ManagedObject;

// Where a merge reports what it took in from the server, so that the notification manager can
// tell the user what others changed. This base does nothing; the notification manager overrides
// it once it exists.
class MergeNotificationSink
{
public:
    virtual ~MergeNotificationSink() = default;
    // A project or item the merge has just read from server data.
    virtual void addNotificationWithNewObject(ManagedObject* object, bool isFullSync)
    {
        (void)object;
        (void)isFullSync;
    }
    // The merge is over: show what was collected.
    virtual void deliveryNotifications() {}
};
