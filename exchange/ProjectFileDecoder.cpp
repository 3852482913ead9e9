/*
 * Accepts a project file in whichever of its encodings parses first. The parser itself decides:
 * decode() moves on to the next encoding only when parseFromData throws a TransferMessageError,
 * and each such error is logged. Nothing is kept between calls, so the returned Result carries the
 * whole answer, including the error text worth showing.
 */
#include "exchange/ProjectFileDecoder.h"

#include "exchange/proto/AlllistsBuilder.h"
#include "exchange/proto/TransferMessageError.h"
#include "model/Utils.h"

#include <QByteArrayView>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcProjectFile, "quexel.exchange.projectfile")

namespace {

QString failureText(const TransferMessageError& error)
{
    return error.reason().isEmpty() ? error.name() : QStringLiteral("%1: %2").arg(error.name(), error.reason());
}

int base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    // A "=" before the end of the text also lands here; it still takes up six bits, so the symbols
    // after it keep their positions.
    return 0;
}

} // namespace

std::optional<QByteArray> ProjectFileDecoder::decodeBase64(const QString& text)
{
    QByteArray symbols;
    symbols.reserve(text.size());
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        if (c.unicode() > 0x7f)
            return std::nullopt;
        symbols.append(char(c.unicode()));
    }
    // Counted with the padding still on: "TWE=" has four symbols and passes, while the three left
    // without "=" would not.
    if (symbols.size() % 4 != 0)
        return std::nullopt;
    while (symbols.endsWith('='))
        symbols.chop(1);

    QByteArray bytes;
    bytes.reserve(symbols.size() * 3 / 4);
    quint32 bits = 0;
    int bitCount = 0;
    for (const char symbol : std::as_const(symbols)) {
        // At most the low 12 bits matter at a time, so older ones may fall off the top. "TWE"
        // gives 18 bits: the two bytes "Ma" and two leftover bits that are dropped.
        bits = (bits << 6) | quint32(base64Value(symbol));
        bitCount += 6;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.append(char((bits >> bitCount) & 0xff));
        }
    }
    return bytes;
}

ProjectFileDecoder::Result ProjectFileDecoder::decode(const QByteArray& fileBytes)
{
    Result result;
    try {
        result.envelope = Alllists::parseFromData(fileBytes);
        result.outcome = Outcome::Parsed;
        return result;
    } catch (const TransferMessageError& rawError) {
        qCInfo(lcProjectFile).noquote() << QStringLiteral("Exception in MyDocument importURL: %1").arg(failureText(rawError));
        // Bytes that are not text are no hexadecimal or Base64 form either.
        if (!QByteArrayView(fileBytes).isValidUtf8()) {
            result.outcome = Outcome::NotDecodable;
            result.failure = failureText(rawError);
            return result;
        }
    }
    const QString text = QString::fromUtf8(fileBytes);
    try {
        // White space around the digits (a final line break) is no part of the bytes.
        result.envelope = Alllists::parseFromData(Utils::hexToBinary(text.trimmed()));
        result.outcome = Outcome::Parsed;
        return result;
    } catch (const TransferMessageError& hexError) {
        qCInfo(lcProjectFile).noquote()
            << QStringLiteral("Second exception in MyDocument importURL: %1").arg(failureText(hexError));
        // Kept for the case that Base64 yields no bytes; the last parse below clears or replaces
        // it.
        result.failure = failureText(hexError);
    }
    const std::optional<QByteArray> decoded = decodeBase64(text.trimmed());
    // Text of nothing but padding, such as "====", decodes to no bytes and ends here instead of
    // reaching the parser.
    if (!decoded || decoded->isEmpty()) {
        result.outcome = Outcome::NotDecodable;
        return result;
    }
    try {
        result.envelope = Alllists::parseFromData(*decoded);
        result.outcome = Outcome::Parsed;
        result.failure.clear();
    } catch (const TransferMessageError& base64Error) {
        qCInfo(lcProjectFile).noquote() << QStringLiteral("Protobuf data is bad. Exception: %1").arg(failureText(base64Error));
        result.outcome = Outcome::NotParsable;
        result.failure = failureText(base64Error);
    }
    return result;
}
