#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// A JSON key path: one key, or keys joined by "." that step into nested objects.
class JSONKeyPath
{
public:
    JSONKeyPath() = default;
    explicit JSONKeyPath(const QString& path);

    const QString& path() const { return m_path; }
    bool isEmpty() const { return m_path.isEmpty(); }
    // One key, no step into a nested object.
    bool isSingleKey() const { return m_parts.size() == 1; }

    // The value at the path; undefined when a step is missing or not an object.
    QJsonValue valueIn(const QJsonObject& json) const;
    // Sets the value at the path, making the nested objects on the way.
    void insertInto(QJsonObject& json, const QJsonValue& value) const;

private:
    static void insert(QJsonObject& json, const QStringList& parts, qsizetype first, const QJsonValue& value);

    QString m_path;
    QStringList m_parts;
    QByteArray m_latin1Key; // a one-step ASCII key, which JSON objects look up fastest
};
