#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QObject>
#include <QString>

// Puts a command into a menu under an object name, so that the accessibility tree and the window's
// tests find it by that name; `before` places it ahead of another action, at the end when none.
template <typename Receiver, typename Command>
QAction* addMenuCommand(QMenu* menu, const QString& title, const QString& name, Receiver* receiver, Command command,
                        const QKeySequence& keys = {}, QAction* before = nullptr)
{
    auto* action = new QAction(title, menu);
    action->setObjectName(name);
    action->setShortcut(keys);
    QObject::connect(action, &QAction::triggered, receiver, command);
    menu->insertAction(before, action);
    return action;
}
