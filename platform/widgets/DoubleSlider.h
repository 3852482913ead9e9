#pragma once

#include <QWidget>

// A horizontal slider with two knobs over the whole-number stops from minimum() to maximum(), one
// tick mark above the track per stop; the low knob never passes the high one.
//
// The mouse drags the knob it grabs, or brings the nearer knob to a stop clicked on the track;
// where both knobs share a stop, the first move decides which one follows. From the keyboard, Tab
// and Shift+Tab go from one knob to the other before they leave the slider, the arrow keys move
// the knob that has the focus one stop, Home and End as far as it can go.
//
// Each move the user makes is told while it happens (lowValueChanged, highValueChanged), and once
// more when the knob is let go after it moved (lowKnobReleased, highKnobReleased); a key press is
// a move and a release. Values set by the program are told nothing.
class DoubleSlider : public QWidget
{
    Q_OBJECT
public:
    enum class Knob { Low, High };

    explicit DoubleSlider(QWidget* parent = nullptr);

    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    // The knobs are kept inside the range.
    void setRange(int minimum, int maximum);
    int lowValue() const { return m_low; }
    int highValue() const { return m_high; }
    // Both knobs at once (so that no order of two calls pushes one against the other), kept
    // inside the range and in order.
    void setValues(int low, int high);

    // The knob the arrow keys move.
    Knob focusedKnob() const { return m_focused; }
    // Where the knob of a value stands, in the slider's coordinates.
    QPointF knobCentre(int value) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void lowValueChanged(int value);
    void highValueChanged(int value);
    void lowKnobReleased();
    void highKnobReleased();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    enum class Grab { None, Undecided, Low, High };

    int valueAt(qreal x) const;
    qreal trackY() const;
    // Moves a knob as the user asked, as far as the other knob and the range let it; true when it moved.
    bool moveKnob(Knob knob, int value);
    void release(Knob knob);

    int m_minimum = 0;
    int m_maximum = 100;
    int m_low = 0;
    int m_high = 100;
    Knob m_focused = Knob::Low;
    Grab m_grab = Grab::None;
    bool m_movedWhileGrabbed = false;
};
