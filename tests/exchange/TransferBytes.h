#pragma once

#include <QByteArray>

#include <cstdint>
#include <string>

// Byte strings in tests are written and compared as spaced lower-case hexadecimal ("c2 3e 00").
inline QByteArray bytesFromHex(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex));
}

inline std::string hexOf(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

// A length-delimited field: its tag (hexadecimal), the varint length of the content, the content.
inline QByteArray lengthDelimited(const char* tagHex, const QByteArray& content)
{
    QByteArray field = bytesFromHex(tagHex);
    uint64_t length = uint64_t(content.size());
    do {
        field += char((length & 0x7f) | (length > 0x7f ? 0x80 : 0));
        length >>= 7;
    } while (length != 0);
    return field + content;
}
