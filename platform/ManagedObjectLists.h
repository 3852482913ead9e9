#pragma once

#include "platform/ManagedObject.h"

#include <QList>
#include <QSet>

// A list of store objects of one entity as the plain objects the sync and the array controllers take.
template <class T> QList<ManagedObject*> asManagedObjects(const QList<T*>& objects)
{
    return QList<ManagedObject*>(objects.begin(), objects.end());
}

// The members of a to-many relationship as objects of the entity it leads to.
template <class T> QList<T*> typedObjects(const QSet<ManagedObject*>& objects)
{
    QList<T*> result;
    result.reserve(objects.size());
    for (ManagedObject* object : objects)
        result.append(static_cast<T*>(object));
    return result;
}
