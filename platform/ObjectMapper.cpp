#include "platform/ObjectMapper.h"

#include "platform/ManagedObject.h"
#include "platform/ObjectContext.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QHash>
#include <QJsonArray>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// A primary key value as the store holds it, so that a value read from JSON and the value of a
// stored object compare alike (the JSON text "12" finds the object whose number is 12).
struct PrimaryKey
{
    bool isText = false;
    qint64 number = 0;
    QString text;
};

std::optional<PrimaryKey> primaryKeyOf(const AttributeDescription& attribute, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    PrimaryKey key;
    switch (attribute.storage()) {
    case ValueStorage::Text:
        key.isText = true;
        key.text = value.toString();
        return key;
    case ValueStorage::Bytes:
        key.isText = true;
        key.text = QString::fromLatin1(value.toByteArray().toHex());
        return key;
    case ValueStorage::Number:
        break;
    }
    switch (attribute.type) {
    case AttributeType::Date:
        key.number = value.metaType().id() == QMetaType::QDateTime ? value.toDateTime().toMSecsSinceEpoch()
                                                                   : std::llround(value.toDouble() * 1000.0);
        break;
    case AttributeType::Double: {
        const double number = value.toDouble();
        std::memcpy(&key.number, &number, sizeof number);
        break;
    }
    case AttributeType::Boolean:
        key.number = value.toBool() ? 1 : 0;
        break;
    default:
        key.number = value.toLongLong();
        break;
    }
    return key;
}

// Doubles below this size hold every integer exactly; a larger one may stand for several.
constexpr double kExactIntegerLimit = 9007199254740992.0;

// The primary key of a JSON value, read straight for the kinds a server sends (a text for a text
// key, a whole number for an integer key); nothing when the value needs its converter, which
// primaryKeyOf then reads as it would any value.
std::optional<PrimaryKey> plainPrimaryKey(const AttributeMapping& mapping, const AttributeDescription& attribute,
                                          const QJsonValue& json)
{
    if (mapping.conversion() != AttributeMapping::Conversion::AsIs)
        return std::nullopt;
    if (attribute.storage() == ValueStorage::Text && json.isString()) {
        PrimaryKey key;
        key.isText = true;
        key.text = json.toString();
        return key;
    }
    const bool integer = attribute.type == AttributeType::Integer16 || attribute.type == AttributeType::Integer32
        || attribute.type == AttributeType::Integer64;
    if (integer && json.isDouble()) {
        const double number = json.toDouble();
        if (std::trunc(number) != number || !(std::fabs(number) < kExactIntegerLimit))
            return std::nullopt;
        PrimaryKey key;
        key.number = qint64(number);
        return key;
    }
    return std::nullopt;
}

// Whether the object holds the key in the attribute as a plain key reads it (see plainPrimaryKey).
bool holdsKey(const ManagedObject& object, int attribute, const PrimaryKey& key)
{
    if (key.isText)
        return object.textAt(attribute) == key.text && !object.textAt(attribute).isNull();
    return object.hasValueAt(attribute) && object.integerAt(attribute) == key.number;
}

// The objects of one entity by the value of one attribute.
class KeyIndex
{
public:
    ManagedObject* find(const PrimaryKey& key) const
    {
        ManagedObject* object = key.isText ? m_texts.value(key.text) : m_numbers.value(key.number);
        return object && !object->isDeleted() ? object : nullptr;
    }
    // The first object with a key keeps it, as a fetch would find the first.
    void insert(const PrimaryKey& key, ManagedObject* object)
    {
        if (key.isText) {
            if (!m_texts.contains(key.text))
                m_texts.insert(key.text, object);
        } else if (!m_numbers.contains(key.number)) {
            m_numbers.insert(key.number, object);
        }
    }

private:
    QHash<qint64, ManagedObject*> m_numbers;
    QHash<QString, ManagedObject*> m_texts;
};

// The keys of the last JSON object read with one mapping, in that object's order, and the entry
// where each attribute found its value. The objects of one reply mostly carry the same keys, and
// telling that an object's key equals a remembered one costs far less than naming it: Qt hands out
// a key only as a new string.
class KeyLayout
{
public:
    // The remembered entries, or nothing when `json` has other keys.
    const qsizetype* entriesFor(const QJsonObject& json) const
    {
        // The map shares the object's data: nothing is copied.
        const QCborMap keys = QCborMap::fromJsonObject(json);
        if (m_keys.empty() || keys.size() != qsizetype(m_keys.size()))
            return nullptr;
        auto remembered = m_keys.cbegin();
        for (auto it = keys.constBegin(); remembered != m_keys.cend(); ++it, ++remembered)
            if (it.key() != *remembered)
                return nullptr;
        return m_entries.data();
    }
    void remember(std::vector<QCborValue>&& keys, const qsizetype* entries, qsizetype count)
    {
        m_keys = std::move(keys);
        m_entries.assign(entries, entries + count);
    }

private:
    std::vector<QCborValue> m_keys;
    std::vector<qsizetype> m_entries;
};

} // namespace

// Where the value of each attribute and each relationship of a mapping lies in one JSON object
// (positions of attributes first, then of relationships): found in one pass over the object's
// keys (except for an object of many more keys than the mapping reads, where naming every key
// costs more than searching for the mapping's), and read only for those used. A layout, when
// given, spares the pass for an object with the keys of the one before.
class ObjectMapper::JSONValues
{
public:
    JSONValues(const QJsonObject& json, const ObjectMapping& mapping, KeyLayout* layout = nullptr)
        : m_json(json),
          m_relationshipsAt(mapping.attributes().size()),
          m_entries(mapping.attributes().size() + mapping.relationships().size())
    {
        const QList<AttributeMapping>& attributes = mapping.attributes();
        const QList<RelationshipMapping>& relationships = mapping.relationships();
        const QHash<QString, QList<qsizetype>>& positionsOfKey = mapping.positionsOfKey();
        std::fill(m_entries.begin(), m_entries.end(), kNone);
        if (json.size() > 2 * attributes.size()) {
            for (auto key = positionsOfKey.cbegin(); key != positionsOfKey.cend(); ++key) {
                const auto found = json.constFind(key.key());
                if (found != json.constEnd())
                    for (const qsizetype position : *key)
                        m_entries[position] = found - json.constBegin();
            }
            for (qsizetype r = 0; r < relationships.size(); ++r) {
                const JSONKeyPath& keyPath = relationships.at(r).keyPath;
                const auto found = keyPath.isSingleKey() ? json.constFind(keyPath.path()) : json.constEnd();
                if (found != json.constEnd())
                    m_entries[m_relationshipsAt + r] = found - json.constBegin();
            }
        } else if (const qsizetype* remembered = layout ? layout->entriesFor(json) : nullptr) {
            std::copy(remembered, remembered + m_entries.size(), m_entries.begin());
        } else {
            std::vector<QCborValue> keys;
            if (layout)
                keys.reserve(size_t(json.size()));
            qsizetype entry = 0;
            for (auto it = json.constBegin(); it != json.constEnd(); ++it, ++entry) {
                const QString key = it.key();
                const auto positions = positionsOfKey.constFind(key);
                if (positions != positionsOfKey.cend())
                    for (const qsizetype position : *positions)
                        m_entries[position] = entry;
                for (qsizetype r = 0; r < relationships.size(); ++r)
                    if (relationships.at(r).keyPath.isSingleKey() && relationships.at(r).keyPath.path() == key)
                        m_entries[m_relationshipsAt + r] = entry;
                if (layout)
                    keys.emplace_back(key);
            }
            if (layout)
                layout->remember(std::move(keys), m_entries.data(), m_entries.size());
        }
        for (const qsizetype position : mapping.nestedPositions())
            addNested(position, attributes.at(position).keyPath().valueIn(json));
        for (qsizetype r = 0; r < relationships.size(); ++r)
            if (!relationships.at(r).keyPath.isSingleKey())
                addNested(m_relationshipsAt + r, relationships.at(r).keyPath.valueIn(json));
    }

    // The value of the relationship at this position of the mapping's relationships.
    QJsonValue relationshipAt(qsizetype position) const { return at(m_relationshipsAt + position); }

    bool has(qsizetype position) const { return m_entries[position] != kNone; }
    QJsonValue::Type typeAt(qsizetype position) const
    {
        const qsizetype entry = m_entries[position];
        if (entry == kNone)
            return QJsonValue::Undefined;
        return entry >= 0 ? (m_json.constBegin() + entry).value().type() : m_nested[kFirstNested - entry].type();
    }
    QJsonValue at(qsizetype position) const
    {
        const qsizetype entry = m_entries[position];
        if (entry == kNone)
            return QJsonValue(QJsonValue::Undefined);
        return entry >= 0 ? QJsonValue((m_json.constBegin() + entry).value()) : m_nested[kFirstNested - entry];
    }
    // The same value as CBOR, which shares the reply's data: a text read this way compares with
    // another in place, where QJsonValue hands a text out only as a new string.
    QCborValue cborAt(qsizetype position) const
    {
        const qsizetype entry = m_entries[position];
        if (entry == kNone)
            return QCborValue(QCborValue::Undefined);
        if (entry < 0)
            return QCborValue::fromJsonValue(m_nested[kFirstNested - entry]);
        if (m_cbor.isEmpty())
            m_cbor = QCborMap::fromJsonObject(m_json);
        return (m_cbor.constBegin() + entry).value();
    }

private:
    // An entry is the index of a key of the JSON object, or names a value of m_nested.
    static constexpr qsizetype kNone = -1;
    static constexpr qsizetype kFirstNested = -2;

    void addNested(qsizetype position, QJsonValue value)
    {
        if (value.isUndefined())
            return;
        m_entries[position] = kFirstNested - m_nested.size();
        m_nested.append(std::move(value));
    }

    const QJsonObject& m_json;
    mutable QCborMap m_cbor; // the JSON object's data, made on first use
    qsizetype m_relationshipsAt;
    QVarLengthArray<qsizetype, 64> m_entries;
    QVarLengthArray<QJsonValue, 2> m_nested;
};

namespace {

bool sameValue(const QVariant& current, const QVariant& wanted)
{
    if (!current.isValid() || !wanted.isValid())
        return current.isValid() == wanted.isValid();
    return current == wanted;
}

// How the value of one attribute of a mapping reaches its object: by its type straight into the
// object's slot, or, for a property the entity does not store, one with its own setter or
// converter, through a QVariant and the object's setValue.
enum class Route : quint8 { ByName, Integer, Boolean, Double, Date, Text };

Route routeOf(const AttributeMapping& mapping, const EntityDescription& entity, int index)
{
    if (index < 0 || mapping.setter())
        return Route::ByName;
    const AttributeType type = entity.attribute(index).type;
    switch (mapping.conversion()) {
    case AttributeMapping::Conversion::Date:
        return type == AttributeType::Date ? Route::Date : Route::ByName;
    case AttributeMapping::Conversion::AsIs:
        if (type == AttributeType::String)
            return Route::Text;
        [[fallthrough]];
    case AttributeMapping::Conversion::Number:
        switch (type) {
        case AttributeType::Integer16:
        case AttributeType::Integer32:
        case AttributeType::Integer64:
            return Route::Integer;
        case AttributeType::Boolean:
            return Route::Boolean;
        case AttributeType::Double:
            return Route::Double;
        default:
            return Route::ByName;
        }
    case AttributeMapping::Conversion::Custom:
        break;
    }
    return Route::ByName;
}

// Stores the JSON value by its type as the generic path would through QVariants: a null clears;
// an unchanged value is not written again. False for a value of a kind the route does not take
// as it comes (a number sent as text, a fraction for an integer), which the caller gives to the
// generic path.
bool setTyped(ManagedObject& object, int index, Route route, const AttributeMapping& mapping, const QJsonValue& json)
{
    if (json.isNull()) {
        object.setValueAt(index, QVariant());
        return true;
    }
    switch (route) {
    case Route::ByName:
        return false;
    case Route::Integer:
        if (json.isBool()) {
            object.setIntegerAt(index, json.toBool() ? 1 : 0);
            return true;
        }
        if (json.isDouble()) {
            const double number = json.toDouble();
            if (std::trunc(number) != number || !(std::fabs(number) < kExactIntegerLimit))
                return false;
            object.setIntegerAt(index, qint64(number));
            return true;
        }
        return false;
    case Route::Boolean:
        if (!json.isBool())
            return false;
        object.setBoolAt(index, json.toBool());
        return true;
    case Route::Double: {
        double number;
        if (json.isDouble())
            number = json.toDouble();
        else if (json.isString() && mapping.conversion() == AttributeMapping::Conversion::Number)
            number = AttributeMapping::numberFromJSON(json).toDouble(); // a number sent as text
        else
            return false;
        // Compared as numbers, as the variants would be (a stored -0 equals a sent 0).
        if (!object.hasValueAt(index) || object.doubleAt(index) != number)
            object.setDoubleAt(index, number);
        return true;
    }
    case Route::Date: {
        const QDateTime date = AttributeMapping::dateTimeFromJSON(json, mapping.dateFormat());
        if (!date.isValid()) {
            object.setValueAt(index, QVariant());
            return true;
        }
        // Dates compare to the millisecond, as the stored seconds read back as a date.
        const qint64 milliseconds = date.toMSecsSinceEpoch();
        if (!object.hasValueAt(index) || std::llround(object.doubleAt(index) * 1000.0) != milliseconds)
            object.setDoubleAt(index, double(milliseconds) / 1000.0);
        return true;
    }
    case Route::Text:
        return false; // a string is read in apply (sharedText); any other kind by the generic path
    }
    return false;
}

// The attribute's value of the JSON, taken from `last` when the attribute's own converter read an
// equal array before. Arrays compare as CBOR, strictly by kind (an integer never equals a double),
// so that only an array the converter would see as the same is taken as it.
QVariant converted(std::pair<QCborArray, QVariant>& last, const AttributeMapping& attribute, const QJsonValue& json)
{
    if (attribute.conversion() != AttributeMapping::Conversion::Custom || !json.isArray())
        return attribute.fromJSON(json);
    QCborArray array = QCborArray::fromJsonArray(json.toArray());
    if (!last.first.isEmpty() && array == last.first)
        return last.second;
    last = {std::move(array), attribute.fromJSON(json)};
    return last.second;
}

// The text of a JSON string, shared with the attribute's last one while its bytes are the same:
// the items of a reply repeat most of their texts (their owner, creator and editors, icon and
// frequency), and a text read anew costs an allocation for every item.
const QString& sharedText(std::pair<QCborValue, QString>& last, QCborValue json)
{
    if (!last.first.isString() || json.compare(last.first) != 0) {
        last.second = json.toString();
        last.first = std::move(json);
    }
    return last.second;
}

// Replaces the objects of a relationship as ManagedObject::setValue does (no entity's own setter
// takes a relationship: one whose mutators keep other values in step has the mapping's assign),
// without wrapping them in a variant; nothing to do for a relationship that stays empty.
void replaceRelated(ManagedObject& object, int relationship, bool toMany, const QList<ManagedObject*>& named)
{
    if (!toMany) {
        object.setObjectAt(relationship, named.isEmpty() ? nullptr : named.first());
        return;
    }
    if (const QSet<ManagedObject*> current = object.objectsAt(relationship); !current.isEmpty()) {
        const QSet<ManagedObject*> wanted(named.begin(), named.end());
        for (ManagedObject* target : current)
            if (!wanted.contains(target))
                object.removeObjectAt(relationship, target);
    }
    for (ManagedObject* target : named)
        object.addObjectAt(relationship, target);
}

} // namespace

// What one read remembers, built on first use: the indexes of objects by primary key, so that
// reading many objects looks each one up in constant time, and where each attribute of a mapping
// lives in its entity.
class ObjectMapper::Session
{
public:
    explicit Session(ObjectContext* context) : m_context(context) {}

    // Where each attribute of the mapping lives in the entity, and how its value gets there.
    struct Resolved
    {
        const EntityDescription* entity = nullptr;
        std::vector<int> indexes; // the entity's attribute index, -1 for a property it does not store
        std::vector<Route> routes;
        KeyLayout layout; // of the last JSON object read with the mapping
        // The last array each attribute's own converter read, and what it made of it. A converter
        // is a function of the JSON alone, and the items of one reply mostly carry the same array
        // (their followers): telling that an array equals the last one costs far less than reading
        // its records again.
        std::vector<std::pair<QCborArray, QVariant>> lastArrays;
        // The last text of each attribute that takes a text as it comes (see sharedText).
        std::vector<std::pair<QCborValue, QString>> lastTexts;
        // The entity's index of each relationship of the mapping that it holds as the mapping
        // reads it (to-one or to-many), -1 for others.
        std::vector<int> relationships;
        // The position in the mapping of the primary key the entity stores, -1 for none.
        qsizetype keyPosition = -1;
        bool named = false; // `entity` is the one the mapping names
    };

    Resolved& resolve(const ObjectMapping& mapping, const EntityDescription& entity)
    {
        Resolved& resolved = m_resolved[&mapping];
        if (resolved.entity != &entity) {
            resolved = Resolved();
            resolved.entity = &entity;
            const AttributeMapping* primary = mapping.primaryKeyAttribute();
            for (const AttributeMapping& attribute : mapping.attributes()) {
                const int index = entity.attributeIndex(attribute.property());
                if (&attribute == primary && index >= 0)
                    resolved.keyPosition = qsizetype(resolved.indexes.size());
                resolved.indexes.push_back(index);
                resolved.routes.push_back(routeOf(attribute, entity, index));
            }
            resolved.lastArrays.resize(size_t(mapping.attributes().size()));
            resolved.lastTexts.resize(size_t(mapping.attributes().size()));
            for (const RelationshipMapping& relationship : mapping.relationships()) {
                const int index = entity.attributeIndex(relationship.property) < 0
                    ? entity.relationshipIndex(relationship.property)
                    : -1;
                const bool sameKind = index >= 0 && entity.relationship(index).toMany == relationship.toMany;
                resolved.relationships.push_back(sameKind ? index : -1);
            }
        }
        return resolved;
    }

    // The same for the entity the mapping names, looked up in the model once per read: nested
    // objects (an item's tags) are read with one mapping many times. Nothing for an entity the
    // model does not have.
    Resolved* resolveNamed(const ObjectMapping& mapping)
    {
        const auto found = m_resolved.find(&mapping);
        if (found != m_resolved.end() && found->second.named)
            return &found->second;
        const EntityDescription* entity = m_context->model().entity(mapping.entityName());
        if (!entity)
            return nullptr;
        Resolved& resolved = resolve(mapping, *entity);
        resolved.named = true;
        return &resolved;
    }

    KeyIndex& index(const EntityDescription& entity, int attribute)
    {
        const quint64 id = (quint64(quint32(entity.index())) << 32) | quint32(attribute);
        auto found = m_indexes.find(id);
        if (found != m_indexes.end())
            return found->second;
        KeyIndex& built = m_indexes[id];
        const AttributeDescription& description = entity.attribute(attribute);
        for (ManagedObject* object : m_context->objectsOfEntity(entity.name()))
            if (const std::optional<PrimaryKey> key = primaryKeyOf(description, object->valueAt(attribute)))
                built.insert(*key, object);
        return built;
    }

private:
    // Node-based maps: nested reads add entries while references to earlier ones are held.
    ObjectContext* m_context;
    std::unordered_map<quint64, KeyIndex> m_indexes;
    std::unordered_map<const ObjectMapping*, Resolved> m_resolved;
};

ObjectMapper::ObjectMapper(ObjectContext* context) : m_context(context) {}

QList<ManagedObject*> ObjectMapper::read(const QJsonValue& json, const ObjectMapping& mapping)
{
    QJsonValue root = json;
    if (!mapping.rootKeyPath().isEmpty())
        root = json.isObject() ? JSONKeyPath(mapping.rootKeyPath()).valueIn(json.toObject())
                               : QJsonValue(QJsonValue::Undefined);
    QList<ManagedObject*> objects;
    Session session(m_context);
    if (root.isObject()) {
        if (ManagedObject* object = readObject(session, root.toObject(), mapping))
            objects.append(object);
    } else if (root.isArray()) {
        const QJsonArray array = root.toArray();
        objects.reserve(array.size());
        for (const QJsonValue& element : array)
            if (element.isObject())
                if (ManagedObject* object = readObject(session, element.toObject(), mapping))
                    objects.append(object);
    }
    return objects;
}

qsizetype ObjectMapper::readEach(const QJsonValue& json, const ObjectMapping& mapping, ManagedObject& into,
                                 const std::function<void(ManagedObject&)>& each)
{
    const QJsonValue root = mapping.rootKeyPath().isEmpty()
        ? json
        : (json.isObject() ? JSONKeyPath(mapping.rootKeyPath()).valueIn(json.toObject()) : QJsonValue(QJsonValue::Undefined));
    Session session(m_context);
    Session::Resolved* resolved = m_context ? session.resolveNamed(mapping) : nullptr;
    if (!resolved)
        return 0;
    qsizetype count = 0;
    const auto readOne = [&](const QJsonObject& object) {
        into.resetScratchObject();
        apply(session, &into, JSONValues(object, mapping, &resolved->layout), mapping);
        ++count;
        if (each)
            each(into);
    };
    if (root.isObject()) {
        readOne(root.toObject());
    } else if (root.isArray()) {
        const QJsonArray array = root.toArray();
        for (const QJsonValue& element : array)
            if (element.isObject())
                readOne(element.toObject());
    }
    return count;
}

ManagedObject* ObjectMapper::readObject(const QJsonObject& json, const ObjectMapping& mapping)
{
    Session session(m_context);
    return readObject(session, json, mapping);
}

void ObjectMapper::update(ManagedObject* object, const QJsonObject& json, const ObjectMapping& mapping)
{
    if (!object)
        return;
    Session session(m_context);
    Session::Resolved& resolved = session.resolve(mapping, object->entity());
    apply(session, object, JSONValues(json, mapping, &resolved.layout), mapping);
}

ManagedObject* ObjectMapper::readObject(Session& session, const QJsonObject& json, const ObjectMapping& mapping)
{
    if (!m_context)
        return nullptr;
    Session::Resolved* resolved = session.resolveNamed(mapping);
    if (!resolved)
        return nullptr;
    const EntityDescription& entity = *resolved->entity;
    const JSONValues values(json, mapping, &resolved->layout);
    KeyIndex* index = nullptr;
    std::optional<PrimaryKey> key;
    // Whether the key was read as its attribute stores it: an object found by such a key holds
    // that very value, and setting it again would change nothing.
    bool keyAsStored = false;
    const qsizetype keyPosition = resolved->keyPosition;
    const int keyAttribute = keyPosition >= 0 ? resolved->indexes[size_t(keyPosition)] : -1;
    if (keyPosition >= 0) {
        const AttributeMapping& primary = mapping.attributes().at(keyPosition);
        const QJsonValue raw = values.at(keyPosition);
        if (!raw.isUndefined()) {
            const AttributeDescription& description = entity.attribute(keyAttribute);
            key = plainPrimaryKey(primary, description, raw);
            keyAsStored = key && !primary.setter();
            if (!key)
                key = primaryKeyOf(description, primary.fromJSON(raw));
        }
        if (key)
            index = &session.index(entity, keyAttribute);
    }

    ManagedObject* object = index ? index->find(*key) : nullptr;
    const bool made = !object;
    if (made)
        object = m_context->insertNewObject(entity.name());
    const bool keySettled = !made && keyAsStored && holdsKey(*object, keyAttribute, *key);
    apply(session, object, values, mapping, keySettled ? keyPosition : -1);
    if (made && index)
        if (const std::optional<PrimaryKey> stored = primaryKeyOf(entity.attribute(keyAttribute), object->valueAt(keyAttribute)))
            index->insert(*stored, object);
    return object;
}

void ObjectMapper::apply(Session& session, ManagedObject* object, const JSONValues& values, const ObjectMapping& mapping,
                         qsizetype settled)
{
    Session::Resolved& resolved = session.resolve(mapping, object->entity());
    const std::vector<int>& indexes = resolved.indexes;
    const QList<AttributeMapping>& attributes = mapping.attributes();
    // Room for every value the JSON gives, made once: a fresh object would grow its arrays value by value.
    QVarLengthArray<int, 64> given;
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        if (indexes[size_t(i)] < 0)
            continue;
        const QJsonValue::Type type = values.typeAt(i);
        if (type != QJsonValue::Undefined && type != QJsonValue::Null)
            given.append(indexes[size_t(i)]);
    }
    object->reserveRoomFor(given);
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const AttributeMapping& attribute = attributes.at(i);
        if (!values.has(i) || i == settled)
            continue;
        const int index = indexes[size_t(i)];
        const Route route = resolved.routes[size_t(i)];
        if (route == Route::Text && values.typeAt(i) == QJsonValue::String) {
            object->setStringAt(index, sharedText(resolved.lastTexts[size_t(i)], values.cborAt(i)));
            continue;
        }
        const QJsonValue json = values.at(i);
        if (route != Route::ByName && setTyped(*object, index, route, attribute, json))
            continue;
        const QVariant value = converted(resolved.lastArrays[size_t(i)], attribute, json);
        if (attribute.setter()) {
            attribute.setter()(*object, value);
            continue;
        }
        bool unchanged;
        if (index < 0)
            unchanged = sameValue(object->value(attribute.property()), value);
        else if (object->hasValueAt(index))
            unchanged = sameValue(object->valueAt(index), value);
        else // nothing to read: a fresh object holds few of its values
            unchanged = !value.isValid();
        if (!unchanged)
            object->setValue(attribute.property(), value);
    }

    const QList<RelationshipMapping>& relationships = mapping.relationships();
    for (qsizetype r = 0; r < relationships.size(); ++r) {
        const RelationshipMapping& relationship = relationships.at(r);
        const QJsonValue raw = values.relationshipAt(r);
        QList<ManagedObject*> named;
        if (raw.isNull()) {
            // clears
        } else if (relationship.toMany && raw.isArray()) {
            const QJsonArray array = raw.toArray();
            named.reserve(array.size());
            for (const QJsonValue& element : array)
                if (element.isObject())
                    if (ManagedObject* target = readObject(session, element.toObject(), *relationship.mapping))
                        named.append(target);
        } else if (!relationship.toMany && raw.isObject()) {
            if (ManagedObject* target = readObject(session, raw.toObject(), *relationship.mapping))
                named.append(target);
        } else {
            continue; // missing, or of a kind that names no objects
        }
        if (relationship.assign)
            relationship.assign(*object, named);
        else if (const int index = resolved.relationships[size_t(r)]; index >= 0)
            replaceRelated(*object, index, relationship.toMany, named);
        else if (relationship.toMany)
            object->setValue(relationship.property, QVariant::fromValue(named));
        else
            object->setValue(relationship.property, named.isEmpty() ? QVariant() : QVariant::fromValue(named.first()));
    }
}

QJsonObject ObjectMapper::write(const ManagedObject& object, const ObjectMapping& mapping)
{
    QJsonObject json;
    for (const AttributeMapping& attribute : mapping.attributes()) {
        const QVariant value = attribute.getter() ? attribute.getter()(object) : object.value(attribute.property());
        const QJsonValue converted = attribute.toJSON(value);
        if (!converted.isUndefined())
            attribute.keyPath().insertInto(json, converted);
    }
    for (const RelationshipMapping& relationship : mapping.relationships()) {
        const QVariant value = object.value(relationship.property);
        if (relationship.toMany) {
            QJsonArray array;
            for (const ManagedObject* target : value.value<QList<ManagedObject*>>())
                array.append(write(*target, *relationship.mapping));
            relationship.keyPath.insertInto(json, array);
        } else if (const ManagedObject* target = value.value<ManagedObject*>()) {
            relationship.keyPath.insertInto(json, write(*target, *relationship.mapping));
        }
    }
    return json;
}

void ObjectMapper::readRecord(const QJsonObject& json, const ObjectMapping& mapping, const RecordSetter& set)
{
    const JSONValues values(json, mapping);
    const QList<AttributeMapping>& attributes = mapping.attributes();
    for (qsizetype i = 0; i < attributes.size(); ++i)
        if (values.has(i))
            set(attributes.at(i).property(), attributes.at(i).fromJSON(values.at(i)));
}

QVariantMap ObjectMapper::readRecord(const QJsonObject& json, const ObjectMapping& mapping)
{
    QVariantMap record;
    readRecord(json, mapping, [&record](const QString& property, const QVariant& value) {
        if (value.isValid())
            record.insert(property, value);
        else
            record.remove(property);
    });
    return record;
}

QJsonObject ObjectMapper::writeRecord(const ObjectMapping& mapping, const RecordGetter& get)
{
    QJsonObject json;
    for (const AttributeMapping& attribute : mapping.attributes()) {
        const QJsonValue converted = attribute.toJSON(get(attribute.property()));
        if (!converted.isUndefined())
            attribute.keyPath().insertInto(json, converted);
    }
    return json;
}
