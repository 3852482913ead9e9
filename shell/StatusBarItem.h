#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

// The program's item in the desktop's status area (system tray): it keeps the program reachable
// while it runs as an agent without its window. Its image tells whether the program is online.
class StatusBarItem : public QObject
{
    Q_OBJECT
public:
    // Whether the desktop has a status area to show the item in.
    static bool isAvailable();

    explicit StatusBarItem(QObject* parent = nullptr);
    ~StatusBarItem() override;

    void setOnline(bool online);
    bool isOnline() const { return m_online; }
    // The program's badge (a count) is shown in the tooltip; empty: none.
    void setBadgeLabel(const QString& label);
    QString toolTip() const;
    bool isVisible() const;

    // Opens the item's quick menu at the pointer, as the global hot key does.
    void showPopover();

Q_SIGNALS:
    void showWindowRequested();
    void quitRequested();

private:
    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
    bool m_online = false;
};
