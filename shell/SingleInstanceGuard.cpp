/*
 * Repeats a find, ask and stop round until no other copy is found or the user chooses to keep it.
 * Each round looks the copy up afresh, so a copy that quits by itself also ends the loop.
 */
#include "shell/SingleInstanceGuard.h"

#include "platform/widgets/AlertPresenter.h"
#include "shell/RunningCopies.h"

#include <QDebug>

namespace {
constexpr int kWaitAfterAcceptedRequestSeconds = 3;
}

SingleInstanceGuard::SingleInstanceGuard(RunningCopies& copies, AlertPresenter& alerts, Sleep sleep)
    : m_copies(copies), m_alerts(alerts), m_sleep(std::move(sleep))
{
}

SingleInstanceGuard::Outcome SingleInstanceGuard::run(const QString& displayName)
{
    quint32 attempts = 0;
    while (const std::optional<OtherCopy> other = m_copies.findOtherCopy()) {
        Alert alert;
        alert.style = Alert::Style::Informational;
        alert.message = QStringLiteral("Stop other instance?");
        alert.informativeText =
            QStringLiteral("Another instance of %1 is already running. Do you want to stop it?").arg(displayName);
        alert.buttons = {QStringLiteral("Yes, quit the other copy"), QStringLiteral("No, keep the other copy running")};
        if (m_alerts.runModal(alert) == AlertPresenter::kSecondButton) {
            qInfo() << "Refraining from starting QX-Mac since other copy is running";
            return Outcome::KeepOtherCopy;
        }
        bool accepted = false;
        // Only the first round asks politely; a copy still found after that is forced to end, once
        // the user has agreed again.
        if (attempts == 0) {
            qInfo() << "Terminating other instance of QX-Mac";
            accepted = m_copies.requestQuit(*other);
        } else {
            qInfo() << "Force-terminating other instance of QX-Mac";
            accepted = m_copies.forceQuit(*other);
        }
        // An accepted request needs time to take effect, or the next lookup would find the copy
        // still closing. A refused one leads straight to the next question.
        if (accepted)
            m_sleep(kWaitAfterAcceptedRequestSeconds);
        ++attempts;
    }
    return Outcome::Start;
}
