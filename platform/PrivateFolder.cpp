/*
 * Adds missing folders one level at a time with 0700 and builds the program's temporary path on
 * top of that.
 */
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>

bool PrivateFolder::make(const QString& path)
{
    // Cleaned first, so that "a/../b" makes only b and no folder a on the way.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(absolute).isDir())
        return true;
    QString current;
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        if (QFileInfo(current).isDir())
            continue;
        // Another process may make the folder between the check and mkdir, so a failed mkdir
        // counts only when there is still no folder.
        if (::mkdir(QFile::encodeName(current).constData(), 0700) != 0 && !QFileInfo(current).isDir())
            return false;
    }
    return true;
}

QString PrivateFolder::temporaryFolder(const QString& subFolder)
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/tmp");
    if (!subFolder.isEmpty()) {
        QString name = subFolder;
        name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QChar(0), QLatin1Char('_'));
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            name = QStringLiteral("_");
        path += QLatin1Char('/') + name;
    }
    make(path);
    return path;
}
