#pragma once

#include "exchange/ZAVMailbox.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What an item takes from a mail message file.
struct MailMessage
{
    std::optional<QString> subject;
    ZAVMailbox sender; // the first "From" mailbox
    QDateTime date;    // invalid when the message has no readable date
    // The first plain-text part that is not an attachment and holds text, cut to the notes limit;
    // nothing when there is none.
    std::optional<QString> notes;
};

// Reads mail message files (RFC 822 with MIME parts) dropped from mail clients.
class MailMessageReader
{
public:
    // Notes taken from a message never exceed this many characters.
    static constexpr qsizetype kMaxNotesLength = 20000;

    static MailMessage read(const QByteArray& message);

    // Cuts a message text to the notes limit, never in the middle of a character.
    static QString limitNotes(const QString& text);
};
