/*
 * Lets tests wait while Qt's event loop keeps running, and run a single test of the same program
 * again in a child process. awaitScriptValue rests on waitUntil, which processes the events that
 * bring the answer. The two public child runs differ only in what they prepare, a second file of
 * the program or a description of screens; runChildTest then starts the child and judges it. When
 * the preparation fails, the returned run counts as not passed and its output holds the reason.
 */
#include "TestSupport.h"

#include "ScriptValue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <unistd.h>

namespace testsupport {

TempFolder::TempFolder() : m_dir(QDir::tempPath() + QStringLiteral("/quexel-test-XXXXXX")) {}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    QDeadlineTimer deadline(timeout);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // time-out of zero, and the events of the last round still count.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns at once when nothing is queued; without this pause the loop would
        // keep a processor core busy.
        QThread::msleep(1);
    }
    return true;
}

QVariant awaitScriptValue(const QString& script, const std::function<void(ScriptAnswer)>& start,
                          std::chrono::milliseconds timeout)
{
    // Held by the callback as well: an answer that comes after the wait gave up lands here, not on
    // a stack frame long gone.
    auto answer = std::make_shared<std::optional<QVariant>>();
    start([answer](const QVariant& value) { *answer = value; });
    if (!waitUntil([&] { return answer->has_value(); }, timeout)) {
        ADD_FAILURE() << "the page did not answer within " << timeout.count() << " ms: " << script.toStdString();
        return {};
    }
    return **answer;
}

void spinEventLoop(std::chrono::milliseconds duration)
{
    QDeadlineTimer deadline(duration);
    // The body runs before the deadline is looked at, so the default duration of zero still gives
    // queued events one round.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (!deadline.hasExpired());
}

namespace {

// Runs the test `testName` of `program` (a DISABLED_ one) in a process of its own with `environment`.
ChildTestRun runChildTest(const QString& program, const QString& testName, const QProcessEnvironment& environment)
{
    ChildTestRun run;
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter alone would not run a DISABLED_ test; the first argument lifts that.
    child.start(program, {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + testName});
    const bool finished = child.waitForFinished(120000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    if (!finished)
        run.output += QStringLiteral("\n(the child did not end within two minutes)");
    else if (child.exitStatus() != QProcess::NormalExit)
        run.output += QStringLiteral("\n(the child crashed)");
    // An exit code of 0 is not enough: a filter that matches no test, or a test that skips itself,
    // also ends with 0. Only the summary line shows that one test ran and passed.
    run.passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && run.output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    return run;
}

} // namespace

ChildTestRun runTestOutsideTheBuildTree(const QString& prefix, const QString& testName)
{
    ChildTestRun run;
    if (!QDir(prefix).mkpath(QStringLiteral("bin"))) {
        run.output = QStringLiteral("no folder %1/bin").arg(prefix);
        return run;
    }
    const QString program = QCoreApplication::applicationFilePath();
    const QString copy = QDir(prefix).filePath(QStringLiteral("bin/") + QFileInfo(program).fileName());
    // A hard link gives the program a second path without copying its bytes, but cannot cross file
    // systems, and then the copy takes over. A file already at that path makes both fail, so the
    // prefix has to be fresh for each run.
    if (::link(QFile::encodeName(program).constData(), QFile::encodeName(copy).constData()) != 0
        && !QFile::copy(program, copy)) {
        run.output = QStringLiteral("the program could not be copied to %1").arg(copy);
        return run;
    }
    return runChildTest(copy, testName, QProcessEnvironment::systemEnvironment());
}

ChildTestRun runTestOnScreens(const QList<QRect>& screens, const QString& testName)
{
    ChildTestRun run;
    QJsonArray described;
    // The size is read before the append, so two screens are named screen0 and screen1. With a
    // ratio of 1 and equal DPI values, the child sees the rectangles unscaled.
    for (const QRect& screen : screens)
        described.append(QJsonObject{{"name", QStringLiteral("screen%1").arg(described.size())},
                                     {"x", screen.x()},
                                     {"y", screen.y()},
                                     {"width", screen.width()},
                                     {"height", screen.height()},
                                     {"logicalDpi", 96},
                                     {"logicalBaseDpi", 96},
                                     {"dpr", 1}});
    // The folder is removed when this function returns; that is late enough, because runChildTest
    // comes back only after the child has ended.
    TempFolder folder;
    QFile configuration(folder.file(QStringLiteral("screens.json")));
    if (!configuration.open(QIODevice::WriteOnly)
        || configuration.write(QJsonDocument(QJsonObject{{"screens", described}}).toJson()) < 0) {
        run.output = QStringLiteral("the screens could not be written to %1").arg(configuration.fileName());
        return run;
    }
    // Closing writes out what is still buffered, so the child reads a complete file.
    configuration.close();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The test program's main sets this variable only when it is unset, so the value given here
    // reaches the child's QApplication.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + configuration.fileName());
    return runChildTest(QCoreApplication::applicationFilePath(), testName, environment);
}

QString artifactsDirectory()
{
    return QStringLiteral(QUEXEL_TEST_ARTIFACTS);
}

QString sourceDirectory()
{
    return QStringLiteral(QUEXEL_SOURCE_DIR);
}

} // namespace testsupport
