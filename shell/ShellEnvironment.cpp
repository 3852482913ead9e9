/*
 * Fills the environment with the real user's folders, as Qt's standard paths report them.
 */
#include "shell/ShellEnvironment.h"

#include "platform/Analytics.h"
#include "platform/CrashReporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

// The QCoreApplication must exist and have its names set before this call: the program path comes
// from it, and the cache and defaults paths contain its names.
ShellEnvironment ShellEnvironment::forCurrentUser()
{
    ShellEnvironment environment;
    environment.dataHome = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    environment.configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    environment.applicationsFolder = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    environment.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    environment.desktopFolder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    environment.homeFolder = QDir::homePath();
    environment.programPath = QCoreApplication::applicationFilePath();
    environment.defaultsFile =
        QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/defaults.ini");
    // Each log is listed with its ".1" sibling, giving four paths; none is checked for existence
    // here.
    for (const QString& log : {Analytics::logFile(), CrashReporter::logFile()})
        environment.logFiles << log << log + QStringLiteral(".1");
    return environment;
}
