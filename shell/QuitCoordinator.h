#pragma once

#include "shell/KeepRunningDialogController.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

class UserDefaults;
class QWidget;

// What the quit command does: a copy that does not run from an installed location quits at once;
// otherwise the stored choice decides (keep running as an agent, or quit), and at the very first
// quit the keep-running dialog asks, as a sheet on the main window, and stores the choices.
class QuitCoordinator : public QObject
{
    Q_OBJECT
public:
    QuitCoordinator(UserDefaults& defaults, bool runsFromInstalledLocation, QObject* parent = nullptr);

    void askTerminate(QWidget* mainWindow);
    // The dialog while it is shown.
    KeepRunningDialogController* keepRunningDialog() const { return m_dialog; }
    // Opens the help page about keeping running, asked for from the dialog.
    void setShowHelp(std::function<void()> showHelp) { m_showHelp = std::move(showHelp); }

Q_SIGNALS:
    void terminateRequested();
    void agentRequested();

private:
    void dialogEnded(int code);

    UserDefaults& m_defaults;
    bool m_runsFromInstalledLocation;
    QPointer<KeepRunningDialogController> m_dialog;
    std::function<void()> m_showHelp;
};
