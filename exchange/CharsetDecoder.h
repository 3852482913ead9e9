#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Turns bytes of outside files and messages into text by a character-set name as mail headers and
// web servers write it ("utf-8", "ISO-8859-1", "windows-1252"...).
class CharsetDecoder
{
public:
    // The text, or nothing when the bytes are not valid in that character set. An empty or
    // unknown name is read as UTF-8.
    static std::optional<QString> decode(const QByteArray& bytes, const QString& charset);

    // Text whose character set nobody named: a byte-order mark decides, else UTF-8 when the bytes
    // are valid UTF-8, else Windows-1252 (what spreadsheet programs write), else Latin-1.
    static QString decodeGuessing(const QByteArray& bytes);
};
