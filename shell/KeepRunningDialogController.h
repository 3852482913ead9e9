#pragma once

#include <QDialog>

class QCheckBox;

// Asked at the first quit: keep running in the status bar, and launch at login. Both boxes start
// ticked. "Cancel" ends the dialog with code 0, "Quit" with code 1.
class KeepRunningDialogController : public QDialog
{
    Q_OBJECT
public:
    explicit KeepRunningDialogController(QWidget* parent = nullptr);

    bool runAsAgent() const;
    void setRunAsAgent(bool runAsAgent);
    bool launchOnStart() const;
    void setLaunchOnStart(bool launchOnStart);

    void cancel() { done(0); }
    void quit() { done(1); }

Q_SIGNALS:
    // The user asked what keeping running means; the dialog stays.
    void learnMoreRequested();

private:
    QCheckBox* m_runAsAgent;
    QCheckBox* m_launchOnStart;
};
