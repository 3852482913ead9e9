/*
 * Keeps a launch counter in the user defaults that a timer clears once the program has lasted long
 * enough. countLaunch() has to run before checkForCrashes(), which judges by the value found
 * before this launch was added.
 */
#include "shell/FailedStartDetector.h"

#include "shell/ShellDefaults.h"

#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"

#include <QDebug>
#include <QTimer>

FailedStartDetector::FailedStartDetector(UserDefaults& defaults, AlertPresenter& alerts, const QString& webAppAddress,
                                         std::chrono::milliseconds clearAfter, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_alerts(alerts), m_webAppAddress(webAppAddress), m_clearAfter(clearAfter)
{
}

void FailedStartDetector::countLaunch()
{
    // Finding 2 stores 3 and leads to the question; finding 1 stores 2 and does not.
    m_launchesBefore = m_defaults.integerValue(ShellDefaults::kIsRunning);
    m_defaults.setValue(ShellDefaults::kIsRunning, *m_launchesBefore + 1);
    // With this object as context, the timer is dropped if the detector is destroyed first.
    QTimer::singleShot(m_clearAfter, this, [this] {
        m_defaults.removeValue(ShellDefaults::kIsRunning);
        m_defaults.synchronize();
    });
}

bool FailedStartDetector::checkForCrashes()
{
    // Where asserts are compiled out, a missing count reads as 0 and nothing is asked.
    Q_ASSERT(m_launchesBefore);
    const bool asking = m_launchesBefore.value_or(0) >= 2;
    if (asking) {
        qInfo() << "The app didn't start properly. Offer to wipe data.";
        Alert alert;
        alert.style = Alert::Style::Informational;
        alert.message = QStringLiteral("Well, this is so embarrassing...");
        alert.informativeText =
            QStringLiteral("It seems like Quexel didn't close properly at the end of the last session. Perhaps it "
                           "crashed or it hung? Maybe it was just a power outage?\n\n"
                           "If this persists, it might be a good idea to clear your local data. All unsynced data "
                           "will be lost. You can check that your data is present at ")
            + m_webAppAddress + QStringLiteral(" before proceeding.\n\nDo you want to clear your local data?");
        alert.buttons = {QStringLiteral("No, run normally"), QStringLiteral("Yes, clear local data")};
        // The zero timer lets this call return before the reset starts. The result is true
        // whichever button was chosen.
        if (m_alerts.runModal(alert) == AlertPresenter::kSecondButton)
            QTimer::singleShot(0, this, &FailedStartDetector::resetRequested);
    }
    return asking;
}
