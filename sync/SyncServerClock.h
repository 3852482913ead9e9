#pragma once

#include <QDateTime>

#include <optional>

class Clock;

// The server's clock as this program knows it: the server's seconds since 1970 from the last
// answered configuration poll, advanced by the local time elapsed since that answer. After a
// failed poll, or while instant sync is stopped, it reads the last server time without advancing.
class SyncServerClock
{
public:
    explicit SyncServerClock(const Clock& clock);

    // A configuration reply with the server's requested time arrived: the clock runs from it.
    void replyReceived(double serverSecondsSince1970);
    // The poll failed, or the loops stopped: the clock keeps its last reading.
    void stopAdvancing();

    // Nothing until the first reply.
    std::optional<qint64> secondsSince1970() const;
    QDateTime date() const; // invalid until the first reply
    std::optional<double> lastServerSeconds() const { return m_lastServerSeconds; }
    QDateTime replyDate() const { return m_replyDate; }

private:
    const Clock& m_clock;
    std::optional<double> m_lastServerSeconds;
    QDateTime m_replyDate; // invalid while the clock does not advance
};
