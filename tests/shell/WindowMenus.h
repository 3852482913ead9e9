#pragma once

#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace shelltest {

// The window of type `Window` shown on its own, once one shows (the last one found), or none.
template <class Window> Window* shownTopLevel()
{
    Window* shown = nullptr;
    testsupport::waitUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<Window*>(top); window && window->isVisible())
                shown = window;
        return shown != nullptr;
    });
    return shown;
}

// The menu popped up and showing now, if any.
inline QMenu* shownPopupMenu()
{
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    return menu && menu->isVisible() ? menu : nullptr;
}

// Hands each menu that shows while it lives to `act`, once the menu's showing is done: its showing
// is seen through an event filter on the application, and `act` runs from the event loop, in the
// loop of a menu that runs its own too. A look from a timer instead can come too late: when the
// event loop is held up (the web engine's first start holds it for seconds on a loaded machine), a
// wait's budget can run out before the timer's next turn, with the menu up all the while.
class OnMenuShown : public QObject
{
public:
    explicit OnMenuShown(std::function<void(QMenu&)> act) : m_act(std::move(act))
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~OnMenuShown() override { QApplication::instance()->removeEventFilter(this); }
    OnMenuShown(const OnMenuShown&) = delete;
    OnMenuShown& operator=(const OnMenuShown&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* menu = qobject_cast<QMenu*>(watched); menu && menu->isWindow()) {
                const QPointer<QMenu> shown(menu);
                QMetaObject::invokeMethod(this, [this, shown] {
                        if (shown && shown->isVisible())
                            m_act(*shown);
                    }, Qt::QueuedConnection);
            }
        return false;
    }

private:
    std::function<void(QMenu&)> m_act;
};

// Whether the activation that the offscreen platform queues for a menu as it shows has come in.
// A click on an entry before it makes the activation arrive after the menu has closed: it then
// takes the keys from the window, and a field that the command opened for typing ends at once.
inline bool menuHasTheActivation(const QMenu& menu)
{
    return QGuiApplication::platformName() != QLatin1String("offscreen") || QGuiApplication::focusWindow() == menu.windowHandle();
}

// The command `name` of the menu bar's `menu` clicked with the mouse, as a person would: a click on
// the menu's title, then on the command, or on the entries of the submenus that lead to it. A
// command that cannot be chosen once the menu is up (disabled or hidden) leaves the menus with
// Escape. Returns what stood in the way, or nothing once the command was clicked.
// `onceActive`: the menu is left only once it has the activation (see menuHasTheActivation), so
// that a field which has the keys keeps them.
inline QString clickMenuBarCommand(QMainWindow& window, const QString& menu, const QString& name, bool onceActive = false)
{
    QMenuBar* bar = window.menuBar();
    QMenu* shown = nullptr;
    for (QAction* top : bar->actions())
        if (top->menu() && top->menu()->objectName() == menu)
            shown = top->menu();
    if (!shown)
        return QStringLiteral("no menu ") + menu;
    QAction* action = nullptr;
    for (QAction* candidate : shown->actions())
        if (candidate->objectName() == name)
            action = candidate;
    if (!action)
        action = shown->findChild<QAction*>(name);
    if (!action)
        return QStringLiteral("no command ") + name;
    // A popover still up takes the click and closes; whether the click then reaches the menu bar
    // too depends on the popover, as on the desktop. A click it kept is made again.
    QWidget* popover = QApplication::activePopupWidget();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(shown->menuAction()).center());
    if (popover) {
        testsupport::waitUntil([&] { return QApplication::activePopupWidget() != popover; });
        if (!shown->isVisible())
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(shown->menuAction()).center());
    }
    if (!testsupport::waitUntil([&] { return shown->isVisible(); }))
        return menu + QStringLiteral(" did not open");
    if (onceActive && !testsupport::waitUntil([&] { return menuHasTheActivation(*shown); }))
        return menu + QStringLiteral(" did not take the activation");
    const QMenu* top = shown;
    // A command of a submenu: each entry on the way opens the next menu.
    while (!shown->actions().contains(action)) {
        QAction* entry = nullptr;
        for (QAction* candidate : shown->actions())
            if (candidate->menu() && (candidate->menu()->actions().contains(action) || candidate->menu()->findChild<QAction*>(name) == action))
                entry = candidate;
        if (!entry)
            return name + QStringLiteral(" is in no submenu of ") + menu;
        QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(entry).center());
        shown = entry->menu();
        if (!testsupport::waitUntil([&] { return shown->isVisible(); }))
            return entry->text() + QStringLiteral(" did not open");
    }
    if (!action->isEnabled() || !action->isVisible()) {
        while (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            QTest::keyClick(open, Qt::Key_Escape);
        testsupport::waitUntil([&] { return !top->isVisible(); });
        return name + QStringLiteral(" cannot be chosen now");
    }
    QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(action).center());
    testsupport::waitUntil([&] { return !top->isVisible(); });
    return {};
}

// The same for a command the test needs: whatever stands in the way fails the test.
inline void chooseFromMenuBar(QMainWindow& window, const QString& menu, const QString& name, bool onceActive = false)
{
    const QString hindrance = clickMenuBarCommand(window, menu, name, onceActive);
    ASSERT_TRUE(hindrance.isEmpty()) << hindrance.toStdString();
}

// The entry of the menu that `open` pops up (a click on a button, a double click on a row) that
// `matches` picks, clicked with the mouse; `entry` names it in failures. The menu may run a loop of
// its own while it is up, so the click on the entry comes from the event loop (see OnMenuShown).
inline void chooseFromMenuOpenedBy(const std::function<void()>& open, const std::function<bool(QAction*)>& matches,
                                   const QString& entry)
{
    bool seen = false;
    bool chosen = false;
    const OnMenuShown choose([&](QMenu& menu) {
        if (seen)
            return;
        seen = true;
        for (QAction* action : menu.actions())
            if (matches(action) && action->isEnabled()) {
                chosen = true;
                QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
                return;
            }
        menu.close();
    });
    open();
    // A menu that pops up after the click returns at once: the choice comes a little later.
    ASSERT_TRUE(testsupport::waitUntil([&] { return seen; })) << "no menu popped up for " << entry.toStdString();
    ASSERT_TRUE(testsupport::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    ASSERT_TRUE(chosen) << entry.toStdString() << " is not an enabled entry of the menu";
}

// The entry `text` of the menu that `open` pops up, clicked with the mouse.
inline void chooseFromMenuOpenedBy(const std::function<void()>& open, const QString& text)
{
    chooseFromMenuOpenedBy(open, [text](QAction* action) { return action->text() == text; }, text);
}

// The entry `index` of a pop-up button chosen with the keyboard, as a person would: F4 opens its
// list, the arrows walk to the entry and Return takes it.
inline void chooseFromPopUp(QComboBox& popUp, int index)
{
    ASSERT_GE(index, 0);
    ASSERT_LT(index, popUp.count());
    popUp.setFocus(Qt::OtherFocusReason);
    QTest::keyClick(&popUp, Qt::Key_F4);
    QAbstractItemView* list = popUp.view();
    ASSERT_TRUE(testsupport::waitUntil([&] { return list->isVisible(); })) << "the pop-up did not open";
    for (int step = 0; step < popUp.count() && list->currentIndex().row() != index; ++step)
        QTest::keyClick(list, list->currentIndex().row() < index ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(list->currentIndex().row(), index) << "entry " << index << " cannot be reached with the arrows";
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !list->isVisible(); }));
}

// The entry `action` of `menu` clicked with the mouse; a menu not up yet pops up first, as a menu
// that its button or row hands over does.
inline void clickMenuEntry(QMenu& menu, QAction* action)
{
    ASSERT_NE(action, nullptr);
    if (!menu.isVisible())
        menu.popup(QPoint(40, 40));
    ASSERT_TRUE(testsupport::waitUntil([&] { return menu.isVisible(); })) << "the menu did not show";
    ASSERT_TRUE(action->isEnabled() && action->isVisible()) << action->text().toStdString() << " cannot be chosen";
    QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !menu.isVisible(); })) << "the menu stayed up";
}

// Runs `read` on the menu that `open` pops up once it shows; the menu is then closed without a
// choice. Whether a menu showed.
inline bool readMenuOpenedBy(const std::function<void()>& open, const std::function<void(QMenu&)>& read)
{
    bool seen = false;
    // The window that had the keys gets them back once the menu is gone: until then its shortcuts
    // do not answer the next key press.
    const QPointer<QWidget> active = QApplication::activeWindow();
    {
        const OnMenuShown reader([&](QMenu& menu) {
            if (seen)
                return;
            seen = true;
            read(menu);
            menu.close();
        });
        open();
        testsupport::waitUntil([&] { return seen; });
    }
    testsupport::waitUntil([] { return QApplication::activePopupWidget() == nullptr; });
    // Offscreen no window manager hands the keys back, and the closed menu's own activation may
    // arrive late and keep them: the window is made active again as a desktop would.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    if (active && QApplication::activeWindow() != active) {
        active->activateWindow();
        testsupport::waitUntil([&active] { return !active || QApplication::activeWindow() == active; });
    }
    return seen;
}

// The entries of `menu` (separators left out), a disabled one marked so.
inline QStringList entriesOf(const QMenu& menu)
{
    QStringList entries;
    for (QAction* action : menu.actions())
        if (!action->isSeparator())
            entries << action->text() + (action->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    return entries;
}

// The entries of the menu that `open` pops up, read once it shows (see entriesOf).
inline QStringList entriesOfMenuOpenedBy(const std::function<void()>& open)
{
    QStringList entries;
    readMenuOpenedBy(open, [&](QMenu& menu) { entries = entriesOf(menu); });
    return entries;
}

// The entry `text` of the menu that the click on `button` pops up, clicked with the mouse.
inline void chooseFromButtonMenu(QAbstractButton* button, const QString& text)
{
    ASSERT_NE(button, nullptr);
    chooseFromMenuOpenedBy([button] { QTest::mouseClick(button, Qt::LeftButton); }, text);
}

// A click on the drop-down arrow of a tool button that carries a menu beside its command (the
// narrow part at its right edge); a click elsewhere on it runs the command.
inline void clickMenuArrowOf(QToolButton& button)
{
    QStyleOptionToolButton option;
    option.initFrom(&button);
    option.subControls = QStyle::SC_ToolButton | QStyle::SC_ToolButtonMenu;
    option.features = QStyleOptionToolButton::MenuButtonPopup;
    const QRect arrow = button.style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButtonMenu, &button);
    QTest::mouseClick(&button, Qt::LeftButton, {}, arrow.isValid() ? arrow.center() : QPoint(button.width() - 3, button.height() / 2));
}

// The entry `text` of the drop-down menu of a tool button (see clickMenuArrowOf), clicked with the mouse.
inline void chooseFromMenuArrowOf(QToolButton& button, const QString& text)
{
    chooseFromMenuOpenedBy([&button] { clickMenuArrowOf(button); }, text);
}

// A right click at `at` on the rows of `view`: the press, then the context menu request that the
// desktop sends with it.
inline void rightClick(QAbstractItemView* view, const QPoint& at)
{
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &request);
}

// The entries of the context menu that a right click at `at` on `view` pops up (see entriesOf).
inline QStringList entriesOfContextMenu(QAbstractItemView* view, const QPoint& at)
{
    return entriesOfMenuOpenedBy([view, at] { rightClick(view, at); });
}

// The entry `name` of the context menu that a right click at `at` on `view` pops up, clicked with
// the mouse. The menu may run a loop of its own while it is up, so the click on the entry comes from
// the event loop (see OnMenuShown); a menu without that entry enabled and shown is closed. Whether
// the entry was clicked.
// `onceActive`: the click waits for the menu's activation (see menuHasTheActivation), for a
// command that opens a field for typing.
inline bool chooseFromContextMenu(QAbstractItemView* view, const QPoint& at, const QString& name, bool onceActive = false)
{
    bool chosen = false;
    bool done = false;
    QPointer<QMenu> shown;
    const auto choose = [&] {
        done = true;
        if (!shown || !shown->isVisible())
            return;
        for (QAction* action : shown->actions())
            if (action->objectName() == name && action->isEnabled() && action->isVisible()) {
                chosen = true;
                QTest::mouseClick(shown, Qt::LeftButton, {}, shown->actionGeometry(action).center());
                return;
            }
        shown->close();
    };
    // A second at most for the activation: a menu left up would keep the test in its loop for good.
    QTimer activation;
    int waitedForActivation = 0;
    QObject::connect(&activation, &QTimer::timeout, &activation, [&] {
        if (shown && !menuHasTheActivation(*shown) && ++waitedForActivation < 50)
            return;
        activation.stop();
        choose();
    });
    const OnMenuShown chooser([&](QMenu& menu) {
        if (shown)
            return;
        shown = &menu;
        if (onceActive && !menuHasTheActivation(menu))
            activation.start(20);
        else
            choose();
    });
    rightClick(view, at);
    // A menu that pops up without a loop of its own is chosen from a little later.
    testsupport::waitUntil([&] { return done; });
    return chosen;
}

// Runs `read` on the submenu `name` of the context menu that a right click at `at` on `view` pops
// up, once a click on its entry has opened it; both menus are then closed without a choice.
// Whether the submenu's entry could be clicked (neither disabled nor hidden).
inline bool readContextSubmenu(QAbstractItemView* view, const QPoint& at, const QString& name,
                               const std::function<void(QMenu&)>& read)
{
    bool opened = false;
    QMenu* submenu = nullptr;
    bool done = false;
    const OnMenuShown walk([&](QMenu& menu) {
        if (done)
            return;
        if (submenu) {
            if (&menu != submenu)
                return;
            opened = true;
            read(*submenu);
            while (auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget()))
                open->close();
            done = true;
            return;
        }
        for (QAction* action : menu.actions())
            if (action->menu() && action->menu()->objectName() == name) {
                if (!action->isEnabled() || !action->isVisible())
                    break;
                submenu = action->menu();
                QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
                return;
            }
        menu.close();
        done = true;
    });
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &rightClick);
    testsupport::waitUntil([&] { return done; });
    testsupport::waitUntil([] { return QApplication::activePopupWidget() == nullptr; });
    return opened;
}

// The entries of the submenu `name` of the context menu on `view` at `at` (see readContextSubmenu);
// nothing when its entry cannot be clicked.
inline std::optional<QStringList> entriesOfContextSubmenu(QAbstractItemView* view, const QPoint& at, const QString& name)
{
    QStringList shown;
    if (!readContextSubmenu(view, at, name, [&](QMenu& submenu) {
            for (QAction* action : submenu.actions())
                if (!action->isSeparator())
                    shown << action->text();
        }))
        return std::nullopt;
    return shown;
}

// Answers the next file dialog (a modal one, or one shown beside the window without blocking it) by
// typing `path` into its name field and pressing Return.
inline void answerFileDialog(const QString& path)
{
    // The application owns the poll, so that one still waiting (or deferred for deletion) when the
    // test ends goes with it.
    auto* poll = new QTimer(QCoreApplication::instance());
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* shown = qobject_cast<QFileDialog*>(top); !dialog && shown && shown->isVisible())
                dialog = shown;
        auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name)
            return;
        poll->stop();
        poll->deleteLater();
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
    });
    poll->start(20);
}

} // namespace shelltest
