/*
 * Keeps two whole-number values in order inside a range, draws them as knobs on a track and lets
 * the mouse and keyboard move them. User input goes through moveKnob(), which limits, stores,
 * repaints and signals, and release() adds the closing signal; setRange() and setValues() write
 * the values directly and emit nothing. A mouse press sets m_grab, which the following moves and
 * the release go by. m_focused names the knob that keys move and that is painted on top.
 * knobCentre() and valueAt() convert between stops and pixels, so a change to one needs the same
 * change in the other.
 */
#include "platform/widgets/DoubleSlider.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kKnobRadius = 7;
constexpr qreal kTickHeight = 5;

} // namespace

DoubleSlider::DoubleSlider(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void DoubleSlider::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    // A maximum below the minimum is raised to it, leaving a single stop, because std::clamp needs
    // its bounds in order.
    m_maximum = std::max(minimum, maximum);
    setValues(m_low, m_high);
}

void DoubleSlider::setValues(int low, int high)
{
    // The low value is settled first and is then the floor for the high one: in a range of 0 to
    // 100, asking for 60 and 40 gives 60 and 60.
    m_low = std::clamp(low, m_minimum, m_maximum);
    m_high = std::clamp(high, m_low, m_maximum);
    update();
}

QPointF DoubleSlider::knobCentre(int value) const
{
    // One knob radius stays free at each end so that the outermost knobs fit. A width of 240
    // leaves 226, and in a range of 0 to 100 the value 50 stands at 7 + 113 = 120.
    const qreal usable = std::max<qreal>(0, width() - 2 * kKnobRadius);
    const int span = m_maximum - m_minimum;
    const qreal x = kKnobRadius + (span == 0 ? 0 : usable * (value - m_minimum) / span);
    return QPointF(x, trackY());
}

qreal DoubleSlider::trackY() const
{
    return height() - kKnobRadius - 2;
}

int DoubleSlider::valueAt(qreal x) const
{
    const qreal usable = width() - 2 * kKnobRadius;
    // Too narrow for a track; returning here also avoids a division by zero below.
    if (usable <= 0)
        return m_minimum;
    const int span = m_maximum - m_minimum;
    // Rounds to the nearest stop: at width 240 and range 0 to 100, x = 100 gives 93 / 226 * 100,
    // about 41.2, so 41. The clamp covers a pointer dragged beyond the ends.
    return std::clamp(m_minimum + int(std::lround((x - kKnobRadius) / usable * span)), m_minimum, m_maximum);
}

QSize DoubleSlider::sizeHint() const
{
    return QSize(240, minimumSizeHint().height());
}

QSize DoubleSlider::minimumSizeHint() const
{
    // This comes to 28 by 27. At that height the track lies at y = 18 and the ticks run from 4 to
    // 9, clear of the knobs.
    return QSize(int(4 * kKnobRadius), int(2 * kKnobRadius + kTickHeight + 8));
}

bool DoubleSlider::moveKnob(Knob knob, int value)
{
    int& moved = knob == Knob::Low ? m_low : m_high;
    // The other knob is a limit too: with the knobs at 20 and 50, asking the low one for 70 takes
    // it to 50.
    const int allowed = knob == Knob::Low ? std::clamp(value, m_minimum, m_high) : std::clamp(value, m_low, m_maximum);
    if (allowed == moved)
        return false;
    // Stored before the signal goes out, so that slots reading lowValue() or highValue() see the
    // new value.
    moved = allowed;
    update();
    if (knob == Knob::Low)
        Q_EMIT lowValueChanged(allowed);
    else
        Q_EMIT highValueChanged(allowed);
    return true;
}

void DoubleSlider::release(Knob knob)
{
    if (knob == Knob::Low)
        Q_EMIT lowKnobReleased();
    else
        Q_EMIT highKnobReleased();
}

void DoubleSlider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const qreal x = event->position().x();
    const int value = valueAt(x);
    m_movedWhileGrabbed = false;
    if (m_low == m_high) {
        // Knobs on one stop: the side clicked, or else the first move, tells which one follows.
        m_grab = value < m_low ? Grab::Low : value > m_high ? Grab::High : Grab::Undecided;
    } else {
        const qreal toLow = std::abs(x - knobCentre(m_low).x());
        const qreal toHigh = std::abs(x - knobCentre(m_high).x());
        // At equal distance the low knob is taken.
        m_grab = toLow <= toHigh ? Grab::Low : Grab::High;
    }
    if (m_grab != Grab::Undecided) {
        m_focused = m_grab == Grab::Low ? Knob::Low : Knob::High;
        // A press on the stop where the knob already stands moves nothing, and without a later
        // move the release then stays silent.
        m_movedWhileGrabbed = moveKnob(m_focused, value);
    }
    update();
    event->accept();
}

void DoubleSlider::mouseMoveEvent(QMouseEvent* event)
{
    if (m_grab == Grab::None) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const int value = valueAt(event->position().x());
    if (m_grab == Grab::Undecided) {
        // Still on the shared stop, so there is no direction to choose a knob by.
        if (value == m_low)
            return;
        m_grab = value < m_low ? Grab::Low : Grab::High;
        m_focused = m_grab == Grab::Low ? Knob::Low : Knob::High;
    }
    // Once true this stays true, so a knob dragged away and back to its start still reports its
    // release.
    m_movedWhileGrabbed |= moveKnob(m_focused, value);
    event->accept();
}

void DoubleSlider::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_grab == Grab::None) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const bool decided = m_grab != Grab::Undecided;
    m_grab = Grab::None;
    if (decided && m_movedWhileGrabbed)
        release(m_focused);
    event->accept();
}

void DoubleSlider::keyPressEvent(QKeyEvent* event)
{
    const int current = m_focused == Knob::Low ? m_low : m_high;
    int wanted = current;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        wanted = current - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        wanted = current + 1;
        break;
    case Qt::Key_Home:
        wanted = m_minimum;
        break;
    case Qt::Key_End:
        wanted = m_maximum;
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    // A step past the range or the other knob is cut back by moveKnob(). If nothing moves, no
    // signal goes out, but the key still counts as handled.
    if (moveKnob(m_focused, wanted))
        release(m_focused);
    event->accept();
}

void DoubleSlider::focusInEvent(QFocusEvent* event)
{
    // Tabbing in starts at the knob nearest the side the focus comes from; other reasons keep the
    // knob last used.
    if (event->reason() == Qt::TabFocusReason)
        m_focused = Knob::Low;
    else if (event->reason() == Qt::BacktabFocusReason)
        m_focused = Knob::High;
    QWidget::focusInEvent(event);
}

bool DoubleSlider::focusNextPrevChild(bool next)
{
    // Returning true tells Qt that the focus was dealt with here, so it stays in the slider for
    // the second knob.
    if (next && m_focused == Knob::Low) {
        m_focused = Knob::High;
        update();
        return true;
    }
    if (!next && m_focused == Knob::High) {
        m_focused = Knob::Low;
        update();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void DoubleSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const qreal y = trackY();

    painter.setPen(QPen(colours.color(QPalette::Mid), 1));
    const qreal tickBottom = y - kKnobRadius - 2;
    for (int value = m_minimum; value <= m_maximum; ++value) {
        const qreal x = knobCentre(value).x();
        painter.drawLine(QPointF(x, tickBottom - kTickHeight), QPointF(x, tickBottom));
    }

    painter.setPen(QPen(colours.color(QPalette::Mid), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(kKnobRadius, y), QPointF(width() - kKnobRadius, y));
    painter.setPen(QPen(colours.color(isEnabled() ? QPalette::Highlight : QPalette::Mid), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(knobCentre(m_low), knobCentre(m_high));

    const auto drawKnob = [&](int value, Knob knob) {
        const bool focusShown = hasFocus() && m_focused == knob;
        painter.setPen(QPen(focusShown ? colours.color(QPalette::Highlight) : colours.color(QPalette::Dark), focusShown ? 2.5 : 1));
        painter.setBrush(colours.color(QPalette::Button));
        painter.drawEllipse(knobCentre(value), kKnobRadius - 1, kKnobRadius - 1);
    };
    // The knob with the focus on top, so that it can be seen where both share a stop.
    if (m_focused == Knob::Low) {
        drawKnob(m_high, Knob::High);
        drawKnob(m_low, Knob::Low);
    } else {
        drawKnob(m_low, Knob::Low);
        drawKnob(m_high, Knob::High);
    }
}
