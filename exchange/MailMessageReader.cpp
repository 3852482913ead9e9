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
        if (!part.contentType().value_or(QString()).contains(QLatin1String("text/plain"), Qt::CaseInsensitive))
            continue;
        const std::optional<QString> text = part.bodyText();
        if (!text)
            break; // bytes that are no text in their character set end the search
        if (!text->isEmpty()) {
            result.notes = limitNotes(*text);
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
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.left(length);
}
