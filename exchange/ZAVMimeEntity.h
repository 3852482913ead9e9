#pragma once

#include "exchange/ZAVMailbox.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace mimetic {
class MimeEntity;
}

// One parsed mail message or one part of it. Every part shares ownership of the whole parsed
// message, so a part stays valid after the object of the message is gone.
class ZAVMimeEntity
{
public:
    // Parses the message bytes; never fails (text that is no message gives an entity with an
    // empty header whose body is the text). The "From " line that starts a message saved from an
    // mbox mailbox is passed over.
    static ZAVMimeEntity parse(const QByteArray& message);

    const ZAVMailbox& sender() const { return m_sender; }
    const QList<ZAVMailbox>& from() const { return m_from; }
    const QList<ZAVMailbox>& to() const { return m_to; }
    const QList<ZAVMailbox>& replyTo() const { return m_replyTo; }
    const QList<ZAVMailbox>& cc() const { return m_cc; }
    const QList<ZAVMailbox>& bcc() const { return m_bcc; }

    // Header values; the subject has its encoded words undone, the others are as written.
    std::optional<QString> subject() const { return m_subject; }
    std::optional<QString> timeStamp() const { return m_timeStamp; }
    std::optional<QString> messageId() const { return m_messageId; }
    std::optional<QString> contentType() const { return m_contentType; }

    // The body with its transfer encoding (Base64 or quoted-printable) undone.
    const QByteArray& bodyData() const { return m_bodyData; }
    // The character set the content type names, empty when it names none.
    QString charset() const;
    // The body as text by the part's character set. Mail programs label bodies wrongly often
    // enough that bytes not valid in the named set are read as UTF-8 and, failing that, as Latin-1.
    QString bodyText() const;

    // The direct parts, in message order (empty for a single-part entity).
    const QList<ZAVMimeEntity>& bodyParts() const { return m_bodyParts; }

    // The value of a header field as written, nothing when the entity has no such field.
    std::optional<QString> valueForHeaderKey(const QString& name) const;

    bool isAttachment() const;
    // The parts that are not attachments, nested multiparts walked into, in message order.
    QList<ZAVMimeEntity> inlineBodyParts() const;
    // The attachments, nested multiparts walked into, in message order.
    QList<ZAVMimeEntity> attachmentBodyParts() const;
    // The entity itself, then its inline parts.
    QList<ZAVMimeEntity> allBodyParts() const;
    // The file name an attachment's disposition gives ("filename=" or "name="), else nothing.
    std::optional<QString> filename() const;

private:
    explicit ZAVMimeEntity(std::shared_ptr<const mimetic::MimeEntity> entity);

    std::shared_ptr<const mimetic::MimeEntity> m_entity;
    ZAVMailbox m_sender;
    QList<ZAVMailbox> m_from, m_to, m_replyTo, m_cc, m_bcc;
    std::optional<QString> m_subject, m_timeStamp, m_messageId, m_contentType;
    QByteArray m_bodyData;
    QList<ZAVMimeEntity> m_bodyParts;
};
