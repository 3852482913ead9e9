#pragma once

#include "platform/ObjectHandle.h"

#include <QList>
#include <QSet>
#include <QString>

// The projects and items that a text field, popover or drag is working on. Merges refuse to
// overwrite them, sends skip them and the store is not saved while anything is held. A component
// places objects under its name; a release under a name other than the one recorded last does
// nothing, a release under that name (or under no name) empties the hold as a whole.
class EditingHold
{
public:
    // Objects given: add them and record the name. No objects: release (see above).
    void setEditingObjects(const QList<ManagedObject*>& objects, const QString& componentName);

    bool isEmpty() const { return m_objects.isEmpty(); }
    // Held, or an item whose project is held (holding an item does not hold its project).
    bool isObjectBeingEdited(const ManagedObject* object) const;
    QString componentName() const { return m_componentName; }
    const QSet<ObjectHandle<ManagedObject>>& objects() const { return m_objects; }

private:
    QSet<ObjectHandle<ManagedObject>> m_objects;
    QString m_componentName; // null when none is recorded
};
