#include "shell/LocalDataCleaner.h"

#include "shell/SqliteStoreFile.h"

#include <QDebug>
#include <QDir>

LocalDataCleaner::LocalDataCleaner(const QString& storePath, const QStringList& folders)
    : m_storePath(storePath), m_folders(folders)
{
}

bool LocalDataCleaner::clean() const
{
    bool cleaned = true;
    QString error;
    if (!m_storePath.isEmpty() && !SqliteStoreFile::remove(m_storePath, &error)) {
        qWarning().noquote() << error;
        cleaned = false;
    }
    for (const QString& folder : m_folders) {
        QDir dir(folder);
        if (!folder.isEmpty() && dir.exists() && !dir.removeRecursively()) {
            qWarning().noquote() << QStringLiteral("The folder %1 could not be removed").arg(folder);
            cleaned = false;
        }
    }
    return cleaned;
}
