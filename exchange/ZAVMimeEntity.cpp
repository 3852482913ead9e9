#include "exchange/ZAVMimeEntity.h"

#include "exchange/CharsetDecoder.h"
#include "exchange/EncodedWordDecoder.h"
#include "exchange/QuotedPrintable.h"

#include <mimetic/mimetic.h>

namespace {

QList<ZAVMailbox> mailboxesOf(const mimetic::AddressList& addresses)
{
    QList<ZAVMailbox> result;
    for (const mimetic::Address& address : addresses)
        result.append(address.isGroup() ? ZAVMailbox() : ZAVMailbox(address.mailbox()));
    return result;
}

QByteArray decodeBody(const std::string& body, const std::optional<QString>& transferEncoding)
{
    const QByteArray raw = QByteArray::fromStdString(body);
    const QString encoding = transferEncoding.value_or(QString()).trimmed().toLower();
    if (encoding == QLatin1String("base64"))
        return QByteArray::fromBase64(raw);
    if (encoding.contains(QLatin1String("quoted-printable")))
        return QuotedPrintable::decode(raw);
    return raw;
}

} // namespace

ZAVMimeEntity ZAVMimeEntity::parse(const QByteArray& message)
{
    auto entity = std::make_shared<mimetic::MimeEntity>(message.cbegin(), message.cend());
    return ZAVMimeEntity(std::move(entity));
}

ZAVMimeEntity::ZAVMimeEntity(std::shared_ptr<const mimetic::MimeEntity> entity)
    : m_entity(std::move(entity))
{
    const mimetic::Header& header = m_entity->header();
    if (header.hasField("Sender"))
        m_sender = ZAVMailbox(header.sender());
    if (header.hasField("Subject"))
        m_subject = EncodedWordDecoder::decode(QByteArray::fromStdString(header.subject()));
    m_timeStamp = valueForHeaderKey(QStringLiteral("Date"));
    m_messageId = valueForHeaderKey(QStringLiteral("Message-ID"));
    m_contentType = valueForHeaderKey(QStringLiteral("Content-Type"));

    if (header.hasField("From")) {
        for (const mimetic::Mailbox& mailbox : header.from())
            m_from.append(ZAVMailbox(mailbox));
    }
    if (header.hasField("To"))
        m_to = mailboxesOf(header.to());
    if (header.hasField("Reply-To"))
        m_replyTo = mailboxesOf(header.replyto());
    if (header.hasField("Cc"))
        m_cc = mailboxesOf(header.cc());
    if (header.hasField("Bcc"))
        m_bcc = mailboxesOf(header.bcc());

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
    return CharsetDecoder::decode(value, QStringLiteral("UTF-8")).value_or(QString::fromLatin1(value));
}

QString ZAVMimeEntity::charset() const
{
    if (!m_entity->header().hasField("Content-Type"))
        return {};
    return QString::fromStdString(m_entity->header().contentType().param("charset")).trimmed();
}

std::optional<QString> ZAVMimeEntity::bodyText() const
{
    return CharsetDecoder::decode(m_bodyData, charset());
}

bool ZAVMimeEntity::isAttachment() const
{
    return valueForHeaderKey(QStringLiteral("Content-Disposition"))
        .value_or(QString())
        .toLower()
        .contains(QLatin1String("attachment"));
}

QList<ZAVMimeEntity> ZAVMimeEntity::inlineBodyParts() const
{
    QList<ZAVMimeEntity> parts;
    for (const ZAVMimeEntity& part : m_bodyParts) {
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
        if (!part.m_bodyParts.isEmpty())
            parts += part.attachmentBodyParts();
        else if (part.isAttachment())
            parts.append(part);
    }
    return parts;
}

QList<ZAVMimeEntity> ZAVMimeEntity::allBodyParts() const
{
    return QList<ZAVMimeEntity>{*this} + inlineBodyParts();
}

std::optional<QString> ZAVMimeEntity::filename() const
{
    if (!isAttachment())
        return std::nullopt;
    const QString disposition = valueForHeaderKey(QStringLiteral("Content-Disposition")).value_or(QString());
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
        return EncodedWordDecoder::decode(name.trimmed().toUtf8());
    }
    return std::nullopt;
}
