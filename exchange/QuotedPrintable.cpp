/*
 * Decoding takes two passes: soft line breaks go first, so an escape split by one is whole again
 * before the scan for "=" begins.
 */
#include "exchange/QuotedPrintable.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

QByteArray QuotedPrintable::decode(const QByteArray& input)
{
    QByteArray encoded = input;
    encoded.replace("=\r\n", "").replace("=\n", "");
    QByteArray decoded;
    decoded.reserve(encoded.size());
    const qsizetype size = encoded.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = encoded.at(i);
        if (c != '=') {
            decoded.append(c);
            continue;
        }
        // Both digits must lie inside the input. "=41" gives 4 * 16 + 1 = 65, the letter A; "=4"
        // at the very end fails the bound and keeps its "=".
        const int high = i + 2 < size ? hexValue(encoded.at(i + 1)) : -1;
        const int low = i + 2 < size ? hexValue(encoded.at(i + 2)) : -1;
        if (high < 0 || low < 0) {
            decoded.append(c);
            continue;
        }
        decoded.append(char(high * 16 + low));
        i += 2;
    }
    return decoded;
}
