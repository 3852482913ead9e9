#pragma once

#include <QObject>
#include <QString>

#include <chrono>

class AlertPresenter;
class UserDefaults;

// Notices launches that did not last: every launch adds one to "qxIsRunning", which is removed once
// the program has run for five minutes and at normal termination. At a launch that follows two such
// short-lived launches in a row the user is offered to clear the local data.
class FailedStartDetector : public QObject
{
    Q_OBJECT
public:
    FailedStartDetector(UserDefaults& defaults, AlertPresenter& alerts, const QString& webAppAddress,
                        std::chrono::milliseconds clearAfter = std::chrono::minutes(5), QObject* parent = nullptr);

    // Whether it asked the user: a start asks one question at most, so others wait for a later one.
    bool checkForCrashes();

Q_SIGNALS:
    // The user chose to clear the local data (delivered on a later turn of the event loop).
    void resetRequested();

private:
    UserDefaults& m_defaults;
    AlertPresenter& m_alerts;
    QString m_webAppAddress;
    std::chrono::milliseconds m_clearAfter;
};
