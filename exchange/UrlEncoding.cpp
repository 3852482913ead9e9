/*
 * Encodes a text byte by byte after converting it to UTF-8, so a character outside ASCII becomes
 * several escapes.
 */
#include "exchange/UrlEncoding.h"

#include <QByteArray>

QString urlEncode(const QString& text)
{
    static const char kHexDigits[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QString result;
    // The worst case is three characters for each byte.
    result.reserve(bytes.size() * 3);
    for (const char byte : bytes) {
        // Plain char may be signed, which would make the table index negative. The byte C3 gives
        // indexes 12 and 3, so "%C3".
        const auto value = static_cast<unsigned char>(byte);
        const bool unreserved = (value >= 'a' && value <= 'z') || (value >= 'A' && value <= 'Z')
            || (value >= '0' && value <= '9') || value == '-' || value == '.' || value == '_' || value == '~';
        if (unreserved) {
            result += QLatin1Char(char(value));
        } else {
            result += QLatin1Char('%');
            result += QLatin1Char(kHexDigits[value >> 4]);
            result += QLatin1Char(kHexDigits[value & 0x0F]);
        }
    }
    return result;
}
