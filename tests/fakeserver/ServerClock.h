#pragma once

#include <QElapsedTimer>
#include <QtGlobal>

namespace fakeserver {

// The server's clock in seconds since 1970, with millisecond resolution. It starts at the real time
// and runs; a test may set it, move it or stop it so that timestamps and "requested_time" are known.
class ServerClock
{
public:
    ServerClock();

    double now() const;
    void setNow(double secondsSince1970);
    void advance(double seconds);
    // A stopped clock keeps its value until it is set or advanced.
    void setRunning(bool running);
    bool isRunning() const { return m_running; }

private:
    qint64 m_baseMs = 0;
    QElapsedTimer m_sinceBase;
    bool m_running = true;
};

} // namespace fakeserver
