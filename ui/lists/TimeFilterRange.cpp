/*
 * Holds a low and a high stop, both indexes into one fixed table, and derives from them the
 * filter's dates, its labels and the time-filter state in the user defaults. Control runs both
 * ways: moving a knob writes the state, and a preset written to the state moves the stops through
 * followState. The low stop never passes the high one, which the clamping in the setters relies
 * on. Dates are worked out only at construction, on reset, on letting go of a knob and when a
 * preset moves the stops.
 */
#include "ui/lists/TimeFilterRange.h"

#include "model/Utils.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "ui/main/ItemFilter.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace {

constexpr int kCustomState = 1;

// The stops of a time-filter state; nothing for the custom state, the whole range for any value
// that is no preset.
std::optional<std::pair<int, int>> stopsForState(qint64 state)
{
    // The pairs are indexes into dateLabels(), not days: state 2 gives stops 7 and 15, which is
    // "-1 month" to "Today".
    switch (state) {
    case kCustomState:
        return std::nullopt;
    case 2:
        return std::pair(7, 15);
    case 3:
        return std::pair(9, 15);
    case 4:
        return std::pair(10, 15);
    case 5:
        return std::pair(14, 15);
    case 6:
        return std::pair(15, 15);
    case 7:
        return std::pair(15, 16);
    case 8:
        return std::pair(15, 20);
    case 9:
        return std::pair(15, 21);
    case 10:
        return std::pair(15, 23);
    default:
        return std::pair(TimeFilterRange::kFirstStop, TimeFilterRange::kLastStop);
    }
}

} // namespace

const QList<TimeFilterRange::Stop>& TimeFilterRange::dateLabels()
{
    // The position in this list is the stop number, used by the presets and by the stored knobs.
    // Inserting or moving an entry changes the meaning of both, and the last index must stay
    // kLastStop.
    static const QList<Stop> stops{
        {QStringLiteral("Past"), -1000000},   {QStringLiteral("-1 year"), -365},   {QStringLiteral("-9 months"), -270},
        {QStringLiteral("-6 months"), -180},  {QStringLiteral("-4 months"), -120}, {QStringLiteral("-3 months"), -90},
        {QStringLiteral("-2 months"), -60},   {QStringLiteral("-1 month"), -30},   {QStringLiteral("-3 weeks"), -21},
        {QStringLiteral("-2 weeks"), -14},    {QStringLiteral("-1 week"), -7},     {QStringLiteral("-5 days"), -5},
        {QStringLiteral("-3 days"), -3},      {QStringLiteral("-2 days"), -2},     {QStringLiteral("Yesterday"), -1},
        {QStringLiteral("Today"), 0},         {QStringLiteral("Tomorrow"), 1},     {QStringLiteral("+2 days"), 2},
        {QStringLiteral("+3 day"), 3},        {QStringLiteral("+5 day"), 5},       {QStringLiteral("+1 week"), 8},
        {QStringLiteral("+2 weeks"), 14},     {QStringLiteral("+3 weeks"), 21},    {QStringLiteral("+1 month"), 30},
        {QStringLiteral("+2 months"), 60},    {QStringLiteral("+3 months"), 90},   {QStringLiteral("+4 months"), 120},
        {QStringLiteral("+6 months"), 180},   {QStringLiteral("+9 months"), 270},  {QStringLiteral("+1 year"), 365},
        {QStringLiteral("Future"), 1000000},
    };
    return stops;
}

TimeFilterRange::TimeFilterRange(UserDefaults& defaults, const Clock& clock, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_clock(clock)
{
    // Clamped while still 64 bits wide, so that an outsized stored number cannot wrap when
    // narrowed to int.
    m_lo = int(std::clamp<qint64>(defaults.integerValue(kLoKnobKey), kFirstStop, kLastStop));
    const qint64 storedHi = defaults.integerValue(kHiKnobKey);
    // A stored value of zero or less is not taken, and the high stop stays at kLastStop.
    if (storedHi > 0)
        m_hi = int(std::min<qint64>(storedHi, kLastStop));
    // Stored stops that cross are brought together at the low one: 20 and 10 become 20 and 20.
    if (m_hi < m_lo)
        m_hi = m_lo;
    updateDates();
    updateTimeFilterState();
    // Connected last, so the state written just above does not come back through followState
    // during construction.
    connect(&defaults, &UserDefaults::valueChanged, this, &TimeFilterRange::followState);
}

QStringList TimeFilterRange::rangeLabels() const
{
    const QString low = dateLabels().at(m_lo).label;
    const QString high = dateLabels().at(m_hi).label;
    // A range of one stop shows a single label in the middle: both knobs at 15 give an empty text,
    // "Today" and an empty text.
    if (low == high)
        return {QString(), low, QString()};
    return {low, QStringLiteral("(Time Filter)"), high};
}

void TimeFilterRange::selectCustom(int state)
{
    m_defaults.setValue(ItemFilter::kTimeFilterState, state);
}

void TimeFilterRange::reset()
{
    // The stops change before the state is written, so followState, on hearing of state 0, finds
    // them already at the whole range and does not report.
    m_lo = kFirstStop;
    m_hi = kLastStop;
    m_defaults.setValue(kLoKnobKey, m_lo);
    m_defaults.setValue(kHiKnobKey, m_hi);
    m_defaults.setValue(ItemFilter::kTimeFilterState, 0);
    updateDates();
    Q_EMIT stopsChanged();
}

void TimeFilterRange::setLoStop(int stop)
{
    // The other knob is the limit: with the high stop at 15, asking for 20 gives 15.
    m_lo = std::clamp(stop, kFirstStop, m_hi);
    updateTimeFilterState();
    Q_EMIT stopsChanged();
    Q_EMIT changedLoValue();
}

void TimeFilterRange::setHiStop(int stop)
{
    m_hi = std::clamp(stop, m_lo, kLastStop);
    updateTimeFilterState();
    Q_EMIT stopsChanged();
    Q_EMIT changedHiValue();
}

void TimeFilterRange::loKnobReleased()
{
    // Stored on release and not in setLoStop, so a drag does not write the knob's position at each
    // step.
    m_defaults.setValue(kLoKnobKey, m_lo);
    reportDates();
}

void TimeFilterRange::hiKnobReleased()
{
    m_defaults.setValue(kHiKnobKey, m_hi);
    reportDates();
}

void TimeFilterRange::reportDates()
{
    updateDates();
    Q_EMIT changedFilterState();
}

void TimeFilterRange::followState(const QString& key)
{
    if (key != ItemFilter::kTimeFilterState)
        return;
    const auto stops = stopsForState(m_defaults.integerValue(ItemFilter::kTimeFilterState));
    // This also ends the round trip of the class's own writes: state 1 has no stops, and state 0
    // is written only when the stops already span the whole range.
    if (!stops || (m_lo == stops->first && m_hi == stops->second))
        return;
    m_lo = stops->first;
    m_hi = stops->second;
    // At this signal the stops are new but the dates are still the old ones; reportDates renews
    // them before it emits changedFilterState.
    Q_EMIT stopsChanged();
    reportDates();
}

QDateTime TimeFilterRange::today() const
{
    // Converted to local time before the date is taken, since near midnight the UTC date can be a
    // different day.
    return m_clock.now().toLocalTime().date().startOfDay();
}

// Whole calendar days from the start of today, so that a bound stays on local midnight when a
// daylight-saving change lies in between.
void TimeFilterRange::updateDates()
{
    const QDate day = today().date();
    m_min = m_lo == kFirstStop ? Utils::distantPast() : day.addDays(dateLabels().at(m_lo).days).startOfDay();
    // One day more than the stop, because the range includes the whole of its last day. With today
    // 10 June and stops 14 and 15, the range runs from 9 June 00:00 to 11 June 00:00.
    m_max = m_hi == kLastStop ? Utils::distantFuture() : day.addDays(dateLabels().at(m_hi).days + 1).startOfDay();
}

void TimeFilterRange::updateTimeFilterState()
{
    // Knobs that land on a preset's stops still count as custom: 7 and 15 give state 1, not 2.
    const int state = m_lo == kFirstStop && m_hi == kLastStop ? 0 : kCustomState;
    m_defaults.setValue(ItemFilter::kTimeFilterState, state);
}
