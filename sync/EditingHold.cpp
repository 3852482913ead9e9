/*
 * Keeps a set of held objects and the single name that may release them; no object remembers who
 * placed it.
 */
#include "sync/EditingHold.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"

void EditingHold::setEditingObjects(const QList<ManagedObject*>& objects, const QString& componentName)
{
    // If "a" holds X and then "b" holds Y, a release by "a" changes nothing and one by "b" frees
    // both.
    if (!objects.isEmpty()) {
        for (ManagedObject* object : objects)
            if (object)
                m_objects.insert(object);
        m_componentName = componentName;
        return;
    }
    // A component cannot release a hold that another component placed after it.
    if (!componentName.isNull() && componentName != m_componentName)
        return;
    m_objects.clear();
    m_componentName = QString();
}

bool EditingHold::isObjectBeingEdited(const ManagedObject* object) const
{
    if (!object)
        return false;
    // The set's elements are made from non-const pointers; the lookup changes nothing.
    if (m_objects.contains(const_cast<ManagedObject*>(object)))
        return true;
    if (object->entity().name() == TODOItem::entityName())
        if (TODOList* project = static_cast<const TODOItem*>(object)->list())
            return m_objects.contains(project);
    return false;
}
