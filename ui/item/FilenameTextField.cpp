/*
 * Switches the frame and background of a line edit on when focus arrives and off when it leaves,
 * each before the base class handles the event.
 */
#include "ui/item/FilenameTextField.h"

FilenameTextField::FilenameTextField(QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QStringLiteral("filenameTextField"));
    setAccessibleName(tr("File name"));
    setAlignment(Qt::AlignCenter);
    setFrame(false);
}

void FilenameTextField::focusInEvent(QFocusEvent* event)
{
    setFrame(true);
    setAutoFillBackground(true);
    QLineEdit::focusInEvent(event);
}

void FilenameTextField::focusOutEvent(QFocusEvent* event)
{
    setFrame(false);
    setAutoFillBackground(false);
    QLineEdit::focusOutEvent(event);
}
