#pragma once

#include <QString>

#include <optional>

// Reaches the running mail client for the text of a message dragged out of it.
class MailClientBridge
{
public:
    virtual ~MailClientBridge() = default;

    // The content text of the message with that id among the client's selected or listed
    // messages; nothing when the client is not running or does not have it. Called off the main
    // thread.
    virtual std::optional<QString> messageBody(const QString& messageId) = 0;
};
