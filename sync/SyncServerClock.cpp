/*
 * Extrapolates the server's time: a reply stores the server's seconds with the local time of its
 * arrival, and a reading adds the local time passed since.
 */
#include "sync/SyncServerClock.h"

#include "platform/Clock.h"

SyncServerClock::SyncServerClock(const Clock& clock) : m_clock(clock) {}

void SyncServerClock::replyReceived(double serverSecondsSince1970)
{
    m_lastServerSeconds = serverSecondsSince1970;
    m_replyDate = m_clock.now();
}

void SyncServerClock::stopAdvancing()
{
    m_replyDate = QDateTime();
}

std::optional<qint64> SyncServerClock::secondsSince1970() const
{
    if (!m_lastServerSeconds)
        return std::nullopt;
    const qint64 base = qint64(*m_lastServerSeconds);
    if (!m_replyDate.isValid())
        return base;
    const qint64 elapsedMs = m_replyDate.msecsTo(m_clock.now());
    // 1999 ms add 1 second. A local clock set back makes the elapsed time negative, so the reading
    // falls.
    return base + elapsedMs / 1000; // whole seconds, toward zero
}

QDateTime SyncServerClock::date() const
{
    const std::optional<qint64> seconds = secondsSince1970();
    return seconds ? QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC) : QDateTime();
}
