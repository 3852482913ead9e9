/*
 * Builds the date mappings of the JSON forms, whose text is read and written through
 * Utils::dateFormatter by one pair of converters, made on first use and shared.
 */
#include "model/JSONAttributes.h"

#include "model/Utils.h"

const DateTextFormat& JSONAttributes::protocolDateFormat()
{
    static const DateTextFormat format{
        [](const QString& text) { return Utils::dateFormatter().dateFromString(text); },
        [](const QDateTime& date) { return Utils::dateFormatter().stringFromDate(date); }};
    return format;
}

AttributeMapping JSONAttributes::date(const QString& property, const QString& keyPath, bool writeAsNumber)
{
    return AttributeMapping::date(property, keyPath, protocolDateFormat(), writeAsNumber);
}
