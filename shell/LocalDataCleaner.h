#pragma once

#include <QString>
#include <QStringList>

// Removes the local data a reset clears: the store with its companion files, and the folders of
// cached and temporary files. Rolling backups and migration copies stay, so nothing of the user's
// data is beyond recovery.
class LocalDataCleaner
{
public:
    LocalDataCleaner(const QString& storePath, const QStringList& folders);
    // Returns whether everything named is gone.
    bool clean() const;

private:
    QString m_storePath;
    QStringList m_folders;
};
