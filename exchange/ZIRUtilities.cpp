/*
 * Lists declared properties, reads their values into a map and copies them between objects, with
 * one overload for store objects and one for QObjects. The functions returning an optional wrap
 * the ones that fill a caller's map, turning their null result into nullopt. Store objects are
 * read through their entity description, QObjects through Qt's meta-object system. The store
 * overload of copyObject() works from the property list itself, while the QObject overload uses
 * the list only for its log message.
 */
#include "exchange/ZIRUtilities.h"

#include "platform/EntityDescription.h"
#include "platform/ManagedObject.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QMetaProperty>
#include <QObject>

Q_LOGGING_CATEGORY(lcObjectDictionaries, "quexel.exchange.objectdictionaries")

namespace {

QString attributeTypeText(AttributeType type)
{
    // With no default case a compiler can warn when a new attribute type has no text here. A value
    // outside the enumerators gives a null text.
    switch (type) {
    case AttributeType::Integer16:
        return QStringLiteral("short");
    case AttributeType::Integer32:
        return QStringLiteral("int");
    case AttributeType::Integer64:
        return QStringLiteral("qlonglong");
    case AttributeType::Double:
        return QStringLiteral("double");
    case AttributeType::Boolean:
        return QStringLiteral("bool");
    case AttributeType::String:
        return QStringLiteral("QString");
    case AttributeType::Date:
        return QStringLiteral("QDateTime");
    case AttributeType::Binary:
        return QStringLiteral("QByteArray");
    }
    return QString();
}

// A pointer type names its class: "TODOList*" gives "TODOList".
QString metaTypeText(const QMetaProperty& property)
{
    QString name = QString::fromLatin1(property.typeName());
    // Only a star at the very end is cut: "QList<ManagedObject*>" ends with ">" and stays whole.
    if (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    return name.trimmed();
}

QString describe(const ZIRUtilities::PropertyList& properties)
{
    QStringList lines;
    // Lines come out sorted by property name, the order of a QMap. Passing both texts to one arg()
    // call keeps a "%" sequence in the first from being filled by the second.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        lines.append(QStringLiteral("    %1 = %2;").arg(it.key(), it.value()));
    return QStringLiteral("{\n%1\n}").arg(lines.join(QLatin1Char('\n')));
}

bool hasValue(const QVariant& value)
{
    // A null pointer makes a variant null, so an unset to-one relationship counts as without
    // value. Zero, false and an empty list are values and stay.
    return value.isValid() && !value.isNull();
}

} // namespace

std::optional<ZIRUtilities::PropertyList> ZIRUtilities::propertiesOfClass(const EntityDescription* entity)
{
    PropertyList properties;
    // Null comes back only for a null class; a class without properties gives an empty list, not
    // nullopt.
    if (!propertiesForHierarchyOfClass(entity, properties))
        return std::nullopt;
    return properties;
}

std::optional<ZIRUtilities::PropertyList> ZIRUtilities::propertiesOfClass(const QMetaObject* metaObject)
{
    PropertyList properties;
    if (!propertiesForHierarchyOfClass(metaObject, properties))
        return std::nullopt;
    return properties;
}

std::optional<ZIRUtilities::PropertyList> ZIRUtilities::propertiesOfObject(const ManagedObject* object)
{
    // The conditional takes the type of its pointer operand, which selects the entity overload
    // even when the object is null.
    return propertiesOfClass(object ? &object->entity() : nullptr);
}

std::optional<ZIRUtilities::PropertyList> ZIRUtilities::propertiesOfObject(const QObject* object)
{
    // metaObject() is virtual, so the list is that of the object's run-time class, not of the
    // pointer's type.
    return propertiesOfClass(object ? object->metaObject() : nullptr);
}

std::optional<ZIRUtilities::PropertyList> ZIRUtilities::propertiesOfSubclass(const EntityDescription* entity)
{
    PropertyList properties;
    if (!propertiesForSubclass(entity, properties))
        return std::nullopt;
    return properties;
}

std::optional<ZIRUtilities::PropertyList> ZIRUtilities::propertiesOfSubclass(const QMetaObject* metaObject)
{
    PropertyList properties;
    if (!propertiesForSubclass(metaObject, properties))
        return std::nullopt;
    return properties;
}

ZIRUtilities::PropertyList* ZIRUtilities::propertiesForHierarchyOfClass(const EntityDescription* entity,
                                                                       PropertyList& onDictionary)
{
    // Store entities do not inherit from one another, and the store object class above them
    // declares no properties of its own.
    return propertiesForSubclass(entity, onDictionary);
}

ZIRUtilities::PropertyList* ZIRUtilities::propertiesForHierarchyOfClass(const QMetaObject* metaObject,
                                                                       PropertyList& onDictionary)
{
    if (!metaObject)
        return nullptr;
    // Walks from the class up to just below QObject, which keeps objectName out. For B derived
    // from A derived from QObject it visits B, then A. Since insert() replaces, this order is what
    // lets the upper type text win.
    for (const QMetaObject* level = metaObject; level && level != &QObject::staticMetaObject;
         level = level->superClass())
        propertiesForSubclass(level, onDictionary);
    return &onDictionary;
}

ZIRUtilities::PropertyList* ZIRUtilities::propertiesForSubclass(const EntityDescription* entity,
                                                               PropertyList& onDictionary)
{
    if (!entity)
        return nullptr;
    for (const AttributeDescription& attribute : entity->attributes())
        onDictionary.insert(attribute.name, attributeTypeText(attribute.type));
    // A to-one relationship is described by its destination's name; all to-many ones get the same
    // text, whatever their destination.
    for (const RelationshipDescription& relationship : entity->relationships())
        onDictionary.insert(relationship.name,
                            relationship.toMany ? QStringLiteral("QList<ManagedObject*>") : relationship.destinationName);
    return &onDictionary;
}

ZIRUtilities::PropertyList* ZIRUtilities::propertiesForSubclass(const QMetaObject* metaObject,
                                                               PropertyList& onDictionary)
{
    if (!metaObject)
        return nullptr;
    // propertyOffset() is the number of inherited properties and so the index of the first own
    // one. A class directly below QObject, which has one property, has offset 1; with three of its
    // own the count is 4 and indices 1 to 3 are visited.
    for (int i = metaObject->propertyOffset(); i < metaObject->propertyCount(); ++i) {
        const QMetaProperty property = metaObject->property(i);
        onDictionary.insert(QString::fromLatin1(property.name()), metaTypeText(property));
    }
    return &onDictionary;
}

QVariantMap ZIRUtilities::dictionaryFromObject(const ManagedObject& object)
{
    QVariantMap dictionary;
    const EntityDescription& entity = object.entity();
    for (int index = 0; index < int(entity.attributes().size()); ++index) {
        // Attribute values are read by position, so index must mean the same attribute for the
        // object and its entity. Relationships are read by name below.
        const QVariant value = object.valueAt(index);
        if (hasValue(value))
            dictionary.insert(entity.attribute(index).name, value);
    }
    for (const RelationshipDescription& relationship : entity.relationships()) {
        const QVariant value = object.value(relationship.name);
        if (hasValue(value))
            dictionary.insert(relationship.name, value);
    }
    return dictionary;
}

QVariantMap ZIRUtilities::dictionaryFromObject(const QObject& object)
{
    QVariantMap dictionary;
    const QMetaObject* type = object.metaObject();
    // Starting at QObject's own count skips objectName. Indices run from the upper classes down,
    // so for a name declared twice the lower class's value, if it has one, replaces the upper one,
    // the reverse of what the type lists do. Properties set dynamically, without a declaration,
    // are not included.
    for (int i = QObject::staticMetaObject.propertyCount(); i < type->propertyCount(); ++i) {
        const QMetaProperty property = type->property(i);
        const QVariant value = property.read(&object);
        if (hasValue(value))
            dictionary.insert(QString::fromLatin1(property.name()), value);
    }
    return dictionary;
}

ManagedObject* ZIRUtilities::copyObject(const ManagedObject* source, ManagedObject* toSubclassObject)
{
    // Entities do not inherit from one another, so equal entity names are the whole class test
    // here.
    if (!source || !toSubclassObject || source->entity().name() != toSubclassObject->entity().name())
        return nullptr;
    // Dereferencing is fine because the list is absent only for a null object, which was turned
    // away above.
    const PropertyList properties = *propertiesOfObject(source);
    qCDebug(lcObjectDictionaries).noquote()
        << QStringLiteral("Properties of %1:\n%2").arg(source->entity().name(), describe(properties));
    // Values without content are written too, so the target loses what it held there. Related
    // objects are passed on as pointers and not copied in turn.
    for (auto it = properties.cbegin(); it != properties.cend(); ++it)
        toSubclassObject->setValue(it.key(), source->value(it.key()));
    return toSubclassObject;
}

QObject* ZIRUtilities::copyObject(const QObject* source, QObject* toSubclassObject)
{
    // inherits() is also true for the same class. The test runs from target to source, since only
    // then does the target have each property the loop below writes.
    if (!source || !toSubclassObject || !toSubclassObject->metaObject()->inherits(source->metaObject()))
        return nullptr;
    // qCDebug evaluates its arguments only when the category is enabled, so the list is not built
    // otherwise.
    qCDebug(lcObjectDictionaries).noquote()
        << QStringLiteral("Properties of %1:\n%2")
               .arg(QString::fromLatin1(source->metaObject()->className()), describe(*propertiesOfObject(source)));
    // Each property is read and written as its own class declares it, so a name declared again
    // further down (read-only, say) does not hide the setter.
    const QMetaObject* type = source->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < type->propertyCount(); ++i) {
        const QMetaProperty property = type->property(i);
        // A property without a setter is passed over and keeps the target's own value.
        if (property.isWritable())
            property.write(toSubclassObject, property.read(&*source));
    }
    return toSubclassObject;
}
