#include "shell/ZipArchiveWriter.h"

#include <QIODevice>
#include <QtEndian>

#include <array>

namespace {

constexpr quint16 kStored = 0;
constexpr quint16 kDeflated = 8;
constexpr quint16 kVersion = 20;
constexpr quint16 kUtf8Names = 1 << 11;

void put16(QByteArray& out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray& out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

} // namespace

quint32 ZipArchiveWriter::crc32(const QByteArray& data)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> values{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            values[n] = c;
        }
        return values;
    }();
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data)
        crc = table[(crc ^ quint8(byte)) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

void ZipArchiveWriter::addFile(const QString& name, const QByteArray& content, const QDateTime& modified)
{
    Entry entry;
    entry.name = name.toUtf8();
    entry.crc = crc32(content);
    entry.size = quint32(content.size());
    // qCompress gives a 4-byte length, a 2-byte zlib header, the raw deflate stream and a 4-byte
    // checksum; the archive holds the raw stream.
    const QByteArray zlib = qCompress(content, 9);
    if (zlib.size() > 10 && zlib.size() - 10 < content.size()) {
        entry.compressed = zlib.mid(6, zlib.size() - 10);
        entry.method = kDeflated;
    } else {
        entry.compressed = content;
        entry.method = kStored;
    }
    const QDate date = modified.date();
    const QTime time = modified.time();
    entry.dosDate = quint16(((std::max(date.year(), 1980) - 1980) << 9) | (date.month() << 5) | date.day());
    entry.dosTime = quint16((time.hour() << 11) | (time.minute() << 5) | (time.second() / 2));
    m_entries.append(entry);
}

bool ZipArchiveWriter::write(QIODevice& device) const
{
    QByteArray central;
    quint32 offset = 0;
    for (const Entry& entry : m_entries) {
        QByteArray local;
        put32(local, 0x04034b50);
        put16(local, kVersion);
        put16(local, kUtf8Names);
        put16(local, entry.method);
        put16(local, entry.dosTime);
        put16(local, entry.dosDate);
        put32(local, entry.crc);
        put32(local, quint32(entry.compressed.size()));
        put32(local, entry.size);
        put16(local, quint16(entry.name.size()));
        put16(local, 0);
        local += entry.name;
        if (device.write(local) != local.size() || device.write(entry.compressed) != entry.compressed.size())
            return false;

        put32(central, 0x02014b50);
        put16(central, (3 << 8) | kVersion); // made on Unix
        put16(central, kVersion);
        put16(central, kUtf8Names);
        put16(central, entry.method);
        put16(central, entry.dosTime);
        put16(central, entry.dosDate);
        put32(central, entry.crc);
        put32(central, quint32(entry.compressed.size()));
        put32(central, entry.size);
        put16(central, quint16(entry.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, quint32(0100600) << 16); // a regular file readable by its owner
        put32(central, offset);
        central += entry.name;
        offset += quint32(local.size() + entry.compressed.size());
    }
    QByteArray end;
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, quint16(m_entries.size()));
    put16(end, quint16(m_entries.size()));
    put32(end, quint32(central.size()));
    put32(end, offset);
    put16(end, 0);
    return device.write(central) == central.size() && device.write(end) == end.size();
}
