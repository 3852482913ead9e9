#pragma once

#include "platform/widgets/DSCapture.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QHash>
#include <QPointer>
#include <QVariantMap>

class QDBusPendingCallWatcher;

// The desktop's screen capture. Where a desktop portal answers on the session bus, its Screenshot
// call lets the user pick the area (the portal shows its own dialog); otherwise, on an X11 screen,
// the program grabs the screen and lets the user draw the area over it (ScreenSelectionOverlay).
class DesktopScreenCapture : public QObject, public DSCapture, protected QDBusContext
{
    Q_OBJECT
public:
    explicit DesktopScreenCapture(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    void captureSelection(QObject* context, Done done) override;

private Q_SLOTS:
    // The portal's answer to one request (org.freedesktop.portal.Request.Response).
    void portalResponded(uint response, const QVariantMap& results);

private:
    struct Pending
    {
        QPointer<QObject> context;
        Done done;
    };

    void portalAnswered(QDBusPendingCallWatcher* watcher, const QString& requestPath);
    void captureWithOverlay(const Pending& pending);
    void forgetRequest(const QString& requestPath);
    static void finish(const Pending& pending, const QList<QImage>& images);

    QDBusConnection m_bus;
    QHash<QString, Pending> m_requests; // by the portal's request object path
    quint64 m_nextToken = 0;
};
