#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

// The running copy's end of the instance socket. Only processes of the same user are answered:
// the socket sits in the user's private runtime folder, is made accessible to the user only, and
// every peer's user id is checked. Each request is one line "<command> <percent-encoded argument>";
// the handler registered for the command gives the one-line answer ("unknown" for others).
class InstanceServer : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<QString(const QString& argument)>;

    explicit InstanceServer(QObject* parent = nullptr);
    ~InstanceServer() override;

    // Starts listening at `socketPath`, replacing a socket file left by a copy that is gone (the
    // caller holds the instance lock).
    bool listen(const QString& socketPath);

    void setHandler(const QString& command, Handler handler);

private:
    void onNewConnection();
    void onReadyRead(QLocalSocket* socket);

    QLocalServer* m_server;
    QHash<QString, Handler> m_handlers;
};
