/*
 * Builds the description of an object model. Entities are added first, then given attributes and
 * relationships, which are known by their index from then on. Relationships hold only names until
 * ObjectModel::finish() turns these into pointers and indexes and settles the join tables, so it
 * must run after the last addition.
 */
#include "platform/EntityDescription.h"

#include <algorithm>
#include <stdexcept>

ValueStorage AttributeDescription::storage() const
{
    switch (type) {
    case AttributeType::String:
        return ValueStorage::Text;
    case AttributeType::Binary:
        return ValueStorage::Bytes;
    default:
        return ValueStorage::Number;
    }
}

bool AttributeDescription::isInteger() const
{
    // Booleans count as integers; doubles and dates share the number storage but do not.
    return type == AttributeType::Integer16 || type == AttributeType::Integer32
        || type == AttributeType::Integer64 || type == AttributeType::Boolean;
}

EntityDescription::EntityDescription(QString name, Factory factory)
    : m_name(std::move(name)), m_factory(std::move(factory))
{
}

int EntityDescription::addAttribute(const QString& name, AttributeType type)
{
    AttributeDescription attribute{name, type, 0, {}};
    switch (attribute.storage()) {
    case ValueStorage::Number:
        // Slots are counted per storage kind, unlike the index returned below. Attributes of type
        // String, Integer32 and String get the indexes 0, 1 and 2 but the slots 0, 0 and 1. The
        // 64th number takes slot 63 and still fits the mask; the 65th throws.
        attribute.slot = m_numberSlots++;
        // Presence of numbers is kept in one 64-bit mask per object.
        if (m_numberSlots > 64)
            throw std::logic_error("an entity holds at most 64 number attributes");
        break;
    case ValueStorage::Text:
        attribute.slot = m_textSlots++;
        // Which texts an object holds is kept in one 64-bit mask per object.
        if (m_textSlots > 64)
            throw std::logic_error("an entity holds at most 64 text attributes");
        break;
    case ValueStorage::Bytes:
        attribute.slot = m_bytesSlots++;
        break;
    }
    m_attributes.push_back(attribute);
    const int index = int(m_attributes.size()) - 1;
    m_attributeIndex.insert(name, index);
    return index;
}

void EntityDescription::setDefaultValue(int attribute, const QVariant& value)
{
    m_attributes[size_t(attribute)].defaultValue = value;
    // An attribute is listed once however often its default is set; the last value counts.
    if (std::find(m_attributesWithDefaults.begin(), m_attributesWithDefaults.end(), attribute) == m_attributesWithDefaults.end())
        m_attributesWithDefaults.push_back(attribute);
}

int EntityDescription::addRelationship(const QString& name, const QString& destination,
                                       const QString& inverse, bool toMany, DeleteRule rule)
{
    RelationshipDescription relationship;
    // The destination need not exist yet, since names are looked up only in finish(). Entities can
    // therefore refer to each other in any order.
    relationship.name = name;
    relationship.destinationName = destination;
    relationship.inverseName = inverse;
    relationship.toMany = toMany;
    relationship.deleteRule = rule;
    m_relationships.push_back(relationship);
    const int index = int(m_relationships.size()) - 1;
    m_relationshipIndex.insert(name, index);
    return index;
}

ObjectModel::ObjectModel(QString name, int version) : m_name(std::move(name)), m_version(version) {}

EntityDescription& ObjectModel::addEntity(const QString& name, EntityDescription::Factory factory)
{
    // Each entity is allocated on its own, so the returned reference and the pointers in m_byName
    // stay valid while the vector grows.
    m_entities.push_back(std::make_unique<EntityDescription>(name, std::move(factory)));
    EntityDescription* entity = m_entities.back().get();
    entity->m_index = int(m_entities.size()) - 1;
    m_byName.insert(name, entity);
    return *entity;
}

const EntityDescription* ObjectModel::entity(const QString& name) const
{
    return m_byName.value(name, nullptr);
}

void ObjectModel::finish()
{
    for (auto& entity : m_entities) {
        for (RelationshipDescription& relationship : entity->m_relationships) {
            relationship.destination =
                m_byName.value(relationship.destinationName, nullptr);
            if (!relationship.destination)
                throw std::logic_error("unknown destination entity " + relationship.destinationName.toStdString());
            // The inverse is looked up in the destination entity, so both directions of a
            // relationship must have been declared.
            relationship.inverseIndex = relationship.destination->relationshipIndex(relationship.inverseName);
            if (relationship.inverseIndex < 0)
                throw std::logic_error("missing inverse " + relationship.inverseName.toStdString());
            const RelationshipDescription& inverse = relationship.destination->relationship(relationship.inverseIndex);
            relationship.manyToMany = relationship.toMany && inverse.toMany;
            if (relationship.manyToMany) {
                const QString mine = entity->name() + QLatin1Char('_') + relationship.name;
                const QString theirs = relationship.destination->name() + QLatin1Char('_') + inverse.name;
                // Both sides compare the same two names and so agree on one table and one owner
                // without knowing of each other. For "Group_members" and "Person_groups" the first
                // sorts lower, so Group owns the table and both sides call it "Group_members".
                relationship.ownsJoinTable = mine < theirs;
                relationship.joinTable = relationship.ownsJoinTable ? mine : theirs;
            }
        }
    }
}
