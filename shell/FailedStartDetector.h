#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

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

    // Adds this launch to the count, which the next write of the defaults takes to disk.
    // Counted before the store's load, a launch that dies in the load counts as one that did not last.
    void countLaunch();
    // Asks about clearing the local data when the launches before this one, as countLaunch() found
    // them, did not last. Whether it asked the user: a start asks one question at most, so others
    // wait for a later one.
    bool checkForCrashes();

Q_SIGNALS:
    // The user chose to clear the local data (delivered on a later turn of the event loop).
    void resetRequested();

private:
    UserDefaults& m_defaults;
    AlertPresenter& m_alerts;
    QString m_webAppAddress;
    std::chrono::milliseconds m_clearAfter;
    std::optional<qint64> m_launchesBefore; // the count this launch found, once it has counted itself
};
