#pragma once

#include "platform/ManagedObject.h"

#include <QString>
#include <QStringEncoder>

#include <cstdint>
#include <optional>
#include <string>

// Conversions between store values and transfer-message values. Dates are whole seconds since
// 1970-01-01 00:00 UTC carried in 64 bits both ways: the fraction is cut toward zero, a date
// before 1970 travels as the two's complement of its negative count.
namespace TransferValues {

inline std::string text(const QString& value)
{
    return value.toStdString();
}

// Writes the text as UTF-8 straight into a message's string (no intermediate buffer: a whole
// store's envelope converts millions of texts, and the encoder copies ASCII runs many characters
// at a time). A lone surrogate becomes U+FFFD.
inline void textInto(std::string* out, const QString& value)
{
    // Stateless: a high surrogate at the end of one text never pairs with the start of the next.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // At most three bytes per UTF-16 unit; the encoder's own estimate adds room for a carried
    // state, which would push short texts out of the string's inline buffer.
    out->resize(size_t(value.size()) * 3);
    char* end = encoder.appendToBuffer(out->data(), value);
    out->resize(size_t(end - out->data()));
}

// Always a present string: a missing text is written as the empty string.
inline QString storeText(const std::string& value)
{
    return value.empty() ? QStringLiteral("") : QString::fromStdString(value);
}

// The date attribute's whole seconds, or nothing when the object has no such date.
inline std::optional<qint64> seconds(const ManagedObject& object, int dateAttribute)
{
    if (!object.hasValueAt(dateAttribute))
        return std::nullopt;
    return qint64(object.doubleAt(dateAttribute));
}

inline uint64_t wireSeconds(qint64 seconds)
{
    return uint64_t(seconds);
}

// A date field as the store keeps it: nothing for 0 (no date), else the signed count of seconds.
inline std::optional<double> storeDate(uint64_t wire)
{
    if (wire == 0)
        return std::nullopt;
    return double(int64_t(wire));
}

} // namespace TransferValues
