#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class ManagedObject;

enum class AttributeType { Integer16, Integer32, Integer64, Double, Boolean, String, Date, Binary };

enum class DeleteRule {
    Nullify, // the related objects forget the deleted one
    Cascade, // the related objects are deleted too
};

// Where an attribute's value lives inside an object: numbers (integers, booleans, doubles and
// dates as seconds since 1970) share one array, texts and bytes have their own.
enum class ValueStorage { Number, Text, Bytes };

struct AttributeDescription
{
    QString name;
    AttributeType type;
    int slot = 0; // index into the array of its storage kind
    QVariant defaultValue; // what a newly inserted object starts with; invalid for none

    ValueStorage storage() const;
    bool isInteger() const;
    // A double or a date (seconds in a double): its number slot holds a double's bits.
    bool holdsDoubleBits() const { return type == AttributeType::Double || type == AttributeType::Date; }
};

struct RelationshipDescription
{
    QString name;
    QString destinationName;
    QString inverseName;
    bool toMany = false;
    DeleteRule deleteRule = DeleteRule::Nullify;

    // Resolved when the model is finished.
    const class EntityDescription* destination = nullptr;
    int inverseIndex = -1;
    bool manyToMany = false;
    bool ownsJoinTable = false; // of a many-to-many pair, the side that writes the join rows
    QString joinTable;
};

// One entity of the object model: its attributes (by index), relationships (by index) and the
// factory that makes an object of its class.
class EntityDescription
{
public:
    using Factory = std::function<ManagedObject*()>;

    EntityDescription(QString name, Factory factory);

    const QString& name() const { return m_name; }
    ManagedObject* makeObject() const { return m_factory(); }

    // Attributes and relationships are numbered in the order they are added.
    int addAttribute(const QString& name, AttributeType type);
    int addRelationship(const QString& name, const QString& destination, const QString& inverse,
                        bool toMany, DeleteRule rule = DeleteRule::Nullify);
    // The value an attribute has in every object inserted from then on (objects read from the file
    // keep what the file holds).
    void setDefaultValue(int attribute, const QVariant& value);
    const std::vector<int>& attributesWithDefaults() const { return m_attributesWithDefaults; }

    const std::vector<AttributeDescription>& attributes() const { return m_attributes; }
    const std::vector<RelationshipDescription>& relationships() const { return m_relationships; }
    const AttributeDescription& attribute(int index) const { return m_attributes[size_t(index)]; }
    const RelationshipDescription& relationship(int index) const { return m_relationships[size_t(index)]; }

    // -1 when the entity has no such key.
    int attributeIndex(const QString& key) const { return m_attributeIndex.value(key, -1); }
    int relationshipIndex(const QString& key) const { return m_relationshipIndex.value(key, -1); }

    int numberSlots() const { return m_numberSlots; }
    int textSlots() const { return m_textSlots; }
    int bytesSlots() const { return m_bytesSlots; }

    // The position of the entity in its model.
    int index() const { return m_index; }

private:
    friend class ObjectModel;
    QString m_name;
    Factory m_factory;
    std::vector<AttributeDescription> m_attributes;
    std::vector<RelationshipDescription> m_relationships;
    std::vector<int> m_attributesWithDefaults;
    QHash<QString, int> m_attributeIndex;
    QHash<QString, int> m_relationshipIndex;
    int m_numberSlots = 0;
    int m_textSlots = 0;
    int m_bytesSlots = 0;
    int m_index = -1;
};

// The set of entities stored together, with a version that grows whenever the model changes.
class ObjectModel
{
public:
    ObjectModel(QString name, int version);

    EntityDescription& addEntity(const QString& name, EntityDescription::Factory factory);
    // Resolves destinations and inverses; call once after every entity was added.
    void finish();

    const QString& name() const { return m_name; }
    int version() const { return m_version; }
    const EntityDescription* entity(const QString& name) const;
    const std::vector<std::unique_ptr<EntityDescription>>& entities() const { return m_entities; }

private:
    QString m_name;
    int m_version;
    std::vector<std::unique_ptr<EntityDescription>> m_entities;
    QHash<QString, EntityDescription*> m_byName;
};
