#pragma once

#include "exchange/MailClientBridge.h"

// No desktop mail client on this platform can be asked for a message, so a dropped message's
// notes come only from its message file.
class NoMailClientBridge : public MailClientBridge
{
public:
    std::optional<QString> messageBody(const QString& messageId) override;
};
