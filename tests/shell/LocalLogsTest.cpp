/*
 * Drives the logging classes against files in a temporary folder and reads those files back line
 * by line to see what was written, in what order and what was left out. Analytics, CrashReporter
 * and EventLogging are called statically and UserDefaults is a shared instance, so a log path, key
 * or session set in one test can outlast it. For that reason the tests set the log paths they read
 * first, and those that count analytics lines stop a running session before starting their own.
 * Line counts are asserted before lines are read by index.
 */
#include "tests/support/TestSupport.h"

#include "platform/Analytics.h"
#include "platform/CrashReporter.h"
#include "platform/EventLogging.h"
#include "platform/LocalLogFile.h"
#include "platform/UserDefaults.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives an empty list, just as an empty file does, so callers check
// the size. The newline that ends the last line leaves an empty piece after the split: "a\nb\n"
// splits into three pieces and is returned as two lines. Blank lines elsewhere are dropped too.
QList<QByteArray> linesOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

TEST(AnalyticsTest, EventsAreRecordedLocallyOnlyWhileASessionWithAKeyRuns)
{
    testsupport::TempFolder folder;
    const QString log = folder.file(QStringLiteral("logs/analytics.log"));
    Analytics::setLogFile(log);
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    Analytics::stopSession();

    Analytics::recordEvent(QStringLiteral("Before Start"));
    defaults.registerDefaults({{QString::fromLatin1(Analytics::kAnalyticsKeyDefault), QString()}});
    Analytics::startSession();
    EXPECT_FALSE(Analytics::isRecording());
    // Tests for the file itself, because linesOf would give the same empty list for a missing log
    // and an empty one.
    EXPECT_FALSE(QFileInfo::exists(log));

    defaults.registerDefaults({{QString::fromLatin1(Analytics::kAnalyticsKeyDefault), QStringLiteral("local-key")}});
    Analytics::startSession();
    Analytics::recordEvent(QStringLiteral("App Started"));
    Analytics::recordEvent(QStringLiteral("Item Created"), {{QStringLiteral("quadrant"), 2}});
    Analytics::stopSession();
    Analytics::recordEvent(QStringLiteral("After Stop"));

    const QList<QByteArray> lines = linesOf(log);
    // The session line and the two events between start and stop make three; "Before Start" or
    // "After Stop" would raise the count.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(QJsonDocument::fromJson(lines.at(0)).object().value(QStringLiteral("session")).toString(), QStringLiteral("local-key"));
    EXPECT_EQ(QJsonDocument::fromJson(lines.at(1)).object().value(QStringLiteral("event")).toString(), QStringLiteral("App Started"));
    const QJsonObject created = QJsonDocument::fromJson(lines.at(2)).object();
    EXPECT_EQ(created.value(QStringLiteral("event")).toString(), QStringLiteral("Item Created"));
    // The number 2 has to be stored as text: toString() on a JSON number gives an empty string.
    EXPECT_EQ(created.value(QStringLiteral("attributes")).toObject().value(QStringLiteral("quadrant")).toString(), QStringLiteral("2"));
    EXPECT_EQ(QFileInfo(log).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("logs"))).permissions() & QFileDevice::ExeOther, 0);
}

TEST(CrashReporterTest, BreadcrumbsAndErrorsGoToTheLocalLog)
{
    testsupport::TempFolder folder;
    CrashReporter::setLogFile(folder.file(QStringLiteral("crash.log")));
    // __LINE__ + 1 is the line of the breadcrumb call, so the two statements must stay directly
    // below one another.
    const int line = __LINE__ + 1;
    QX_BREADCRUMB(QStringLiteral("WARNING: Couldn't save change in user defaults"));
    CrashReporter::recordError(QStringLiteral("vornhalt.quexel.ErrorDomain"), 8, QStringLiteral("unsent local edit"),
                               {{QStringLiteral("object"), QStringLiteral("item 7")}});

    const QString expected = QStringLiteral(" line %1 $ WARNING: Couldn't save change in user defaults").arg(line);
    ASSERT_FALSE(CrashReporter::recentBreadcrumbs().isEmpty());
    EXPECT_TRUE(CrashReporter::recentBreadcrumbs().last().endsWith(expected));
    // TEST builds its class name from the test's name, so finding it here shows that the
    // breadcrumb names the calling class as well as the line.
    EXPECT_TRUE(CrashReporter::recentBreadcrumbs().last().contains(QStringLiteral("BreadcrumbsAndErrorsGoToTheLocalLog")));
    const QList<QByteArray> lines = linesOf(folder.file(QStringLiteral("crash.log")));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.at(0).endsWith(expected.toUtf8()));
    // Matches the raw bytes, so the JSON must be written compactly, without a space after the
    // colon.
    EXPECT_TRUE(lines.at(1).contains("\"code\":8"));
    EXPECT_TRUE(lines.at(1).contains("item 7"));
}

TEST(EventLoggingTest, TheUsersDetailsStayInMemoryAndSigningOutKeepsTheCrashReportersEmail)
{
    testsupport::TempFolder folder;
    const QString analyticsLog = folder.file(QStringLiteral("analytics.log"));
    const QString crashLog = folder.file(QStringLiteral("crash.log"));
    Analytics::setLogFile(analyticsLog);
    CrashReporter::setLogFile(crashLog);
    UserDefaults::standardUserDefaults().registerDefaults(
        {{QString::fromLatin1(Analytics::kAnalyticsKeyDefault), QStringLiteral("local-key")}});
    Analytics::stopSession();
    EventLogging::startTracking();

    EventLogging::setTrackingEmail(QStringLiteral("ann@example.com"));
    EXPECT_EQ(Analytics::userName(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(Analytics::userEmail(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(CrashReporter::userEmail(), QStringLiteral("ann@example.com"));

    EventLogging::setTrackingEmail(QString());
    EXPECT_TRUE(Analytics::userName().isEmpty());
    EXPECT_TRUE(Analytics::userEmail().isEmpty());
    EXPECT_EQ(CrashReporter::userEmail(), QStringLiteral("ann@example.com"));

    const QVariantMap attributes{{QStringLiteral("Origin"), QStringLiteral("InboxQuickAddViewController")},
                                 {QStringLiteral("Mode"), QStringLiteral("quick")}};
    EventLogging::logCreateItemWithParams(attributes);
    // Makes sure the crash log exists, since the loop below asserts that both files open.
    CrashReporter::leaveBreadcrumb(QStringLiteral("a breadcrumb"));
    Analytics::stopSession();

    const QList<QByteArray> lines = linesOf(analyticsLog);
    ASSERT_EQ(lines.size(), 4); // the session, signed in, signed out, the event
    EXPECT_EQ(QJsonDocument::fromJson(lines.at(1)).object().value(QStringLiteral("user")).toString(), QStringLiteral("signed in"));
    EXPECT_EQ(QJsonDocument::fromJson(lines.at(2)).object().value(QStringLiteral("user")).toString(), QStringLiteral("signed out"));
    const QJsonObject created = QJsonDocument::fromJson(lines.at(3)).object();
    EXPECT_EQ(created.value(QStringLiteral("event")).toString(), QStringLiteral("Create item"));
    // Compares the whole map, so an added, lost or altered attribute fails.
    EXPECT_EQ(created.value(QStringLiteral("attributes")).toObject().toVariantMap(), attributes);
    // Both logs go into the support export: neither holds the e-mail.
    for (const QString& log : {analyticsLog, crashLog}) {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << log.toStdString();
        EXPECT_FALSE(file.readAll().contains("ann@example.com")) << log.toStdString();
    }
}

TEST(LocalLogFileTest, AFullLogIsMovedAsideAndANewOneBegun)
{
    testsupport::TempFolder folder;
    // The twelve texts come to 206 characters (ten of 17, two of 18), enough to pass the limit of
    // 100 and force a move.
    LocalLogFile log(folder.file(QStringLiteral("test.log")), 100);
    for (int line = 0; line < 12; ++line)
        ASSERT_TRUE(log.append(QStringLiteral("line %1 of the log").arg(line)));
    // The limit may be overrun by up to 20 bytes, about one short line.
    EXPECT_LE(QFileInfo(folder.file(QStringLiteral("test.log"))).size(), 100 + 20);
    EXPECT_TRUE(QFileInfo::exists(folder.file(QStringLiteral("test.log.1"))));
    // The newest line must be in the current file, not in the one moved aside.
    EXPECT_TRUE(linesOf(folder.file(QStringLiteral("test.log"))).last().endsWith("line 11 of the log"));
}

} // namespace
