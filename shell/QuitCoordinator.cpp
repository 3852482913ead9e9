/*
 * Turns a quit request into terminateRequested or agentRequested, at once from the stored settings
 * or after the dialog is answered. Nothing ends the program here; that is left to the signals'
 * receivers.
 */
#include "shell/QuitCoordinator.h"

#include "shell/KeepRunningDialogController.h"
#include "shell/ShellDefaults.h"

#include "platform/UserDefaults.h"

QuitCoordinator::QuitCoordinator(UserDefaults& defaults, bool runsFromInstalledLocation, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_runsFromInstalledLocation(runsFromInstalledLocation)
{
}

void QuitCoordinator::askTerminate(QWidget* mainWindow)
{
    if (!m_runsFromInstalledLocation) {
        Q_EMIT terminateRequested();
    } else if (m_defaults.boolValue(ShellDefaults::kStatusBarApp)) {
        Q_EMIT agentRequested();
    } else if (m_defaults.integerValue(ShellDefaults::kAskTerminate) != 0) {
        // A count above 0 means the dialog was answered before, so it is not shown again.
        Q_EMIT terminateRequested();
    } else if (mainWindow && !m_dialog) {
        m_dialog = new KeepRunningDialogController(mainWindow);
        // Deletion on close clears the QPointer; until then a further quit request finds m_dialog
        // set and does nothing.
        m_dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(m_dialog, &QDialog::finished, this, &QuitCoordinator::dialogEnded);
        connect(m_dialog, &KeepRunningDialogController::learnMoreRequested, this, [this] {
            if (m_showHelp)
                m_showHelp();
        });
        m_dialog->open();
    }
}

void QuitCoordinator::dialogEnded(int code)
{
    // Any result but 1 (accepted) stores nothing and emits nothing, which cancels the quit.
    if (code != 1 || !m_dialog)
        return;
    const bool runAsAgent = m_dialog->runAsAgent();
    m_defaults.setValue(ShellDefaults::kStatusBarApp, runAsAgent);
    m_defaults.setValue(ShellDefaults::kLaunchOnStart, m_dialog->launchOnStart());
    m_defaults.setValue(ShellDefaults::kAskTerminate, m_defaults.integerValue(ShellDefaults::kAskTerminate) + 1);
    if (runAsAgent)
        Q_EMIT agentRequested();
    else
        Q_EMIT terminateRequested();
}
