/*
 * Checks that a CSV file becomes one project whose items are its rows, the first field as name and
 * the second as notes. The import tests run a whole file through SpreadsheetImporter into a
 * RecordingImportSink and look at what the sink collected. The reader tests hand raw bytes
 * straight to CsvReader, so a failure there points at decoding or splitting and not at the mapping
 * to items.
 */
#include "ExchangeTestSupport.h"

#include "exchange/CsvReader.h"
#include "exchange/SpreadsheetImporter.h"

#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>

using exchangetest::dataPath;
using exchangetest::RecordingImportSink;

TEST(SpreadsheetImport, QuotedCommasAndLineBreaksImportRowByRow)
{
    RecordingImportSink sink;
    SpreadsheetImporter::importFile(dataPath(QStringLiteral("tasks.csv")), sink);

    ASSERT_EQ(sink.projects.size(), 1);
    EXPECT_EQ(sink.projects[0].name, QStringLiteral("tasks.csv"));
    const QList<ImportedItem>& items = sink.projects[0].items;
    // Line breaks inside quotes must not start new rows, or the count would exceed five. Stopping
    // here also protects the fixed indexes below.
    ASSERT_EQ(items.size(), 5);
    // No header row: the first row is an item like any other.
    EXPECT_EQ(items[0].name, QStringLiteral("Task"));
    EXPECT_EQ(items[0].notes, QStringLiteral("Notes"));
    EXPECT_EQ(items[1].name, QStringLiteral("Buy milk, eggs and bread"));
    EXPECT_EQ(items[1].notes, QStringLiteral("From the corner shop"));
    EXPECT_EQ(items[2].name, QStringLiteral("Call Anna"));
    // Line breaks within the field stay CR LF pairs; they are not reduced to a single line feed.
    EXPECT_EQ(items[2].notes, QStringLiteral("Ask about:\r\n- the keys\r\n- the \"blue\" box"));
    // A row of one field keeps it as the title.
    EXPECT_EQ(items[3].name, QStringLiteral("Lonely title"));
    // A missing second field leaves the notes unset, which is not the same as empty notes.
    EXPECT_EQ(items[3].notes, std::nullopt);
    EXPECT_EQ(items[4].name, QStringLiteral("Plan trip"));
    EXPECT_EQ(items[4].notes, QStringLiteral("Rome, Florence"));
    for (const ImportedItem& item : items)
        EXPECT_EQ(item.quadrant, 0);
}

TEST(SpreadsheetImport, UnreadableOrEmptyFileGivesEmptyProject)
{
    testsupport::TempFolder folder;
    QFile empty(folder.file(QStringLiteral("Empty.csv")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();

    // Missing.csv is never created, so the same checks cover a file that cannot be opened and one
    // of zero bytes.
    for (const QString& path : {empty.fileName(), folder.file(QStringLiteral("Missing.csv"))}) {
        RecordingImportSink sink;
        SpreadsheetImporter::importFile(path, sink);
        ASSERT_EQ(sink.projects.size(), 1);
        // The project is named after the file, extension included, even when no row was read.
        EXPECT_EQ(sink.projects[0].name, QFileInfo(path).fileName());
        EXPECT_TRUE(sink.projects[0].items.isEmpty());
    }
}

TEST(SpreadsheetImport, ReaderFindsTheCharacterSet)
{
    // The euro sign is E2 82 AC in UTF-8 but the single byte 80 in Windows-1252, which cannot
    // start a UTF-8 character.
    const QString text = QStringLiteral("Grüße,Café\n€ price,\"a, b\"\n");
    const QList<QStringList> expected{{QStringLiteral("Grüße"), QStringLiteral("Café")},
                                      {QStringLiteral("€ price"), QStringLiteral("a, b")}};
    // The encoder writes the byte order mark only when asked to.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    QStringEncoder windows("windows-1252");
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + text.toUtf8()},
        {"UTF-16 with mark", utf16.encode(text)},
        {"Windows-1252", windows.encode(text)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CsvReader::readRows(c.bytes), expected) << c.what;
}

TEST(SpreadsheetImport, ReaderKeepsEmptyFieldsAndSkipsBlankLines)
{
    // The two blank lines give no rows, while a leading comma keeps an empty first field.
    // QString() compares equal to an empty string that is not null, so either kind passes.
    EXPECT_EQ(CsvReader::readRows("a,,c\r\n\r\n\r\n,b\n"),
              (QList<QStringList>{{QStringLiteral("a"), QString(), QStringLiteral("c")},
                                  {QString(), QStringLiteral("b")}}));
    // A quote left open runs to the end of the file rather than losing the row.
    EXPECT_EQ(CsvReader::readRows("x,\"open\nrest"),
              (QList<QStringList>{{QStringLiteral("x"), QStringLiteral("open\nrest")}}));
}
