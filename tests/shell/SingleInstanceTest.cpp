/*
 * Checks how a starting copy of the program finds another running copy, asks about it and stops
 * it, and how copies talk over a local socket. The parameterized cases run SingleInstanceGuard
 * against an in-memory list of copies, so question order, requests and waits can be compared
 * exactly. The tests after them use a real InstanceLock against started processes: a healthy one,
 * a stopped one, one being torn down and one already killed. In those, the test process plays the
 * second copy and ends up holding the lock itself. The last test passes requests between
 * InstanceClient and InstanceServer without a guard.
 */
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/support/TestSupport.h"

#include "shell/InstanceLock.h"
#include "shell/InstanceServer.h"
#include "shell/InstanceClient.h"
#include "shell/ProcessIdentity.h"
#include "shell/SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <csignal>
#include <thread>

using shelltest::ProgramRun;

namespace {

// Other copies as a list; each copy quits on a polite request only when it is willing to.
class FakeCopies : public RunningCopies
{
public:
    struct Copy
    {
        qint64 pid;
        bool quitsPolitely;
        // False stands for a request that cannot even be delivered, as opposed to one that is
        // accepted and then ignored (quitsPolitely false).
        bool acceptsRequests = true;
    };

    std::optional<OtherCopy> findOtherCopy() override
    {
        // The first entry stands for the lock's present holder; once it is removed, the next look
        // finds the copy behind it, or none.
        if (copies.isEmpty())
            return std::nullopt;
        return OtherCopy{copies.first().pid};
    }
    bool requestQuit(const OtherCopy& copy) override
    {
        // Logged before the outcome is decided, so a refused request still counts among the
        // expected requests.
        log.append(QStringLiteral("polite %1").arg(copy.pid));
        if (!copies.first().acceptsRequests)
            return false;
        if (copies.first().quitsPolitely)
            copies.removeFirst();
        // True means only that the request was taken: an unwilling copy stays in the list and is
        // found again at the next look.
        return true;
    }
    bool forceQuit(const OtherCopy& copy) override
    {
        log.append(QStringLiteral("forced %1").arg(copy.pid));
        copies.removeFirst();
        return true;
    }

    QList<Copy> copies;
    QStringList log;
};

struct GuardCase
{
    const char* name;
    QList<FakeCopies::Copy> copies;
    // Button codes in the order the questions are asked: 1000 agrees to stop the other copy, 1001
    // keeps it.
    QList<int> answers;
    SingleInstanceGuard::Outcome outcome;
    QStringList requests;
    int questions;
    // The seconds of each wait the guard asks for, in order; the test records them and does not
    // really sleep.
    QList<int> sleeps;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in
// failures instead of the struct's raw bytes.
void PrintTo(const GuardCase& c, std::ostream* out)
{
    *out << c.name;
}

class SingleInstanceGuardTest : public ::testing::TestWithParam<GuardCase>
{
};

TEST_P(SingleInstanceGuardTest, AsksAndStopsOtherCopiesPolitelyFirstAndForcedlyAfter)
{
    const GuardCase& c = GetParam();
    FakeCopies copies;
    copies.copies = c.copies;
    ScriptedAlertPresenter alerts;
    alerts.answers = c.answers;
    QList<int> sleeps;
    SingleInstanceGuard guard(copies, alerts, [&sleeps](int seconds) { sleeps.append(seconds); });

    EXPECT_EQ(guard.run(QStringLiteral("Quexel")), c.outcome);
    EXPECT_EQ(copies.log, c.requests);
    EXPECT_EQ(alerts.shown.size(), c.questions);
    EXPECT_EQ(sleeps, c.sleeps);
    for (const Alert& alert : alerts.shown) {
        EXPECT_EQ(alert.message, QStringLiteral("Stop other instance?"));
        EXPECT_EQ(alert.informativeText,
                  QStringLiteral("Another instance of Quexel is already running. Do you want to stop it?"));
        EXPECT_EQ(alert.buttons, (QStringList{"Yes, quit the other copy", "No, keep the other copy running"}));
        EXPECT_EQ(alert.style, Alert::Style::Informational);
    }
}

// A wait follows only a request that was accepted. IgnoresThePoliteRequest: polite 7 is taken,
// wait 3, copy 7 is still there, second question, forced 7, wait 3. RefusesThePoliteRequest:
// polite 7 returns false, so the second question comes at once and only the forced quit is
// followed by a wait, giving {3}. TwoOtherCopies shows that the polite request is made once per
// run, not once per copy: 8 would quit politely but is forced, because 7 used up the polite
// attempt.
INSTANTIATE_TEST_SUITE_P(
    Cases, SingleInstanceGuardTest,
    ::testing::Values(
        GuardCase{"NoOtherCopy", {}, {}, SingleInstanceGuard::Outcome::Start, {}, 0, {}},
        GuardCase{"QuitsPolitely", {{7, true}}, {1000}, SingleInstanceGuard::Outcome::Start, {"polite 7"}, 1, {3}},
        GuardCase{"IgnoresThePoliteRequest", {{7, false}}, {1000, 1000}, SingleInstanceGuard::Outcome::Start,
                  {"polite 7", "forced 7"}, 2, {3, 3}},
        GuardCase{"RefusesThePoliteRequest", {{7, false, false}}, {1000, 1000}, SingleInstanceGuard::Outcome::Start,
                  {"polite 7", "forced 7"}, 2, {3}},
        GuardCase{"KeepTheOtherCopy", {{7, true}}, {1001}, SingleInstanceGuard::Outcome::KeepOtherCopy, {}, 1, {}},
        GuardCase{"TwoOtherCopies", {{7, true}, {8, true}}, {1000, 1000}, SingleInstanceGuard::Outcome::Start,
                  {"polite 7", "forced 8"}, 2, {3, 3}}),
    [](const ::testing::TestParamInfo<GuardCase>& info) { return std::string(info.param.name); });

// Sleeps while the event loop runs, so a stopped child process is reaped.
void sleepRunningEvents(int seconds)
{
    testsupport::spinEventLoop(std::chrono::seconds(seconds));
}

TEST(SingleInstanceTest, ASecondStartAsksOnceAndTheFirstCopyQuitsWhenTold)
{
    testsupport::TempFolder home;
    ProgramRun first(home.path());
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitUntilReady()) << first.process().readAll().toStdString();

    // Same folder and name as the started program uses, so both compete for one lock.
    InstanceLock lock(first.lockFolder(), QStringLiteral("quexel"));
    ScriptedAlertPresenter alerts;
    alerts.answers = {AlertPresenter::kFirstButton};
    SingleInstanceGuard guard(lock, alerts, sleepRunningEvents);

    EXPECT_EQ(guard.run(QStringLiteral("Quexel")), SingleInstanceGuard::Outcome::Start);
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Stop other instance?")});
    // The exit status and code read below mean something only once the process has finished.
    ASSERT_TRUE(first.waitForExit());
    EXPECT_EQ(first.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.process().exitCode(), 0) << first.process().readAll().toStdString();
    EXPECT_TRUE(lock.isHeld());
    // The first copy ended normally: its store was backed up on the way out.
    EXPECT_TRUE(QFileInfo::exists(first.dataFolder() + QStringLiteral("/save_backup0_quexel_2_25.sqlite")));
}

TEST(SingleInstanceTest, ACopyThatDoesNotAnswerIsAskedAboutAgainAndEndedByForce)
{
    testsupport::TempFolder home;
    ProgramRun first(home.path());
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitUntilReady());
    ::kill(pid_t(first.process().processId()), SIGSTOP); // hung

    InstanceLock lock(first.lockFolder(), QStringLiteral("quexel"));
    ScriptedAlertPresenter alerts;
    // Two answers, because the stopped process cannot act on the polite request: the first agrees
    // to that request, the second to ending it by force.
    alerts.answers = {AlertPresenter::kFirstButton, AlertPresenter::kFirstButton};
    // The guard waits a few seconds after ending the copy by force, long enough for a killed
    // process to be gone; under the sanitiser a loaded machine takes longer to tear one down.
    SingleInstanceGuard guard(lock, alerts, [&first](int seconds) {
        sleepRunningEvents(seconds);
        testsupport::waitUntil([&first] { return first.process().state() == QProcess::NotRunning; },
                               std::chrono::seconds(60));
    });

    EXPECT_EQ(guard.run(QStringLiteral("Quexel")), SingleInstanceGuard::Outcome::Start);
    EXPECT_EQ(alerts.shown.size(), 2);
    ASSERT_TRUE(first.waitForExit());
    // Qt reports CrashExit on Unix for a process ended by a signal, which tells the forced end
    // from a normal quit.
    EXPECT_EQ(first.process().exitStatus(), QProcess::CrashExit);
    EXPECT_TRUE(lock.isHeld());
}

// A copy that was ended by force holds its lock until the system has torn it down, which can take
// seconds after its program can no longer be read. It no longer runs: a start waits for its lock
// instead of asking about it again (and then refusing to end a process it cannot tell apart).
TEST(SingleInstanceTest, ACopyStillBeingTornDownIsWaitedForAndNotAskedAbout)
{
    testsupport::TempFolder folder;
    const QString release = folder.file(QStringLiteral("release"));
    QProcess ending;
    ending.start(QStringLiteral(ENDING_COPY_CHILD), {folder.file(QStringLiteral("instance.lock")), release});
    ASSERT_TRUE(ending.waitForStarted());
    // Also ends when the child dies early, so the check of its output fails at once instead of
    // after the full wait.
    ASSERT_TRUE(testsupport::waitUntil([&] { return ending.canReadLine() || ending.state() != QProcess::Running; }));
    ASSERT_EQ(ending.readLine().trimmed(), QByteArray("locked"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return ProcessIdentity::isBeingTornDown(ending.processId()); }))
        << "the stand-in's main thread did not end";

    // The stand-in is let go a second after the look at the lock begins.
    std::thread letGo([release] {
        // The release has to come from another thread, since findOtherCopy below occupies this one
        // until it returns.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        QFile(release).open(QIODevice::WriteOnly);
    });
    InstanceLock lock(folder.path(), QStringLiteral("quexel"));
    const std::optional<OtherCopy> other = lock.findOtherCopy();
    // Joined before any further check: destroying a thread that is still joinable terminates the
    // test program.
    letGo.join();
    EXPECT_FALSE(other.has_value()) << "the copy being torn down, process " << (other ? other->pid : 0) << ", was named";
    EXPECT_TRUE(lock.isHeld());
    EXPECT_TRUE(ending.waitForFinished(10000));
}

TEST(SingleInstanceTest, AForcedQuitLeavesAProcessAloneThatIsNotThisProgram)
{
    testsupport::TempFolder home;
    QProcess sleeper;
    sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(sleeper.waitForStarted());
    InstanceLock lock(home.path(), QStringLiteral("quexel"));

    EXPECT_FALSE(lock.forceQuit(OtherCopy{sleeper.processId()}));
    // Process 0 names no single process: on POSIX, a kill with 0 signals the caller's whole
    // process group, here the test itself.
    EXPECT_FALSE(lock.forceQuit(OtherCopy{0}));
    EXPECT_FALSE(lock.forceQuit(OtherCopy{1})); // init: another user's process
    EXPECT_EQ(sleeper.state(), QProcess::Running);
    // The lookups do recognise the sleeper under its own name, so the refusals above do not come
    // from a process that could not be read.
    EXPECT_EQ(ProcessIdentity::programFileName(sleeper.processId()), QStringLiteral("sleep"));
    EXPECT_TRUE(ProcessIdentity::isProgramOfCurrentUser(sleeper.processId(), QStringLiteral("sleep")));
    sleeper.kill();
    sleeper.waitForFinished();
}

TEST(SingleInstanceTest, ALockLeftByACopyThatIsGoneIsTakenOver)
{
    testsupport::TempFolder home;
    ProgramRun first(home.path());
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitUntilReady());
    // kill() gives the program no chance to tidy up, so whatever it keeps in the lock folder stays
    // behind.
    first.process().kill();
    ASSERT_TRUE(first.waitForExit());

    InstanceLock lock(first.lockFolder(), QStringLiteral("quexel"));
    // Looking for another copy also takes a free lock, which is why the lock is held afterwards
    // without a separate call.
    EXPECT_FALSE(lock.findOtherCopy().has_value());
    EXPECT_TRUE(lock.isHeld());
    // Held by this process, the lock is found by nobody else in it either.
    InstanceLock second(first.lockFolder(), QStringLiteral("quexel"));
    const std::optional<OtherCopy> other = second.findOtherCopy();
    ASSERT_TRUE(other.has_value());
    EXPECT_EQ(other->pid, QCoreApplication::applicationPid());
}

TEST(InstanceServerTest, AnswersRegisteredRequestsAndDecodesTheirArgument)
{
    testsupport::TempFolder folder;
    InstanceServer server;
    ASSERT_TRUE(server.listen(folder.file(QStringLiteral("socket"))));
    QString received;
    server.setHandler(QStringLiteral("open"), [&received](const QString& argument) {
        received = argument;
        return QStringLiteral("ok");
    });
    std::optional<QString> answer;
    // send hands back the answer itself, so it runs on its own thread while the test's thread
    // stays free to serve the request. `answer` is read only after that thread has finished.
    QThread* client = QThread::create([&] {
        answer = InstanceClient::send(folder.file(QStringLiteral("socket")), QStringLiteral("open"),
                                      QStringLiteral("/home/me/a file\nwith a line break.qxgrid"));
    });
    client->start();
    ASSERT_TRUE(testsupport::waitUntil([client] { return client->isFinished(); }));
    delete client;
    EXPECT_EQ(answer, QStringLiteral("ok"));
    // The spaces and the line break must arrive unchanged, as part of one argument and not as the
    // end of the request.
    EXPECT_EQ(received, QStringLiteral("/home/me/a file\nwith a line break.qxgrid"));

    QThread* unknown = QThread::create([&] { answer = InstanceClient::send(folder.file(QStringLiteral("socket")), QStringLiteral("erase")); });
    unknown->start();
    ASSERT_TRUE(testsupport::waitUntil([unknown] { return unknown->isFinished(); }));
    delete unknown;
    // A command without a handler still gets a reply, unlike the socket below where nobody listens
    // and no value comes back.
    EXPECT_EQ(answer, QStringLiteral("unknown"));
    EXPECT_FALSE(InstanceClient::send(folder.file(QStringLiteral("nobody")), QStringLiteral("quit")).has_value());
}

} // namespace
