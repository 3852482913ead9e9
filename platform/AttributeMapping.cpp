/*
 * Converts single values between their JSON form and the variant a property holds. The factory
 * functions build a mapping by installing a reader and a writer, then marking which kind of
 * conversion it is; fromJSON() and toJSON() filter out absent values and hand the rest to those
 * converters, or to Qt's plain variant conversion when none is set. An invalid variant or an
 * undefined JSON value stands for "no value" throughout.
 */
#include "platform/AttributeMapping.h"

#include <QJsonArray>
#include <QLocale>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// The value of the number the text starts with (after white space), 0 when it starts with none.
double leadingNumber(const QString& text)
{
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size && text.at(pos).isSpace())
        ++pos;
    const qsizetype start = pos;
    if (pos < size && (text.at(pos) == QLatin1Char('+') || text.at(pos) == QLatin1Char('-')))
        ++pos;
    // Counts digits on both sides of the dot, so "5." and ".5" are numbers while "-" or "." alone
    // give 0.
    qsizetype digits = 0;
    while (pos < size && isDigit(text.at(pos))) {
        ++pos;
        ++digits;
    }
    if (pos < size && text.at(pos) == QLatin1Char('.')) {
        ++pos;
        while (pos < size && isDigit(text.at(pos))) {
            ++pos;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    if (pos < size && (text.at(pos) == QLatin1Char('e') || text.at(pos) == QLatin1Char('E'))) {
        // The exponent is tried ahead of pos and taken only when a digit follows: "3e5" gives
        // 300000, but "12em" ends at 12.
        qsizetype exponent = pos + 1;
        if (exponent < size && (text.at(exponent) == QLatin1Char('+') || text.at(exponent) == QLatin1Char('-')))
            ++exponent;
        if (exponent < size && isDigit(text.at(exponent))) {
            while (exponent < size && isDigit(text.at(exponent)))
                ++exponent;
            pos = exponent;
        }
    }
    // The span holds only ASCII signs, digits, a dot and an exponent, so it converts as bytes,
    // which costs a small fraction of a locale's parse (servers send some numbers as texts).
    const QStringView number = QStringView(text).mid(start, pos - start);
    QVarLengthArray<char, 64> bytes;
    for (const QChar c : number)
        bytes.append(char(c.unicode()));
    // At least one digit was found above, so bytes isn't empty and front() is valid.
    const qsizetype skipped = bytes.front() == '+' ? 1 : 0; // a leading plus is no part of from_chars' form
    double value = 0.0;
    const auto [end, failure] = std::from_chars(bytes.data() + skipped, bytes.data() + bytes.size(), value);
    if (failure == std::errc() && end == bytes.data() + bytes.size())
        return value;
    // Out of range: as the C locale says (the decimal point is a dot whatever the user's locale).
    bool ok = false;
    value = QLocale::c().toDouble(number, &ok);
    return ok ? value : 0.0;
}

// Dates as far as milliseconds since 1970 stay exact in a double.
constexpr double kLargestSeconds = 9.0e12;

} // namespace

AttributeMapping::AttributeMapping(const QString& property, const QString& keyPath)
    : m_property(property), m_keyPath(keyPath)
{
}

AttributeMapping AttributeMapping::number(const QString& property, const QString& keyPath)
{
    // withConverters() returns a reference to the temporary, so the mapping is copied here before
    // the statement ends. The empty writer makes toJSON() write the number unchanged.
    AttributeMapping mapping = AttributeMapping(property, keyPath).withConverters(&AttributeMapping::numberFromJSON, {});
    // Must come after withConverters(), which resets the kind to Custom.
    mapping.m_conversion = Conversion::Number;
    return mapping;
}

AttributeMapping AttributeMapping::date(const QString& property, const QString& keyPath, const DateTextFormat& format,
                                        bool writeAsNumber)
{
    // Both lambdas capture the format by value, since they live on in the mapping after the
    // caller's argument is gone.
    AttributeMapping mapping = AttributeMapping(property, keyPath)
        .withConverters([format](const QJsonValue& value) { return dateFromJSON(value, format); },
                        [format, writeAsNumber](const QVariant& value) { return dateToJSON(value, format, writeAsNumber); });
    mapping.m_conversion = Conversion::Date;
    mapping.m_dateFormat = format;
    return mapping;
}

AttributeMapping AttributeMapping::records(const QString& property, const QString& keyPath, RecordReader reader)
{
    return AttributeMapping(property, keyPath)
        .withConverters(
            [reader](const QJsonValue& value) -> QVariant {
                // Anything but an array gives no value, while an empty array gives a valid, empty
                // list.
                if (!value.isArray())
                    return {};
                QVariantList records;
                const QJsonArray array = value.toArray();
                records.reserve(array.size());
                for (const QJsonValue& element : array) {
                    // Skipped elements leave no gap: an object, a 5 and another object give at
                    // most two records, so list positions need not match the array's.
                    if (!element.isObject())
                        continue;
                    const QVariant record = reader(element.toObject());
                    if (record.isValid())
                        records.append(record);
                }
                return records;
            },
            [](const QVariant&) { return QJsonValue(QJsonValue::Undefined); });
}

AttributeMapping& AttributeMapping::withConverters(Reader reader, Writer writer)
{
    m_reader = std::move(reader);
    m_writer = std::move(writer);
    // Replacing the converters of a number or date mapping also drops its kind and format, so code
    // that goes by conversion() won't bypass the new reader.
    m_conversion = Conversion::Custom;
    m_dateFormat = {};
    return *this;
}

AttributeMapping& AttributeMapping::withAccessors(Getter getter, Setter setter)
{
    m_getter = std::move(getter);
    m_setter = std::move(setter);
    return *this;
}

QVariant AttributeMapping::fromJSON(const QJsonValue& value) const
{
    // Readers never see null or undefined, so they needn't handle either.
    if (value.isNull() || value.isUndefined())
        return {};
    return m_reader ? m_reader(value) : value.toVariant();
}

QJsonValue AttributeMapping::toJSON(const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return QJsonValue(QJsonValue::Undefined);
    return m_writer ? m_writer(value) : QJsonValue::fromVariant(value);
}

QVariant AttributeMapping::numberFromJSON(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Double:
    case QJsonValue::Bool:
        return value.toVariant();
    case QJsonValue::String: {
        // Lower case makes the word comparisons ignore case; leadingNumber() reads the exponent
        // letter either way. The words give a bool variant like JSON true and false, other texts a
        // double: "12 items" gives 12.0.
        const QString text = value.toString().toLower();
        if (text == QLatin1String("true") || text == QLatin1String("t") || text == QLatin1String("yes"))
            return QVariant(true);
        if (text == QLatin1String("false") || text == QLatin1String("f") || text == QLatin1String("no"))
            return QVariant(false);
        return QVariant(leadingNumber(text));
    }
    default:
        return {};
    }
}

QVariant AttributeMapping::dateFromJSON(const QJsonValue& value, const DateTextFormat& format)
{
    const QDateTime date = dateTimeFromJSON(value, format);
    // A variant wrapping an invalid date would itself count as valid, so the invalid date is
    // turned into an empty variant.
    return date.isValid() ? QVariant(date) : QVariant();
}

QDateTime AttributeMapping::dateTimeFromJSON(const QJsonValue& value, const DateTextFormat& format)
{
    if (value.isDouble()) {
        const double seconds = value.toDouble();
        // The limit is 9.0e15 in milliseconds, just below 2^53 (about 9.007e15), and keeps the
        // rounding below within 64 bits. Negative seconds, dates before 1970, pass.
        if (!std::isfinite(seconds) || std::fabs(seconds) > kLargestSeconds)
            return {};
        // Rounds because the product can land just under a whole millisecond, which truncation
        // would lose; 1.5 becomes 1500.
        return QDateTime::fromMSecsSinceEpoch(std::llround(seconds * 1000.0), Qt::UTC);
    }
    // Calling an empty std::function throws, so without a parser a text gives no date.
    if (value.isString() && format.parse)
        return format.parse(value.toString());
    return {};
}

QJsonValue AttributeMapping::dateToJSON(const QVariant& value, const DateTextFormat& format, bool asNumber)
{
    // A variant that can't be converted to a date gives an invalid one, and the key is then left
    // out.
    const QDateTime date = value.toDateTime();
    if (!date.isValid())
        return QJsonValue(QJsonValue::Undefined);
    // The inverse of dateTimeFromJSON(): 1500 ms is written as 1.5.
    if (asNumber)
        return double(date.toMSecsSinceEpoch()) / 1000.0;
    return format.format ? QJsonValue(format.format(date)) : QJsonValue(QJsonValue::Undefined);
}
