/*
 * Accepts websockets on one path, ties each to the user of its session cookie and sends JSON
 * changes to them. The HTTP route only lets the upgrade through; acceptPending() then decides on
 * the accepted socket whether it stays. Sockets that stay are owned by m_connections until the
 * peer disconnects, closeAll() runs or the channel is destroyed. The push methods write to
 * whatever that list holds at the time of the call.
 */
#include "tests/fakeserver/RealtimeChannel.h"

#include "tests/fakeserver/FakeSyncServer.h"

#include <QJsonDocument>
#include <QNetworkCookie>
#include <QtWebSockets/QWebSocket>

namespace fakeserver {

// Used both as the route's prefix and in the path check of acceptPending(), so the two cannot
// drift apart.
const QString RealtimeChannel::kPath = QStringLiteral("/realtime/changes/");

namespace {

// Answers the upgrade request with nothing: the server hands the connection over as a websocket.
class UpgradeHandler final : public ResourceHandler
{
public:
    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override
    {
        Q_UNUSED(request);
        // The prefix is the whole path, so segments left over mean a longer path, which is not the
        // channel.
        if (!segments.isEmpty())
            return std::nullopt;
        return FakeReply::takenOver();
    }
};

// Returns the value of the first "sessionid" cookie, or an empty string without one. The header is
// split at ";" first because parseCookies() reads the Set-Cookie form, where what follows a ";" is
// an attribute and not another cookie: "a=1; sessionid=x" would lose its second pair.
QString sessionCookie(const QWebSocket& socket)
{
    const QByteArray header = socket.request().rawHeader("Cookie");
    for (const QByteArray& part : header.split(';')) {
        const QList<QNetworkCookie> cookies = QNetworkCookie::parseCookies(part.trimmed());
        for (const QNetworkCookie& cookie : cookies)
            if (cookie.name() == "sessionid")
                return QString::fromUtf8(cookie.value());
    }
    return QString();
}

} // namespace

RealtimeChannel::RealtimeChannel(FakeSyncServer& server, FakeServerState& state) : m_server(server), m_state(state)
{
    m_server.addHandler(kPath, std::make_unique<UpgradeHandler>(), {false, false});
    connect(&m_server, &QAbstractHttpServer::newWebSocketConnection, this, &RealtimeChannel::acceptPending);
}

// Cuts the disconnected handlers before the members go: a socket that closes while m_connections
// is being destroyed would otherwise call back into that same vector.
RealtimeChannel::~RealtimeChannel()
{
    for (Connection& connection : m_connections)
        if (connection.socket)
            connection.socket->disconnect(this);
}

void RealtimeChannel::acceptPending()
{
    while (m_server.hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = m_server.nextPendingWebSocketConnection();
        if (!socket)
            continue;
        // Counted before the check, so acceptedCount() includes the refused sockets.
        ++m_accepted;
        const std::optional<QString> email = m_state.sessions.emailForSession(sessionCookie(*socket));
        if (m_refuseAll || !email || socket->requestUrl().path() != kPath) {
            ++m_refused;
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("no valid session"));
            // Ownership passes to the event loop, as the socket must outlive this call to finish
            // its closing handshake.
            QWebSocket* closing = socket.release();
            closing->deleteLater();
            continue;
        }
        QWebSocket* raw = socket.get();
        // The handler finds its entry by raw pointer, since the unique_ptr is moved into the list
        // below. It releases the socket to deleteLater() because the socket is still emitting this
        // signal, and it leaves the loop after erase(), which invalidates the iterator.
        connect(raw, &QWebSocket::disconnected, this, [this, raw] {
            for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
                if (it->socket.get() == raw) {
                    it->socket.release()->deleteLater();
                    m_connections.erase(it);
                    break;
                }
            }
        });
        m_connections.push_back(Connection{std::move(socket), *email});
        // Emitted after the connection is listed, so a slot can push to the new socket at once.
        Q_EMIT connectionOpened(*email);
    }
}

// Returns how many sockets the message was handed to, which does not prove that it arrived. With
// two sockets open for one user and one for another, a push to the first user returns 2 and a push
// without an e-mail returns 3.
int RealtimeChannel::push(const QJsonObject& resource, Frame frame, const QString& email)
{
    const QByteArray bytes = QJsonDocument(resource).toJson(QJsonDocument::Compact);
    int sent = 0;
    for (Connection& connection : m_connections) {
        if (!email.isEmpty() && connection.email != email)
            continue;
        if (frame == Frame::Text)
            connection.socket->sendTextMessage(QString::fromUtf8(bytes));
        else
            connection.socket->sendBinaryMessage(bytes);
        ++sent;
    }
    return sent;
}

// Sends the bytes without making JSON of them, so a test can send malformed messages. A text frame
// decodes them as UTF-8 first; a binary frame carries them unchanged.
int RealtimeChannel::pushBytes(const QByteArray& bytes, Frame frame)
{
    for (Connection& connection : m_connections) {
        if (frame == Frame::Text)
            connection.socket->sendTextMessage(QString::fromUtf8(bytes));
        else
            connection.socket->sendBinaryMessage(bytes);
    }
    return int(m_connections.size());
}

// Reads the item at the time of the call, so change it before pushing. A result of 0 means either
// an unknown id or no open socket.
int RealtimeChannel::pushItem(qint64 id, Frame frame)
{
    const std::optional<QJsonObject> item = m_state.items.find(id);
    return item ? push(*item, frame) : 0;
}

int RealtimeChannel::pushProject(qint64 idd, Frame frame)
{
    const std::optional<QJsonObject> project = m_state.projects.find(idd);
    return project ? push(*project, frame) : 0;
}

int RealtimeChannel::openCount() const
{
    return int(m_connections.size());
}

void RealtimeChannel::closeAll()
{
    // The list is emptied before any socket closes, so openCount() is 0 at once and nothing walks
    // the vector while it changes. Each socket is also disconnected from the channel first, as its
    // entry is already gone.
    std::vector<Connection> closing = std::move(m_connections);
    m_connections.clear();
    for (Connection& connection : closing) {
        connection.socket->disconnect(this);
        connection.socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("server restart"));
        connection.socket.release()->deleteLater();
    }
}

} // namespace fakeserver
