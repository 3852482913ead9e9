#pragma once

#include "platform/Scheduler.h"
#include "sync/SyncRandom.h"

#include <QJsonObject>
#include <QList>
#include <QNetworkCookie>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QtWebSockets/QWebSocket>



// The websocket on which the sync server pushes every change of an item or project the user can
// see, one JSON object per message. It pings every 60 s while open; after a failure or a close it
// lets go of the socket and asks to be reopened 30 to 89 s later. There is at most one socket: a
// socket that was closed from here is detached first, so no late report of it reaches the owner.
class ChangeChannel : public QObject
{
    Q_OBJECT
public:
    static constexpr int kPingIntervalSeconds = 60;
    static constexpr int kReopenPauseSeconds = 30;
    static constexpr int kReopenSpreadSeconds = 60; // the pause gets 0 to 59 s more

    ChangeChannel(Scheduler& scheduler, SyncRandom random, QObject* parent = nullptr);
    ~ChangeChannel() override;

    void setScheduler(Scheduler& scheduler) { m_scheduler = &scheduler; }
    void setRandom(SyncRandom random) { m_random = std::move(random); }

    // "wss://<host>/realtime/changes/" for an https server ("ws://" for plain http), port kept.
    static QUrl addressFor(const QUrl& serverURL);

    // Opens a new socket with the cookies on the opening request, unless one is connecting or open.
    void open(const QUrl& address, const QList<QNetworkCookie>& cookies);
    // Detaches, closes and drops the socket, and stops the pings; nothing is reported.
    void close();
    bool isConnectingOrOpen() const;
    bool isOpen() const;
    QWebSocket* socket() const { return m_socket; }
    bool isKeepingAlive() const { return m_keepAliveTimer.isActive(); }
    // A ping with no data when the socket is open.
    void sendPing();

Q_SIGNALS:
    void opened();
    // The socket failed or closed; it is gone, and reopenDue follows after the pause.
    void lost();
    void reopenDue();
    // A message that holds one JSON object.
    void messageReceived(const QJsonObject& message);

private:
    void handleOpened(QWebSocket* socket);
    void handleLost(QWebSocket* socket, const QString& logLine);
    void handleBytes(QWebSocket* socket, const QByteArray& bytes);
    void detach();

    Scheduler* m_scheduler;
    SyncRandom m_random;
    QPointer<QWebSocket> m_socket;
    QTimer m_keepAliveTimer;
};
