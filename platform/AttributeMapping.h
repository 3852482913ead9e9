#pragma once

#include "platform/JSONKeyPath.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

class ManagedObject;

// A date text form, both ways. The object mapper knows no date text of its own: the model hands
// in the protocol's formatter.
struct DateTextFormat
{
    std::function<QDateTime(const QString&)> parse; // an invalid date when the text does not match
    std::function<QString(const QDateTime&)> format;
};

// One value of a JSON form: a property of an object or record, the JSON key path it travels
// under ("a.b" for a nested key) and its conversions in both directions.
class AttributeMapping
{
public:
    // A present, non-null JSON value -> the property value; an invalid variant means "no value"
    // and clears the property.
    using Reader = std::function<QVariant(const QJsonValue&)>;
    // A present property value -> its JSON value; an undefined value leaves the key out.
    using Writer = std::function<QJsonValue(const QVariant&)>;
    // Access for properties that are no stored attribute (values an object keeps in memory).
    using Getter = std::function<QVariant(const ManagedObject&)>;
    using Setter = std::function<void(ManagedObject&, const QVariant&)>;
    // One JSON object of an array of records -> the record (an invalid variant skips it).
    using RecordReader = std::function<QVariant(const QJsonObject&)>;
    // How a JSON value becomes the property value: as it comes, through one of the converters
    // below, or through converters of the caller's own. A reader that knows the kind can store
    // the value by its type without the detour through a QVariant.
    enum class Conversion { AsIs, Number, Date, Custom };

    // Taken and written as they come.
    AttributeMapping(const QString& property, const QString& keyPath);

    // Numbers as they come; the texts "true", "t", "yes" (any case) as 1, "false", "f", "no" as 0,
    // any other text as the value of its leading number (0 when it has none). Written unchanged.
    static AttributeMapping number(const QString& property, const QString& keyPath);
    // Read from seconds since 1970 (fractions kept) or from the date text; written as seconds
    // since 1970 (a double) or as the date text.
    static AttributeMapping date(const QString& property, const QString& keyPath, const DateTextFormat& format,
                                 bool writeAsNumber = true);
    // An array of JSON objects read into a list of records that are never stored; never written.
    static AttributeMapping records(const QString& property, const QString& keyPath, RecordReader reader);

    AttributeMapping& withConverters(Reader reader, Writer writer);
    AttributeMapping& withAccessors(Getter getter, Setter setter);

    const QString& property() const { return m_property; }
    const JSONKeyPath& keyPath() const { return m_keyPath; }
    const Getter& getter() const { return m_getter; }
    const Setter& setter() const { return m_setter; }
    Conversion conversion() const { return m_conversion; }
    // The date text form of a Date conversion.
    const DateTextFormat& dateFormat() const { return m_dateFormat; }

    QVariant fromJSON(const QJsonValue& value) const;
    QJsonValue toJSON(const QVariant& value) const;

    // The converters themselves.
    static QVariant numberFromJSON(const QJsonValue& value);
    static QVariant dateFromJSON(const QJsonValue& value, const DateTextFormat& format);
    // The same as a date: invalid when the value gives none.
    static QDateTime dateTimeFromJSON(const QJsonValue& value, const DateTextFormat& format);
    static QJsonValue dateToJSON(const QVariant& value, const DateTextFormat& format, bool asNumber);

private:
    QString m_property;
    JSONKeyPath m_keyPath;
    Reader m_reader;
    Writer m_writer;
    Getter m_getter;
    Setter m_setter;
    Conversion m_conversion = Conversion::AsIs;
    DateTextFormat m_dateFormat;
};
