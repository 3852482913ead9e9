#include "ui/main/FTextField.h"

FTextField::FTextField(QWidget* parent) : QLineEdit(parent)
{
}

void FTextField::setStrikethrough(bool strikethrough)
{
    QFont struck = font();
    struck.setStrikeOut(strikethrough);
    setFont(struck);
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
