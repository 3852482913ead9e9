/*
 * Raises the minimum height to what heightForWidth gives for the current width, and has the layout
 * ask again after a width change.
 */
#include "ui/main/WrappingLabel.h"

#include <QResizeEvent>

WrappingLabel::WrappingLabel(QWidget* parent) : QLabel(parent)
{
    setWordWrap(true);
}

QSize WrappingLabel::minimumSizeHint() const
{
    const QSize hint = QLabel::minimumSizeHint();
    // Without a width yet, the base hint stands.
    return {hint.width(), width() > 0 ? qMax(hint.height(), heightForWidth(width())) : hint.height()};
}

void WrappingLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // A new width can need another number of lines.
    if (event->oldSize().width() != event->size().width())
        updateGeometry();
}
