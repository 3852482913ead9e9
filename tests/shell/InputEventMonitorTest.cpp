/*
 * Sends real Qt key and mouse events to a focused line edit and checks what the monitor then
 * reports as the current event. Each case runs its action on a new field with a new monitor, then
 * compares type, characters and command modifier.
 */
#include "shell/InputEventMonitor.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// When type is empty, characters and command are not compared.
struct EventCase
{
    const char* name;
    std::function<void(QWidget&)> act;
    std::optional<InputEvent::Type> type; // nothing: no current event
    QString characters;
    bool command = false;
};

TEST(InputEventMonitorTest, TheLastKeyClickOrActivationIsTheCurrentEvent)
{
    // keyClick presses and releases, so KeyUp is the last event; keyPress alone leaves KeyDown.
    const EventCase cases[] = {
        {"nothing yet", [](QWidget&) {}, std::nullopt, {}},
        {"a key typed", [](QWidget& w) { QTest::keyClick(&w, Qt::Key_A); }, InputEvent::KeyUp, QStringLiteral("a")},
        {"a key held down", [](QWidget& w) { QTest::keyPress(&w, Qt::Key_B, Qt::ShiftModifier); }, InputEvent::KeyDown,
         QStringLiteral("B")},
        {"the quit shortcut reads without its control character",
         [](QWidget& w) { QTest::keyPress(&w, Qt::Key_Q, Qt::ControlModifier); }, InputEvent::KeyDown,
         QStringLiteral("q"), true},
        {"a modifier pressed alone", [](QWidget& w) { QTest::keyPress(&w, Qt::Key_Shift); }, InputEvent::FlagsChanged, {}},
        {"a click after typing",
         [](QWidget& w) {
             // The click replaces the key event, so the typed c must not linger in the characters.
             QTest::keyClick(&w, Qt::Key_C);
             QTest::mouseClick(&w, Qt::LeftButton);
         },
         InputEvent::Other, {}},
        {"a pause after typing",
         [](QWidget& w) {
             QTest::keyClick(&w, Qt::Key_D);
             // Waits 100 ms beyond the typing pause, so the key event has surely expired.
             QTest::qWait(InputEventMonitor::kTypingPauseMs + 100);
         },
         std::nullopt, {}},
    };
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit field;
        field.show();
        // The window's own activation is a current event too; the cases start after it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&field));
        QTest::qWait(20);
        InputEventMonitor monitor;
        c.act(field);
        const std::optional<InputEvent> current = monitor.currentEvent();
        // Stops on a mismatch, so both optionals hold values after the continue.
        ASSERT_EQ(current.has_value(), c.type.has_value());
        if (!current)
            continue;
        EXPECT_EQ(current->type, *c.type);
        EXPECT_EQ(current->characters, c.characters);
        EXPECT_EQ(current->commandModifier, c.command);
    }
}

} // namespace
