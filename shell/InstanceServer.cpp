/*
 * Accepts local connections, checks the peer's user id and looks up the first word of the received
 * line in a table of handlers. The handler runs inside the read callback, so the answer waits
 * until it returns; the connection is closed after that. Handlers belong in the table before
 * requests come in, since a command without one is answered at once.
 */
#include "shell/InstanceServer.h"

#include <QDebug>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qint64 kLongestRequest = 64 * 1024;

// The kernel supplies the credentials of the connected process, so the peer does not state its own
// id. A failed query counts as another user.
bool peerIsCurrentUser(const QLocalSocket* socket)
{
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0
           && credentials.uid == ::getuid();
}

} // namespace

InstanceServer::InstanceServer(QObject* parent) : QObject(parent), m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &InstanceServer::onNewConnection);
}

InstanceServer::~InstanceServer() = default;

bool InstanceServer::listen(const QString& socketPath)
{
    // A leftover socket file would make listen fail. The removal would take a live server's file
    // as well, which is why the lock must be held.
    QLocalServer::removeServer(socketPath);
    if (!m_server->listen(socketPath)) {
        qWarning().noquote() << QStringLiteral("Cannot listen on %1: %2").arg(socketPath, m_server->errorString());
        return false;
    }
    return true;
}

void InstanceServer::setHandler(const QString& command, Handler handler)
{
    m_handlers.insert(command, std::move(handler));
}

void InstanceServer::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsCurrentUser(socket)) {
            qWarning() << "Refused a request from another user on the instance socket";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Data that arrived before readyRead was connected may raise no further signal, so it is
        // handled here.
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void InstanceServer::onReadyRead(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        // A request may come in pieces: up to 65536 bytes without a line end are waited on, more
        // ends the connection.
        if (socket->bytesAvailable() > kLongestRequest)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine().trimmed();
    const qsizetype space = line.indexOf(' ');
    // "open a%20b" gives the command "open" and the argument "a b"; a line without a space is all
    // command.
    const QString command = QString::fromUtf8(space < 0 ? line : line.left(space));
    const QString argument = space < 0 ? QString() : QUrl::fromPercentEncoding(line.mid(space + 1));
    const auto handler = m_handlers.constFind(command);
    const QString answer = handler == m_handlers.constEnd() ? QStringLiteral("unknown") : (*handler)(argument);
    socket->write(answer.toUtf8() + '\n');
    socket->flush();
    socket->disconnectFromServer();
}
