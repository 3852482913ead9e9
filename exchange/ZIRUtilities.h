#pragma once

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

class EntityDescription;
class ManagedObject;
class QObject;
struct QMetaObject;

// The declared properties of a class hierarchy and an object's values by property name: the
// starting point of the print data of items and projects.
//
// Two kinds of class declare properties: a store entity (its attributes and relationships) and
// a QObject class (its Q_PROPERTY declarations, up to, not including, the root class QObject).
//
// A type text is the property's value type: the class name for an object ("QString",
// "TODOList" for a to-one relationship, "QList<ManagedObject*>" for a to-many one), the type
// name for anything else ("int", "qlonglong", "bool", "double").
class ZIRUtilities
{
public:
    ZIRUtilities() = delete;

    using PropertyList = QMap<QString, QString>; // property name -> type text

    // The properties of the whole hierarchy; nothing for no class.
    static std::optional<PropertyList> propertiesOfClass(const EntityDescription* entity);
    static std::optional<PropertyList> propertiesOfClass(const QMetaObject* metaObject);
    static std::optional<PropertyList> propertiesOfObject(const ManagedObject* object);
    static std::optional<PropertyList> propertiesOfObject(const QObject* object);
    // The properties that the class alone declares; nothing for no class.
    static std::optional<PropertyList> propertiesOfSubclass(const EntityDescription* entity);
    static std::optional<PropertyList> propertiesOfSubclass(const QMetaObject* metaObject);

    // Add the hierarchy's (or the class's own) properties to the dictionary and return it;
    // nothing for no class. A name declared again further up ends with the upper type text.
    static PropertyList* propertiesForHierarchyOfClass(const EntityDescription* entity, PropertyList& onDictionary);
    static PropertyList* propertiesForHierarchyOfClass(const QMetaObject* metaObject, PropertyList& onDictionary);
    static PropertyList* propertiesForSubclass(const EntityDescription* entity, PropertyList& onDictionary);
    static PropertyList* propertiesForSubclass(const QMetaObject* metaObject, PropertyList& onDictionary);

    // Each property of the object's hierarchy to its value, leaving out those without a value. A
    // to-one relationship holds a ManagedObject*, a to-many one a QList<ManagedObject*> (also
    // when empty).
    static QVariantMap dictionaryFromObject(const ManagedObject& object);
    static QVariantMap dictionaryFromObject(const QObject& object);

    // Sets every settable property of the source's hierarchy on the target (absent values
    // included) and returns the target; nothing, and nothing copied, unless the target is of the
    // source's class or a subclass of it.
    static ManagedObject* copyObject(const ManagedObject* source, ManagedObject* toSubclassObject);
    static QObject* copyObject(const QObject* source, QObject* toSubclassObject);
};
