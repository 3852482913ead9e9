/*
 * Converts the mail library's mailbox into optional Qt strings, undoing encoded words in all three
 * parts. An empty part becomes absent, so address() can tell a missing half and give no partial
 * address.
 */
#include "exchange/ZAVMailbox.h"

#include "exchange/EncodedWordDecoder.h"

#include <mimetic/rfc822/mailbox.h>

namespace {

std::optional<QString> nonEmpty(const std::string& value)
{
    if (value.empty())
        return std::nullopt;
    return EncodedWordDecoder::decode(QByteArray::fromStdString(value));
}

} // namespace

ZAVMailbox::ZAVMailbox(const mimetic::Mailbox& mailbox)
    : m_mailbox(nonEmpty(mailbox.mailbox()))
    , m_domain(nonEmpty(mailbox.domain()))
    , m_label(nonEmpty(mailbox.label()))
{
}

QString ZAVMailbox::address() const
{
    if (!m_mailbox || !m_domain)
        return {};
    return *m_mailbox + QLatin1Char('@') + *m_domain;
}
