#pragma once

#include <QByteArray>

// The quoted-printable transfer encoding of mail bodies, undone into bytes; the part's character
// set turns those bytes into text afterwards, so multi-byte characters come back whole.
class QuotedPrintable
{
public:
    // Removes soft line breaks ("=" at the end of a line, CRLF or LF), then replaces each "=" and
    // the two hexadecimal digits after it by that byte, scanning on after the byte put in (a
    // decoded "=" is never decoded again). An "=" not followed by two hexadecimal digits stays.
    static QByteArray decode(const QByteArray& encoded);
};
