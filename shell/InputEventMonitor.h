#pragma once

#include "model/MyDocument.h"

#include <QElapsedTimer>
#include <QObject>

#include <optional>

class QKeyEvent;

// The application's current event as the store document's save gate reads it: the key, click or
// activation change being handled, or the last one the program received. A key event stops being
// current after a pause in typing, so that an autosave held back while the user typed does not
// wait for the next click.
class InputEventMonitor : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTypingPauseMs = 2000;

    // Watches the running application's events from now on.
    explicit InputEventMonitor(QObject* parent = nullptr);
    ~InputEventMonitor() override;

    std::optional<InputEvent> currentEvent() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void record(const InputEvent& event);
    static InputEvent keyEvent(const QKeyEvent& key, InputEvent::Type type);

    std::optional<InputEvent> m_event;
    QElapsedTimer m_since;
};
