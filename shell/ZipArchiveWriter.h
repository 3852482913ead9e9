#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class QIODevice;

// Writes a ZIP archive of in-memory files (deflated), for the support export.
class ZipArchiveWriter
{
public:
    void addFile(const QString& name, const QByteArray& content, const QDateTime& modified = QDateTime::currentDateTime());
    bool write(QIODevice& device) const;

    static quint32 crc32(const QByteArray& data);

private:
    struct Entry
    {
        QByteArray name;
        QByteArray compressed;
        quint32 crc = 0;
        quint32 size = 0;
        quint16 method = 0;
        quint16 dosTime = 0;
        quint16 dosDate = 0;
    };
    QList<Entry> m_entries;
};
