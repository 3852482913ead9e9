/*
 * Writes breadcrumbs, errors and a final line for an uncaught exception to one local log, each
 * stamped with the UTC time and its kind. The shared state is built at first use; its mutex guards
 * the breadcrumb list and the e-mail, while log writes happen outside it. install() has to run
 * before the final line can be written.
 */
#include "platform/CrashReporter.h"

#include "platform/LocalLogFile.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

#include <cstdlib>
#include <exception>
#include <mutex>

namespace {

constexpr int kKeptBreadcrumbs = 100;

struct CrashReporterState
{
    LocalLogFile log{LocalLogFile::defaultFolder() + QStringLiteral("/crash.log")};
    QMutex mutex;
    QStringList breadcrumbs;
    QString userEmail;
};

CrashReporterState& state()
{
    static CrashReporterState shared;
    return shared;
}

void writeLine(const QString& kind, const QString& text)
{
    state().log.append(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + QLatin1Char(' ') + kind
                       + QLatin1Char(' ') + text);
}

// A terminate handler must not return, so this ends in abort() once the line is handed to the log.
[[noreturn]] void onTerminate()
{
    QString what = QStringLiteral("unknown exception");
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            // Rethrowing is how the exception's type is found; one not derived from std::exception
            // keeps the "unknown exception" text.
            std::rethrow_exception(current);
        } catch (const std::exception& error) {
            what = QString::fromUtf8(error.what());
        } catch (...) {
        }
    } else {
        what = QStringLiteral("terminate called without an exception");
    }
    writeLine(QStringLiteral("fatal"), what);
    std::abort();
}

} // namespace

void CrashReporter::install()
{
    static std::once_flag once;
    // Repeated calls don't set the handler again, even if other code has replaced it since.
    std::call_once(once, [] { std::set_terminate(onTerminate); });
}

void CrashReporter::leaveBreadcrumb(const QString& text)
{
    {
        QMutexLocker lock(&state().mutex);
        state().breadcrumbs.append(text);
        // Each call adds one entry, so removing one is enough: the 101st pushes out the oldest.
        // The log isn't trimmed here.
        if (state().breadcrumbs.size() > kKeptBreadcrumbs)
            state().breadcrumbs.removeFirst();
    }
    writeLine(QStringLiteral("breadcrumb"), text);
}

void CrashReporter::leaveBreadcrumb(const char* function, int line, const QString& message)
{
    leaveBreadcrumb(QString::asprintf("%s line %d $ ", function, line) + message);
}

void CrashReporter::setUserEmail(const QString& email)
{
    QMutexLocker lock(&state().mutex);
    state().userEmail = email;
}

QString CrashReporter::userEmail()
{
    QMutexLocker lock(&state().mutex);
    return state().userEmail;
}

void CrashReporter::recordError(const QString& domain, int code, const QString& description,
                                const QVariantMap& userInfo)
{
    QJsonObject record;
    record.insert(QStringLiteral("domain"), domain);
    record.insert(QStringLiteral("code"), code);
    record.insert(QStringLiteral("description"), description);
    if (!userInfo.isEmpty())
        record.insert(QStringLiteral("userInfo"), QJsonObject::fromVariantMap(userInfo));
    // Compact JSON escapes line breaks inside strings, so an error takes one line. It isn't added
    // to the breadcrumbs.
    writeLine(QStringLiteral("error"), QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
}

QStringList CrashReporter::recentBreadcrumbs()
{
    QMutexLocker lock(&state().mutex);
    // The list is copied under the lock, so later breadcrumbs don't alter what the caller holds.
    return state().breadcrumbs;
}

void CrashReporter::setLogFile(const QString& path)
{
    state().log.setPath(path);
}

QString CrashReporter::logFile()
{
    return state().log.path();
}
