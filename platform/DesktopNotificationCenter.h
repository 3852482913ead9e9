#pragma once

#include "platform/UserNotificationCenter.h"

#include <QDBusConnection>
#include <QHash>
#include <QSet>

class UserDefaults;

// The notification centre on the desktop's org.freedesktop.Notifications service. The protocol
// has no call that lists what is shown, so the centre keeps its own list of delivered
// notifications, in the user defaults so that it survives a restart of the program like the
// notifications do (as long as the same notification service runs).
// A notification leaves the list when the program withdraws it, when the user dismisses it, or
// when the service cannot show it. A click on a notification (its "default" action) and on its
// action button are reported alike; its other button only dismisses it.
class DesktopNotificationCenter : public UserNotificationCenter
{
    Q_OBJECT
public:
    static const QString kServiceName; // "org.freedesktop.Notifications"
    static const QString kObjectPath;  // "/org/freedesktop/Notifications"
    static const QString kDeliveredListKey;

    // `defaults` keeps the list of delivered notifications under kDeliveredListKey.
    DesktopNotificationCenter(const QDBusConnection& bus, UserDefaults& defaults, const QString& applicationName,
                              QObject* parent = nullptr);
    ~DesktopNotificationCenter() override;

    quint64 deliverNotification(UserNotification notification) override;
    QList<UserNotification> deliveredNotifications() const override;
    void removeDeliveredNotification(quint64 identifier) override;
    void removeAllDeliveredNotifications() override;

private Q_SLOTS:
    void actionInvoked(uint serviceID, const QString& actionKey);
    void notificationClosed(uint serviceID, uint reason);

private:
    struct Entry
    {
        UserNotification notification;
        uint serviceID = 0;   // 0 until the service has answered
        QString serviceOwner; // the bus name of the service that showed it
    };

    void askCapabilities();
    void notifyAnswered(quint64 identifier, uint serviceID, const QString& serviceOwner, bool failed);
    void closeOnService(uint serviceID);
    qsizetype indexOf(quint64 identifier) const;
    qsizetype indexOfServiceID(uint serviceID) const;
    QString bodyOf(const UserNotification& notification) const;
    void restore();
    void store();

    QDBusConnection m_bus;
    UserDefaults& m_defaults;
    QString m_applicationName;
    QList<Entry> m_entries;
    QSet<quint64> m_closeWhenAnswered; // withdrawn before the service gave them an id
    quint64 m_nextIdentifier = 1;
    bool m_bodyMarkup = true; // until the service says otherwise
};
