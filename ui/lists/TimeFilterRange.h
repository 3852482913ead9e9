#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

class Clock;
class UserDefaults;

// The time range of the item filter: two stops out of 31 fixed stops, from "Past" through "Today"
// to "Future", each a whole number of calendar days from today. The low stop gives the first
// moment of the range (the start of its day), the high stop the end of its day; "Past" and
// "Future" leave that end open. The range follows the time-filter state in the user defaults
// (the whole range, a range of the user's own, or one of nine presets) and reports when a preset
// moved it.
//
// The user moves the stops with the date-range slider: while a stop moves, the labels and the
// time-filter state follow at once; the dates follow, and the range reports, when the knob is let
// go. The stops as last let go or reset are kept across runs.
class TimeFilterRange : public QObject
{
    Q_OBJECT
public:
    struct Stop
    {
        QString label;
        int days; // from today; never used for the open ends
    };
    static constexpr int kFirstStop = 0;
    static constexpr int kLastStop = 30;

    static inline const QString kLoKnobKey = QStringLiteral("_dateRangeSliderLoKnob");
    static inline const QString kHiKnobKey = QStringLiteral("_dateRangeSliderHiKnob");

    // The 31 stops, built once.
    static const QList<Stop>& dateLabels();

    TimeFilterRange(UserDefaults& defaults, const Clock& clock, QObject* parent = nullptr);

    int loStop() const { return m_lo; }
    int hiStop() const { return m_hi; }
    // The distant past and the distant future stand for an open end.
    QDateTime minSelectedDate() const { return m_min; }
    QDateTime maxSelectedDate() const { return m_max; }
    // The start of the current day.
    QDateTime today() const;
    // The texts under the left end, the middle and the right end of the range.
    QStringList rangeLabels() const;

    // Chooses a time-filter state (a preset moves the stops and reports).
    void selectCustom(int state);
    // The whole range, kept for the next run; reports nothing.
    void reset();

    // The user moving a knob (kept on its side of the other one), and letting it go.
    void setLoStop(int stop);
    void setHiStop(int stop);
    void loKnobReleased();
    void hiKnobReleased();

Q_SIGNALS:
    // The dates changed: a knob was let go, or a preset moved the stops. The filter builds its
    // predicate anew.
    void changedFilterState();
    // The user is moving the low or the high knob.
    void changedLoValue();
    void changedHiValue();
    // The stops moved, for whatever reason; the slider and its labels follow.
    void stopsChanged();

private:
    void followState(const QString& key);
    void reportDates();
    void updateDates();
    // 0 for the whole range, 1 for any other.
    void updateTimeFilterState();

    UserDefaults& m_defaults;
    const Clock& m_clock;
    int m_lo = kFirstStop;
    int m_hi = kLastStop;
    QDateTime m_min;
    QDateTime m_max;
};
