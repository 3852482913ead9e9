/*
 * Filters the application's events and keeps the latest input as one InputEvent together with the
 * time it came. Key events become typed characters or a modifier change, while clicks, wheel,
 * touch, tablet and activation changes are recorded as a default event. currentEvent hands out
 * that record but lets key events lapse after a pause. The filter consumes nothing, so delivery
 * goes on as usual.
 */
#include "shell/InputEventMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace {

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
        return true;
    default:
        return false;
    }
}

} // namespace

InputEventMonitor::InputEventMonitor(QObject* parent) : QObject(parent)
{
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

InputEventMonitor::~InputEventMonitor()
{
    // The application object may already be gone here; then there is nothing to detach from.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

std::optional<InputEvent> InputEventMonitor::currentEvent() const
{
    if (!m_event)
        return std::nullopt;
    const bool keyboard = m_event->type != InputEvent::Other;
    // With 2000 ms, a key recorded 1.5 s ago is still returned and one from 2.5 s ago is not;
    // Other events have no age limit. m_since is running whenever m_event is set, because record
    // sets both.
    if (keyboard && m_since.hasExpired(kTypingPauseMs))
        return std::nullopt;
    return m_event;
}

InputEvent InputEventMonitor::keyEvent(const QKeyEvent& key, InputEvent::Type type)
{
    if (isModifierKey(key.key()))
        return InputEvent{InputEvent::FlagsChanged, QString(), bool(key.modifiers() & Qt::ControlModifier)};
    // The characters without the effect of the shortcut modifier: Control+Q reads as "q".
    QString characters = key.text();
    if (key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z) {
        // Key_Q lies 16 past Key_A, so this gives 'q', where text() may hold a control character
        // while Control is down.
        const QChar letter(u'a' + (key.key() - Qt::Key_A));
        characters = (key.modifiers() & Qt::ShiftModifier) ? letter.toUpper() : letter;
    }
    return InputEvent{type, characters, bool(key.modifiers() & Qt::ControlModifier)};
}

void InputEventMonitor::record(const InputEvent& event)
{
    m_event = event;
    m_since.start();
}

bool InputEventMonitor::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    // A key bound to a shortcut reaches the program only as its shortcut override.
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        record(keyEvent(*static_cast<QKeyEvent*>(event), InputEvent::KeyDown));
        break;
    case QEvent::KeyRelease:
        record(keyEvent(*static_cast<QKeyEvent*>(event), InputEvent::KeyUp));
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::ApplicationStateChange:
        record(InputEvent{});
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
