/*
 * Appends lines to a log file under a mutex, opening the file anew for each line.
 */
#include "platform/LocalLogFile.h"

#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

LocalLogFile::LocalLogFile(const QString& path, qint64 maximumBytes)
    : m_path(path), m_maximumBytes(maximumBytes)
{
}

void LocalLogFile::setPath(const QString& path)
{
    QMutexLocker lock(&m_mutex);
    m_path = path;
}

QString LocalLogFile::path() const
{
    QMutexLocker lock(&m_mutex);
    return m_path;
}

bool LocalLogFile::append(const QString& line)
{
    QMutexLocker lock(&m_mutex);
    if (m_path.isEmpty() || !PrivateFolder::make(QFileInfo(m_path).absolutePath()))
        return false;
    // The size is checked before writing, so the file can pass the limit by its last line. A
    // missing file has size 0.
    if (QFileInfo(m_path).size() >= m_maximumBytes) {
        const QString previous = m_path + QStringLiteral(".1");
        // QFile::rename does not overwrite, so the older file must go first; one previous file is
        // kept.
        QFile::remove(previous);
        QFile::rename(m_path, previous);
    }
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.write((line + QLatin1Char('\n')).toUtf8()) >= 0;
}

QString LocalLogFile::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/Logs");
}
