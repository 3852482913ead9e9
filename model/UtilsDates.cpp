/*
 * Turns instants into the local days, labels and colours shown to the user, and writes and reads
 * date text kept in UTC. Calendar work converts a date to local time first, and functions that set
 * a time of day end in localDateTime, directly or through dayAtSeconds, so hour overflow and
 * daylight-saving gaps are handled in one place. Labels and colours rest on daysFromDate, which
 * counts calendar days, and on the hour and minute counts, which measure elapsed time. For an
 * invalid date, functions that return a date or a text give an invalid or empty one.
 */
#include "model/Utils.h"

#include <QLocale>

namespace {

constexpr qint64 kSecondsPerDay = 86400;

QDateTime localDateTime(const QDate& day, const QTime& time)
{
    QDateTime result(day, time);
    if (result.isValid())
        return result;
    // The time falls into a daylight-saving gap: read it with the offset in force before the
    // gap, which moves it forward by the gap's length (02:30 becomes 03:30).
    const int offsetBefore = day.startOfDay().offsetFromUtc();
    // With an offset of +1 h before the gap, 02:30 is taken as 01:30 UTC; the zone is then already
    // at +2 h, so toLocalTime gives 03:30.
    return QDateTime(day, time, Qt::UTC).addSecs(-offsetBefore).toLocalTime();
}

// The local day of the date moved on by the given seconds from its midnight (hours past 23
// roll over into the following days).
QDateTime dayAtSeconds(const QDateTime& date, qint64 seconds)
{
    qint64 days = seconds / kSecondsPerDay;
    qint64 rest = seconds % kSecondsPerDay;
    // Division rounds toward zero, so a negative remainder has to borrow a day: -3600 gives 0 days
    // and rest -3600, corrected to -1 and 82800, which is 23:00 on the day before.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    const QDate day = date.toLocalTime().date().addDays(days);
    // The time is set on the clock rather than added to midnight, so hour 9 stays 09:00 on a day
    // of 23 or 25 hours.
    return localDateTime(day, QTime::fromMSecsSinceStartOfDay(int(rest * 1000)));
}

// The number the `count` decimal digits at `from` spell, or -1 when one of them is no digit.
int digitsAt(const QString& text, qsizetype from, int count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        // The caller must make sure that from + count stays within the text; dateFromString does
        // so with its length check.
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace

// The text carries no zone mark and no milliseconds. It is UTC by agreement with dateFromString,
// which reads the same layout back.
QString Utils::DateFormatter::stringFromDate(const QDateTime& date) const
{
    if (!date.isValid())
        return QString();
    return date.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

// Accepts just the 19-character layout of stringFromDate; a trailing zone letter or fractional
// seconds change the length and give an invalid date.
QDateTime Utils::DateFormatter::dateFromString(const QString& text) const
{
    // Read field by field (every server date passes here) and joined in UTC, so that a time that
    // does not exist in the local zone (a daylight-saving gap) still reads as the instant the
    // text names.
    if (text.size() != 19 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-')
        || text.at(10) != QLatin1Char('T') || text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return QDateTime();
    const int year = digitsAt(text, 0, 4);
    const int month = digitsAt(text, 5, 2);
    const int day = digitsAt(text, 8, 2);
    const int hour = digitsAt(text, 11, 2);
    const int minute = digitsAt(text, 14, 2);
    const int second = digitsAt(text, 17, 2);
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0)
        return QDateTime();
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    // Digits alone would still allow month 13 or 30 February; QDate and QTime turn those down.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

const Utils::DateFormatter& Utils::dateFormatter()
{
    static const DateFormatter formatter;
    return formatter;
}

// The comparison with Never is exact, capitals included, so another spelling counts as a
// frequency.
bool Utils::itemIsRecurrent(const QDateTime& dueDate, const QString& frequency)
{
    return dueDate.isValid() && !frequency.isEmpty() && frequency != QLatin1String("Never");
}

QString Utils::timeUntil(const QDateTime& date, const QDateTime& now)
{
    if (!date.isValid())
        return QString();
    // These are calendar days, so at 23:30 a date at 00:30 tomorrow reads 1d, not 1h.
    const qint64 days = daysFromDate(now, date);
    if (days < 0)
        return QStringLiteral("due");
    if (days == 0) {
        const qint64 hours = hoursFromDate(now, date);
        if (hours > 0)
            return QStringLiteral("%1h").arg(hours);
        // Hours round toward zero, so this point is reached both in the last hour before the date
        // and after it has passed. The minutes tell the two apart; less than one full minute left
        // reads as due.
        return minutesFromDate(now, date) > 0 ? QStringLiteral("soon") : QStringLiteral("due");
    }
    if (days <= 6)
        return QStringLiteral("%1d").arg(days);
    if (days <= 34)
        return QStringLiteral("%1w").arg(days / 7);
    if (days <= 749) {
        const qint64 months = days / 30;
        // A month counts as 30 days: 45 days read 1m and 400 days 13m. Whole multiples of twelve
        // fall through to the years, so 365 days (12 months) read 1y.
        if (months % 12 != 0)
            return QStringLiteral("%1m").arg(months);
    }
    return QStringLiteral("%1y").arg(days / 360);
}

// Shares the day limits 6 and 34 with timeUntil, so the colour changes where the label goes from
// days to weeks and from weeks to months. Change both together.
QColor Utils::warningcolorForDate(const QDateTime& date, const QDateTime& now)
{
    if (!date.isValid())
        return systemBlueColor();
    const qint64 days = daysFromDate(now, date);
    if (days < 0)
        return systemRedColor();
    if (days == 0) {
        // Today stays orange while at least one full minute is left, then turns red like the days
        // before.
        if (hoursFromDate(now, date) >= 1 || minutesFromDate(now, date) >= 1)
            return systemOrangeColor();
        return systemRedColor();
    }
    if (days <= 6)
        return systemYellowColor();
    if (days <= 34)
        return systemGreenColor();
    return systemBlueColor();
}

QDateTime Utils::today()
{
    // Taken once, at the first call; later calls return the same instant for as long as the
    // program runs.
    static const QDateTime firstUse = QDateTime::currentDateTime();
    return firstUse;
}

QDateTime Utils::todayWithTimeZone()
{
    static const QDateTime firstUse = stripSeconds(QDateTime::currentDateTime());
    return firstUse;
}

QDateTime Utils::beginningOfDay(const QDateTime& date)
{
    return stripTimeOfDay(date);
}

QDateTime Utils::endOfDay(const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    // The last whole second of the day, without milliseconds, so 23:59:59.500 lies after it.
    return localDateTime(date.toLocalTime().date(), QTime(23, 59, 59));
}

QDateTime Utils::stripTimeOfDay(const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    // startOfDay copes with zones whose midnight is skipped by a daylight-saving change.
    return date.toLocalTime().date().startOfDay();
}

QDateTime Utils::stripSeconds(const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    // Moving the instant back keeps the right side of a daylight-saving fold.
    const QDateTime local = date.toLocalTime();
    const QTime time = local.time();
    // For 12:34:56.789 this subtracts 56789 ms and lands on 12:34:00.000.
    return local.addMSecs(-(qint64(time.second()) * 1000 + time.msec()));
}

// The hours count from local midnight and the date's own time is dropped. Hour 25 gives 01:00 on
// the next day, -1 gives 23:00 on the day before.
QDateTime Utils::addHour(int hour, const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    return dayAtSeconds(date, qint64(hour) * 3600);
}

QDateTime Utils::convertDate(const QDateTime& date, int sharpHour)
{
    return addHour(sharpHour, date);
}

// The time of day is dropped: the result is the start of the local day. 29 February becomes 28
// February when the target year is no leap year.
QDateTime Utils::addYear(int years, const QDateTime& date)
{
    if (!date.isValid())
        return QDateTime();
    return date.toLocalTime().date().addYears(years).startOfDay();
}

// The fields are summed, so values beyond their usual range carry over: hour 9 with minute 90
// gives 10:30.
QDateTime Utils::update(const QDateTime& date, int hour, int minute, int second)
{
    if (!date.isValid())
        return QDateTime();
    return dayAtSeconds(date, qint64(hour) * 3600 + qint64(minute) * 60 + second);
}

// A zero timestamp counts as no date, and so does any instant before 1970.
bool Utils::isAbsentDate(const QDateTime& date)
{
    return !date.isValid() || date.toMSecsSinceEpoch() < 1000;
}

std::weak_ordering Utils::compare(const QDateTime& first, bool firstAllDay, const QDateTime& second,
                                  bool secondAllDay)
{
    const bool firstAbsent = isAbsentDate(first);
    const bool secondAbsent = isAbsentDate(second);
    // Absent dates sort after present ones, and two absent dates are equivalent.
    if (secondAbsent)
        return firstAbsent ? std::weak_ordering::equivalent : std::weak_ordering::less;
    if (firstAbsent)
        return std::weak_ordering::greater;

    // Seconds do not count: 10:00:05 and 10:00:50 are equivalent. An all-day date is taken at the
    // start of its day, so it sorts before a timed one later that day.
    QDateTime a = stripSeconds(first);
    QDateTime b = stripSeconds(second);
    if (firstAllDay)
        a = stripTimeOfDay(a);
    if (secondAllDay)
        b = stripTimeOfDay(b);
    return a.toMSecsSinceEpoch() <=> b.toMSecsSinceEpoch();
}

// Counts calendar days, not spans of 24 hours: 23:59 to 00:01 is 1. The result is negative when
// the second date lies on an earlier day.
qint64 Utils::daysFromDate(const QDateTime& from, const QDateTime& to)
{
    if (!from.isValid() || !to.isValid())
        return 0;
    return from.toLocalTime().date().daysTo(to.toLocalTime().date());
}

qint64 Utils::daysBetweenDate(const QDateTime& from, const QDateTime& to)
{
    return daysFromDate(from, to);
}

// Rounds toward zero, so 59 minutes in either direction give 0.
qint64 Utils::hoursFromDate(const QDateTime& from, const QDateTime& to)
{
    return from.msecsTo(to) / (3600 * 1000);
}

qint64 Utils::minutesFromDate(const QDateTime& from, const QDateTime& to)
{
    return from.msecsTo(to) / (60 * 1000);
}

int Utils::dayOfTheWeek(const QDateTime& date)
{
    // Qt counts Monday 1 .. Sunday 7; the program counts Sunday 1 .. Saturday 7.
    return date.toLocalTime().date().dayOfWeek() % 7 + 1;
}

bool Utils::dateIsWeekend(const QDateTime& date)
{
    const int weekday = dayOfTheWeek(date);
    return weekday == 1 || weekday == 7;
}

QString Utils::dateToText(const QDateTime& date, bool isAllDay)
{
    if (!date.isValid())
        return QString();
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    QString text = locale.toString(local.date(), QLocale::LongFormat);
    if (isAllDay)
        text += QStringLiteral("  All Day");
    else
        text += QLatin1Char(' ') + locale.toString(local.time(), QLocale::ShortFormat);
    return text;
}

QString Utils::dateToTextDelta(const QDateTime& date, bool isAllDay, const QDateTime& now)
{
    if (!date.isValid())
        return QString();
    const qint64 delta = date.msecsTo(now) / 1000; // positive for a past date
    const qint64 seconds = qAbs(delta);
    if (isAllDay && seconds < kSecondsPerDay)
        return QStringLiteral("today");

    QString text;
    if (seconds >= 2 * kSecondsPerDay)
        text = QStringLiteral("%1 days").arg(seconds / kSecondsPerDay);
    else if (seconds >= kSecondsPerDay)
        text = QStringLiteral("1 day");

    // Hours are added below ten days, and only if a full hour remains: 100000 s in the past is one
    // day with 13600 s over, which reads "1 day and ~ 3 hours ago".
    if (!isAllDay && seconds < 10 * kSecondsPerDay) {
        const qint64 rest = seconds % kSecondsPerDay;
        if (rest >= 3600) {
            if (seconds >= kSecondsPerDay)
                text += QStringLiteral(" and ");
            text += rest < 7200 ? QStringLiteral("~ 1 hour") : QStringLiteral("~ %1 hours").arg(rest / 3600);
        }
    }
    return delta > 0 ? text + QStringLiteral(" ago") : QStringLiteral("in ") + text;
}

QString Utils::secondsToText(quint64 seconds, bool shortStyle)
{
    struct Unit
    {
        quint64 length;
        const char* shortSuffix;
        const char* singular;
        const char* plural;
    };
    static const Unit units[] = {
        {86400, "", "day", "days"},
        {3600, "h", "hour", "hours"},
        {60, "m", "minute", "minutes"},
        {1, "s", "second", "seconds"},
    };
    // The units must run from longest to shortest: the first one that fits is used and the
    // remainder dropped, so 7300 s read 2h or 2 hours.
    for (const Unit& unit : units) {
        // The second condition lets 0 seconds through to the last unit, so the loop is sure to
        // return.
        if (seconds < unit.length && unit.length > 1)
            continue;
        const quint64 count = seconds / unit.length;
        if (shortStyle)
            return QString::number(count) + QLatin1String(unit.shortSuffix);
        const bool single = seconds < 2 * unit.length;
        return QStringLiteral("%1 %2").arg(count).arg(QLatin1String(single ? unit.singular : unit.plural));
    }
    Q_UNREACHABLE();
}
