#pragma once

#include "platform/AttributeMapping.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class ManagedObject;
class ObjectMapping;

// A relationship of a JSON form: the related objects travel as nested JSON objects (one, or an
// array) read and written with their own mapping.
struct RelationshipMapping
{
    // Replaces the generic assignment for entities whose relationship mutators keep other values
    // in step; receives the objects the JSON names (none to clear).
    using Assign = std::function<void(ManagedObject&, const QList<ManagedObject*>&)>;

    QString property;
    JSONKeyPath keyPath;
    bool toMany = false;
    std::shared_ptr<const ObjectMapping> mapping;
    Assign assign;
};

// The declared JSON form of one entity (or of a plain record, which has no entity name): its
// attributes and relationships, the primary key that finds an existing object before a new one
// is made, and the key path under which a reply holds the objects. A value type: mappings are
// built once and handed out as copies that callers may change freely.
class ObjectMapping
{
public:
    ObjectMapping() = default;
    explicit ObjectMapping(const QString& entityName) : m_entityName(entityName) {}

    const QString& entityName() const { return m_entityName; }

    // The property whose value identifies an object; empty: every read makes a new object.
    const QString& primaryKey() const { return m_primaryKey; }
    void setPrimaryKey(const QString& property) { m_primaryKey = property; }
    // The mapping of the primary key, or nothing when no attribute maps that property.
    const AttributeMapping* primaryKeyAttribute() const;

    // Where reading starts: "objects" for a list reply; empty for the JSON itself.
    const QString& rootKeyPath() const { return m_rootKeyPath; }
    void setRootKeyPath(const QString& keyPath) { m_rootKeyPath = keyPath; }

    void addAttribute(const AttributeMapping& attribute);
    // Plain attributes from pairs of JSON key path and property.
    void addAttributes(std::initializer_list<std::pair<const char*, const char*>> keyPathToProperty);
    // Drops the attribute that travels under the key path; false when there is none.
    bool removeAttributeForKeyPath(const QString& keyPath);
    const QList<AttributeMapping>& attributes() const { return m_attributes; }
    // The positions in attributes() of those read from each one-step key, and of those whose key
    // path steps into nested objects: a reader walks a JSON object's keys once instead of
    // searching the object for every attribute.
    const QHash<QString, QList<qsizetype>>& positionsOfKey() const { return m_positionsOfKey; }
    const QList<qsizetype>& nestedPositions() const { return m_nestedPositions; }

    void addRelationship(const QString& property, const QString& keyPath, const ObjectMapping& mapping, bool toMany,
                         RelationshipMapping::Assign assign = {});
    const QList<RelationshipMapping>& relationships() const { return m_relationships; }

    // The JSON key paths of the form, attributes first, in declaration order.
    QStringList keyPaths() const;

private:
    void notePosition(qsizetype position);

    QString m_entityName;
    QString m_primaryKey;
    QString m_rootKeyPath;
    QList<AttributeMapping> m_attributes;
    QHash<QString, QList<qsizetype>> m_positionsOfKey;
    QList<qsizetype> m_nestedPositions;
    QList<RelationshipMapping> m_relationships;
};
