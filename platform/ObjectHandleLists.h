#pragma once

#include "platform/ObjectHandle.h"

#include <QList>

// Lists of handles for whoever keeps a list of store objects (a page's projects, a sheet's rows),
// the objects they hold for whoever asks for them, and a handle compared with a plain pointer (as
// a list of handles does in contains() and indexOf()).
template <class T> QList<ObjectHandle<T>> handlesTo(const QList<T*>& objects)
{
    QList<ObjectHandle<T>> handles;
    handles.reserve(objects.size());
    for (T* object : objects)
        handles.append(object);
    return handles;
}

// The objects the handles hold, deleted ones included (they report isDeleted()); nothing for a
// handle whose context is gone.
template <class T> QList<T*> objectsOf(const QList<ObjectHandle<T>>& handles)
{
    QList<T*> objects;
    objects.reserve(handles.size());
    for (const ObjectHandle<T>& handle : handles)
        if (T* object = handle.get())
            objects.append(object);
    return objects;
}

// A handle keeps its object in memory, so the object's address names it.
template <class T> bool operator==(const ObjectHandle<T>& handle, const T* object)
{
    return handle.get() == object;
}
