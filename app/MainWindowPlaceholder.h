#pragma once

#include <QMainWindow>

class AppDelegate;

// The program's window until the main window controller takes its place: the shell's menu
// commands and a quit that goes through the keep-running decision.
class MainWindowPlaceholder : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindowPlaceholder(AppDelegate& delegate);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    AppDelegate& m_delegate;
};
