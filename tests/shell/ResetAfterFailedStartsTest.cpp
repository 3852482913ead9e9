// The real program after starts that never ended well: it offers to clear the local data, and
// when the user agrees it packs the session data onto the desktop, removes the store, ends, and
// starts again by itself a few seconds later on an empty store.
#include "tests/shell/ProgramInProcess.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

using shelltest::ProgramRun;

namespace {

// Whether a copy of the program answers on the instance socket of `run`'s home.
bool answers(const ProgramRun& run)
{
    return run.request(QStringLiteral("state"), {}, 1000).has_value();
}

// Whether the copy of `run`'s home has ended. A copy that stops answering may still be saving and
// writing its settings (its event loop is busy while it quits); its lock goes last, as it ends.
bool ended(const ProgramRun& run)
{
    return !QFileInfo::exists(run.lockFolder() + QStringLiteral("/instance.lock"));
}

// The copy started again is not the test's child: it is asked to quit however the test ends.
struct QuitTheCopyStartedAgain
{
    ~QuitTheCopyStartedAgain()
    {
        if (answers(run) && run.request(QStringLiteral("quit")))
            testsupport::waitUntil([this] { return ended(run); }, std::chrono::seconds(30));
    }
    const ProgramRun& run;
};

TEST(ResetAfterFailedStartsTest, ClearingTheLocalDataAfterFailedStartsPacksTheSessionAndStartsAgainOnAnEmptyStore)
{
    testsupport::TempFolder home;
    {
        ProgramRun earlier(home.path());
        ASSERT_TRUE(earlier.start());
        ASSERT_TRUE(earlier.waitUntilReady()) << earlier.process().readAll().toStdString();
        ASSERT_EQ(earlier.request(QStringLiteral("edit"), QStringLiteral("kept in the package")), QStringLiteral("ok"));
        ASSERT_EQ(earlier.request(QStringLiteral("quit")), QStringLiteral("ok"));
        ASSERT_TRUE(earlier.waitForExit());
        ASSERT_EQ(shelltest::itemNamesIn(earlier.storeFile()), QStringList{"kept in the package"});
    }

    ProgramRun program(home.path());
    program.setSetting(QStringLiteral("qxIsRunning"), 2); // two starts in a row ended before their time
    QuitTheCopyStartedAgain cleanUp{program};
    ASSERT_TRUE(program.start());
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return program.state(QStringLiteral("alert")) == QLatin1String("Well, this is so embarrassing..."); },
        std::chrono::seconds(60)))
        << program.process().readAll().toStdString();
    ASSERT_EQ(program.request(QStringLiteral("answer"), QStringLiteral("Yes, clear local data")), QStringLiteral("ok"));

    ASSERT_TRUE(program.waitForExit());
    EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.process().exitCode(), 0) << program.process().readAll().toStdString();
    const QFileInfo package(home.file(QStringLiteral("Desktop/QXSession.zip")));
    EXPECT_TRUE(package.isFile());
    EXPECT_GT(package.size(), 0);

    // The copy started again waits a few seconds for this one to be gone, then opens a new store.
    ASSERT_TRUE(program.waitUntilReady()) << "the program did not start again";
    EXPECT_EQ(program.state(QStringLiteral("window")), QStringLiteral("visible"));
    EXPECT_EQ(program.state(QStringLiteral("alert")), QStringLiteral("none"));
    ASSERT_EQ(program.request(QStringLiteral("quit")), QStringLiteral("ok"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return ended(program); }, std::chrono::seconds(60)));
    EXPECT_EQ(shelltest::itemNamesIn(program.storeFile()), QStringList());
    const QSettings defaults(home.file(QStringLiteral("config/Vornhalt/Quexel/defaults.ini")), QSettings::IniFormat);
    EXPECT_FALSE(defaults.contains(QStringLiteral("qxIsRunning"))) << "the new start ended well";
}

} // namespace
