#pragma once

#include "exchange/ExportUserInterface.h"
#include "shell/WindowProjectView.h"

#include <QObject>

class EmailHandOver;
class MainWindowController;
class TODOItem;

// The window's e-mail commands. "Email" sends what the centre shows: the selected project, or
// every item of the master list or of the inbox; "Email Selected Items" sends the selection of the
// same view. The reports cannot be sent; other views send nothing. The HTML body goes to the
// clipboard and the text message to the user's mail program.
class EmailCommands : public QObject, private ExportUserInterface
{
    Q_OBJECT
public:
    EmailCommands(MainWindowController& window, EmailHandOver& handOver);

    // Puts the two commands into the window's File menu (made when the window has none).
    void addToMenu();
    void setHandOver(EmailHandOver& handOver) { m_handOver = &handOver; }

    void emailDocument();
    void emailDocumentItems();
    // Items of a list under a title ("MasterView", "Inbox").
    void emailItems(const QList<TODOItem*>& items, const QString& title);

private:
    void setStatusBarMessage(const QString& message) override;
    int runAlert(const Utils::Alert& alert) override;
    QString chooseSaveLocation(const SavePanel& panel) override;
    // Sends all items (true) or the selection of the centre's view.
    void email(bool all);

    MainWindowController& m_window;
    EmailHandOver* m_handOver;
    WindowProjectView m_projectView;
};
