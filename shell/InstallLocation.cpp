#include "shell/InstallLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

bool InstallLocation::isInstalled(const QString& programPath, const QString& homeFolder)
{
    const QString resolved = QFileInfo(programPath).canonicalFilePath();
    const QString path = resolved.isEmpty() ? QDir::cleanPath(programPath) : resolved;
    if (path.startsWith(QLatin1String("/opt/")))
        return true;
    // Below the other prefixes only the folders that hold installed programs count, so a build
    // tree somewhere under /usr/src is not taken for an installation.
    QStringList prefixes{QStringLiteral("/usr"), QStringLiteral("/usr/local")};
    if (!homeFolder.isEmpty())
        prefixes.append(QDir::cleanPath(homeFolder) + QStringLiteral("/.local"));
    const QStringList programFolders{QStringLiteral("/bin/"), QStringLiteral("/libexec/"), QStringLiteral("/lib/"),
                                     QStringLiteral("/lib64/"), QStringLiteral("/games/")};
    for (const QString& prefix : prefixes) {
        for (const QString& folder : programFolders) {
            if (path.startsWith(prefix + folder))
                return true;
        }
    }
    return false;
}

bool InstallLocation::currentProgramIsInstalled()
{
    return isInstalled(QCoreApplication::applicationFilePath(), QDir::homePath());
}
