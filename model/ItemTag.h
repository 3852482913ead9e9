#pragma once

#include "platform/ManagedObjectAccessors.h"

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

    QList<TODOItem*> items() const;
};
