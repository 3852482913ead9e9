#pragma once

#include "platform/ObjectMapping.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QVariantMap>

#include <functional>

class ManagedObject;
class ObjectContext;

// Reads JSON into the objects of one context and writes objects back to JSON, as their mappings
// declare. Reading rules:
// - a key missing from the JSON leaves its property as it is; a JSON null, or a value the
//   converter turns into nothing, clears it;
// - a mapping with a primary key fills the object of the context whose key has the JSON's value
//   and makes a new object only when there is none (objects made by the same read count);
// - nested objects replace the related objects (those no longer named are unlinked, not deleted);
//   a nested value of the wrong kind (not an object, not an array) is ignored;
// - a value the entity stores goes into its slot by its type, not through the object's setValue:
//   a property whose setter keeps other values in step declares that setter in the mapping.
// Writing leaves out every property without a value; a to-many relationship is always written,
// as an array.
class ObjectMapper
{
public:
    // Reads into `context`; in practice a scratch child of the main context.
    explicit ObjectMapper(ObjectContext* context);

    // The JSON at the mapping's root key path: an object gives one object, an array one per
    // object element (other elements are skipped). Nothing for a missing root or an entity the
    // context's model does not have.
    QList<ManagedObject*> read(const QJsonValue& json, const ObjectMapping& mapping);
    // Reads the JSON at the mapping's root key path as read() does, but every object into the same
    // scratch object, reset before each (ManagedObject::resetScratchObject), which `each` receives
    // before the next is read: a reply's objects then cost one object, not one each. Nested
    // objects are found or made in the context as read() finds or makes them. Returns how many
    // objects were read.
    qsizetype readEach(const QJsonValue& json, const ObjectMapping& mapping, ManagedObject& into,
                       const std::function<void(ManagedObject&)>& each);
    // One JSON object, found by primary key or made.
    ManagedObject* readObject(const QJsonObject& json, const ObjectMapping& mapping);
    // Applies the JSON to the given object (no look-up by primary key for it; nested objects are
    // still found or made).
    void update(ManagedObject* object, const QJsonObject& json, const ObjectMapping& mapping);

    static QJsonObject write(const ManagedObject& object, const ObjectMapping& mapping);

    // Plain records (values that are not store objects): the properties go through the callbacks.
    using RecordSetter = std::function<void(const QString& property, const QVariant& value)>;
    using RecordGetter = std::function<QVariant(const QString& property)>;
    static void readRecord(const QJsonObject& json, const ObjectMapping& mapping, const RecordSetter& set);
    static QVariantMap readRecord(const QJsonObject& json, const ObjectMapping& mapping);
    static QJsonObject writeRecord(const ObjectMapping& mapping, const RecordGetter& get);

private:
    class Session;
    class JSONValues;
    ManagedObject* readObject(Session& session, const QJsonObject& json, const ObjectMapping& mapping);
    // `settled`: the position of an attribute the object already holds as the JSON gives it.
    void apply(Session& session, ManagedObject* object, const JSONValues& values, const ObjectMapping& mapping,
               qsizetype settled = -1);

    ObjectContext* m_context;
};
