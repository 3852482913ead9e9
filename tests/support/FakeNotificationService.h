#pragma once

#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QSize>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

namespace testsupport {

class NotificationServiceObject;

// A stand-in for the desktop's org.freedesktop.Notifications service on a test's private bus. It
// runs on a thread of its own (a program cannot answer its own blocking calls), keeps what it was
// asked to show, and lets the test click and dismiss notifications as a user would.
class FakeNotificationService : public QThread
{
    Q_OBJECT
public:
    struct Shown
    {
        uint id = 0;
        QString applicationName;
        QString summary;
        QString body;
        QStringList actions; // key, label, key, label, ...
        QStringList hintKeys;
        QSize imageSize;     // of the "image-data" hint
        QVariantMap hints;   // the plain hints (not "image-data")
    };

    // Owns the service's name on the bus at `busAddress` once isReady().
    explicit FakeNotificationService(const QString& busAddress, QObject* parent = nullptr);
    ~FakeNotificationService() override;

    bool isReady() const { return m_ready; }
    QList<Shown> shown() const;
    int notifyCount() const;
    QList<uint> closedByCall() const;

    // The user clicks the notification ("default") or one of its buttons.
    void invokeAction(uint id, const QString& actionKey);
    // The user dismisses it (reason 2), or it expires (reason 1).
    void close(uint id, uint reason);

protected:
    void run() override;

private:
    friend class NotificationServiceObject;

    QString m_address;
    QSemaphore m_started;
    bool m_ready = false;
    NotificationServiceObject* m_object = nullptr;
    mutable QMutex m_mutex;
    QList<Shown> m_shown;
    QList<uint> m_closedByCall;
    int m_notifyCount = 0;
    uint m_nextId = 1;
};

} // namespace testsupport
