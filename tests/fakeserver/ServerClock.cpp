/*
 * Computes the time as a base in milliseconds plus, while running, what a monotonic timer has
 * counted since that base; every change sets a new base.
 */
#include "tests/fakeserver/ServerClock.h"

#include <QDateTime>

#include <cmath>

namespace fakeserver {

ServerClock::ServerClock() : m_baseMs(QDateTime::currentMSecsSinceEpoch())
{
    m_sinceBase.start();
}

double ServerClock::now() const
{
    const qint64 elapsed = m_running ? m_sinceBase.elapsed() : 0;
    return double(m_baseMs + elapsed) / 1000.0;
}

void ServerClock::setNow(double secondsSince1970)
{
    m_baseMs = std::llround(secondsSince1970 * 1000.0);
    m_sinceBase.restart();
}

void ServerClock::advance(double seconds)
{
    setNow(now() + seconds);
}

void ServerClock::setRunning(bool running)
{
    if (running == m_running)
        return;
    // Read before the flag flips: afterwards, stopping would drop the elapsed time and starting
    // would add the whole pause.
    const double current = now();
    m_running = running;
    setNow(current);
}

} // namespace fakeserver
