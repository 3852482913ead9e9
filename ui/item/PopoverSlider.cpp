/*
 * Lets the user set a value by click, drag or key, and tells a value still moving from a settled
 * one. The base class moves the handle and emits valueChanged; applied comes afterwards, once the
 * button is up or Return is pressed.
 */
#include "ui/item/PopoverSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>

PopoverSlider::PopoverSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setTickPosition(QSlider::TicksBelow);
    setTickInterval(1);
    setPageStep(1);
    setFocusPolicy(Qt::StrongFocus);
}

void PopoverSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
        if (!handle.contains(event->position().toPoint())) {
            const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
            const int span = std::max(1, groove.width() - handle.width());
            // The pointer marks the handle's centre, so half its width comes off: a groove 200
            // wide from 0, a handle of 20 and a click at 100 give 90 of a span of 180, the middle
            // of the range.
            const int position = int(event->position().x()) - groove.x() - handle.width() / 2;
            setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), position, span));
        }
    }
    // With the handle already under the pointer, the base class starts a drag from there.
    QSlider::mousePressEvent(event);
}

void PopoverSlider::mouseReleaseEvent(QMouseEvent* event)
{
    QSlider::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        Q_EMIT applied(value());
}

void PopoverSlider::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Q_EMIT applied(value());
        return;
    }
    QSlider::keyPressEvent(event);
}
