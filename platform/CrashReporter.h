#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

// Crash reporting kept on this machine: breadcrumbs and recorded errors go to a local log file and
// the most recent breadcrumbs stay in memory; an uncaught exception writes a last line before the
// process ends. Nothing is sent anywhere. Safe to call from any thread.
class CrashReporter
{
public:
    // Installs the handler for uncaught exceptions (once per process).
    static void install();

    static void leaveBreadcrumb(const QString& text);
    // "<function> line <line> $ <message>", as the QX_BREADCRUMB macro writes it.
    static void leaveBreadcrumb(const char* function, int line, const QString& message);

    // The user the reports are about; kept in memory only, never written to the log.
    static void setUserEmail(const QString& email);
    static QString userEmail();

    static void recordError(const QString& domain, int code, const QString& description,
                            const QVariantMap& userInfo = {});

    // The most recent breadcrumbs, oldest first (at most 100).
    static QStringList recentBreadcrumbs();

    // The log file; by default "crash.log" in the program's log folder.
    static void setLogFile(const QString& path);
    static QString logFile();
};

#define QX_BREADCRUMB(message) CrashReporter::leaveBreadcrumb(Q_FUNC_INFO, __LINE__, (message))
