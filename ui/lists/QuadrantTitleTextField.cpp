/*
 * Reports keyboard focus once the line edit has taken it, and turns Escape into a signal instead
 * of input.
 */
#include "ui/lists/QuadrantTitleTextField.h"

#include <QKeyEvent>

void QuadrantTitleTextField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    Q_EMIT becameFirstResponder();
}

void QuadrantTitleTextField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT cancelled();
        return;
    }
    QLineEdit::keyPressEvent(event);
}
