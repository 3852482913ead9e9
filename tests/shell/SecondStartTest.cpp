// A second start of the real program while a copy runs: it hands what it was started with (a
// link, text or a file for the inbox, or nothing: the launcher clicked again) to the running copy
// and ends at once, asking nothing.
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

using shelltest::ProgramRun;

namespace {

// Starts the program again in the running copy's home with `arguments`, from `folder`; it must end
// by itself, and well.
void startAgainWith(const ProgramRun& running, const QStringList& arguments, const QString& folder = {})
{
    ProgramRun second(running.home());
    if (!folder.isEmpty())
        second.process().setWorkingDirectory(folder);
    ASSERT_TRUE(second.start(arguments));
    // It could not answer a question offscreen: it must end by itself.
    ASSERT_TRUE(second.waitForExit()) << second.process().readAll().toStdString();
    EXPECT_EQ(second.process().exitCode(), 0) << second.process().readAll().toStdString();
}

TEST(SecondStartTest, ASecondStartWithALinkHandsItToTheRunningCopyWithoutAsking)
{
    testsupport::TempFolder home;
    ProgramRun first(home.path());
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitUntilReady());

    startAgainWith(first, {QStringLiteral("quexel://sync.quexel.app/api/v1/item/42/")});
    EXPECT_EQ(first.state(QStringLiteral("link")), QStringLiteral("quexel://sync.quexel.app/api/v1/item/42/"));
    EXPECT_EQ(first.process().state(), QProcess::Running);
    EXPECT_EQ(first.request(QStringLiteral("quit")), QStringLiteral("ok"));
    EXPECT_TRUE(first.waitForExit());
}

// What the command line hands to the inbox: the text given (first line the title), a file (named
// relative to the folder the second start ran in, or by its address), or, without text, what was
// copied last; with nothing copied, nothing is added.
TEST(SecondStartTest, ASecondStartAddsTextOrAFileToTheInboxOfTheRunningCopy)
{
    testsupport::TempFolder home;
    const QString files = home.file(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(files));
    QFile report(files + QStringLiteral("/Quarterly report.pdf"));
    ASSERT_TRUE(report.open(QIODevice::WriteOnly));
    report.write("%PDF-1.4\n");
    report.close();
    const QString reportAddress = QUrl::fromLocalFile(report.fileName()).toString();

    const struct
    {
        const char* name;
        QStringList arguments;
        QString title;   // empty: no item
        QString notes;
        QString address; // the item's link to its file
    } cases[] = {
        {"text", {"--add-to-inbox", "Call Bob\nabout the offer\n"}, "Call Bob", "\nabout the offer", ""},
        {"a file named relative to the start's folder", {"--add-file-to-inbox", "Quarterly report.pdf"},
         "Quarterly report", "", reportAddress},
        {"a file by its address", {"--add-file-to-inbox", reportAddress}, "Quarterly report", "", reportAddress},
        {"nothing copied", {"--add-to-inbox"}, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder programHome;
        ProgramRun first(programHome.path());
        ASSERT_TRUE(first.start());
        ASSERT_TRUE(first.waitUntilReady());

        startAgainWith(first, c.arguments, files);
        // A file may go to the server too: the user keeps it here.
        if (!c.address.isEmpty()) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return first.state(QStringLiteral("alert")) == QLatin1String("Upload file?"); }));
            EXPECT_EQ(first.request(QStringLiteral("answer"), QStringLiteral("Don't upload")), QStringLiteral("ok"));
            EXPECT_TRUE(testsupport::waitUntil([&] { return first.state(QStringLiteral("alert")) == QLatin1String("none"); }));
        }
        EXPECT_EQ(first.state(QStringLiteral("window")), QStringLiteral("visible"));
        EXPECT_EQ(first.state(QStringLiteral("alert")), QStringLiteral("none"));
        EXPECT_EQ(first.request(QStringLiteral("quit")), QStringLiteral("ok"));
        ASSERT_TRUE(first.waitForExit());

        shelltest::Sqlite store(first.storeFile());
        EXPECT_EQ(store.text(QStringLiteral("SELECT COUNT(*) FROM TODOItem WHERE list IS NULL")),
                  c.title.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"))
            << "an inbox item";
        EXPECT_EQ(store.text(QStringLiteral("SELECT name FROM TODOItem")), c.title);
        EXPECT_EQ(store.text(QStringLiteral("SELECT descriptionText FROM TODOItem")), c.notes);
        EXPECT_EQ(store.text(QStringLiteral("SELECT macResourceURL FROM TODOItem")), c.address);
    }
}

TEST(SecondStartTest, ASecondStartWithNothingToHandOverBringsBackTheRunningCopysWindow)
{
    testsupport::TempFolder home;
    ProgramRun first(home.path());
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitUntilReady());
    ASSERT_EQ(first.request(QStringLiteral("agent")), QStringLiteral("ok"));
    ASSERT_EQ(first.state(QStringLiteral("window")), QStringLiteral("minimized")); // no status area offscreen

    // The desktop's launcher clicked again: no question (it could not be answered offscreen).
    startAgainWith(first, {});
    EXPECT_EQ(first.state(QStringLiteral("window")), QStringLiteral("visible"));
    EXPECT_EQ(first.request(QStringLiteral("quit")), QStringLiteral("ok"));
    EXPECT_TRUE(first.waitForExit());
}

} // namespace
