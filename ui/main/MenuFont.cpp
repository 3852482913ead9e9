/*
 * Sets one font on a menu's actions, descending into each submenu it meets.
 */
#include "ui/main/MenuFont.h"

#include <QAction>
#include <QMenu>

void changeMenuFont(QMenu& menu, const QFont& font)
{
    for (QAction* action : menu.actions()) {
        action->setFont(font);
        if (QMenu* submenu = action->menu())
            changeMenuFont(*submenu, font);
    }
}
