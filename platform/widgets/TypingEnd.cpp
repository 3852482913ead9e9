#include "platform/widgets/TypingEnd.h"

#include <QFocusEvent>
#include <QLineEdit>

// A text given to the field before the watch began is a change, as QLineEdit counts it.
TypingEnd::TypingEnd(QLineEdit& field) : QObject(&field), m_changed(!field.text().isEmpty())
{
    field.installEventFilter(this);
    connect(&field, &QLineEdit::textChanged, this, [this] { m_changed = true; });
    connect(&field, &QLineEdit::returnPressed, this, &TypingEnd::end);
}

void TypingEnd::end()
{
    m_changed = false;
    Q_EMIT ended();
}

bool TypingEnd::eventFilter(QObject* watched, QEvent* event)
{
    Q_UNUSED(watched);
    if (event->type() == QEvent::FocusOut && m_changed && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        end();
    return false;
}
