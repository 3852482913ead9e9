#pragma once

#include <QObject>
#include <QRect>

class Popover;
class QMenu;
class QSystemTrayIcon;
class QWidget;

// The program's item in the desktop's status area (system tray): it keeps the program reachable
// while it runs as an agent without its window. Its image tells whether the program is online.
// A click on it shows its popover (the quick add), its context menu shows the window or quits.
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
    bool isVisible() const;

    // The popover's view; the item takes it over.
    void setPopoverContent(QWidget* content);
    Popover* popover() const { return m_popover; }
    // Shows the popover beside the item (at the pointer where the desktop does not tell where the
    // item is), as a click and the global hot key do; nothing before it has a view.
    void showPopover();

Q_SIGNALS:
    void showWindowRequested();
    void quitRequested();

private:
    QSystemTrayIcon* m_icon;
    QMenu* m_menu;
    Popover* m_popover = nullptr;
    bool m_online = false;
};
