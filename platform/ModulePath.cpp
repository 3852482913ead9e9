#include "platform/ModulePath.h"

#include <QFileInfo>

QString modulePath(const QString& programFolder, const QString& fileName, const QString& builtPath,
                   const QString& buildTree)
{
    const QString installed = programFolder + QStringLiteral("/../lib/quexel/") + fileName;
    if (QFileInfo::exists(installed))
        return installed;
    // By real paths (the program's folder comes as one, the build tree may be named through a
    // link); a folder whose name only begins like the build tree's is not in it.
    const QString tree = QFileInfo(buildTree).canonicalFilePath();
    const QString program = QFileInfo(programFolder).canonicalFilePath();
    if (!tree.isEmpty() && !program.isEmpty() && (program == tree || program.startsWith(tree + QLatin1Char('/'))))
        return builtPath;
    return {};
}
