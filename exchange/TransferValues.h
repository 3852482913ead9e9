#pragma once

#include "platform/ManagedObject.h"

#include <QString>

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
// store's envelope converts millions of texts). A lone surrogate becomes U+FFFD.
inline void textInto(std::string* out, const QString& value)
{
    const qsizetype length = value.size();
    out->resize(size_t(length) * 3);
    const auto* source = reinterpret_cast<const char16_t*>(value.constData());
    char* target = out->data();
    for (qsizetype i = 0; i < length; ++i) {
        const char32_t unit = source[i];
        if (unit < 0x80) {
            *target++ = char(unit);
            continue;
        }
        if (unit < 0x800) {
            *target++ = char(0xc0 | (unit >> 6));
            *target++ = char(0x80 | (unit & 0x3f));
            continue;
        }
        char32_t point = unit;
        if (QChar::isSurrogate(unit)) {
            if (QChar::isHighSurrogate(unit) && i + 1 < length && QChar::isLowSurrogate(source[i + 1]))
                point = QChar::surrogateToUcs4(char16_t(unit), source[++i]);
            else
                point = 0xfffd;
        }
        if (point < 0x10000) {
            *target++ = char(0xe0 | (point >> 12));
        } else {
            *target++ = char(0xf0 | (point >> 18));
            *target++ = char(0x80 | ((point >> 12) & 0x3f));
        }
        *target++ = char(0x80 | ((point >> 6) & 0x3f));
        *target++ = char(0x80 | (point & 0x3f));
    }
    out->resize(size_t(target - out->data()));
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
