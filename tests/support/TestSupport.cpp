#include "TestSupport.h"

#include "ScriptValue.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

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

QString artifactsDirectory()
{
    return QStringLiteral(QUEXEL_TEST_ARTIFACTS);
}

QString sourceDirectory()
{
    return QStringLiteral(QUEXEL_SOURCE_DIR);
}

} // namespace testsupport
