#include "model/ItemFile.h"

#include <QMimeDatabase>

QString ItemFile::iconName() const
{
    // Only the name's extension counts: the content is on the server, not on this computer.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(filename(), QMimeDatabase::MatchExtension);
    return type.iconName();
}

QIcon ItemFile::icon() const
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(filename(), QMimeDatabase::MatchExtension);
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
}
