#pragma once

#include "platform/ManagedObject.h"

#include <QList>

// A list of store objects of one entity as the plain objects the sync and the array controllers take.
template <class T> QList<ManagedObject*> asManagedObjects(const QList<T*>& objects)
{
    return QList<ManagedObject*>(objects.begin(), objects.end());
}
