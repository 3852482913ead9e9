#pragma once

#include <QObject>

class AppDelegate;
class MainWindowState;

// Puts the shared interface parts into the program: the value transformers that views bind by
// name (the shared ones and the project area's), reading the sync client's online state, the avatar manager's pictures and, once it is
// there, the main window.
class InterfaceWiring : public QObject
{
    Q_OBJECT
public:
    explicit InterfaceWiring(AppDelegate& delegate);
    ~InterfaceWiring() override;

    // What the transformers read of the main window (nothing: a window with nothing selected).
    static void setMainWindow(const MainWindowState* window);
};
