#pragma once

#include "platform/Clock.h"

// A clock that moves only when a test moves it.
class ManualClock : public Clock
{
public:
    ManualClock() : m_now(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)) {}
    QDateTime now() const override { return m_now; }
    void advanceSeconds(double seconds) { m_now = m_now.addMSecs(qint64(seconds * 1000.0)); }

private:
    QDateTime m_now;
};
