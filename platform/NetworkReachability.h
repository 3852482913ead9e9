#pragma once

#include <QObject>
#include <QString>

// Whether the machine can reach the network, from Qt's network information backend. After start()
// it reports the present status once (on the next turn of the event loop) and then every change.
// Where the system offers no backend (no network manager, as in many test machines), it reports
// nothing and isAvailable() is false.
class NetworkReachability : public QObject
{
    Q_OBJECT
public:
    enum class Status { Unknown, NotReachable, Reachable };
    Q_ENUM(Status)

    explicit NetworkReachability(QObject* parent = nullptr);

    void start();
    bool isAvailable() const { return m_available; }
    Status status() const;
    static QString statusText(Status status);

Q_SIGNALS:
    void statusChanged(NetworkReachability::Status status);

private:
    bool m_available = false;
    bool m_started = false;
};
