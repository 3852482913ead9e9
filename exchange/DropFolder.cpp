/*
 * Maps names and item ids to paths under one folder and moves files into per-item subfolders. Both
 * public methods rely on staysInside, which compares resolved paths, so the folder itself must
 * exist: without it each request is refused.
 */
#include "exchange/DropFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

DropFolder::DropFolder(QString path) : m_path(QDir::cleanPath(std::move(path))) {}

std::optional<QString> DropFolder::fileForName(const QString& name) const
{
    // Keeps what follows the last slash: "a/b/note.eml" gives "note.eml", and "a/" gives nothing
    // and is refused.
    const QString baseName = name.section(QLatin1Char('/'), -1);
    if (baseName.isEmpty() || baseName == QLatin1String(".") || baseName == QLatin1String(".."))
        return std::nullopt;
    const QString path = m_path + QLatin1Char('/') + baseName;
    if (!staysInside(path))
        return std::nullopt;
    return path;
}

bool DropFolder::moveIntoItemFolder(const QString& filePath, const QString& localId) const
{
    const std::optional<QString> folder = fileForName(localId);
    if (!folder || !staysInside(filePath) || !QDir().mkpath(*folder))
        return false;
    const QString target = *folder + QLatin1Char('/') + QFileInfo(filePath).fileName();
    // QFile::rename does not overwrite, so an earlier file of that name has to go first.
    QFile::remove(target);
    return QFile::rename(filePath, target);
}

bool DropFolder::staysInside(const QString& path) const
{
    const QString folder = QFileInfo(m_path).canonicalFilePath();
    const QFileInfo info(path);
    // A name that already exists may be a link: what it resolves to must be inside as well.
    const QString resolved = info.exists() || info.isSymLink() ? info.canonicalFilePath()
                                                               : QFileInfo(info.absolutePath()).canonicalFilePath()
                                                                     + QLatin1Char('/') + info.fileName();
    // The added slash keeps siblings out: "/tmp/drops2/x" starts with "/tmp/drops" but not with
    // "/tmp/drops/". A dangling link resolves to an empty path and is refused.
    return !folder.isEmpty() && !resolved.isEmpty() && resolved.startsWith(folder + QLatin1Char('/'));
}
