#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>


class ObjectMapping;

// One comment or chat message of an item (or a project) as the sync server's "comment/" resource
// carries it; a read receipt has the same form, naming the item read and when. The record keeps
// every field of the reply; the program reads only the few with accessors.
class TODOComment
{
public:
    // "timestamp" is read from seconds since 1970 or the protocol's UTC date text and written as
    // seconds; every other value passes unconverted. Fields without value are not written.
    static ObjectMapping defaultMapping();
    static TODOComment fromJSON(const QJsonObject& json);
    // The records under "objects" of a list reply.
    static QList<TODOComment> listFromJSON(const QJsonObject& reply);
    QJsonObject toJSON() const;

    // By property name ("serverID", "authorEmail", "isRead", ...); no value reads as invalid.
    QVariant value(const QString& property) const { return m_values.value(property); }
    void setValue(const QString& property, const QVariant& value);

    QString text() const { return value(QStringLiteral("text")).toString(); }
    void setText(const QString& text) { setValue(QStringLiteral("text"), text); }
    QDateTime timestamp() const { return value(QStringLiteral("timestamp")).toDateTime(); }
    QString authorEmail() const { return value(QStringLiteral("authorEmail")).toString(); }
    QString authorFullname() const { return value(QStringLiteral("authorFullname")).toString(); }
    // Resource URIs of the comment's item or project.
    QString item() const { return value(QStringLiteral("item")).toString(); }
    void setItem(const QString& uri) { setValue(QStringLiteral("item"), uri); }
    QString project() const { return value(QStringLiteral("project")).toString(); }
    void setProject(const QString& uri) { setValue(QStringLiteral("project"), uri); }

private:
    QVariantMap m_values;
};
