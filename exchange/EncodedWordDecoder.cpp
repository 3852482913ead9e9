/*
 * Scans a header from left to right for "=?" and splits it into plain gaps and encoded words.
 * readWord checks one candidate and unpacks it to raw bytes; decode gathers the bytes of
 * neighbouring words and turns them into text only when the run ends, because a character may
 * straddle two words. Gaps go through plainText, gathered words through wordText.
 */
#include "exchange/EncodedWordDecoder.h"

#include "exchange/CharsetDecoder.h"

#include <QStringDecoder>

#include <optional>

namespace {

struct EncodedWord
{
    qsizetype begin = 0;
    qsizetype end = 0; // just past "?="
    QByteArray charset;
    QByteArray bytes;
};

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

// A "=" with two hex digits is one byte: "=C3" gives 12 * 16 + 3 = 195. Without them the "=" is
// kept as it stands.
QByteArray decodeQ(const QByteArray& text)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '_') {
            bytes.append(' ');
        } else if (c == '=' && i + 2 < text.size() && hexValue(text.at(i + 1)) >= 0
                   && hexValue(text.at(i + 2)) >= 0) {
            bytes.append(char(hexValue(text.at(i + 1)) * 16 + hexValue(text.at(i + 2))));
            i += 2;
        } else {
            bytes.append(c);
        }
    }
    return bytes;
}

// The encoded word starting at `from` ("=?"), or nothing when the text there is not one.
std::optional<EncodedWord> readWord(const QByteArray& header, qsizetype from)
{
    // In "=?utf-8?Q?a?=" read from 0, the character set ends at 7, the encoding letter is at 8, a
    // "?" must stand at 9 and the text begins at 10.
    const qsizetype charsetEnd = header.indexOf('?', from + 2);
    if (charsetEnd < 0 || charsetEnd + 2 >= header.size() || header.at(charsetEnd + 2) != '?')
        return std::nullopt;
    const qsizetype textBegin = charsetEnd + 3;
    // Searching from the text's start matters: in "?Q?=C3?=" the separator and the "=" after it
    // would otherwise pass for the end mark.
    const qsizetype textEnd = header.indexOf("?=", textBegin);
    if (textEnd < 0)
        return std::nullopt;
    const QByteArray text = header.mid(textBegin, textEnd - textBegin);
    if (text.contains(' ') || text.contains('\t'))
        return std::nullopt;

    EncodedWord word;
    word.begin = from;
    word.end = textEnd + 2;
    word.charset = header.mid(from + 2, charsetEnd - from - 2);
    // A language suffix ("utf-8*en") does not change the character set.
    if (const qsizetype star = word.charset.indexOf('*'); star >= 0)
        word.charset.truncate(star);
    // An empty name is refused also because decode reads an empty pendingCharset as "nothing
    // gathered".
    if (word.charset.isEmpty() || !QStringDecoder(word.charset.constData()).isValid())
        return std::nullopt;
    switch (header.at(charsetEnd + 1)) {
    case 'B':
    case 'b':
        word.bytes = QByteArray::fromBase64(text);
        break;
    case 'Q':
    case 'q':
        word.bytes = decodeQ(text);
        break;
    default:
        return std::nullopt;
    }
    return word;
}

bool isWhiteSpace(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

QString plainText(const QByteArray& bytes)
{
    if (auto text = CharsetDecoder::decode(bytes, QStringLiteral("UTF-8")))
        return *text;
    return QString::fromLatin1(bytes);
}

// Bytes that are invalid in the word's character set become replacement characters.
QString wordText(const QByteArray& bytes, const QByteArray& charset)
{
    // Stateless makes an incomplete sequence at the end a replacement character instead of holding
    // it back for a further call.
    QStringDecoder decoder(charset.constData(), QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

QString EncodedWordDecoder::decode(const QByteArray& header)
{
    QString result;
    QByteArray pendingBytes; // decoded bytes of adjacent words of one character set
    QByteArray pendingCharset;
    qsizetype position = 0;
    bool afterWord = false;

    auto flushWords = [&] {
        if (!pendingCharset.isEmpty())
            result += wordText(pendingBytes, pendingCharset);
        pendingBytes.clear();
        pendingCharset.clear();
    };

    while (position < header.size()) {
        qsizetype start = header.indexOf("=?", position);
        std::optional<EncodedWord> word;
        // A rejected "=?" does not move position, so its text lands in the next gap or in the tail
        // as written.
        while (start >= 0 && !(word = readWord(header, start)))
            start = header.indexOf("=?", start + 2);
        if (!word) {
            flushWords();
            result += plainText(header.mid(position));
            break;
        }
        const QByteArray gap = header.mid(position, word->begin - position);
        // An empty gap counts as white space too. White space before the first word or after the
        // last is kept.
        const bool joinsPrevious = afterWord && isWhiteSpace(gap);
        if (!joinsPrevious) {
            flushWords();
            result += plainText(gap);
        } else if (word->charset.compare(pendingCharset, Qt::CaseInsensitive) != 0) {
            flushWords();
        }
        pendingCharset = word->charset;
        // With "=?utf-8?Q?=C3?= =?utf-8?Q?=A9?=" the bytes C3 and A9 meet here and later decode to
        // one letter.
        pendingBytes += word->bytes;
        position = word->end;
        afterWord = true;
    }
    flushWords();
    return result;
}
