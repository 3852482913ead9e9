#pragma once

#include <QObject>

class MainWindowController;
class QMenu;
class WindowExchangeHost;

// The window's printing: what the centre shows, all of it or its selected items (the selected project's
// quadrants, the master list, the inbox, the reports or a calendar), and the print options.
class ProjectPrintCommands : public QObject
{
    Q_OBJECT
public:
    ProjectPrintCommands(MainWindowController& window, WindowExchangeHost& host, QObject* parent = nullptr);

    // The print commands, after a separator.
    void addToFileMenu(QMenu* fileMenu);

    void printDocument();
    void printDocumentItems();
    void showPrintDialogController();

private:
    void printShownView(bool selectionOnly);

    MainWindowController& m_window;
    WindowExchangeHost& m_host;
};
