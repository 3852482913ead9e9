#pragma once

#include "platform/ManagedObject.h"

#include <QHashFunctions>
#include <QList>

#include <memory>

// The rule above the store: nothing keeps a plain pointer or reference to a store object beyond the
// event that handed it over, in no member, container, hash key, nor lambda run later (a timer, a queued
// call, a network reply, a page's callback): a save frees a deleted object that no handle holds. Keep an
// ObjectHandle, the URI or the server id, and look it up when used. A handle keeps its object in memory
// (once deleted, it reports isDeleted()) and reads as null once the context is gone; it is made, copied
// and dropped on the thread of the object's context. tools/check-store-pointers.py finds what breaks it.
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
