#pragma once

#include <QMutex>
#include <QString>

// An append-only text log on this machine, shared by the analytics and crash-report layers. Lines
// may be appended from any thread; the file is kept to a bounded size by moving a full file aside
// to "<name>.1". Missing folders are created private to the user.
class LocalLogFile
{
public:
    explicit LocalLogFile(const QString& path, qint64 maximumBytes = 1024 * 1024);

    void setPath(const QString& path);
    QString path() const;

    // Appends one line (a line break is added). Returns false when the file cannot be written.
    bool append(const QString& line);

    // The folder for the program's own logs: "Logs" inside the per-user data folder.
    static QString defaultFolder();

private:
    mutable QMutex m_mutex;
    QString m_path;
    qint64 m_maximumBytes;
};
