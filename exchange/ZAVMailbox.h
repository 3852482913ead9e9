#pragma once

#include <QString>

#include <optional>

namespace mimetic {
class Mailbox;
}

// One mailbox of a message header: the address's local part and domain and the display name,
// each absent when the header leaves it empty. Display names have their encoded words undone.
class ZAVMailbox
{
public:
    ZAVMailbox() = default;
    explicit ZAVMailbox(const mimetic::Mailbox& mailbox);

    std::optional<QString> mailbox() const { return m_mailbox; }
    std::optional<QString> domain() const { return m_domain; }
    std::optional<QString> label() const { return m_label; }

    // "local@domain", or the empty text when either half is missing.
    QString address() const;

private:
    std::optional<QString> m_mailbox;
    std::optional<QString> m_domain;
    std::optional<QString> m_label;
};
