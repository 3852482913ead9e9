#pragma once

#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One notification of the program as the user sees it on the desktop.
struct UserNotification
{
    enum class Sound { None, Default, Message };

    QString title;
    QString subtitle;
    QString informativeText;
    Sound sound = Sound::Default;
    QImage contentImage;           // shown beside the text when set
    QString actionButtonTitle;     // empty: no action button
    QString otherButtonTitle;      // empty: no button that only dismisses
    QVariantMap userInfo;          // what the program needs to act on a click
    quint64 identifier = 0;        // given by the centre when it delivers the notification
};

// The desktop's notification service as the program uses it: deliver a notification, list the
// delivered ones that are still shown, withdraw them, and hear clicks. Everything runs on the
// main thread.
class UserNotificationCenter : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Shows the notification and lists it as delivered; returns the identifier it now has.
    virtual quint64 deliverNotification(UserNotification notification) = 0;
    // The delivered notifications still shown, in the order they were delivered.
    virtual QList<UserNotification> deliveredNotifications() const = 0;
    virtual void removeDeliveredNotification(quint64 identifier) = 0;
    virtual void removeAllDeliveredNotifications() = 0;

Q_SIGNALS:
    // The user clicked the notification or its action button; the notification is still listed.
    void didActivateNotification(const UserNotification& notification);
};

Q_DECLARE_METATYPE(UserNotification)
