/*
 * Reads and writes JSON values by a dotted path, split once in the constructor.
 */
#include "platform/JSONKeyPath.h"

JSONKeyPath::JSONKeyPath(const QString& path) : m_path(path), m_parts(path.split(QLatin1Char('.')))
{
    // "id" gets the Latin-1 key; "a.b" has two parts and goes through the step-by-step lookup.
    bool ascii = m_parts.size() == 1;
    for (QChar c : path)
        ascii = ascii && c.unicode() < 0x80;
    if (ascii)
        m_latin1Key = path.toLatin1();
}

QJsonValue JSONKeyPath::valueIn(const QJsonObject& json) const
{
    if (!m_latin1Key.isEmpty())
        return json.value(QLatin1String(m_latin1Key));
    QJsonValue value = json;
    for (const QString& part : m_parts) {
        if (!value.isObject())
            return QJsonValue(QJsonValue::Undefined);
        value = value.toObject().value(part);
    }
    return value;
}

void JSONKeyPath::insertInto(QJsonObject& json, const QJsonValue& value) const
{
    insert(json, m_parts, 0, value);
}

void JSONKeyPath::insert(QJsonObject& json, const QStringList& parts, qsizetype first, const QJsonValue& value)
{
    if (first == parts.size() - 1) {
        json.insert(parts.at(first), value);
        return;
    }
    // This is a copy, so it has to be stored again after the recursion. Sibling keys survive; a
    // missing or non-object value starts as an empty object.
    QJsonObject nested = json.value(parts.at(first)).toObject();
    insert(nested, parts, first + 1, value);
    json.insert(parts.at(first), nested);
}
