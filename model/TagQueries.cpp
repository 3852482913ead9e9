// The finders of the two tag entities.
#include "model/ItemTag.h"
#include "model/ListTag.h"

#include "platform/ObjectContext.h"

FetchRequest ItemTag::fetchRequest()
{
    return FetchRequest(entityName());
}

// Takes the shortest path to every tag by handing a default-constructed predicate to the
// two-argument overload, so the context check stays in one place.
QList<ItemTag*> ItemTag::getAllInManagedContext(ObjectContext* context)
{
    return getAllInManagedContext(context, Predicate());
}

QList<ItemTag*> ItemTag::getAllInManagedContext(ObjectContext* context, const Predicate& predicate)
{
    // Without a context there is nothing to ask, so the caller gets an empty list instead of a
    // dereferenced null pointer.
    if (!context)
        return {};
    return context->fetchObjects<ItemTag>(FetchRequest(entityName(), predicate));
}

FetchRequest ListTag::fetchRequest()
{
    return FetchRequest(entityName());
}

QList<ListTag*> ListTag::getAllInManagedContext(ObjectContext* context)
{
    return getAllInManagedContext(context, Predicate());
}

// Works as its ItemTag counterpart does, null context included; a change to one finder normally
// belongs in both.
QList<ListTag*> ListTag::getAllInManagedContext(ObjectContext* context, const Predicate& predicate)
{
    if (!context)
        return {};
    return context->fetchObjects<ListTag>(FetchRequest(entityName(), predicate));
}
