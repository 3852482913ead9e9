#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QWebSocket;

namespace fakeserver {

class FakeSyncServer;
struct FakeServerState;

// The change channel of the fake server: websockets on "/realtime/changes/". An opening request
// whose "sessionid" cookie names no open session is closed at once (the server accepts the
// upgrade first, so the check is made on the accepted socket). Tests push resources to the open
// sockets, as the real server does after every change of an item or project the user can see.
class RealtimeChannel : public QObject
{
    Q_OBJECT
public:
    static const QString kPath; // "/realtime/changes/"

    enum class Frame { Binary, Text };

    RealtimeChannel(FakeSyncServer& server, FakeServerState& state);
    ~RealtimeChannel() override;

    // Sends the resource as one message to every open socket of the user (every user when empty).
    int push(const QJsonObject& resource, Frame frame = Frame::Binary, const QString& email = QString());
    int pushBytes(const QByteArray& bytes, Frame frame = Frame::Binary);
    // The stored item or project, as it stands now.
    int pushItem(qint64 id, Frame frame = Frame::Binary);
    int pushProject(qint64 idd, Frame frame = Frame::Binary);

    int openCount() const;
    // Sockets accepted so far, refused ones included.
    int acceptedCount() const { return m_accepted; }
    int refusedCount() const { return m_refused; }
    // The server closes every open socket, as when it restarts.
    void closeAll();
    // While set, every new socket is closed at once.
    void setRefuseConnections(bool refuse) { m_refuseAll = refuse; }

Q_SIGNALS:
    void connectionOpened(const QString& email);

private:
    struct Connection
    {
        std::unique_ptr<QWebSocket> socket;
        QString email;
    };

    void acceptPending();

    FakeSyncServer& m_server;
    FakeServerState& m_state;
    std::vector<Connection> m_connections;
    int m_accepted = 0;
    int m_refused = 0;
    bool m_refuseAll = false;
};

} // namespace fakeserver
