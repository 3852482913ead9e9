#pragma once

#include <QObject>

class EmailHandOver;
class QMenu;
class UserDefaults;
class WindowExchangeHost;

// The window's e-mail of a project: the whole view, one quadrant or the selected items, handed to the
// mail program.
class ProjectEmailCommands : public QObject
{
    Q_OBJECT
public:
    ProjectEmailCommands(WindowExchangeHost& host, EmailHandOver& handOver, UserDefaults& defaults,
                         QObject* parent = nullptr);

    // The E-mail Quadrant menu, after a separator; the whole view and its selected items are the
    // window's e-mail commands.
    void addToFileMenu(QMenu* fileMenu);

    void emailCurrentList();
    // `quadrant` 0-3.
    void emailFromQuadrant(int quadrant);
    void emailSelectedItems();

private:
    WindowExchangeHost& m_host;
    EmailHandOver& m_handOver;
    UserDefaults& m_defaults;
};
