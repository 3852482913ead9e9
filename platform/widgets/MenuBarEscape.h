#pragma once

#include <QObject>

class QAction;
class QMenuBar;

// Escape in a menu of the menu bar that the mouse opened puts the menu away and leaves the keys where
// they were, as a desktop's menu bar does. Left to itself the menu bar takes the keys on that Escape,
// to walk its titles with the arrows, and a field being typed in loses them and ends its typing. A
// menu opened from the keyboard (Alt and its letter) keeps that walk: the bar has the keys already.
class MenuBarEscape : public QObject
{
public:
    // Watches the menus that `bar` holds now and those added to it later; goes with the bar.
    explicit MenuBarEscape(QMenuBar& bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watch(QAction* title);

    QMenuBar& m_bar;
};
