/*
 * Runs a table of user actions against a real window and counts how often the watcher on a line
 * edit reports that typing has ended. Each case builds its own window, waits until the field has
 * the focus, attaches the watcher and only then acts, so no case inherits text or focus from
 * another. The signals are awaited first and compared exactly after a further turn of the event
 * loop.
 */
#include "platform/widgets/TypingEnd.h"

#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

// A field being typed in, another field beside it, and a menu that can pop up over them.
struct TypingWindow
{
    // The layout hands both fields to the window, which deletes them with itself. The activation
    // is checked with EXPECT because ASSERT returns from its function, which a constructor does
    // not allow.
    TypingWindow()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(elsewhere);
        menu->addAction(QStringLiteral("Copy"));
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus(Qt::MouseFocusReason);
    }

    // The menu up over the field and put away again, the field's keys back with it.
    void popUpTheMenu()
    {
        menu->popup(field->mapToGlobal(QPoint(4, 4)));
        ASSERT_TRUE(testsupport::waitUntil([&] { return menu->isVisible(); }));
        // The offscreen display hands the activation to the menu a turn after it shows.
        testsupport::waitUntil([&] { return QGuiApplication::focusWindow() == menu->windowHandle(); });
        QTest::keyClick(menu, Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !menu->isVisible(); }));
        // Keys sent next, such as the Tab of a later case, need the window active again, so the
        // activation is requested and awaited.
        window.activateWindow();
        ASSERT_TRUE(testsupport::waitUntil([&] { return QGuiApplication::focusWindow() == window.windowHandle(); }));
    }

    // Declared first because the menu's initializer takes its address as parent.
    QWidget window;
    QLineEdit* field = new QLineEdit;
    QLineEdit* elsewhere = new QLineEdit;
    QMenu* menu = new QMenu(&window);
};

TEST(TypingEndTest, TheTypingEndsOnReturnOrWhenTheKeysLeaveAfterTypingButNotUnderAMenu)
{
    const struct
    {
        const char* name;
        std::function<void(TypingWindow&)> act;
        // The exact number of signals expected, not a minimum.
        int ends;
    } cases[] = {
        {"Return", [](TypingWindow& w) { QTest::keyClicks(w.field, "Tiles"); QTest::keyClick(w.field, Qt::Key_Return); }, 1},
        {"Return with nothing typed", [](TypingWindow& w) { QTest::keyClick(w.field, Qt::Key_Return); }, 1},
        {"Tab after typing", [](TypingWindow& w) { QTest::keyClicks(w.field, "Tiles"); QTest::keyClick(w.field, Qt::Key_Tab); }, 1},
        {"a click elsewhere after typing",
         [](TypingWindow& w) {
             QTest::keyClicks(w.field, "Tiles");
             QTest::mouseClick(w.elsewhere, Qt::LeftButton);
         },
         1},
        {"a click elsewhere with nothing typed", [](TypingWindow& w) { QTest::mouseClick(w.elsewhere, Qt::LeftButton); }, 0},
        {"a click elsewhere after the program changed the text",
         [](TypingWindow& w) {
             // No key is pressed here: text set by code still counts as a change when the focus
             // leaves.
             w.field->setText(QStringLiteral("Tiles"));
             QTest::mouseClick(w.elsewhere, Qt::LeftButton);
         },
         1},
        {"the keys leaving twice with nothing typed between",
         [](TypingWindow& w) {
             QTest::keyClicks(w.field, "Tiles");
             QTest::mouseClick(w.elsewhere, Qt::LeftButton);
             QTest::mouseClick(w.field, Qt::LeftButton);
             // The second departure follows no new text, so the total stays at 1.
             QTest::mouseClick(w.elsewhere, Qt::LeftButton);
         },
         1},
        {"a menu over the field", [](TypingWindow& w) { QTest::keyClicks(w.field, "Til"); w.popUpTheMenu(); }, 0},
        {"a menu over the field, then Tab",
         [](TypingWindow& w) {
             QTest::keyClicks(w.field, "Til");
             w.popUpTheMenu();
             // The menu adds no end and the Tab adds one, so "Til" is still pending after the menu
             // has gone.
             QTest::keyClick(w.field, Qt::Key_Tab);
         },
         1},
        {"the window closing after typing",
         [](TypingWindow& w) {
             QTest::keyClicks(w.field, "Tiles");
             w.window.close();
         },
         1},
    };
    for (const auto& step : cases) {
        SCOPED_TRACE(step.name);
        TypingWindow typing;
        ASSERT_TRUE(testsupport::waitUntil([&] { return typing.field->hasFocus(); }));
        QSignalSpy ends(new TypingEnd(*typing.field), &TypingEnd::ended);
        // A failed ASSERT inside popUpTheMenu returns only from that method; this stops the test
        // as well.
        ASSERT_NO_FATAL_FAILURE(step.act(typing));
        // With no end expected there is nothing to wait for, and only the spin below can reveal an
        // unwanted one.
        if (step.ends > 0) {
            EXPECT_TRUE(testsupport::waitUntil([&] { return ends.size() >= step.ends; }, std::chrono::seconds(20)))
                << "the typing never ended";
        }
        testsupport::spinEventLoop(std::chrono::milliseconds(20)); // and no second end comes
        EXPECT_EQ(ends.size(), step.ends);
    }
}

} // namespace
