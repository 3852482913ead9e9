/*
 * Decodes bytes under a named character set, or tries several in turn when none is named. Both
 * ways share one strict step that discards the whole text on a decoding error, which is what lets
 * the guessing move on to its next candidate.
 */
#include "exchange/CharsetDecoder.h"

#include <QStringDecoder>

namespace {

std::optional<QString> decodeStrictly(QStringDecoder& decoder, const QByteArray& bytes)
{
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::optional<QString> CharsetDecoder::decode(const QByteArray& bytes, const QString& charset)
{
    const QString name = charset.trimmed();
    const QByteArray encodingName = name.isEmpty() ? QByteArrayLiteral("UTF-8") : name.toLatin1();
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a further
    // call: the lone UTF-8 byte 0xC3 gives no text.
    QStringDecoder decoder(encodingName.constData(), QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        decoder = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    return decodeStrictly(decoder, bytes);
}

QString CharsetDecoder::decodeGuessing(const QByteArray& bytes)
{
    if (const auto marked = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*marked);
        if (auto text = decodeStrictly(decoder, bytes))
            return *text;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    if (auto text = decodeStrictly(utf8, bytes))
        return *text;
    QStringDecoder windows("windows-1252");
    if (windows.isValid()) {
        if (auto text = decodeStrictly(windows, bytes))
            return *text;
    }
    // Latin-1 maps each byte to one character, so this last step cannot fail.
    return QString::fromLatin1(bytes);
}
