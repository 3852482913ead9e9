/*
 * Remembers, per object, what each locally changed field held before its first unsent edit, and
 * reads the present values from the object itself when asked. An entry grows with each recorded
 * edit, moves onto a newer server version through rebased and ends with forget. Objects noted as
 * stale sit in a separate set, which forget leaves alone.
 */
#include "sync/LocalEdits.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"

template <class Entity> void LocalEdits<Entity>::record(Entity* object)
{
    if (!object || object->isDeleted())
        return;
    const QStringList keys = object->changedKeysToUpload();
    if (keys.isEmpty())
        return;
    const QVariantHash before = object->changedValuesForCurrentEvent();
    QVariantHash& fields = m_fields[object];
    // The first recorded value stays: a field edited from A to B and then to C keeps A. A key that
    // is no attribute gets an empty QVariant, so it still counts as changed without holding a
    // store object.
    for (const QString& key : keys)
        if (!fields.contains(key))
            fields.insert(key, object->entity().attributeIndex(key) >= 0 ? before.value(key) : QVariant());
}

template <class Entity> QVariantHash LocalEdits<Entity>::valuesOf(Entity* object) const
{
    QVariantHash values;
    const auto found = m_fields.constFind(object);
    if (found == m_fields.cend())
        return values;
    for (auto it = found->cbegin(); it != found->cend(); ++it)
        values.insert(it.key(), object->value(it.key()));
    return values;
}

template <class Entity> QVariantHash LocalEdits<Entity>::valuesBefore(Entity* object) const
{
    return m_fields.value(object);
}

template <class Entity> void LocalEdits<Entity>::rebased(Entity* object, const Entity& server)
{
    const auto found = m_fields.find(object);
    if (found == m_fields.end())
        return;
    // Only attribute values move to the server's; the keys stay, so has remains true after a
    // rebase.
    for (auto it = found->begin(); it != found->end(); ++it)
        if (object->entity().attributeIndex(it.key()) >= 0)
            it.value() = server.value(it.key());
}

template <class Entity> bool LocalEdits<Entity>::has(Entity* object) const
{
    const auto found = m_fields.constFind(object);
    return found != m_fields.cend() && !found->isEmpty();
}

template <class Entity> void LocalEdits<Entity>::forget(Entity* object)
{
    m_fields.remove(object);
}

template <class Entity> void LocalEdits<Entity>::noteStaleWhileEditing(Entity* object)
{
    if (object)
        m_staleWhileEditing.insert(object);
}

template class LocalEdits<TODOItem>;
template class LocalEdits<TODOList>;
