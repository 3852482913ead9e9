/*
 * Runs one websocket at a time and turns its events into opened, lost, reopenDue and
 * messageReceived. open() wires a new socket's signals to handleOpened, handleLost and
 * handleBytes, and each lambda carries its own socket, so that a handler can compare it with
 * m_socket and ignore a socket already dropped. A loss detaches the socket, reports lost and
 * schedules reopenDue; the channel never reopens by itself, so the receiver has to call open()
 * again.
 */
#include "sync/ChangeChannel.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QtWebSockets/QWebSocket>

#include <chrono>

ChangeChannel::ChangeChannel(Scheduler& scheduler, SyncRandom random, QObject* parent)
    : QObject(parent), m_scheduler(&scheduler), m_random(std::move(random))
{
    m_keepAliveTimer.setInterval(std::chrono::seconds(kPingIntervalSeconds));
    connect(&m_keepAliveTimer, &QTimer::timeout, this, &ChangeChannel::sendPing);
}

ChangeChannel::~ChangeChannel()
{
    close();
}

QUrl ChangeChannel::addressFor(const QUrl& serverURL)
{
    QUrl address;
    // QUrl keeps schemes in lower case, so the plain comparison is enough. Any scheme other than
    // "http", an empty one included, gives "wss".
    address.setScheme(serverURL.scheme() == QLatin1String("http") ? QStringLiteral("ws") : QStringLiteral("wss"));
    address.setHost(serverURL.host());
    // port() is -1 when the address names no port, and setPort(-1) leaves it unset, so the
    // scheme's default port applies.
    address.setPort(serverURL.port());
    address.setPath(QStringLiteral("/realtime/changes/"));
    return address;
}

bool ChangeChannel::isConnectingOrOpen() const
{
    if (!m_socket)
        return false;
    // A socket in its closing handshake counts as neither connecting nor open, so open() may
    // replace it without waiting.
    const QAbstractSocket::SocketState state = m_socket->state();
    return state == QAbstractSocket::HostLookupState || state == QAbstractSocket::ConnectingState
           || state == QAbstractSocket::ConnectedState;
}

bool ChangeChannel::isOpen() const
{
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

void ChangeChannel::open(const QUrl& address, const QList<QNetworkCookie>& cookies)
{
    if (isConnectingOrOpen())
        return;
    detach();
    QNetworkRequest request(address);
    if (!cookies.isEmpty())
        request.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Set before the signals are connected and the socket is opened, because the handlers ignore
    // any socket other than m_socket.
    m_socket = socket;
    connect(socket, &QWebSocket::connected, this, [this, socket] { handleOpened(socket); });
    connect(socket, &QWebSocket::disconnected, this, [this, socket] {
        handleLost(socket, QStringLiteral("Websocket closed with reason %1").arg(socket->closeReason()));
    });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, socket](QAbstractSocket::SocketError) {
        handleLost(socket, QStringLiteral("Websocket failed with error %1").arg(socket->errorString()));
    });
    // Text frames are taken as the bytes they carry, like binary ones.
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            [this, socket](const QByteArray& bytes) { handleBytes(socket, bytes); });
    connect(socket, &QWebSocket::textMessageReceived, this,
            [this, socket](const QString& text) { handleBytes(socket, text.toUtf8()); });
    connect(socket, &QWebSocket::pong, this, [](quint64, const QByteArray& payload) {
        qInfo().noquote() << QStringLiteral("Websocket received pong %1").arg(QString::fromUtf8(payload));
    });
    socket->open(request);
}

void ChangeChannel::close()
{
    m_keepAliveTimer.stop();
    detach();
}

void ChangeChannel::detach()
{
    if (!m_socket)
        return;
    QWebSocket* socket = m_socket;
    // Forgotten and disconnected before close(), so that closing cannot lead back into handleLost.
    // The deletion is deferred because detach() may be running inside a signal of this very
    // socket.
    m_socket = nullptr;
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
}

void ChangeChannel::sendPing()
{
    if (isOpen())
        m_socket->ping();
}

void ChangeChannel::handleOpened(QWebSocket* socket)
{
    if (socket != m_socket)
        return;
    qInfo().noquote() << QStringLiteral("Websocket open at %1").arg(socket->requestUrl().toString());
    if (!m_keepAliveTimer.isActive())
        m_keepAliveTimer.start();
    Q_EMIT opened();
}

void ChangeChannel::handleLost(QWebSocket* socket, const QString& logLine)
{
    // A report of a socket this channel has already let go of changes nothing.
    if (socket != m_socket)
        return;
    qInfo().noquote() << logLine;
    m_keepAliveTimer.stop();
    detach();
    Q_EMIT lost();
    // A random value of 17 gives 47 s; without a random source the pause is exactly 30 s.
    const int pause = kReopenPauseSeconds + int(m_random ? m_random(kReopenSpreadSeconds) : 0);
    m_scheduler->callAfter(std::chrono::seconds(pause), this, [this] { Q_EMIT reopenDue(); });
}

void ChangeChannel::handleBytes(QWebSocket* socket, const QByteArray& bytes)
{
    if (socket != m_socket)
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // Broken JSON, or JSON that is not an object, is dropped without a report, and the connection
    // stays up.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    Q_EMIT messageReceived(document.object());
}
