/*
 * Pins down the date helpers in Utils: the UTC protocol text, relative and duration texts, warning
 * colours, comparison with all-day flags, and calendar arithmetic. Helpers that depend on the
 * present moment mostly receive an explicit now, which keeps the expected texts independent of the
 * clock. Tests about a particular zone install a ScopedTimeZone before they build local dates,
 * because those dates are interpreted in the zone then in force. Expected instants around clock
 * changes are given in UTC, where no hour is skipped or repeated.
 */
#include "model/Utils.h"
#include "tests/support/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <ctime>

namespace {

// Without a time spec QDateTime means local time, so call this only after any ScopedTimeZone has
// been set up.
QDateTime local(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

// Names the same instant in every zone, which makes it the fixed reference for conversions.
QDateTime utc(int year, int month, int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// The list includes half-hour offsets (St. John's, Kolkata) and both ends of the range. Noon UTC
// on 1 January is already 02:00 on 2 January in Kiritimati, so a formatter using local time would
// get even the date wrong.
const char* const kZones[] = {"UTC", "Europe/Berlin", "America/Los_Angeles", "America/St_Johns", "Asia/Kolkata",
                              "Pacific/Kiritimati", "Pacific/Pago_Pago"};

TEST(UtilsDates, ProtocolTextIsUtcWhateverTheLocalZone)
{
    const QDateTime noon = utc(2018, 1, 1, 12, 0);
    for (const char* zone : kZones) {
        SCOPED_TRACE(zone);
        // Declared inside the loop, so each zone lasts for one iteration and the formatter is
        // obtained under it.
        ScopedTimeZone tz(zone);
        const Utils::DateFormatter& formatter = Utils::dateFormatter();
        EXPECT_EQ(formatter.stringFromDate(noon), QStringLiteral("2018-01-01T12:00:00"));
        EXPECT_EQ(formatter.stringFromDate(noon.toLocalTime()), QStringLiteral("2018-01-01T12:00:00"));
        // Milliseconds are cut off, not rounded: 12:00:00.750 is still written as 12:00:00.
        EXPECT_EQ(formatter.stringFromDate(noon.addMSecs(750)), QStringLiteral("2018-01-01T12:00:00"));

        const QDateTime parsed = formatter.dateFromString(QStringLiteral("2018-01-01T12:00:00"));
        ASSERT_TRUE(parsed.isValid());
        // Comparing milliseconds since the epoch checks the instant itself, whatever time spec the
        // parsed value carries.
        EXPECT_EQ(parsed.toMSecsSinceEpoch(), noon.toMSecsSinceEpoch());
    }
}

TEST(UtilsDates, ProtocolTextOfALocalDaylightSavingGapStillParses)
{
    ScopedTimeZone tz("Europe/Berlin");
    // 02:30 does not exist in Berlin on that night; the text is UTC, so it names a real instant.
    const QDateTime parsed = Utils::dateFormatter().dateFromString(QStringLiteral("2018-03-25T02:30:00"));
    // Reading the text as local time and relabelling it afterwards would hit the skipped hour and
    // give an invalid or shifted time.
    ASSERT_TRUE(parsed.isValid());
    EXPECT_EQ(parsed.toMSecsSinceEpoch(), utc(2018, 3, 25, 2, 30).toMSecsSinceEpoch());
}

TEST(UtilsDates, ProtocolTextRefusesOtherForms)
{
    // Checking the length is not enough: "2018-1-01T12:00:00Z" has the same 19 characters as a
    // valid text. Nor is checking the shape, since 30 February has the right form but is no date.
    const QString texts[] = {QString(), QStringLiteral("2018-01-01T12:00:00Z"), QStringLiteral("2018-01-01 12:00:00"),
                             QStringLiteral("2018-01-01T12:00:00.5"), QStringLiteral("2018-13-01T12:00:00"),
                             QStringLiteral("2018-01-01T25:00:00"), QStringLiteral("1514808000"),
                             QStringLiteral("2018-02-30T12:00:00"), QStringLiteral("2018-1-01T12:00:00Z"),
                             QStringLiteral("2018-01-01T12:00:0x"), QStringLiteral("2018/01/01T12:00:00")};
    for (const QString& text : texts)
        EXPECT_FALSE(Utils::dateFormatter().dateFromString(text).isValid()) << text.toStdString();
    EXPECT_TRUE(Utils::dateFormatter().stringFromDate(QDateTime()).isEmpty());
}

TEST(UtilsDates, TimeUntilTexts)
{
    // Ten in the morning keeps the case five hours ahead on the same calendar day, where the
    // answer is in hours and not in days.
    const QDateTime now = local(2018, 6, 15, 10, 0);
    struct Case
    {
        QDateTime date;
        const char* expected;
    };
    // Counts are cut to whole units: 34 days / 7 gives 4w, and from 35 days on months of 30 days
    // apply, so 359 / 30 gives 11m. Twelve months read as 1y, yet 390 days go back to 13m; at 720
    // days, 24 months, the text becomes 2y, and 750 days still give 2y. Less than a minute ahead
    // already counts as due.
    const Case cases[] = {
        {now.addSecs(30 * 60), "soon"},
        {now.addSecs(30), "due"},
        {now.addSecs(5 * 3600 + 60), "5h"},
        {now.addSecs(-3600), "due"},
        {now.addDays(-1), "due"},
        {now.addDays(1), "1d"},
        {now.addDays(6), "6d"},
        {now.addDays(7), "1w"},
        {now.addDays(34), "4w"},
        {now.addDays(35), "1m"},
        {now.addDays(359), "11m"},
        {now.addDays(360), "1y"},
        {now.addDays(390), "13m"},
        {now.addDays(720), "2y"},
        {now.addDays(719), "23m"},
        {now.addDays(749), "2y"},
        {now.addDays(750), "2y"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::timeUntil(c.date, now), QLatin1String(c.expected)) << c.date.toString().toStdString();
    EXPECT_TRUE(Utils::timeUntil(QDateTime(), now).isNull());
}

TEST(UtilsDates, TimeUntilCountsCalendarDaysNotHours)
{
    // Only six minutes separate the two times, but midnight lies between them, so the answer is
    // one day and not "soon".
    const QDateTime lateEvening = local(2018, 6, 15, 23, 55);
    EXPECT_EQ(Utils::timeUntil(local(2018, 6, 16, 0, 1), lateEvening), QStringLiteral("1d"));
}

TEST(UtilsDates, WarningColours)
{
    // The colours follow the steps of timeUntil: red where it says due, orange later the same day,
    // yellow for days, green for weeks, and blue from 35 days on or without a date.
    const QDateTime now = local(2018, 6, 15, 10, 0);
    EXPECT_EQ(Utils::warningcolorForDate(QDateTime(), now), Utils::systemBlueColor());
    EXPECT_EQ(Utils::warningcolorForDate(now.addDays(-1), now), Utils::systemRedColor());
    EXPECT_EQ(Utils::warningcolorForDate(now.addSecs(30), now), Utils::systemRedColor());
    EXPECT_EQ(Utils::warningcolorForDate(now.addSecs(5 * 60), now), Utils::systemOrangeColor());
    EXPECT_EQ(Utils::warningcolorForDate(now.addSecs(3 * 3600), now), Utils::systemOrangeColor());
    EXPECT_EQ(Utils::warningcolorForDate(now.addDays(3), now), Utils::systemYellowColor());
    EXPECT_EQ(Utils::warningcolorForDate(now.addDays(34), now), Utils::systemGreenColor());
    EXPECT_EQ(Utils::warningcolorForDate(now.addDays(35), now), Utils::systemBlueColor());
}

TEST(UtilsDates, CompareHonoursAllDayFlagsAndAbsentDates)
{
    const QDateTime morning = local(2018, 6, 15, 9, 30);
    const QDateTime evening = local(2018, 6, 15, 17, 0);
    // Lies half a second after the epoch, so the test for an absent date has to ignore the
    // fraction.
    const QDateTime epochHalfSecond = QDateTime::fromMSecsSinceEpoch(500, Qt::UTC);
    // Signed 32-bit seconds end in January 2038; a date beyond that must still count as present.
    const QDateTime far = local(2040, 1, 1, 8, 0);
    struct Case
    {
        QDateTime first;
        bool firstAllDay;
        QDateTime second;
        bool secondAllDay;
        // A weak ordering fits because different values can rank alike: 09:30:10 and 09:30:50 are
        // equivalent without being equal.
        std::weak_ordering expected;
        const char* name;
    };
    // An all-day date counts as midnight of its day, so 17:00 marked all-day comes before 09:30.
    // Absent dates sort last, and between two absent dates the all-day flags make no difference.
    const Case cases[] = {
        {morning, false, evening, false, std::weak_ordering::less, "times of one day"},
        {morning, true, evening, true, std::weak_ordering::equivalent, "both all-day"},
        {morning, true, evening, false, std::weak_ordering::less, "first all-day is midnight"},
        {morning, false, evening, true, std::weak_ordering::greater, "second all-day is midnight"},
        {local(2018, 6, 15, 9, 30, 10), false, local(2018, 6, 15, 9, 30, 50), false, std::weak_ordering::equivalent,
         "seconds ignored"},
        {QDateTime(), false, morning, false, std::weak_ordering::greater, "undated after dated"},
        {morning, false, QDateTime(), false, std::weak_ordering::less, "dated before undated"},
        {QDateTime(), false, QDateTime(), true, std::weak_ordering::equivalent, "both undated"},
        {epochHalfSecond, false, morning, false, std::weak_ordering::greater, "epoch counts as absent"},
        {far, false, QDateTime(), false, std::weak_ordering::less, "2040 is present"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Utils::compare(c.first, c.firstAllDay, c.second, c.secondAllDay) == c.expected) << c.name;
}

TEST(UtilsDates, DayArithmeticAcrossDaylightSavingChanges)
{
    ScopedTimeZone tz("Europe/Berlin");
    // A 23-hour day still counts as one calendar day.
    EXPECT_EQ(Utils::daysFromDate(local(2018, 3, 24, 23, 0), local(2018, 3, 25, 23, 0)), 1);
    // Calendar dates are subtracted, not hours: about 45 hours lie between these times, yet the
    // result is one day back. The next case spans over 21 hours within one date and gives 0.
    EXPECT_EQ(Utils::daysFromDate(local(2018, 3, 25, 23, 0), local(2018, 3, 24, 1, 0)), -1);
    EXPECT_EQ(Utils::daysFromDate(local(2018, 3, 25, 23, 0), local(2018, 3, 25, 0, 30)), 0);

    // An hour that the clock skips moves forward like a wall clock does.
    EXPECT_EQ(Utils::addHour(2, local(2018, 3, 25, 10, 0)).toUTC(), utc(2018, 3, 25, 1, 0));
    // Stripping seconds inside the repeated hour keeps the instant's own side of the fold.
    const QDateTime secondPass = utc(2018, 10, 28, 1, 30, 45).toLocalTime();
    // Both 00:30:45 and 01:30:45 UTC read as 02:30:45 on Berlin clocks that night. Rebuilding the
    // value from its local date and time alone would merge the two passes and move one of them by
    // an hour.
    EXPECT_EQ(Utils::stripSeconds(secondPass).toUTC(), utc(2018, 10, 28, 1, 30));
    const QDateTime firstPass = utc(2018, 10, 28, 0, 30, 45).toLocalTime();
    EXPECT_EQ(Utils::stripSeconds(firstPass).toUTC(), utc(2018, 10, 28, 0, 30));
}

TEST(UtilsDates, StartOfDayWhereMidnightIsSkipped)
{
    ScopedTimeZone tz("America/Sao_Paulo");
    // Clocks jumped from 00:00 to 01:00 on this day.
    const QDateTime noon = local(2018, 11, 4, 12, 0);
    // Setting the time to 00:00 would name a moment that does not exist on this day, so the day's
    // first valid time, 01:00, is expected.
    const QDateTime start = Utils::stripTimeOfDay(noon);
    ASSERT_TRUE(start.isValid());
    EXPECT_EQ(start.date(), QDate(2018, 11, 4));
    EXPECT_EQ(start.time(), QTime(1, 0));
    EXPECT_EQ(Utils::beginningOfDay(noon), start);
}

TEST(UtilsDates, DayHelpers)
{
    const QDateTime date = local(2018, 6, 15, 14, 37, 21);
    EXPECT_EQ(Utils::stripTimeOfDay(date), local(2018, 6, 15, 0, 0));
    // The end of the day is the last whole second; the expected value has no milliseconds, and
    // QDateTime equality would notice any.
    EXPECT_EQ(Utils::endOfDay(date), local(2018, 6, 15, 23, 59, 59));
    EXPECT_EQ(Utils::stripSeconds(date), local(2018, 6, 15, 14, 37));
    // The hour is set within the day, not added to the time: 14:37:21 with 9 becomes 09:00, not
    // 23:37.
    EXPECT_EQ(Utils::addHour(9, date), local(2018, 6, 15, 9, 0));
    EXPECT_EQ(Utils::convertDate(date, 18), local(2018, 6, 15, 18, 0));
    EXPECT_EQ(Utils::update(date, 8, 5, 3), local(2018, 6, 15, 8, 5, 3));
    // An hour past 23 runs over into the next day: 25 on the 15th is 01:00 on the 16th.
    EXPECT_EQ(Utils::update(date, 25, 0, 0), local(2018, 6, 16, 1, 0));
    // Adding years also drops the time of day, and 29 February falls back to the 28th when the
    // target year is not a leap year.
    EXPECT_EQ(Utils::addYear(2, date), local(2020, 6, 15, 0, 0));
    EXPECT_EQ(Utils::addYear(1, local(2020, 2, 29, 10, 0)), local(2021, 2, 28, 0, 0));

    // Differences are cut toward zero: minus 90 minutes is -1 hour, not -2, and 119 seconds are
    // one minute.
    EXPECT_EQ(Utils::hoursFromDate(date, date.addSecs(-90 * 60)), -1);
    EXPECT_EQ(Utils::minutesFromDate(date, date.addSecs(119)), 1);

    // Numbering starts with Sunday as 1, unlike QDate::dayOfWeek(), where Monday is 1 and Sunday
    // is 7.
    EXPECT_EQ(Utils::dayOfTheWeek(local(2018, 1, 7, 12, 0)), 1); // Sunday
    EXPECT_EQ(Utils::dayOfTheWeek(local(2018, 1, 8, 12, 0)), 2); // Monday
    EXPECT_EQ(Utils::dayOfTheWeek(local(2018, 1, 6, 12, 0)), 7); // Saturday
    EXPECT_TRUE(Utils::dateIsWeekend(local(2018, 1, 6, 12, 0)));
    EXPECT_TRUE(Utils::dateIsWeekend(local(2018, 1, 7, 12, 0)));
    EXPECT_FALSE(Utils::dateIsWeekend(local(2018, 1, 8, 12, 0)));
}

TEST(UtilsDates, ItemIsRecurrentNeedsDueDateAndFrequency)
{
    const QDateTime due = local(2018, 6, 15, 9, 0);
    EXPECT_TRUE(Utils::itemIsRecurrent(due, QStringLiteral("Daily")));
    EXPECT_FALSE(Utils::itemIsRecurrent(QDateTime(), QStringLiteral("Daily")));
    // The word "Never" is a stored frequency that means no recurrence, so testing for an empty
    // text alone would not do.
    EXPECT_FALSE(Utils::itemIsRecurrent(due, QStringLiteral("Never")));
    EXPECT_FALSE(Utils::itemIsRecurrent(due, QString()));
}

TEST(UtilsDates, RelativeTexts)
{
    const QDateTime now = local(2018, 6, 15, 10, 0);
    struct Case
    {
        QDateTime date;
        bool allDay;
        const char* expected;
    };
    // Hours are shown beside a single day but not at 12 days, and remaining minutes are dropped: 1
    // day, 2 hours and 10 minutes reads "in 1 day and ~ 2 hours". An all-day date ignores the
    // hour, so five hours ago is still "today".
    const Case cases[] = {
        {now.addDays(-3), false, "3 days ago"},
        {now.addSecs(86400 + 2 * 3600 + 600), false, "in 1 day and ~ 2 hours"},
        {now.addSecs(-(90 * 60)), false, "~ 1 hour ago"},
        {now.addSecs(-(5 * 3600)), true, "today"},
        {now.addDays(-12).addSecs(-3 * 3600), false, "12 days ago"},
        {now.addDays(2), true, "in 2 days"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::dateToTextDelta(c.date, c.allDay, now), QLatin1String(c.expected));
    EXPECT_TRUE(Utils::dateToTextDelta(QDateTime(), false, now).isNull());
}

TEST(UtilsDates, DurationTexts)
{
    struct Case
    {
        quint64 seconds;
        bool shortStyle;
        const char* expected;
    };
    // Only the largest unit is shown and the remainder is cut: 7199 seconds are 1 hour, 172799 are
    // 1 day. The singular is used for exactly one. In short style days are a bare number, so
    // 172800 gives "2" without a letter.
    const Case cases[] = {
        {0, true, "0s"},           {1, false, "1 second"},    {59, false, "59 seconds"},
        {90, false, "1 minute"},   {120, false, "2 minutes"}, {3599, true, "59m"},
        {7199, false, "1 hour"},   {7200, false, "2 hours"},  {86399, true, "23h"},
        {86400, false, "1 day"},   {172799, false, "1 day"},  {172800, false, "2 days"},
        {172800, true, "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utils::secondsToText(c.seconds, c.shortStyle), QLatin1String(c.expected)) << c.seconds;
}

TEST(UtilsDates, DateTextMarksAllDay)
{
    const QDateTime date = local(2018, 6, 15, 14, 5);
    // Two spaces separate the year from the all-day mark, and the time is left out.
    EXPECT_TRUE(Utils::dateToText(date, true).endsWith(QStringLiteral("2018  All Day")));
    EXPECT_FALSE(Utils::dateToText(date, false).contains(QStringLiteral("All Day")));
    // Finding "2:05" for 14:05 shows a 12-hour clock, since the text "14:05" does not contain it.
    EXPECT_TRUE(Utils::dateToText(date, false).contains(QStringLiteral("2:05")));
    EXPECT_TRUE(Utils::dateToText(QDateTime(), false).isNull());
}

TEST(UtilsDates, TodayStaysFixed)
{
    // Separate calls must agree exactly, which a fresh reading of the clock on each call would not
    // guarantee.
    EXPECT_EQ(Utils::today(), Utils::today());
    EXPECT_EQ(Utils::todayWithTimeZone().time().second(), 0);
    EXPECT_EQ(Utils::todayWithTimeZone(), Utils::todayWithTimeZone());
}

} // namespace
