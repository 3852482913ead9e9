#pragma once

#include <QByteArray>
#include <QString>

// Mail header text with encoded words ("=?charset?B?...?=" and "=?charset?Q?...?=") undone, as
// senders write non-ASCII subjects and display names. The mail library leaves them encoded.
class EncodedWordDecoder
{
public:
    // White space between two encoded words is dropped; adjacent words of one character set are
    // joined before decoding, so a character split across two words comes back whole; bytes
    // invalid in the character set become replacement characters. A word that is malformed or
    // names an unknown character set stays as written. Bytes outside encoded words are read as
    // UTF-8, or Latin-1 when they are not valid UTF-8.
    static QString decode(const QByteArray& header);
};
