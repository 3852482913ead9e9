/*
 * One event filter serves both the bar and its title menus: the bar's ActionAdded events bring
 * later menus under watch, and Escape in a title's menu is either used up here or passed on to Qt.
 */
#include "platform/widgets/MenuBarEscape.h"

#include <QActionEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

MenuBarEscape::MenuBarEscape(QMenuBar& bar) : QObject(&bar), m_bar(bar)
{
    bar.installEventFilter(this);
    for (QAction* title : bar.actions())
        watch(title);
}

void MenuBarEscape::watch(QAction* title)
{
    if (QMenu* menu = title->menu())
        menu->installEventFilter(this);
}

bool MenuBarEscape::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_bar) {
        if (event->type() == QEvent::ActionAdded)
            watch(static_cast<QActionEvent*>(event)->action());
        return false;
    }
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
        return false;
    auto* menu = qobject_cast<QMenu*>(watched);
    // A submenu's Escape only goes back to its parent menu; the bar left its menus alone.
    if (!menu || m_bar.hasFocus() || !m_bar.actions().contains(menu->menuAction()))
        return false;
    menu->hide();
    // Returning true keeps the key from the menu's own handling, which would hand the keys to the
    // bar.
    return true;
}
