/*
 * Grabs a key combination on the root window of an X11 display and emits activated() when it is
 * pressed. The constructor calls grab, which finds the xcb functions, turns the key into a keycode
 * and asks for the combination; on success the object joins the application's native event
 * filters. From then on key presses reach nativeEventFilter, which compares keycode and modifiers
 * with the values grab stored. If a step fails, m_grabbed stays false, a reason is kept and no
 * filter is installed.
 */
#include "platform/GlobalHotKey.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibrary>

#include <xcb/xcb.h>

namespace {

// Lock (Caps Lock) and Mod2 (Num Lock) must not stop the hot key, so each is grabbed as well.
constexpr std::uint16_t kIgnoredModifierMasks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};
// Leaves out Caps Lock and Num Lock, so their state in an event does not spoil the comparison in
// nativeEventFilter.
constexpr std::uint16_t kRelevantModifiers = XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1
                                             | XCB_MOD_MASK_4;

std::uint16_t xcbModifiers(Qt::KeyboardModifiers modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// Latin-1 keys have the key symbol of their lower-case character.
std::uint32_t keysymForKey(Qt::Key key)
{
    // Qt numbers letters by their upper-case character: Qt::Key_A is 0x41 and becomes the symbol
    // 0x61. Keys outside this range give 0, which grab treats as not on the keyboard.
    if (key < 0x20 || key > 0xff)
        return 0;
    return QChar(char16_t(key)).toLower().unicode();
}

} // namespace

// The few xcb calls the grab needs, looked up in the xcb library that Qt's X11 platform has
// already loaded, so the program does not depend on it where another platform runs.
struct GlobalHotKey::Xcb
{
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    decltype(&xcb_get_setup) getSetup = nullptr;
    decltype(&xcb_setup_roots_iterator) rootsIterator = nullptr;
    decltype(&xcb_get_keyboard_mapping) getKeyboardMapping = nullptr;
    decltype(&xcb_get_keyboard_mapping_reply) getKeyboardMappingReply = nullptr;
    decltype(&xcb_get_keyboard_mapping_keysyms) mappingKeysyms = nullptr;
    decltype(&xcb_get_keyboard_mapping_keysyms_length) mappingKeysymsLength = nullptr;
    decltype(&xcb_grab_key_checked) grabKeyChecked = nullptr;
    decltype(&xcb_ungrab_key) ungrabKey = nullptr;
    decltype(&xcb_request_check) requestCheck = nullptr;
    decltype(&xcb_flush) flush = nullptr;

    bool resolve()
    {
        QLibrary library(QStringLiteral("xcb"), 1);
        auto load = [&library](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(library.resolve(name));
            return function != nullptr;
        };
        // Stops at the first name that cannot be found, so the function pointers may be used only
        // after this has returned true.
        return load(getSetup, "xcb_get_setup") && load(rootsIterator, "xcb_setup_roots_iterator")
               && load(getKeyboardMapping, "xcb_get_keyboard_mapping")
               && load(getKeyboardMappingReply, "xcb_get_keyboard_mapping_reply")
               && load(mappingKeysyms, "xcb_get_keyboard_mapping_keysyms")
               && load(mappingKeysymsLength, "xcb_get_keyboard_mapping_keysyms_length")
               && load(grabKeyChecked, "xcb_grab_key_checked") && load(ungrabKey, "xcb_ungrab_key")
               && load(requestCheck, "xcb_request_check") && load(flush, "xcb_flush");
    }

    // Searches the keyboard mapping for the symbol and returns the first keycode that carries it,
    // or 0. The mapping is a flat list with keysyms_per_keycode entries for each keycode: with 7
    // per keycode and a lowest keycode of 8, index 212 belongs to keycode 8 + 212 / 7 = 38.
    std::uint8_t keycodeFor(std::uint32_t keysym)
    {
        const xcb_setup_t* setup = getSetup(connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* reply = getKeyboardMappingReply(
            connection, getKeyboardMapping(connection, setup->min_keycode, std::uint8_t(count)), nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t* keysyms = mappingKeysyms(reply);
        const int length = mappingKeysymsLength(reply);
        const int perKeycode = reply->keysyms_per_keycode;
        std::uint8_t found = 0;
        for (int index = 0; perKeycode > 0 && index < length && !found; ++index) {
            if (keysyms[index] == keysym)
                found = std::uint8_t(setup->min_keycode + index / perKeycode);
        }
        // xcb hands the reply over to the caller, who has to free it.
        free(reply);
        return found;
    }
};

GlobalHotKey::GlobalHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers, QObject* parent) : QObject(parent)
{
    if (grab(key, modifiers))
        QCoreApplication::instance()->installNativeEventFilter(this);
}

GlobalHotKey::~GlobalHotKey()
{
    if (m_grabbed) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
        ungrab();
    }
}

bool GlobalHotKey::grab(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The interface pointer is null when Qt runs on another platform than X11.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection()) {
        m_unavailableReason = QStringLiteral("global hot keys need an X11 display");
        return false;
    }
    m_xcb = std::make_unique<Xcb>();
    if (!m_xcb->resolve()) {
        m_unavailableReason = QStringLiteral("the X11 client library could not be used");
        return false;
    }
    m_xcb->connection = x11->connection();
    m_xcb->root = m_xcb->rootsIterator(m_xcb->getSetup(m_xcb->connection)).data->root;

    const std::uint32_t keysym = keysymForKey(key);
    m_keycode = keysym ? m_xcb->keycodeFor(keysym) : 0;
    if (!m_keycode) {
        m_unavailableReason = QStringLiteral("the key is not on the keyboard");
        return false;
    }
    m_modifierMask = xcbModifiers(modifiers);
    for (std::uint16_t ignored : kIgnoredModifierMasks) {
        // The checked call waits for the server's answer, so a combination held by another client
        // shows up here as an error instead of going unnoticed.
        xcb_generic_error_t* error = m_xcb->requestCheck(
            m_xcb->connection,
            m_xcb->grabKeyChecked(m_xcb->connection, 1, m_xcb->root, m_modifierMask | ignored, m_keycode,
                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            free(error);
            m_grabbed = true; // undo the grabs that did succeed
            // Releases all four variants; for one that was never obtained the server does nothing.
            ungrab();
            m_grabbed = false;
            m_unavailableReason = QStringLiteral("another program holds this key combination");
            return false;
        }
    }
    m_grabbed = true;
    return true;
}

void GlobalHotKey::ungrab()
{
    for (std::uint16_t ignored : kIgnoredModifierMasks)
        m_xcb->ungrabKey(m_xcb->connection, m_keycode, m_xcb->root, m_modifierMask | ignored);
    // xcb buffers requests, so without the flush the release could stay unsent.
    m_xcb->flush(m_xcb->connection);
}

bool GlobalHotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client and is masked off before the type is
    // compared.
    if ((event->response_type & ~0x80) != XCB_KEY_PRESS)
        return false;
    auto* press = static_cast<xcb_key_press_event_t*>(message);
    // With Ctrl+Shift grabbed the mask is 5; a press with Caps Lock on arrives as state 7, and 7
    // without the Lock bit is 5 again.
    if (press->detail != m_keycode || (press->state & kRelevantModifiers) != m_modifierMask)
        return false;
    Q_EMIT activated();
    // Returning true keeps Qt from handling the key press as well.
    return true;
}
