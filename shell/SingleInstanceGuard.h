#pragma once

#include <QString>

#include <functional>

class AlertPresenter;
class RunningCopies;

// Makes sure that no other copy of the program runs for this user before this one starts: while one
// runs, the user decides whether this copy quits or the other one is stopped, politely the first
// time and forcibly after that, waiting 3 seconds whenever a request was accepted.
class SingleInstanceGuard
{
public:
    enum class Outcome { Start, KeepOtherCopy };
    using Sleep = std::function<void(int seconds)>;

    SingleInstanceGuard(RunningCopies& copies, AlertPresenter& alerts, Sleep sleep);

    Outcome run(const QString& displayName);

private:
    RunningCopies& m_copies;
    AlertPresenter& m_alerts;
    Sleep m_sleep;
};
