/*
 * Shows notifications through the D-Bus notification service and keeps a list of them in step with
 * it. Each entry has two numbers: the identifier given out here, and the service's own id, which
 * is 0 until the answer to Notify arrives. deliverNotification() adds the entry and sends the
 * call, notifyAnswered() fills in the id or drops the entry, and the service's signals then find
 * the entry by that id. Changes to the list are followed by store(), whose saved copy restore()
 * reads at the next start.
 */
#include "platform/DesktopNotificationCenter.h"

#include "platform/UserDefaults.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>

namespace {

const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// These keys are sent with the buttons in actionsFor() and come back in actionInvoked(), so both
// places must use the same ones.
const QString kDefaultAction = QStringLiteral("default");
const QString kActionButton = QStringLiteral("action");
const QString kOtherButton = QStringLiteral("close");
// The close reasons that take an entry off the list; notificationClosed() ignores others.
constexpr uint kDismissedByUser = 2;
constexpr uint kClosedByCall = 3;

// The "image-data" hint: width, height, row stride, alpha, bits per sample, channels, pixels.
struct ImageData
{
    int width = 0;
    int height = 0;
    int rowStride = 0;
    bool hasAlpha = true;
    int bitsPerSample = 8;
    int channels = 4;
    QByteArray pixels;
};

// The order and types of these fields form the D-Bus signature (iiibiiay) of the hint, so they
// must not be rearranged, and the reading operator below must follow the same order.
QDBusArgument& operator<<(QDBusArgument& argument, const ImageData& image)
{
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha << image.bitsPerSample
             << image.channels << image.pixels;
    argument.endStructure();
    return argument;
}

// qDBusRegisterMetaType() requires a reading operator beside the writing one, even for a type that
// is only sent.
const QDBusArgument& operator>>(const QDBusArgument& argument, ImageData& image)
{
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >> image.bitsPerSample
        >> image.channels >> image.pixels;
    argument.endStructure();
    return argument;
}

} // namespace

// The macro has to stand outside any namespace and before the first QVariant::fromValue() of the
// type, which is why the unnamed namespace is closed above and opened again below.
Q_DECLARE_METATYPE(ImageData)

namespace {

ImageData imageData(const QImage& image)
{
    // This format has four bytes per pixel in the order red, green, blue, alpha on every machine,
    // which fits the defaults of ImageData: alpha, 8 bits per sample, 4 channels. An image 100
    // pixels wide gets a row stride of 400.
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    ImageData data;
    data.width = rgba.width();
    data.height = rgba.height();
    data.rowStride = int(rgba.bytesPerLine());
    // This constructor copies the pixels, which is needed because rgba is gone when the function
    // returns.
    data.pixels = QByteArray(reinterpret_cast<const char*>(rgba.constBits()), rgba.sizeInBytes());
    return data;
}

QVariantMap hintsFor(const UserNotification& notification)
{
    QVariantMap hints;
    switch (notification.sound) {
    case UserNotification::Sound::None:
        hints.insert(QStringLiteral("suppress-sound"), true);
        break;
    case UserNotification::Sound::Message:
        hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
        break;
    // Without a sound hint the choice is left to the service.
    case UserNotification::Sound::Default:
        break;
    }
    if (!notification.contentImage.isNull())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(imageData(notification.contentImage)));
    return hints;
}

QStringList actionsFor(const UserNotification& notification)
{
    // The protocol wants a flat list in which keys and labels alternate. With an action button
    // "Reply" and no other button the list is "default", "", "action", "Reply". The default action
    // stands for a click on the notification itself.
    QStringList actions{kDefaultAction, QString()};
    if (!notification.actionButtonTitle.isEmpty())
        actions << kActionButton << notification.actionButtonTitle;
    if (!notification.otherButtonTitle.isEmpty())
        actions << kOtherButton << notification.otherButtonTitle;
    return actions;
}

} // namespace

const QString DesktopNotificationCenter::kServiceName = QStringLiteral("org.freedesktop.Notifications");
const QString DesktopNotificationCenter::kObjectPath = QStringLiteral("/org/freedesktop/Notifications");
const QString DesktopNotificationCenter::kDeliveredListKey = QStringLiteral("deliveredUserNotifications");

DesktopNotificationCenter::DesktopNotificationCenter(const QDBusConnection& bus, UserDefaults& defaults,
                                                     const QString& applicationName, QObject* parent)
    : UserNotificationCenter(parent), m_bus(bus), m_defaults(defaults), m_applicationName(applicationName)
{
    // The type must be known to Qt D-Bus before a notification with an image is sent.
    qDBusRegisterMetaType<ImageData>();
    // Restoring comes before the signals are connected, so a click on a notification of the
    // previous run finds its entry. It also raises m_nextIdentifier before anything can be
    // delivered.
    restore();
    m_bus.connect(kServiceName, kObjectPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(actionInvoked(uint, QString)));
    m_bus.connect(kServiceName, kObjectPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(notificationClosed(uint, uint)));
    askCapabilities();
}

DesktopNotificationCenter::~DesktopNotificationCenter()
{
    m_bus.disconnect(kServiceName, kObjectPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(actionInvoked(uint, QString)));
    m_bus.disconnect(kServiceName, kObjectPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(notificationClosed(uint, uint)));
}

void DesktopNotificationCenter::askCapabilities()
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterface, QStringLiteral("GetCapabilities"));
    // The call is asynchronous so that construction does not wait for the answer. Until it comes,
    // or if it is an error, m_bodyMarkup stays true and bodies are escaped.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<QStringList> reply = *finished;
        if (!reply.isError())
            m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        // The watcher is still emitting its signal here, so it may only be deleted later.
        finished->deleteLater();
    });
}

quint64 DesktopNotificationCenter::deliverNotification(UserNotification notification)
{
    notification.identifier = m_nextIdentifier++;
    QDBusMessage call = QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterface, QStringLiteral("Notify"));
    // The 0 asks for a new notification instead of replacing one, the empty string names no icon,
    // and -1 leaves the display time to the service. The call must be filled before the
    // notification is moved into the list below.
    call << m_applicationName << uint(0) << QString() << notification.title << bodyOf(notification)
         << actionsFor(notification) << hintsFor(notification) << int(-1);
    const quint64 identifier = notification.identifier;
    // The entry is listed before the service has answered, so deliveredNotifications() includes it
    // at once, while store() leaves it out as long as its service id is 0.
    m_entries.append(Entry{std::move(notification), 0, QString()});
    store();

    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, identifier](QDBusPendingCallWatcher* finished) {
        const QDBusPendingReply<uint> reply = *finished;
        if (reply.isError())
            qWarning().noquote() << QStringLiteral("The desktop notification service did not show a notification: %1")
                                        .arg(reply.error().message());
        // The sender of the reply is the unique bus name of the running service. It changes when
        // the service restarts, which makes it fit to tell whose ids an entry holds.
        notifyAnswered(identifier, reply.isError() ? 0 : reply.value(), reply.reply().service(), reply.isError());
        finished->deleteLater();
    });
    return identifier;
}

void DesktopNotificationCenter::notifyAnswered(quint64 identifier, uint serviceID, const QString& serviceOwner,
                                               bool failed)
{
    // The notification was withdrawn while its id was still unknown. Its entry is already gone, so
    // all that remains is to close it now that the id is here, unless it was never shown.
    if (m_closeWhenAnswered.remove(identifier)) {
        if (!failed)
            closeOnService(serviceID);
        return;
    }
    const qsizetype index = indexOf(identifier);
    if (index < 0)
        return;
    // A notification the service could not show is not listed as shown.
    if (failed) {
        m_entries.removeAt(index);
    } else {
        m_entries[index].serviceID = serviceID;
        m_entries[index].serviceOwner = serviceOwner;
        // A service that started anew no longer shows what its predecessor showed, and hands out
        // the same ids again.
        m_entries.removeIf([&serviceOwner](const Entry& entry) {
            // Entries with id 0 still await their own answer and stay. The entry just filled in
            // carries the new owner and stays too.
            return entry.serviceID != 0 && entry.serviceOwner != serviceOwner;
        });
    }
    store();
}

QList<UserNotification> DesktopNotificationCenter::deliveredNotifications() const
{
    QList<UserNotification> notifications;
    notifications.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        notifications.append(entry.notification);
    return notifications;
}

void DesktopNotificationCenter::removeDeliveredNotification(quint64 identifier)
{
    const qsizetype index = indexOf(identifier);
    if (index < 0)
        return;
    // The entry leaves the list before the service is told to close it, so the NotificationClosed
    // signal that follows finds nothing and does no harm.
    const Entry entry = m_entries.takeAt(index);
    if (entry.serviceID != 0)
        closeOnService(entry.serviceID);
    else
        m_closeWhenAnswered.insert(identifier);
    store();
}

void DesktopNotificationCenter::removeAllDeliveredNotifications()
{
    // Each pass removes one entry, since the identifier is read from an entry that is in the list,
    // so the loop ends.
    while (!m_entries.isEmpty())
        removeDeliveredNotification(m_entries.constLast().notification.identifier);
}

void DesktopNotificationCenter::closeOnService(uint serviceID)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kServiceName, kObjectPath, kInterface, QStringLiteral("CloseNotification"));
    call << serviceID;
    // The call does not wait for a reply, so a failure to close goes unnoticed here.
    m_bus.call(call, QDBus::NoBlock);
}

void DesktopNotificationCenter::actionInvoked(uint serviceID, const QString& actionKey)
{
    // An id that is not in the list belongs to no notification known here, and its signal is
    // ignored.
    const qsizetype index = indexOfServiceID(serviceID);
    if (index < 0)
        return;
    if (actionKey == kOtherButton) {
        removeDeliveredNotification(m_entries.at(index).notification.identifier);
        return;
    }
    // Activation leaves the entry in the list; a close signal or a withdrawal takes it off.
    if (actionKey == kDefaultAction || actionKey == kActionButton)
        Q_EMIT didActivateNotification(m_entries.at(index).notification);
}

void DesktopNotificationCenter::notificationClosed(uint serviceID, uint reason)
{
    // An expired notification stays in the desktop's list of notifications; it is gone only when
    // the user dismissed it or a program closed it.
    if (reason != kDismissedByUser && reason != kClosedByCall)
        return;
    const qsizetype index = indexOfServiceID(serviceID);
    if (index < 0)
        return;
    m_entries.removeAt(index);
    store();
}

qsizetype DesktopNotificationCenter::indexOf(quint64 identifier) const
{
    for (qsizetype index = 0; index < m_entries.size(); ++index)
        if (m_entries.at(index).notification.identifier == identifier)
            return index;
    return -1;
}

qsizetype DesktopNotificationCenter::indexOfServiceID(uint serviceID) const
{
    // 0 marks entries still waiting for their id, so a search for it would hit an arbitrary one of
    // them.
    if (serviceID == 0)
        return -1;
    for (qsizetype index = 0; index < m_entries.size(); ++index)
        if (m_entries.at(index).serviceID == serviceID)
            return index;
    return -1;
}

QString DesktopNotificationCenter::bodyOf(const UserNotification& notification) const
{
    // Empty parts are skipped so that no blank line appears. The subtitle "Room 4" and the text
    // "Tom & Ann" give two lines, with the ampersand escaped only if m_bodyMarkup is set.
    QStringList lines;
    for (const QString& line : {notification.subtitle, notification.informativeText})
        if (!line.isEmpty())
            lines.append(line);
    const QString body = lines.join(QLatin1Char('\n'));
    // A service that reads markup in the body must not take the program's texts for markup.
    return m_bodyMarkup ? body.toHtmlEscaped() : body;
}

void DesktopNotificationCenter::restore()
{
    // What the last run delivered is still shown only while the same service runs.
    const QString owner = m_bus.interface() ? m_bus.interface()->serviceOwner(kServiceName).value() : QString();
    const QVariantList stored = m_defaults.value(kDeliveredListKey).toList();
    for (const QVariant& value : stored) {
        const QVariantMap map = value.toMap();
        Entry entry;
        entry.notification.identifier = map.value(QStringLiteral("identifier")).toULongLong();
        entry.serviceID = map.value(QStringLiteral("serviceID")).toUInt();
        entry.serviceOwner = map.value(QStringLiteral("serviceOwner")).toString();
        entry.notification.title = map.value(QStringLiteral("title")).toString();
        entry.notification.subtitle = map.value(QStringLiteral("subtitle")).toString();
        entry.notification.informativeText = map.value(QStringLiteral("informativeText")).toString();
        entry.notification.userInfo = map.value(QStringLiteral("userInfo")).toMap();
        // The counter is raised before the entry is checked, so identifiers of dropped entries are
        // not given out again in this run. With 7 and 9 stored, the next one is 10.
        m_nextIdentifier = std::max(m_nextIdentifier, entry.notification.identifier + 1);
        if (entry.notification.identifier == 0 || entry.serviceID == 0 || owner.isEmpty() || entry.serviceOwner != owner)
            continue;
        m_entries.append(entry);
    }
    // Writing the list back removes the entries that were just rejected from the defaults.
    store();
}

void DesktopNotificationCenter::store()
{
    QVariantList stored;
    for (const Entry& entry : m_entries) {
        if (entry.serviceID == 0)
            continue; // not shown yet
        // The keys must match those read in restore(). Image, sound and button titles are not
        // saved, so a restored notification lacks them. Its buttons still work, because
        // actionInvoked() needs only the service id and the action key.
        stored.append(QVariantMap{{QStringLiteral("identifier"), entry.notification.identifier},
                                  {QStringLiteral("serviceID"), entry.serviceID},
                                  {QStringLiteral("serviceOwner"), entry.serviceOwner},
                                  {QStringLiteral("title"), entry.notification.title},
                                  {QStringLiteral("subtitle"), entry.notification.subtitle},
                                  {QStringLiteral("informativeText"), entry.notification.informativeText},
                                  {QStringLiteral("userInfo"), entry.notification.userInfo}});
    }
    m_defaults.setValue(kDeliveredListKey, stored);
}
