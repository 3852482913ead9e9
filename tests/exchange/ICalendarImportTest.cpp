/*
 * Calendar files are turned into projects of open to-dos, and these tests check that on three
 * levels: the mapping from priority to quadrant, read() on bytes in memory, and importFile() on
 * data files. The results have opposite senses: read() returns the project and nothing on failure,
 * while importFile() hands the project to a sink and returns a status text only on failure. Each
 * test uses its own sink, so the number of projects in it counts that test's imports alone.
 */
#include "ExchangeTestSupport.h"

#include "exchange/ICalendarImporter.h"

#include <gtest/gtest.h>

using exchangetest::dataPath;
using exchangetest::readData;
using exchangetest::RecordingImportSink;

namespace {

// Wraps the body in a minimal calendar. The body has to be made of whole lines that end in CR LF,
// because the closing line is appended directly behind it. Another version gives a calendar that
// must be refused.
QByteArray calendar(const QByteArray& body, const QByteArray& version = "2.0")
{
    return "BEGIN:VCALENDAR\r\nVERSION:" + version + "\r\nPRODID:-//Test//EN\r\n" + body + "END:VCALENDAR\r\n";
}

QDateTime utc(int y, int mo, int d, int h, int mi)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

} // namespace

TEST(ICalendarImport, PriorityGivesQuadrant)
{
    // The values on both sides of each border are here: 2 and 3, then 7 and 8. A missing priority
    // is a case of its own and differs from 0; in a failure message it is printed as -1.
    const struct
    {
        std::optional<int> priority;
        int quadrant;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {5, 1}, {7, 1}, {8, 2}, {9, 2}, {std::nullopt, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(ICalendarImporter::quadrantForPriority(c.priority), c.quadrant) << c.priority.value_or(-1);
}

TEST(ICalendarImport, RemindersFileBecomesProjectOfOpenToDos)
{
    RecordingImportSink sink;
    EXPECT_EQ(ICalendarImporter::importFile(dataPath(QStringLiteral("reminders.ics")), sink), std::nullopt);

    ASSERT_EQ(sink.projects.size(), 1);
    // The project is named after the file, ending included.
    EXPECT_EQ(sink.projects[0].name, QStringLiteral("reminders.ics"));
    const QList<ImportedItem>& items = sink.projects[0].items;
    // Completed by status and completed by 100 % give no item; the event is not a to-do.
    ASSERT_EQ(items.size(), 5);

    EXPECT_EQ(items[0].name, QStringLiteral("File the tax return"));
    EXPECT_EQ(items[0].quadrant, 0);
    // QDateTime compares moments and not the way they are written, so 09:00 in Berlin and the
    // 07:00 UTC expected below are equal.
    EXPECT_EQ(items[0].creationDate, utc(2018, 5, 1, 8, 0));
    // Berlin summer time is two hours ahead of UTC.
    EXPECT_EQ(items[0].startDate, utc(2018, 5, 3, 7, 0));
    EXPECT_EQ(items[0].dueDate, utc(2018, 5, 4, 15, 0));
    EXPECT_EQ(items[0].link, QStringLiteral("https://example.org/tax"));

    EXPECT_EQ(items[1].name, QStringLiteral("Book the flight"));
    EXPECT_EQ(items[1].quadrant, 1);
    EXPECT_EQ(items[1].dueDate, utc(2018, 6, 10, 12, 0));
    // A missing start gives an invalid date, and a missing link gives no value at all instead of
    // an empty text.
    EXPECT_FALSE(items[1].startDate.isValid());
    EXPECT_EQ(items[1].link, std::nullopt);

    EXPECT_EQ(items[2].name, QStringLiteral("Water the plants"));
    EXPECT_EQ(items[2].quadrant, 2);
    // A date without a time is the start of that day where the user is.
    EXPECT_EQ(items[2].dueDate, QDateTime(QDate(2018, 6, 12), QTime(0, 0), Qt::LocalTime));

    EXPECT_EQ(items[3].name, QStringLiteral("Call the plumber"));
    EXPECT_EQ(items[3].quadrant, 3);

    // Priority 0 is "undefined", yet lands in the first quadrant; no summary gives no title.
    EXPECT_EQ(items[4].name, std::nullopt);
    EXPECT_EQ(items[4].quadrant, 0);
}

TEST(ICalendarImport, CalendarWithoutToDosGivesEmptyProject)
{
    RecordingImportSink sink;
    // A valid calendar without to-dos counts as success, so the user gets a project, though an
    // empty one.
    EXPECT_EQ(ICalendarImporter::importFile(dataPath(QStringLiteral("events-only.ics")), sink), std::nullopt);
    ASSERT_EQ(sink.projects.size(), 1);
    EXPECT_TRUE(sink.projects[0].items.isEmpty());
}

TEST(ICalendarImport, InvalidFilesGiveStatusTextAndNoProject)
{
    // An old version, a file that is no calendar and a file that does not exist all end in the
    // same message, which holds the full path and not just the name.
    for (const QString& name : {QStringLiteral("version1.ics"), QStringLiteral("not-a-calendar.ics"),
                               QStringLiteral("missing.ics")}) {
        RecordingImportSink sink;
        const QString path = dataPath(name);
        EXPECT_EQ(ICalendarImporter::importFile(path, sink), QStringLiteral("Cannot load valid ICS data from %1").arg(path));
        EXPECT_TRUE(sink.projects.isEmpty()) << name.toStdString();
    }
}

TEST(ICalendarImport, RejectsBytesThatAreNoVersion2Calendar)
{
    // The to-do itself is valid, so in the cases that use it only the calendar around it can be
    // the reason for the refusal.
    const QByteArray todo = "BEGIN:VTODO\r\nSUMMARY:x\r\nEND:VTODO\r\n";
    // The literal with the Latin-1 bytes is split before its "e", because "e" is a hex digit and
    // would be read as part of the escape before it. The bytes fc and df in that place are no
    // valid UTF-8.
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"not UTF-8", calendar("BEGIN:VTODO\r\nSUMMARY:Gr\xfc\xdf" "e\r\nEND:VTODO\r\n")},
        {"version 1.0", calendar(todo, "1.0")},
        {"no version", "BEGIN:VCALENDAR\r\nPRODID:x\r\n" + todo + "END:VCALENDAR\r\n"},
        {"a bare to-do", todo},
        {"HTML", "<html><body>Not a calendar</body></html>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ICalendarImporter::read(c.bytes, QStringLiteral("x.ics")), std::nullopt) << c.what;
}

TEST(ICalendarImport, AcceptsByteOrderMarkAndTakesFirstOfSeveralCalendars)
{
    const QByteArray first = calendar("BEGIN:VTODO\r\nSUMMARY:First\r\nEND:VTODO\r\n");
    const QByteArray second = calendar("BEGIN:VTODO\r\nSUMMARY:Second\r\nEND:VTODO\r\n");
    // The three leading bytes are the UTF-8 byte order mark. They have to be skipped, or the text
    // would not begin with BEGIN:VCALENDAR.
    const auto project = ICalendarImporter::read("\xEF\xBB\xBF" + first + second, QStringLiteral("two.ics"));
    ASSERT_TRUE(project);
    // The second calendar is dropped without an error; its to-do is not added to the first
    // project.
    ASSERT_EQ(project->items.size(), 1);
    EXPECT_EQ(project->items[0].name, QStringLiteral("First"));
}

TEST(ICalendarImport, SkipsOnlyFinishedToDos)
{
    const auto project = ICalendarImporter::read(
        calendar("BEGIN:VTODO\r\nSUMMARY:Done\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n"
                 "BEGIN:VTODO\r\nSUMMARY:Hundred\r\nPERCENT-COMPLETE:100\r\nEND:VTODO\r\n"
                 "BEGIN:VTODO\r\nSUMMARY:Ninety-nine\r\nPERCENT-COMPLETE:99\r\nEND:VTODO\r\n"
                 "BEGIN:VTODO\r\nSUMMARY:Cancelled\r\nSTATUS:CANCELLED\r\nEND:VTODO\r\n"),
        QStringLiteral("x.ics"));
    ASSERT_TRUE(project);
    // Only the status COMPLETED or a full 100 per cent counts as finished. A to-do at 99 per cent
    // or a cancelled one is still imported.
    ASSERT_EQ(project->items.size(), 2);
    EXPECT_EQ(project->items[0].name, QStringLiteral("Ninety-nine"));
    EXPECT_EQ(project->items[1].name, QStringLiteral("Cancelled"));
}

TEST(ICalendarImport, TwoFilesOfOneNameGiveTwoProjects)
{
    RecordingImportSink sink;
    ICalendarImporter::importFile(dataPath(QStringLiteral("events-only.ics")), sink);
    ICalendarImporter::importFile(dataPath(QStringLiteral("events-only.ics")), sink);
    // A project is not looked up by name, so importing the same file again neither replaces nor
    // extends the earlier one.
    ASSERT_EQ(sink.projects.size(), 2);
    EXPECT_EQ(sink.projects[0].name, sink.projects[1].name);
}

TEST(ICalendarImport, TitlesReadAsTheUserWroteThem)
{
    // Escapes have to be resolved in one pass from left to right. In the path, a doubled backslash
    // stands before "new"; replacing "\n" in a separate pass would find a line break there. In the
    // folded title the first blank after the line break belongs to the fold and is removed, while
    // the second is the space between "and" and "on".
    const struct
    {
        QByteArray written;
        QString title;
    } cases[] = {
        {R"(Call Bob\, Alice\; Eve\nline 2)", QStringLiteral("Call Bob, Alice; Eve\nline 2")},
        {R"(Copy C:\\temp\\new to D:)", QStringLiteral("Copy C:\\temp\\new to D:")},
        {R"(Capital\Nbreak)", QStringLiteral("Capital\nbreak")},
        // A long title folded over two lines, an escape on each.
        {"Agenda\\; part one and a long tail that goes on and on and on and on and\r\n  on\\, to the end",
         QStringLiteral("Agenda; part one and a long tail that goes on and on and on and on and on, to the end")},
        {"Gr\xc3\xbc\xc3\x9f" "e\\, Z\xc3\xbcrich", QStringLiteral("Grüße, Zürich")},
    };
    for (const auto& c : cases) {
        const auto project = ICalendarImporter::read(
            calendar("BEGIN:VTODO\r\nSUMMARY:" + c.written + "\r\nURL:https://example.org/a,b;c\r\nEND:VTODO\r\n"),
            QStringLiteral("x.ics"));
        ASSERT_TRUE(project) << c.written.constData();
        ASSERT_EQ(project->items.size(), 1);
        EXPECT_EQ(project->items[0].name, c.title) << c.written.constData();
        // A URL is not an escaped text value in iCalendar, so its comma and semicolon stay as they
        // are, next to a title that is unescaped.
        EXPECT_EQ(project->items[0].link, QStringLiteral("https://example.org/a,b;c"));
    }
}
