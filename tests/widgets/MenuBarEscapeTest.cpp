#include "platform/widgets/MenuBarEscape.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Escape in a menu that a click on the menu bar opened puts the menu away and leaves the keys with
// the field being typed in, for a menu the bar held at the start and one added to it later.
TEST(MenuBarEscapeTest, EscapeInAClickedMenuLeavesTheKeysWhereTheyWere)
{
    QMainWindow window;
    auto* field = new QLineEdit;
    window.setCentralWidget(field);
    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("Edit"));
    edit->addAction(QStringLiteral("Undo"));
    new MenuBarEscape(*window.menuBar());
    QMenu* view = window.menuBar()->addMenu(QStringLiteral("View"));
    view->addAction(QStringLiteral("Show Feed"));
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(field, QStringLiteral("Tiles"));

    for (QMenu* menu : {edit, view}) {
        SCOPED_TRACE(menu->title().toStdString());
        QTest::mouseClick(window.menuBar(), Qt::LeftButton, {}, window.menuBar()->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return menu->isVisible(); }));
        // The offscreen display hands the activation to the menu a turn after it shows.
        testsupport::waitUntil([&] { return QGuiApplication::focusWindow() == menu->windowHandle(); });
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !menu->isVisible(); }));
        EXPECT_FALSE(window.menuBar()->hasFocus()) << "the menu bar took the keys";
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->text(), QStringLiteral("Tiles"));
        window.activateWindow();
        ASSERT_TRUE(testsupport::waitUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
    }
}

// A menu opened from the keyboard keeps the walk along the menu bar: Escape goes back to the bar's
// titles, and a second Escape gives the keys back to the field.
TEST(MenuBarEscapeTest, EscapeInAMenuOpenedFromTheKeyboardGoesBackToTheMenuBar)
{
    QMainWindow window;
    auto* field = new QLineEdit;
    window.setCentralWidget(field);
    QMenu* edit = window.menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("Undo"));
    new MenuBarEscape(*window.menuBar());
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus(Qt::MouseFocusReason);

    QTest::keyClick(field, Qt::Key_E, Qt::AltModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return edit->isVisible(); }));
    testsupport::waitUntil([&] { return QGuiApplication::focusWindow() == edit->windowHandle(); });
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !edit->isVisible(); }));
    EXPECT_TRUE(window.menuBar()->hasFocus());
    EXPECT_EQ(window.menuBar()->activeAction(), edit->menuAction()) << "the walk lost its place";
    QTest::keyClick(window.menuBar(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

} // namespace
