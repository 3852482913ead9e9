/*
 * Builds the declared JSON form of an entity and keeps an index of its attributes by position.
 * Attributes enter through addAttribute(), which files each position under its one-step key or
 * among the nested paths. Removal shifts positions, so it rebuilds both indexes from the list.
 */
#include "platform/ObjectMapping.h"

const AttributeMapping* ObjectMapping::primaryKeyAttribute() const
{
    if (m_primaryKey.isEmpty())
        return nullptr;
    // The pointer returned goes into m_attributes, so adding or removing an attribute may leave it
    // dangling.
    for (const AttributeMapping& attribute : m_attributes)
        if (attribute.property() == m_primaryKey)
            return &attribute;
    return nullptr;
}

void ObjectMapping::addAttribute(const AttributeMapping& attribute)
{
    m_attributes.append(attribute);
    notePosition(m_attributes.size() - 1);
}

void ObjectMapping::notePosition(qsizetype position)
{
    const JSONKeyPath& keyPath = m_attributes.at(position).keyPath();
    // One key may feed several properties, so its positions gather in a list, in declaration
    // order.
    if (keyPath.isSingleKey())
        m_positionsOfKey[keyPath.path()].append(position);
    else
        m_nestedPositions.append(position);
}

void ObjectMapping::addAttributes(std::initializer_list<std::pair<const char*, const char*>> keyPathToProperty)
{
    for (const auto& [keyPath, property] : keyPathToProperty)
        addAttribute(AttributeMapping(QString::fromLatin1(property), QString::fromLatin1(keyPath)));
}

bool ObjectMapping::removeAttributeForKeyPath(const QString& keyPath)
{
    for (qsizetype i = 0; i < m_attributes.size(); ++i) {
        if (m_attributes.at(i).keyPath().path() == keyPath) {
            // Only the first match goes. Removing position 1 of three turns position 2 into 1, so
            // stored positions would name the wrong attribute.
            m_attributes.removeAt(i);
            m_positionsOfKey.clear();
            m_nestedPositions.clear();
            for (qsizetype position = 0; position < m_attributes.size(); ++position)
                notePosition(position);
            return true;
        }
    }
    return false;
}

void ObjectMapping::addRelationship(const QString& property, const QString& keyPath, const ObjectMapping& mapping,
                                    bool toMany, RelationshipMapping::Assign assign)
{
    RelationshipMapping relationship;
    relationship.property = property;
    relationship.keyPath = JSONKeyPath(keyPath);
    relationship.toMany = toMany;
    // The nested mapping is copied here: later changes to the caller's `mapping` do not reach this
    // relationship.
    relationship.mapping = std::make_shared<const ObjectMapping>(mapping);
    relationship.assign = std::move(assign);
    m_relationships.append(std::move(relationship));
}

QStringList ObjectMapping::keyPaths() const
{
    QStringList keys;
    keys.reserve(m_attributes.size() + m_relationships.size());
    for (const AttributeMapping& attribute : m_attributes)
        keys.append(attribute.keyPath().path());
    for (const RelationshipMapping& relationship : m_relationships)
        keys.append(relationship.keyPath.path());
    return keys;
}
