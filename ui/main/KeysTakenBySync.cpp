#include "ui/main/KeysTakenBySync.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <utility>

KeysTakenBySync::KeysTakenBySync(QWidget& window) : QObject(&window), m_window(window) {}

void KeysTakenBySync::take(QWidget& focused, ObjectHandle<TODOList> project)
{
    m_taken = {&focused, std::move(project)};
    m_personWentOn = false;
    // The person's presses are watched only while keys are held: a sync's start to its end.
    if (!std::exchange(m_watching, true))
        qApp->installEventFilter(this);
    focused.clearFocus();
}

KeysTakenBySync::Taken KeysTakenBySync::giveBack()
{
    Taken taken = std::exchange(m_taken, {});
    stopWatching();
    const QWidget* focused = QApplication::focusWidget();
    if (std::exchange(m_personWentOn, false) && focused && focused->window() == &m_window)
        return {};
    return taken;
}

void KeysTakenBySync::stopWatching()
{
    if (std::exchange(m_watching, false))
        qApp->removeEventFilter(this);
}

bool KeysTakenBySync::eventFilter(QObject* watched, QEvent* event)
{
    // Presses only: the release of the key that started the sync reaches the window after the take.
    // A sheet or a question of the sync is a window of its own.
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && watched->isWidgetType()
        && static_cast<QWidget*>(watched)->window() == &m_window)
        m_personWentOn = true;
    return false;
}
