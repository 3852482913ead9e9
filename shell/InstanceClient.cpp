/*
 * Blocks the caller through connecting, writing and reading, with one deadline shared by all three
 * waits, and needs no running event loop. A step that fails or comes too late ends in nullopt.
 */
#include "shell/InstanceClient.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QUrl>

std::optional<QString> InstanceClient::send(const QString& socketPath, const QString& command,
                                            const QString& argument, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return std::nullopt;
    // The command goes out unencoded, so it must hold no space or line break; the encoding keeps
    // both out of the argument.
    QByteArray line = command.toUtf8();
    if (!argument.isEmpty())
        line += ' ' + QUrl::toPercentEncoding(argument);
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return std::nullopt;
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
    }
    return QString::fromUtf8(socket.readLine().trimmed());
}
