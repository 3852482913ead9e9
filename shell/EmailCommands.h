#pragma once

#include <QObject>

class EmailExport;
class EmailHandOver;
class MainWindowController;
class TODOItem;
class WindowExchangeHost;

// The window's e-mail commands. "Email" sends what the centre shows: the selected project, or
// every item of the master list or of the inbox; "Email Selected Items" sends the selection of the
// same view. The reports cannot be sent; other views send nothing. The HTML body goes to the
// clipboard and the text message to the user's mail program.
class EmailCommands : public QObject
{
    Q_OBJECT
public:
    // `host` is the window as the exports see it: the project the quadrants show, the status bar
    // and the alerts.
    EmailCommands(MainWindowController& window, WindowExchangeHost& host, EmailHandOver& handOver);

    // Puts the two commands into the window's File menu (made when the window has none).
    void addToMenu();
    void setHandOver(EmailHandOver& handOver) { m_handOver = &handOver; }

    void emailDocument();
    void emailDocumentItems();
    // Items of a list under a title ("MasterView", "Inbox").
    void emailItems(const QList<TODOItem*>& items, const QString& title);

private:
    // Sends all items (true) or the selection of the centre's view.
    void email(bool all);
    EmailExport exporter() const;

    MainWindowController& m_window;
    WindowExchangeHost& m_host;
    EmailHandOver* m_handOver;
};
