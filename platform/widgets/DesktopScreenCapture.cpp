/*
 * Asks the desktop portal over D-Bus for a picture, and falls back to letting the user draw over a
 * grab of the primary screen. captureSelection() files the callback in m_requests under the
 * request's object path. portalAnswered() then takes the reply to the call itself, and
 * portalResponded() the later signal that carries the result. An entry leaves the table before its
 * callback runs or the overlay opens, so a second answer for the same path finds nothing and is
 * dropped.
 */
#include "platform/widgets/DesktopScreenCapture.h"

#include "platform/widgets/ScreenSelectionOverlay.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QUrl>

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenshotInterface = QStringLiteral("org.freedesktop.portal.Screenshot");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
const char* const kResponseSlot = SLOT(portalResponded(uint, QVariantMap));

// Portal answers: 0 success, 1 cancelled by the user, 2 ended some other way.
constexpr uint kResponseSuccess = 0;
constexpr uint kResponseCancelled = 1;

} // namespace

DesktopScreenCapture::DesktopScreenCapture(QDBusConnection bus, QObject* parent) : QObject(parent), m_bus(std::move(bus))
{
}

void DesktopScreenCapture::captureSelection(QObject* context, Done done)
{
    const Pending pending{context, std::move(done)};
    if (!m_bus.isConnected()) {
        captureWithOverlay(pending);
        return;
    }
    // The portal answers on a request object whose path it derives from our bus name and the token;
    // listening there before asking means no answer can slip by.
    const QString token = QStringLiteral("quexel_capture_%1").arg(++m_nextToken);
    // The unique bus name looks like ":1.42"; without its colon and with the dot replaced it
    // becomes "1_42", the sender part of the request path.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString requestPath = kPortalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    m_requests.insert(requestPath, pending);
    m_bus.connect(kPortalService, requestPath, kRequestInterface, QStringLiteral("Response"), this, kResponseSlot);

    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenshotInterface,
                                                       QStringLiteral("Screenshot"));
    call << QString() << QVariantMap{{QStringLiteral("handle_token"), token},
                                     {QStringLiteral("interactive"), true},
                                     {QStringLiteral("modal"), true}};
    // The reply to this call brings only the request path or an error; the picture comes with the
    // Response signal.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, requestPath] { portalAnswered(watcher, requestPath); });
}

void DesktopScreenCapture::portalAnswered(QDBusPendingCallWatcher* watcher, const QString& requestPath)
{
    // Deleted later rather than at once, because this runs inside the watcher's own finished
    // signal.
    watcher->deleteLater();
    QDBusPendingReply<QDBusObjectPath> reply = *watcher;
    if (!m_requests.contains(requestPath))
        return; // answered already
    if (reply.isError()) {
        qInfo().noquote() << QStringLiteral("No screenshot portal (%1); drawing the area over the screen").arg(reply.error().name());
        const Pending pending = m_requests.value(requestPath);
        forgetRequest(requestPath);
        captureWithOverlay(pending);
        return;
    }
    // Older portals choose the request path themselves.
    const QString actualPath = reply.value().path();
    // Both the entry and the signal connection move to the path really in use; otherwise
    // portalResponded() would not find the path of the answer in the table and would drop it.
    if (actualPath != requestPath && !actualPath.isEmpty()) {
        const Pending pending = m_requests.value(requestPath);
        forgetRequest(requestPath);
        m_requests.insert(actualPath, pending);
        m_bus.connect(kPortalService, actualPath, kRequestInterface, QStringLiteral("Response"), this, kResponseSlot);
    }
}

void DesktopScreenCapture::portalResponded(uint response, const QVariantMap& results)
{
    // All requests share this slot, so the path of the D-Bus message being handled is what tells
    // them apart.
    const QString requestPath = message().path();
    if (!m_requests.contains(requestPath))
        return;
    const Pending pending = m_requests.value(requestPath);
    forgetRequest(requestPath);
    if (response == kResponseCancelled) {
        finish(pending, {});
        return;
    }
    // The user did not decline here, the portal just failed to deliver, so the overlay gets its
    // turn.
    if (response != kResponseSuccess) {
        captureWithOverlay(pending);
        return;
    }
    const QUrl uri(results.value(QStringLiteral("uri")).toString());
    // A missing or non-local uri, like a file that cannot be read, gives a null image, and the
    // callback then gets an empty list as it does after a cancel.
    const QImage picture = uri.isLocalFile() ? QImage(uri.toLocalFile()) : QImage();
    if (picture.isNull())
        qWarning() << "The screenshot portal answered without a readable picture";
    finish(pending, picture.isNull() ? QList<QImage>() : QList<QImage>{picture});
}

void DesktopScreenCapture::forgetRequest(const QString& requestPath)
{
    m_requests.remove(requestPath);
    // The arguments must match those given to connect(), or Qt does not find the connection to
    // remove.
    m_bus.disconnect(kPortalService, requestPath, kRequestInterface, QStringLiteral("Response"), this, kResponseSlot);
}

void DesktopScreenCapture::captureWithOverlay(const Pending& pending)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QPixmap grab = screen ? screen->grabWindow(0) : QPixmap();
    if (grab.isNull()) {
        qWarning() << "The screen cannot be captured here";
        finish(pending, {});
        return;
    }
    QImage still = grab.toImage();
    // The grab is in device pixels while geometry() is in logical units: at a ratio of 2, a grab
    // 3840 pixels wide covers 1920 units.
    still.setDevicePixelRatio(screen->devicePixelRatio());
    auto* overlay = new ScreenSelectionOverlay(still, screen->geometry());
    // Both handlers hold a copy of pending, since the reference passed in need not outlive this
    // call and the user answers later.
    connect(overlay, &ScreenSelectionOverlay::selected, this, [pending](const QImage& picture) { finish(pending, {picture}); });
    connect(overlay, &ScreenSelectionOverlay::cancelled, this, [pending] { finish(pending, {}); });
    overlay->show();
    overlay->activateWindow();
}

void DesktopScreenCapture::finish(const Pending& pending, const QList<QImage>& images)
{
    // The context pointer turns null when its object is deleted, which is what drops late answers.
    // An empty callback is skipped because calling one would throw.
    if (pending.context && pending.done)
        pending.done(images);
}
