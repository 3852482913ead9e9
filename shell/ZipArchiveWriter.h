#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QIODevice;

// Writes a ZIP archive of in-memory files for the support export: each file deflated when that
// makes it smaller, and marked readable by its owner only once unpacked.
class ZipArchiveWriter
{
public:
    void addFile(const QString& name, const QByteArray& content, const QDateTime& modified = QDateTime::currentDateTime());
    // False when the archive could not be made (an archive holds at least one file) or written.
    bool write(QIODevice& device) const;

private:
    struct Entry
    {
        QByteArray name; // UTF-8
        QByteArray content;
        QDateTime modified;
    };
    QList<Entry> m_entries;
};
