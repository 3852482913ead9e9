/*
 * Lets QLineEdit handle each focus change first, then signals, so the flag sent reflects the
 * resulting focus.
 */
#include "ui/main/FTextField.h"

FTextField::FTextField(QWidget* parent) : QLineEdit(parent)
{
}

void FTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT tryToGetFocus(hasFocus());
}

void FTextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    Q_EMIT tryToResignFocus(!hasFocus());
}
