/*
 * Builds the text that what() returns from a name and an optional reason: "InvalidProtocolBuffer"
 * with "truncatedMessage" reads "InvalidProtocolBuffer: truncatedMessage", and an empty reason
 * leaves the name alone.
 */
#include "exchange/proto/TransferMessageError.h"

TransferMessageError TransferMessageError::invalidProtocolBuffer(const QString& reason)
{
    return TransferMessageError(QStringLiteral("InvalidProtocolBuffer"), reason);
}

TransferMessageError TransferMessageError::uninitializedMessage()
{
    return TransferMessageError(QStringLiteral("UninitializedMessage"), QString());
}

TransferMessageError::TransferMessageError(const QString& name, const QString& reason)
    : std::runtime_error((reason.isEmpty() ? name : name + QStringLiteral(": ") + reason).toStdString())
    , m_name(name)
    , m_reason(reason)
{
}
