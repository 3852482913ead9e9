#pragma once

#include <QObject>
#include <QPointer>

class AlertPresenter;
class AppDelegate;
class HelpMenu;
class MainWindowController;
class OnboardingWindowController;
class UndeleteProjectViewController;

// The main window's commands that open the shell's windows or change how lists are shown: the
// welcome tutorial, the restore sheets of deleted items and projects, the recent-items and
// attention-needed windows, avatars in item rows, the text size of the item lists, the Help menu
// and a dump of the selected project into the log. They go into the window's menus.
class WindowMenuCommands : public QObject
{
    Q_OBJECT
public:
    WindowMenuCommands(MainWindowController& window, AppDelegate& delegate, AlertPresenter& alerts);

    // Opens the tutorial window above the main window, unless one is open.
    void showOnboarding();
    // The same, only while the tutorial is to start by itself.
    void runBasicTutorialIfFirstTime();
    // Ends an open tour where it stands (the program quits).
    void closeTutorialWithoutAsking();
    HelpMenu* helpMenu() const { return m_helpMenu; }

    // The item sheet belongs to the quadrants, which open it on Delete with nothing selected.
    void showUndeleteWindow();
    void showUndeleteProjectSheet();
    UndeleteProjectViewController* undeleteProjectViewController() const { return m_undeleteProject; }

    // Hiding always explains how to show them again.
    void hideAvatars();
    void showAvatars();
    // Each window opens only when its list holds something; the visit is counted either way.
    void showAttentionNeeded();
    void showRecentItems();
    void showDebugContents();
    // Brings the shared colour panel (with the program's colours) to the front.
    void selectFirstTitle();

private:
    void addMenus();

    MainWindowController& m_window;
    AppDelegate& m_delegate;
    AlertPresenter& m_alerts;
    QPointer<OnboardingWindowController> m_tutorial;
    HelpMenu* m_helpMenu = nullptr;
    QPointer<QWidget> m_colorPanel;
    UndeleteProjectViewController* m_undeleteProject = nullptr;
};
