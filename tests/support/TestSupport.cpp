#include "TestSupport.h"

#include "ScriptValue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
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
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    } while (!deadline.hasExpired());
}

ChildTestRun runTestOutsideTheBuildTree(const QString& prefix, const QString& testName)
{
    ChildTestRun run;
    if (!QDir(prefix).mkpath(QStringLiteral("bin"))) {
        run.output = QStringLiteral("no folder %1/bin").arg(prefix);
        return run;
    }
    const QString program = QCoreApplication::applicationFilePath();
    const QString copy = QDir(prefix).filePath(QStringLiteral("bin/") + QFileInfo(program).fileName());
    if (::link(QFile::encodeName(program).constData(), QFile::encodeName(copy).constData()) != 0
        && !QFile::copy(program, copy)) {
        run.output = QStringLiteral("the program could not be copied to %1").arg(copy);
        return run;
    }
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {QStringLiteral("--gtest_also_run_disabled_tests"), QStringLiteral("--gtest_filter=") + testName});
    const bool finished = child.waitForFinished(120000);
    if (!finished) {
        child.kill();
        child.waitForFinished();
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    run.passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0
        && run.output.contains(QStringLiteral("[  PASSED  ] 1 test"));
    return run;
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
