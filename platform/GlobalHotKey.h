#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

// A key combination that works while any program has the focus. On an X11 display the key is
// grabbed on the root window; on other displays (Wayland, offscreen) there is no such grab and the
// hot key reports itself unavailable. Keys are Latin-1 keys (letters, digits, punctuation).
class GlobalHotKey : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    GlobalHotKey(Qt::Key key, Qt::KeyboardModifiers modifiers, QObject* parent = nullptr);
    ~GlobalHotKey() override;

    bool isAvailable() const { return m_grabbed; }
    // Why the key could not be grabbed (empty when it is available).
    QString unavailableReason() const { return m_unavailableReason; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    void activated();

private:
    struct Xcb;
    bool grab(Qt::Key key, Qt::KeyboardModifiers modifiers);
    void ungrab();

    std::unique_ptr<Xcb> m_xcb;
    bool m_grabbed = false;
    QString m_unavailableReason;
    std::uint8_t m_keycode = 0;
    std::uint16_t m_modifierMask = 0;
};
