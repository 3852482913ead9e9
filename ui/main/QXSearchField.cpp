/*
 * Emits showIn after the line edit has handled a mouse press, but in place of its handling for a
 * Down key without modifiers.
 */
#include "ui/main/QXSearchField.h"

#include <QKeyEvent>

QXSearchField::QXSearchField(QWidget* parent) : QLineEdit(parent)
{
    setClearButtonEnabled(true);
}

void QXSearchField::mousePressEvent(QMouseEvent* event)
{
    QLineEdit::mousePressEvent(event);
    Q_EMIT showIn(this);
}

void QXSearchField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
        Q_EMIT showIn(this);
        return;
    }
    QLineEdit::keyPressEvent(event);
}
