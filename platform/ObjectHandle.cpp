/*
 * Counts the handles of a store object in a guard shared by the object and its handles: making or
 * copying one adds to the count, dropping or reassigning one takes off, and a move hands its share
 * over.
 */
#include "platform/ObjectHandle.h"

ObjectHandleBase::ObjectHandleBase(const ManagedObject* object) : m_key(object)
{
    if (!object)
        return;
    // The first handle makes the guard at 0; retain() below raises it to 1.
    if (!object->m_guard)
        object->m_guard = std::make_shared<ObjectGuard>(ObjectGuard{const_cast<ManagedObject*>(object), 0});
    m_guard = object->m_guard;
    retain();
}

ObjectHandleBase::ObjectHandleBase(const ObjectHandleBase& other) : m_guard(other.m_guard), m_key(other.m_key)
{
    retain();
}

ObjectHandleBase::ObjectHandleBase(ObjectHandleBase&& other) noexcept
    : m_guard(std::move(other.m_guard)), m_key(other.m_key)
{
    other.m_key = nullptr;
}

ObjectHandleBase& ObjectHandleBase::operator=(const ObjectHandleBase& other)
{
    // On self-assignment, release() would empty the very guard about to be copied.
    if (this != &other) {
        release();
        m_guard = other.m_guard;
        m_key = other.m_key;
        retain();
    }
    return *this;
}

ObjectHandleBase& ObjectHandleBase::operator=(ObjectHandleBase&& other) noexcept
{
    if (this != &other) {
        release();
        m_guard = std::move(other.m_guard);
        m_key = other.m_key;
        other.m_key = nullptr;
    }
    return *this;
}

ObjectHandleBase::~ObjectHandleBase()
{
    release();
}

void ObjectHandleBase::retain()
{
    if (m_guard && m_guard->object)
        ++m_guard->retains;
}

// Two handles give 2 retains and 3 uses, the object's own included; dropping both in turn reaches
// 0 retains with 2 uses.
void ObjectHandleBase::release()
{
    // A guard whose object is gone counts nothing any more.
    if (m_guard && m_guard->object && --m_guard->retains == 0 && m_guard.use_count() == 2) {
        // The last handle: the object needs no guard until the next one.
        m_guard->object->m_guard.reset();
    }
    m_guard.reset();
}
