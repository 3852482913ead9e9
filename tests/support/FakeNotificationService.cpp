/*
 * Answers notification calls on a private D-Bus connection from a thread of its own and records
 * them for the test. The constructor starts the thread and blocks until run() has exported the
 * object and asked for the service name. From then on bus calls run as slots in that thread's
 * event loop and write the shared lists under m_mutex, while the test reads copies under the same
 * mutex. Clicks and dismissals go the other way, queued onto the object, which emits them as bus
 * signals.
 */
#include "support/FakeNotificationService.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QMetaObject>

namespace testsupport {

// The object the service exports; it lives on the service's thread.
class NotificationServiceObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit NotificationServiceObject(FakeNotificationService& service) : m_service(service) {}

public Q_SLOTS:
    uint Notify(const QString& applicationName, uint replacesId, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints, int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(icon);
        Q_UNUSED(timeout);
        FakeNotificationService::Shown shown;
        shown.applicationName = applicationName;
        shown.summary = summary;
        shown.body = body;
        shown.actions = actions;
        // Lists every hint, "image-data" included, while the values of the others go into
        // shown.hints.
        shown.hintKeys = hints.keys();
        for (auto hint = hints.cbegin(); hint != hints.cend(); ++hint) {
            if (hint.key() != QLatin1String("image-data")) {
                shown.hints.insert(hint.key(), hint.value());
                continue;
            }
            const QDBusArgument image = hint.value().value<QDBusArgument>();
            int width = 0;
            int height = 0;
            // A structure begun and never ended keeps its reader and the message it reads.
            image.beginStructure();
            // Only the leading width and height are read; endStructure() then leaves the rest of
            // the structure unread.
            image >> width >> height;
            image.endStructure();
            shown.imageSize = QSize(width, height);
        }
        // Number, count and entry change under one lock, so a reader never sees one without the
        // others. Identifiers start at 1, and each call gets a new one even when it names a
        // notification to replace.
        QMutexLocker lock(&m_service.m_mutex);
        shown.id = m_service.m_nextId++;
        ++m_service.m_notifyCount;
        m_service.m_shown.append(shown);
        return shown.id;
    }

    void CloseNotification(uint id)
    {
        {
            QMutexLocker lock(&m_service.m_mutex);
            // Recorded even when no such notification is shown; in that case no signal follows.
            m_service.m_closedByCall.append(id);
            if (!m_service.m_shown.removeIf([id](const FakeNotificationService::Shown& shown) { return shown.id == id; }))
                return;
        }
        // Emitted after the inner block has released the mutex, so a directly connected receiver
        // may call back into the service. Reason 3 stands for a close by this very call.
        Q_EMIT NotificationClosed(id, 3);
    }

    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")}; }

Q_SIGNALS:
    void NotificationClosed(uint id, uint reason);
    void ActionInvoked(uint id, const QString& actionKey);

private:
    FakeNotificationService& m_service;
};

FakeNotificationService::FakeNotificationService(const QString& busAddress, QObject* parent)
    : QThread(parent), m_address(busAddress)
{
    start();
    // run() releases this even when the connection failed, so the constructor does not hang and
    // isReady() tells the outcome.
    m_started.acquire();
}

FakeNotificationService::~FakeNotificationService()
{
    quit();
    // run() uses the members until its end, so they must not be destroyed before the thread has
    // finished.
    wait();
}

void FakeNotificationService::run()
{
    const QString name = QStringLiteral("fake-notification-service");
    {
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, name);
        // Created here and not in the constructor, so that it belongs to this thread and its slots
        // run in exec() below.
        NotificationServiceObject object(*this);
        m_object = &object;
        // The object is exported before the name is claimed, so whoever sees the name also finds
        // the object behind it.
        m_ready = bus.isConnected()
            && bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &object,
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
            && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
        m_started.release();
        exec();
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        m_object = nullptr;
    }
    // Comes after the inner block, when the local connection handle and the exported object are
    // already gone.
    QDBusConnection::disconnectFromBus(name);
}

QList<FakeNotificationService::Shown> FakeNotificationService::shown() const
{
    QMutexLocker lock(&m_mutex);
    return m_shown;
}

int FakeNotificationService::notifyCount() const
{
    QMutexLocker lock(&m_mutex);
    return m_notifyCount;
}

QList<uint> FakeNotificationService::closedByCall() const
{
    QMutexLocker lock(&m_mutex);
    return m_closedByCall;
}

void FakeNotificationService::invokeAction(uint id, const QString& actionKey)
{
    NotificationServiceObject* object = m_object;
    // The object lives on the service thread, so the signal is emitted there by its event loop,
    // after this method may have returned. The identifier is not checked against the shown list.
    QMetaObject::invokeMethod(object, [object, id, actionKey] { Q_EMIT object->ActionInvoked(id, actionKey); },
                              Qt::QueuedConnection);
}

void FakeNotificationService::close(uint id, uint reason)
{
    {
        QMutexLocker lock(&m_mutex);
        // The entry goes at once and the signal follows later. Unlike CloseNotification, this
        // signals unknown identifiers too and leaves closedByCall() alone.
        m_shown.removeIf([id](const Shown& shown) { return shown.id == id; });
    }
    NotificationServiceObject* object = m_object;
    QMetaObject::invokeMethod(object, [object, id, reason] { Q_EMIT object->NotificationClosed(id, reason); },
                              Qt::QueuedConnection);
}

} // namespace testsupport

#include "FakeNotificationService.moc"
