/*
 * A label that is transparent to the mouse and refuses keyboard focus.
 */
#include "ui/main/NoInteractionTextField.h"

NoInteractionTextField::NoInteractionTextField(QWidget* parent) : QLabel(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}
