/*
 * Turns raw message bytes into a tree of Qt-friendly entities. parse() builds the mail library's
 * entity and hands it to the constructor, which copies out the address lists, common header values
 * and decoded body, then does the same for each direct part, and so on downwards. The other header
 * reads go back to the shared library entity, which is held as const. The part lists and file
 * names are worked out anew on each call from the stored parts and the Content-Disposition field.
 */
#include "exchange/ZAVMimeEntity.h"

#include "exchange/CharsetDecoder.h"
#include "exchange/EncodedWordDecoder.h"

#include <QDebug>

#include <mimetic/mimetic.h>

#include <exception>
#include <iterator>
#include <string>

namespace {

// Header values are parsed into objects of our own from the raw text: the mail library's typed
// header getters replace a field's value in place and, when the new value's parser throws (as it
// does on some malformed address groups), leave the field pointing at freed memory. A value whose
// parser throws counts as absent.
template<typename Result, typename Read>
Result readOrDefault(Read read)
{
    try {
        return read();
    } catch (const std::exception& error) {
        qWarning() << "Malformed mail header value passed over:" << error.what();
        return Result();
    }
}

QList<ZAVMailbox> mailboxesOf(const std::string& value)
{
    // The list is returned only at the end, so a value whose parser throws gives an empty list,
    // never a partial one.
    return readOrDefault<QList<ZAVMailbox>>([&value] {
        QList<ZAVMailbox> result;
        for (const mimetic::Address& address : mimetic::AddressList(value))
            result.append(address.isGroup() ? ZAVMailbox() : ZAVMailbox(address.mailbox()));
        return result;
    });
}

QByteArray decodeBody(const std::string& body, const std::optional<QString>& transferEncoding)
{
    const QByteArray raw = QByteArray::fromStdString(body);
    // Trimming and lower-casing let "BASE64 " match. An absent field and encodings such as 7bit or
    // 8bit fall through to the raw bytes.
    const QString encoding = transferEncoding.value_or(QString()).trimmed().toLower();
    // Qt's default decoding skips characters outside the Base64 alphabet, so the line breaks in
    // the body need no removal first.
    if (encoding == QLatin1String("base64"))
        return QByteArray::fromBase64(raw);
    if (encoding.contains(QLatin1String("quoted-printable"))) {
        // Into bytes: the part's character set makes them text, multi-byte characters whole.
        std::string decoded;
        mimetic::QP::Decoder quotedPrintable;
        mimetic::decode(body.cbegin(), body.cend(), quotedPrintable, std::back_inserter(decoded));
        return QByteArray::fromStdString(decoded);
    }
    return raw;
}

} // namespace

ZAVMimeEntity ZAVMimeEntity::parse(const QByteArray& message)
{
    // The mbox separator line is no header field; left in, it would make the whole message body.
    qsizetype start = 0;
    if (message.startsWith("From ")) {
        const qsizetype lineEnd = message.indexOf('\n');
        // Without a line break the separator is all there is; start then equals the message size
        // and an empty range is parsed.
        start = lineEnd < 0 ? message.size() : lineEnd + 1;
    }
    std::shared_ptr<mimetic::MimeEntity> entity;
    try {
        entity = std::make_shared<mimetic::MimeEntity>(message.cbegin() + start, message.cend());
    } catch (const std::exception& error) {
        qWarning() << "Mail message could not be parsed:" << error.what();
        // The constructor dereferences the entity at once, so a failed parse must still supply an
        // empty one, not a null pointer.
        entity = std::make_shared<mimetic::MimeEntity>();
    }
    return ZAVMimeEntity(std::move(entity));
}

ZAVMimeEntity::ZAVMimeEntity(std::shared_ptr<const mimetic::MimeEntity> entity)
    : m_entity(std::move(entity))
{
    const mimetic::Header& header = m_entity->header();
    auto raw = [&header](const char* name) { return header.field(name).value(); };
    // Fields are tested before they are read, so an absent subject stays nullopt while a present
    // but empty one is an empty text.
    if (header.hasField("Sender"))
        m_sender = readOrDefault<ZAVMailbox>([&] { return ZAVMailbox(mimetic::Mailbox(raw("Sender"))); });
    if (header.hasField("Subject"))
        m_subject = EncodedWordDecoder::decode(QByteArray::fromStdString(raw("Subject")));
    // Callable this early because valueForHeaderKey() uses only m_entity, which the initializer
    // list has already set.
    m_timeStamp = valueForHeaderKey(QStringLiteral("Date"));
    m_messageId = valueForHeaderKey(QStringLiteral("Message-ID"));
    m_contentType = valueForHeaderKey(QStringLiteral("Content-Type"));

    if (header.hasField("From")) {
        m_from = readOrDefault<QList<ZAVMailbox>>([&] {
            QList<ZAVMailbox> mailboxes;
            for (const mimetic::Mailbox& mailbox : mimetic::MailboxList(raw("From")))
                mailboxes.append(ZAVMailbox(mailbox));
            return mailboxes;
        });
    }
    if (header.hasField("To"))
        m_to = mailboxesOf(raw("To"));
    if (header.hasField("Reply-To"))
        m_replyTo = mailboxesOf(raw("Reply-To"));
    if (header.hasField("Cc"))
        m_cc = mailboxesOf(raw("Cc"));
    if (header.hasField("Bcc"))
        m_bcc = mailboxesOf(raw("Bcc"));

    m_bodyData = decodeBody(m_entity->body(), valueForHeaderKey(QStringLiteral("Content-Transfer-Encoding")));

    // Parts live inside the message's entity tree; each wrapper shares the owner of the whole.
    for (const mimetic::MimeEntity* part : m_entity->body().parts())
        m_bodyParts.append(ZAVMimeEntity(std::shared_ptr<const mimetic::MimeEntity>(m_entity, part)));
}

std::optional<QString> ZAVMimeEntity::valueForHeaderKey(const QString& name) const
{
    const std::string key = name.toStdString();
    const mimetic::Header& header = m_entity->header();
    if (!header.hasField(key))
        return std::nullopt;
    const QByteArray value = QByteArray::fromStdString(header.field(key).value());
    // Latin-1 maps each byte to a character, so this last resort gives text for any bytes. Encoded
    // words are left standing for the caller to undo.
    return CharsetDecoder::decode(value, QStringLiteral("UTF-8")).value_or(QString::fromLatin1(value));
}

QString ZAVMimeEntity::charset() const
{
    // A missing field, a missing charset parameter and a content type that cannot be parsed all
    // end as an empty name.
    if (!m_entity->header().hasField("Content-Type"))
        return {};
    const std::string value = m_entity->header().field("Content-Type").value();
    return readOrDefault<QString>(
        [&value] { return QString::fromStdString(mimetic::ContentType(value).param("charset")).trimmed(); });
}

QString ZAVMimeEntity::bodyText() const
{
    // The order matters: Latin-1 accepts any bytes and so must come last. A lone byte E9 in a body
    // labelled UTF-8 fails the first two attempts and becomes "é" in the third.
    if (auto text = CharsetDecoder::decode(m_bodyData, charset()))
        return *text;
    if (auto text = CharsetDecoder::decode(m_bodyData, QStringLiteral("UTF-8")))
        return *text;
    return QString::fromLatin1(m_bodyData);
}

bool ZAVMimeEntity::isAttachment() const
{
    // The value is searched whole and without regard to case, so "Attachment; filename=a.pdf"
    // counts. A part with no such field is inline.
    return valueForHeaderKey(QStringLiteral("Content-Disposition"))
        .value_or(QString())
        .toLower()
        .contains(QLatin1String("attachment"));
}

QList<ZAVMimeEntity> ZAVMimeEntity::inlineBodyParts() const
{
    QList<ZAVMimeEntity> parts;
    for (const ZAVMimeEntity& part : m_bodyParts) {
        // A part that has parts of its own is replaced by its contents and its own disposition is
        // not looked at. A message holding (plain, HTML) and a PDF attachment gives plain and
        // HTML. The entity called on is not in the result, so a single-part message gives an empty
        // list.
        if (!part.m_bodyParts.isEmpty())
            parts += part.inlineBodyParts();
        else if (!part.isAttachment())
            parts.append(part);
    }
    return parts;
}

QList<ZAVMimeEntity> ZAVMimeEntity::attachmentBodyParts() const
{
    QList<ZAVMimeEntity> parts;
    for (const ZAVMimeEntity& part : m_bodyParts) {
        // Same walk as inlineBodyParts() with the opposite test, so each part without children
        // lands in exactly one of the two lists.
        if (!part.m_bodyParts.isEmpty())
            parts += part.attachmentBodyParts();
        else if (part.isAttachment())
            parts.append(part);
    }
    return parts;
}

QList<ZAVMimeEntity> ZAVMimeEntity::allBodyParts() const
{
    // The entity comes first even when it is a multipart; for a single-part message it is the only
    // entry.
    return QList<ZAVMimeEntity>{*this} + inlineBodyParts();
}

std::optional<QString> ZAVMimeEntity::filename() const
{
    if (!isAttachment())
        return std::nullopt;
    const QString disposition = valueForHeaderKey(QStringLiteral("Content-Disposition")).value_or(QString());
    // The first matching parameter wins. For attachment; filename="a=b.pdf" the first piece has no
    // "=" and is skipped; the second is cut at index 8 into the key filename and a quoted value,
    // which ends as a=b.pdf.
    for (const QString& piece : disposition.split(QLatin1Char(';'))) {
        // Cut at the first "=" only: encoded file names hold more of them.
        const QString parameter = piece.trimmed();
        const qsizetype equals = parameter.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString key = parameter.left(equals);
        if (key != QLatin1String("filename") && key != QLatin1String("name"))
            continue;
        QString name = parameter.mid(equals + 1).trimmed();
        while (name.startsWith(QLatin1Char('"')))
            name.remove(0, 1);
        while (name.endsWith(QLatin1Char('"')))
            name.chop(1);
        // The decoder takes bytes, hence the way back to UTF-8; the trim drops blanks that stood
        // inside the quotes.
        return EncodedWordDecoder::decode(name.trimmed().toUtf8());
    }
    return std::nullopt;
}
