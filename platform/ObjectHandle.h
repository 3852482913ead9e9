#pragma once

#include "platform/ManagedObject.h"

#include <QHashFunctions>
#include <QList>

#include <memory>

// A reference to a store object for whoever keeps one across turns of the event loop or across
// saves (a request waiting for its reply, a set of objects being sent, an undo step, a view). While
// the object's context lives, the object stays in memory as long as a handle holds it, even once it
// is deleted and its deletion saved (it then reports isDeleted()): the context frees a deleted object
// only when no handle holds it. Once the context is gone, a handle reads as null.
// Handles are made, copied and dropped on the thread of the object's context.
class ObjectHandleBase
{
public:
    // Where the object the handle was made for lived: its hash key, also once the object is gone.
    const void* key() const { return m_key; }
    // Whether both were made for the same object. A handle of an object that is gone never equals
    // one of a newer object that took its address.
    bool isSameObject(const ObjectHandleBase& other) const { return m_guard == other.m_guard; }

protected:
    ObjectHandleBase() = default;
    explicit ObjectHandleBase(const ManagedObject* object);
    ObjectHandleBase(const ObjectHandleBase& other);
    ObjectHandleBase(ObjectHandleBase&& other) noexcept;
    ObjectHandleBase& operator=(const ObjectHandleBase& other);
    ObjectHandleBase& operator=(ObjectHandleBase&& other) noexcept;
    ~ObjectHandleBase();

    ManagedObject* object() const { return m_guard ? m_guard->object : nullptr; }

private:
    void retain();
    void release();

    std::shared_ptr<ObjectGuard> m_guard;
    const void* m_key = nullptr;
};

template <class T> class ObjectHandle : public ObjectHandleBase
{
public:
    ObjectHandle() = default;
    ObjectHandle(T* object) : ObjectHandleBase(object) {} // NOLINT: stands in for a pointer

    T* get() const { return static_cast<T*>(object()); }
    operator T*() const { return get(); }
    T* operator->() const { return get(); }
    bool operator==(const ObjectHandle& other) const { return isSameObject(other); }
};

template <class T> size_t qHash(const ObjectHandle<T>& handle, size_t seed = 0)
{
    return qHash(handle.key(), seed);
}

// Handles that keep every object of a list: for a reply handler that will touch them.
using KeptObjects = QList<ObjectHandle<ManagedObject>>;

template <class T> KeptObjects keepObjects(const QList<T*>& objects)
{
    KeptObjects kept;
    kept.reserve(objects.size());
    for (T* object : objects)
        kept.append(object);
    return kept;
}
