#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

#include "shell/SessionExporter.h"
#include "shell/SoftwareUpdateChecker.h"
#include "shell/ZipArchiveWriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

using shelltest::Sqlite;

namespace {

struct ZipEntry
{
    QString name;
    quint16 method = 0;
    QByteArray data; // compressed as stored
    quint32 crc = 0;
    quint32 size = 0;
};

// Reads the central directory of an archive and each entry's stored data.
QList<ZipEntry> readZip(const QByteArray& zip)
{
    QList<ZipEntry> entries;
    const qsizetype end = zip.lastIndexOf(QByteArray::fromHex("504b0506"));
    if (end < 0)
        return entries;
    const auto* bytes = reinterpret_cast<const uchar*>(zip.constData());
    const quint16 count = qFromLittleEndian<quint16>(bytes + end + 10);
    qsizetype at = qFromLittleEndian<quint32>(bytes + end + 16);
    for (int i = 0; i < count; ++i) {
        ZipEntry entry;
        entry.method = qFromLittleEndian<quint16>(bytes + at + 10);
        entry.crc = qFromLittleEndian<quint32>(bytes + at + 16);
        const quint32 compressed = qFromLittleEndian<quint32>(bytes + at + 20);
        entry.size = qFromLittleEndian<quint32>(bytes + at + 24);
        const quint16 nameLength = qFromLittleEndian<quint16>(bytes + at + 28);
        const quint32 local = qFromLittleEndian<quint32>(bytes + at + 42);
        entry.name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        const quint16 localName = qFromLittleEndian<quint16>(bytes + local + 26);
        entry.data = zip.mid(local + 30 + localName, compressed);
        entries.append(entry);
        at += 46 + nameLength;
    }
    return entries;
}

quint32 adler32(const QByteArray& data)
{
    quint32 a = 1;
    quint32 b = 0;
    for (const char c : data) {
        a = (a + quint8(c)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// Inflates an entry, given what it should hold (the zlib wrapper needs its checksum).
QByteArray inflate(const ZipEntry& entry, const QByteArray& expected)
{
    if (entry.method == 0)
        return entry.data;
    QByteArray wrapped(4, 0);
    qToBigEndian(quint32(entry.size), wrapped.data());
    wrapped += QByteArray::fromHex("789c") + entry.data;
    char checksum[4];
    qToBigEndian(adler32(expected), checksum);
    wrapped.append(checksum, 4);
    return qUncompress(wrapped);
}

TEST(ZipArchiveWriterTest, WritesEntriesThatReadBackWithTheirChecksums)
{
    EXPECT_EQ(ZipArchiveWriter::crc32("123456789"), 0xCBF43926u);
    const QByteArray text = QByteArray("a line that repeats\n").repeated(200);
    const QByteArray random = QByteArray::fromHex("8f01c3");
    ZipArchiveWriter writer;
    writer.addFile(QStringLiteral("QXSession/text.txt"), text);
    writer.addFile(QStringLiteral("QXSession/tiny.bin"), random);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writer.write(buffer));

    const QList<ZipEntry> entries = readZip(buffer.data());
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries.at(0).name, QStringLiteral("QXSession/text.txt"));
    EXPECT_EQ(entries.at(0).method, 8);
    EXPECT_LT(entries.at(0).data.size(), text.size());
    EXPECT_EQ(inflate(entries.at(0), text), text);
    EXPECT_EQ(entries.at(0).crc, ZipArchiveWriter::crc32(text));
    EXPECT_EQ(entries.at(1).method, 0); // too small to gain from compression
    EXPECT_EQ(entries.at(1).data, random);
}

class SessionExporterTest : public ::testing::Test
{
protected:
    testsupport::TempFolder folder;
};

TEST_F(SessionExporterTest, PacksTheStoreSettingsAndLogsButNothingThatSignsTheUserIn)
{
    const QString store = folder.file(QStringLiteral("quexel_2_25.sqlite"));
    Sqlite open(store);
    ASSERT_TRUE(open.exec(QStringLiteral("CREATE TABLE item (name TEXT); INSERT INTO item VALUES ('unsaved in the log');")));
    {
        QSettings settings(folder.file(QStringLiteral("defaults.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("_currentSessionID"), QStringLiteral("s3cr3t-session"));
        settings.setValue(QStringLiteral("sessionCookie"), QStringLiteral("cookie-value"));
        settings.setValue(QStringLiteral("kSyncToken"), QStringLiteral("token-value"));
        settings.setValue(QStringLiteral("kLaunchAmounts"), 12);
    }
    QFile log(folder.file(QStringLiteral("crash.log")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("breadcrumb main line 1 $ started\n");
    log.close();

    const SessionExporter exporter(store, folder.file(QStringLiteral("defaults.ini")),
                                   {folder.file(QStringLiteral("crash.log")), folder.file(QStringLiteral("missing.log"))},
                                   folder.file(QStringLiteral("scratch")));
    QString error;
    ASSERT_TRUE(exporter.exportTo(folder.file(QStringLiteral("QXSession.zip")), &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("QXSession.zip"))).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    QFile zipFile(folder.file(QStringLiteral("QXSession.zip")));
    ASSERT_TRUE(zipFile.open(QIODevice::ReadOnly));
    const QByteArray zip = zipFile.readAll();
    QStringList names;
    for (const ZipEntry& entry : readZip(zip))
        names.append(entry.name);
    EXPECT_EQ(names, (QStringList{"QXSession/about.txt", "QXSession/defaults.txt", "QXSession/quexel_2_25.sqlite",
                                  "QXSession/logs/crash.log"}));
    for (const char* secret : {"s3cr3t-session", "cookie-value", "token-value"})
        EXPECT_FALSE(zip.contains(secret)) << secret;

    // The store in the archive holds what was still in the write-ahead log (read where unzip exists).
    if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        EXPECT_EQ(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-qq"), QStringLiteral("-o"),
                                                              folder.file(QStringLiteral("QXSession.zip")),
                                                              QStringLiteral("-d"), folder.file(QStringLiteral("unpacked"))}),
                  0);
        Sqlite unpacked(folder.file(QStringLiteral("unpacked/QXSession/quexel_2_25.sqlite")), false);
        EXPECT_EQ(unpacked.text(QStringLiteral("SELECT name FROM item")), QStringLiteral("unsaved in the log"));
        QFile defaults(folder.file(QStringLiteral("unpacked/QXSession/defaults.txt")));
        ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
        EXPECT_EQ(defaults.readAll(), QByteArray("kLaunchAmounts = 12\n"));
    }
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("scratch/quexel_2_25.sqlite"))));
}

TEST(SessionExporterKeysTest, SignInStateIsRecognised)
{
    for (const char* key : {"_currentSessionID", "sessionid", "kKeychainAccount", "authToken", "kPassword"})
        EXPECT_TRUE(SessionExporter::isSecretKey(QLatin1String(key))) << key;
    for (const char* key : {"kLaunchAmounts", "emailKey", "fontsize", "_currentBackupNumbersave"})
        EXPECT_FALSE(SessionExporter::isSecretKey(QLatin1String(key))) << key;
}

TEST(SoftwareUpdateCheckerTest, FindsTheNewestReleaseOfAFeed)
{
    const QByteArray feed = R"(<?xml version="1.0"?>
<rss version="2.0" xmlns:u="http://example.invalid/updates">
 <channel><title>Quexel</title>
  <item><title>Version 2.24</title><link>https://quexel.app/release/2.24</link>
   <enclosure url="https://quexel.app/download/2.24" u:version="224" u:shortVersionString="2.24.0"/></item>
  <item><title>Version 2.26.1</title><link>javascript:alert(1)</link>
   <enclosure url="https://quexel.app/download/2.26.1" u:version="2261" u:shortVersionString="2.26.1"/></item>
  <item><title>Quexel 2.25.3</title><link>https://quexel.app/release/2.25.3</link></item>
 </channel></rss>)";
    const std::optional<SoftwareUpdateChecker::Release> newest = SoftwareUpdateChecker::newestRelease(feed);
    ASSERT_TRUE(newest.has_value());
    EXPECT_EQ(newest->version, QStringLiteral("2.26.1"));
    EXPECT_EQ(newest->link, QUrl(QStringLiteral("https://quexel.app/download/2.26.1")));

    EXPECT_FALSE(SoftwareUpdateChecker::newestRelease("<rss><channel></channel></rss>").has_value());
    EXPECT_FALSE(SoftwareUpdateChecker::newestRelease("<rss><channel><item>").has_value());
    EXPECT_FALSE(SoftwareUpdateChecker::newestRelease("not a feed").has_value());
}

TEST(SoftwareUpdateCheckerTest, TellsWhetherTheFeedHasANewerVersion)
{
    testsupport::TempFolder folder;
    QFile feed(folder.file(QStringLiteral("appcast.xml")));
    ASSERT_TRUE(feed.open(QIODevice::WriteOnly));
    feed.write("<rss><channel><item><title>Quexel 2.30</title><link>https://quexel.app/2.30</link></item></channel></rss>");
    feed.close();

    SoftwareUpdateChecker older(QStringLiteral("2.25.0"));
    QSignalSpy found(&older, &SoftwareUpdateChecker::newerVersionFound);
    older.check(QUrl::fromLocalFile(feed.fileName()));
    ASSERT_TRUE(found.wait(5000));
    EXPECT_EQ(found.at(0).at(0).toString(), QStringLiteral("2.30"));
    EXPECT_EQ(found.at(0).at(1).toUrl(), QUrl(QStringLiteral("https://quexel.app/2.30")));

    SoftwareUpdateChecker current(QStringLiteral("2.30"));
    QSignalSpy upToDate(&current, &SoftwareUpdateChecker::upToDate);
    current.check(QUrl::fromLocalFile(feed.fileName()));
    EXPECT_TRUE(upToDate.wait(5000));

    QSignalSpy failed(&current, &SoftwareUpdateChecker::checkFailed);
    current.check(QUrl::fromLocalFile(folder.file(QStringLiteral("missing.xml"))));
    EXPECT_TRUE(failed.wait(5000));

    QSignalSpy nothing(&current, &SoftwareUpdateChecker::checkFailed);
    current.check(QUrl());
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(nothing.count(), 0);
}

} // namespace
