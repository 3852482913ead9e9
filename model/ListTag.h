#pragma once

#include "platform/FetchRequest.h"
#include "platform/ManagedObjectAccessors.h"

class ObjectContext;
class ObjectMapping;
class TODOList;

// A named tag shared by any number of projects; the tag "archived" marks archived projects.
class ListTag : public ManagedObject
{
public:
#define LISTTAG_ATTRIBUTES(X) X(String, name, name, setName)
    enum Attribute { LISTTAG_ATTRIBUTES(QX_ATTRIBUTE_ENUM) };
    enum Relationship { listsRelationship };
    LISTTAG_ATTRIBUTES(QX_ATTRIBUTE_ACCESSORS)

    static QString entityName() { return QStringLiteral("ListTag"); }
    static void describe(EntityDescription& entity);

    static FetchRequest fetchRequest();
    // Every row of the entity (matching the predicate), in no set order; empty without a context.
    static QList<ListTag*> getAllInManagedContext(ObjectContext* context);
    static QList<ListTag*> getAllInManagedContext(ObjectContext* context, const Predicate& predicate);

    QList<TODOList*> lists() const;

    // The JSON form; the name is the primary key, so one name is one tag.
    static ObjectMapping defaultMapping();
};
