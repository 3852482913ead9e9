#pragma once

#include "platform/FetchRequest.h"
#include "platform/ManagedObjectAccessors.h"

class ObjectContext;
class ObjectMapping;
class TODOItem;

// A named tag shared by any number of items; the tag "starred" marks starred items.
class ItemTag : public ManagedObject
{
public:
#define ITEMTAG_ATTRIBUTES(X) X(String, name, name, setName)
    enum Attribute { ITEMTAG_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    enum Relationship { itemsRelationship };
    ITEMTAG_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("ItemTag"); }
    static void describe(EntityDescription& entity);

    static FetchRequest fetchRequest();
    // Every row of the entity (matching the predicate), in no set order; empty without a context.
    static QList<ItemTag*> getAllInManagedContext(ObjectContext* context);
    static QList<ItemTag*> getAllInManagedContext(ObjectContext* context, const Predicate& predicate);

    QList<TODOItem*> items() const;

    // The JSON form; the name is the primary key, so one name is one tag.
    static ObjectMapping defaultMapping();
};
