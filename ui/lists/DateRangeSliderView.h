#pragma once

#include <QWidget>

class DoubleSlider;
class QLabel;
class TimeFilterRange;

// The item filter's time range as the user sets it: a double-knob slider over the 31 stops of the
// range, with the low stop's label at the left, the high stop's at the right and "(Time Filter)"
// between them, or only the one label in the middle while both knobs share a stop. It shows and
// moves a TimeFilterRange, which keeps the stops, the dates and the time-filter state; a preset or
// a reset of the range moves the knobs.
class DateRangeSliderView : public QWidget
{
    Q_OBJECT
public:
    explicit DateRangeSliderView(TimeFilterRange& range, QWidget* parent = nullptr);

    DoubleSlider* slider() const { return m_slider; }
    QLabel* leftLabel() const { return m_left; }
    QLabel* centreLabel() const { return m_centre; }
    QLabel* rightLabel() const { return m_right; }

private:
    void showRange();

    TimeFilterRange& m_range;
    DoubleSlider* m_slider;
    QLabel* m_left;
    QLabel* m_centre;
    QLabel* m_right;
};
