#pragma once

#include <QString>

#include <stdexcept>

// Why a transfer message could not be read or built. The name says which of the two failures it
// is, "InvalidProtocolBuffer" (malformed bytes) or "UninitializedMessage" (a required field is
// missing); the reason names the kind of malformed input ("truncatedMessage", ...) and is empty
// when there is nothing more to say. Callers decide what a failure means for them.
class TransferMessageError : public std::runtime_error
{
public:
    static TransferMessageError invalidProtocolBuffer(const QString& reason);
    static TransferMessageError uninitializedMessage();

    QString name() const { return m_name; }
    QString reason() const { return m_reason; }

private:
    TransferMessageError(const QString& name, const QString& reason);

    QString m_name;
    QString m_reason;
};
