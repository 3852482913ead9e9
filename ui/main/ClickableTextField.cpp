/*
 * Gives a label the behaviour of a button: it takes the focus by Tab or click, and emits clicked
 * when the left button goes down, not on release, or for Space and both Enter keys.
 */
#include "ui/main/ClickableTextField.h"

#include <QKeyEvent>
#include <QMouseEvent>

ClickableTextField::ClickableTextField(QWidget* parent) : QLabel(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void ClickableTextField::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

void ClickableTextField::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Q_EMIT clicked();
        break;
    default:
        QLabel::keyPressEvent(event);
    }
}
