/*
 * Parses the message bytes into a MIME entity and copies out what an item needs. Parts are tried
 * in order until a plain-text one holds text. That text goes through limitNotes(), which can also
 * be called alone.
 */
#include "exchange/MailMessageReader.h"

#include "exchange/ZAVMimeEntity.h"

MailMessage MailMessageReader::read(const QByteArray& bytes)
{
    const ZAVMimeEntity message = ZAVMimeEntity::parse(bytes);
    MailMessage result;
    result.subject = message.subject();
    if (!message.from().isEmpty())
        result.sender = message.from().first();
    if (const auto date = message.timeStamp())
        result.date = QDateTime::fromString(date->simplified(), Qt::RFC2822Date);

    for (const ZAVMimeEntity& part : message.allBodyParts()) {
        // An entity without a content type is plain text, as MIME has it.
        const QString type = part.contentType().value_or(QStringLiteral("text/plain"));
        if (!type.contains(QLatin1String("text/plain"), Qt::CaseInsensitive))
            continue;
        const QString text = part.bodyText();
        if (!text.isEmpty()) {
            result.notes = limitNotes(text);
            break;
        }
    }
    return result;
}

QString MailMessageReader::limitNotes(const QString& text)
{
    if (text.size() <= kMaxNotesLength)
        return text;
    qsizetype length = kMaxNotesLength;
    // If character 20000 is the first half of a surrogate pair, the cut would split the pair, so
    // 19999 are kept.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}
