/*
 * Checks that ZipArchiveWriter's output reads back whole, that SessionExporter packs a store,
 * settings and logs without sign-in secrets, and that SoftwareUpdateChecker finds the newest
 * release and reports how it compares. The archive tests share unzip(), which reads the bytes
 * through libzip and returns ZipEntry records to compare. The export test writes its inputs to a
 * temporary folder, exports them, then inspects the result with unzip() and, where installed, the
 * unzip program. The update tests use literal XML and local files, so they need no network, and
 * they wait on signals because check() answers through the event loop.
 */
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

#include <gtest/gtest.h>

#include <zip.h>

#include <optional>

using shelltest::Sqlite;

namespace {

// One archive member as libzip reports it: storedSize is the size inside the archive, while
// content holds the unpacked bytes.
struct ZipEntry
{
    QString name;
    zip_uint16_t method = 0;
    zip_uint64_t storedSize = 0;
    // By the Unix convention the upper 16 bits hold the file mode.
    zip_uint32_t attributes = 0;
    QByteArray content; // read through the archive, which checks it against its checksum
};

// Reads every entry of an archive; nothing when the archive or any entry does not read back whole.
std::optional<QList<ZipEntry>> unzip(const QByteArray& zip)
{
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells libzip not to free the data. It reads the caller's bytes in place, so zip has to
    // outlive the archive.
    zip_source_t* source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    // ZIP_CHECKCONS makes opening fail when the entry headers and the central directory disagree.
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        // A failed open leaves the source with the caller, so it is freed here. After a successful
        // open the archive owns it, and freeing it here as well would be a double free.
        zip_source_free(source);
        return std::nullopt;
    }
    QList<ZipEntry> entries;
    bool whole = true;
    for (zip_int64_t i = 0; whole && i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t stat;
        zip_uint8_t system = 0;
        ZipEntry entry;
        whole = zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0
            && zip_file_get_external_attributes(archive, zip_uint64_t(i), 0, &system, &entry.attributes) == 0;
        zip_file_t* file = whole ? zip_fopen_index(archive, zip_uint64_t(i), 0) : nullptr;
        if (!file)
            break;
        entry.name = QString::fromUtf8(stat.name);
        entry.method = stat.comp_method;
        entry.storedSize = stat.comp_size;
        // zip_fread writes straight into this buffer, so it must have its full unpacked size
        // first.
        entry.content.resize(qsizetype(stat.size));
        whole = zip_fread(file, entry.content.data(), stat.size) == zip_int64_t(stat.size);
        // Reading to the end is where a wrong checksum shows.
        char beyond;
        whole = whole && zip_fread(file, &beyond, 1) == 0;
        zip_fclose(file);
        entries.append(entry);
    }
    // Closing also frees the source. The archive was opened read-only, so nothing is written back.
    zip_close(archive);
    if (!whole)
        return std::nullopt;
    return entries;
}

TEST(ZipArchiveWriterTest, WritesEntriesThatReadBackWithTheirChecksums)
{
    // 20 bytes repeated 200 times give 4000 bytes, which deflate shrinks well; the three bytes
    // below leave nothing to gain. The pair makes the writer use both methods.
    const QByteArray text = QByteArray("a line that repeats\n").repeated(200);
    const QByteArray random = QByteArray::fromHex("8f01c3");
    ZipArchiveWriter writer;
    writer.addFile(QStringLiteral("QXSession/text.txt"), text);
    writer.addFile(QStringLiteral("QXSession/tiny.bin"), random);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writer.write(buffer));

    const std::optional<QList<ZipEntry>> entries = unzip(buffer.data());
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 2);
    EXPECT_EQ(entries->at(0).name, QStringLiteral("QXSession/text.txt"));
    EXPECT_EQ(entries->at(0).method, ZIP_CM_DEFLATE);
    EXPECT_LT(entries->at(0).storedSize, zip_uint64_t(text.size()));
    EXPECT_EQ(entries->at(0).content, text);
    EXPECT_EQ(entries->at(1).method, ZIP_CM_STORE); // too small to gain from compression
    EXPECT_EQ(entries->at(1).content, random);
    // 0100600 is octal: 0100000 marks a regular file and 0600 lets only its owner read and write
    // it.
    for (const ZipEntry& entry : *entries)
        EXPECT_EQ(entry.attributes >> 16, 0100600u) << entry.name.toStdString();

    // A damaged archive does not read back.
    QByteArray damaged = buffer.data();
    // The fixed part of a local header takes 30 bytes and the name "QXSession/text.txt" 18, so
    // byte 60 lies beyond both and the flip leaves them intact. The damage has to be caught by the
    // reading, not by a broken name.
    damaged[60] = char(damaged[60] ^ 0x55);
    EXPECT_FALSE(unzip(damaged).has_value());
}

class SessionExporterTest : public ::testing::Test
{
protected:
    testsupport::TempFolder folder;
};

TEST_F(SessionExporterTest, PacksTheStoreSettingsAndLogsButNothingThatSignsTheUserIn)
{
    const QString store = folder.file(QStringLiteral("quexel_2_25.sqlite"));
    // This connection stays open until the test ends, so the export runs while the store is in
    // use.
    Sqlite open(store);
    ASSERT_TRUE(open.exec(QStringLiteral("CREATE TABLE item (name TEXT); INSERT INTO item VALUES ('unsaved in the log');")));
    {
        // QSettings writes its values out at the latest when it is destroyed. The block ends its
        // life before the exporter reads the file.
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

    // missing.log is never created. The export must still succeed, and the list of names below
    // shows that it leaves no entry.
    const SessionExporter exporter(store, folder.file(QStringLiteral("defaults.ini")),
                                   {folder.file(QStringLiteral("crash.log")), folder.file(QStringLiteral("missing.log"))},
                                   folder.file(QStringLiteral("scratch")));
    QString error;
    ASSERT_TRUE(exporter.exportTo(folder.file(QStringLiteral("QXSession.zip")), &error)) << error.toStdString();
    EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("QXSession.zip"))).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);

    QFile zipFile(folder.file(QStringLiteral("QXSession.zip")));
    ASSERT_TRUE(zipFile.open(QIODevice::ReadOnly));
    const QByteArray zip = zipFile.readAll();
    const std::optional<QList<ZipEntry>> entries = unzip(zip);
    ASSERT_TRUE(entries.has_value());
    QStringList names;
    for (const ZipEntry& entry : *entries) {
        names.append(entry.name);
        // The search runs over unpacked content, since compression could hide a secret from a
        // search of the raw archive.
        for (const char* secret : {"s3cr3t-session", "cookie-value", "token-value"})
            EXPECT_FALSE(entry.content.contains(secret)) << secret << " in " << entry.name.toStdString();
    }
    // The comparison covers order as well as names, so an additional, absent or moved entry fails
    // it.
    EXPECT_EQ(names, (QStringList{"QXSession/about.txt", "QXSession/defaults.txt", "QXSession/quexel_2_25.sqlite",
                                  "QXSession/logs/crash.log"}));

    // The store in the archive holds what was still in the write-ahead log (read where unzip exists).
    if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
        // execute() blocks until the program ends and returns its exit code, so the files are in
        // place for the checks below.
        EXPECT_EQ(QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-qq"), QStringLiteral("-o"),
                                                              folder.file(QStringLiteral("QXSession.zip")),
                                                              QStringLiteral("-d"), folder.file(QStringLiteral("unpacked"))}),
                  0);
        Sqlite unpacked(folder.file(QStringLiteral("unpacked/QXSession/quexel_2_25.sqlite")), false);
        EXPECT_EQ(unpacked.text(QStringLiteral("SELECT name FROM item")), QStringLiteral("unsaved in the log"));
        QFile defaults(folder.file(QStringLiteral("unpacked/QXSession/defaults.txt")));
        ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
        // Of the four settings only the launch count is left. Comparing the whole file also rules
        // out a secret's key name staying behind without its value.
        EXPECT_EQ(defaults.readAll(), QByteArray("kLaunchAmounts = 12\n"));
    }
    // The exporter was given this folder to work in, and no copy of the store may stay there
    // afterwards.
    EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("scratch/quexel_2_25.sqlite"))));
}

TEST(SessionExporterKeysTest, SignInStateIsRecognised)
{
    for (const char* key : {"_currentSessionID", "sessionid", "kKeychainAccount", "authToken", "kPassword"})
        EXPECT_TRUE(SessionExporter::isSecretKey(QLatin1String(key))) << key;
    // These are near misses: "emailKey" shows that "Key" alone does not make a key secret, and
    // "_currentBackupNumbersave" shares its "_current" start with a secret key above.
    for (const char* key : {"kLaunchAmounts", "emailKey", "fontsize", "_currentBackupNumbersave"})
        EXPECT_FALSE(SessionExporter::isSecretKey(QLatin1String(key))) << key;
}

TEST(SoftwareUpdateCheckerTest, FindsTheNewestReleaseOfAFeed)
{
    // The newest release is the middle item, so taking the first or the last would fail. Its link
    // is a javascript address, which must not be offered, and the last item has no enclosure at
    // all.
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
    // With the item's own link unusable, the enclosure's download address takes its place.
    EXPECT_EQ(newest->link, QUrl(QStringLiteral("https://quexel.app/download/2.26.1")));

    // No items, XML that breaks off, and text that is not XML all give no release.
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
    // wait() only sees signals emitted while it runs, so check() must report after it has
    // returned, not from inside the call.
    ASSERT_TRUE(found.wait(5000));
    EXPECT_EQ(found.at(0).at(0).toString(), QStringLiteral("2.30"));
    EXPECT_EQ(found.at(0).at(1).toUrl(), QUrl(QStringLiteral("https://quexel.app/2.30")));

    // The feed's 2.30 equals this version, and an equal version counts as up to date.
    SoftwareUpdateChecker current(QStringLiteral("2.30"));
    QSignalSpy upToDate(&current, &SoftwareUpdateChecker::upToDate);
    current.check(QUrl::fromLocalFile(feed.fileName()));
    EXPECT_TRUE(upToDate.wait(5000));

    QSignalSpy failed(&current, &SoftwareUpdateChecker::checkFailed);
    current.check(QUrl::fromLocalFile(folder.file(QStringLiteral("missing.xml"))));
    EXPECT_TRUE(failed.wait(5000));

    // A fresh spy starts at zero; the one above has already counted the missing file.
    QSignalSpy nothing(&current, &SoftwareUpdateChecker::checkFailed);
    current.check(QUrl());
    // A signal that should not come cannot be waited for. The event loop runs for 50 ms to give a
    // wrong report time to arrive.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    EXPECT_EQ(nothing.count(), 0);
}

} // namespace
