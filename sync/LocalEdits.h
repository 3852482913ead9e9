#pragma once

#include "platform/ObjectHandle.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantHash>

// The fields of each item or project that the user changed here since it was last in step with
// the server. When a newer server version meets an unsent local edit (a poll, the change channel,
// the 409 reply to a send), the server's version is taken and these fields go back on top of it,
// so that neither the other device's change nor the user's is lost. Kept in memory only: after a
// restart an unsent edit is sent as it stands.
template <class Entity>
class LocalEdits
{
public:
    // Adds the uploaded fields changed in the object's current change event, each with its value
    // before the first of these edits.
    void record(Entity* object);
    // The recorded fields with the object's present values.
    QVariantHash valuesOf(Entity* object) const;
    // The recorded fields with their values before the edits: what the server's copy of a field
    // still holds when the other device left that field alone. None for a relationship, which
    // would keep store objects.
    QVariantHash valuesBefore(Entity* object) const;
    // After the edit went on top of a server version: that version's values are the ones the
    // edits now stand on.
    void rebased(Entity* object, const Entity& server);
    bool has(Entity* object) const;
    void forget(Entity* object);

    // A newer server version was refused while the user was editing the object: it is fetched
    // again when the edit ends, before the edit is sent.
    void noteStaleWhileEditing(Entity* object);
    bool isStaleWhileEditing(Entity* object) const { return m_staleWhileEditing.contains(ObjectHandle<Entity>(object)); }
    // The noted objects for which `stillEdited` is false, taken off the list.
    template <class Pred> QList<Entity*> takeStale(Pred stillEdited)
    {
        QList<Entity*> taken;
        for (auto it = m_staleWhileEditing.begin(); it != m_staleWhileEditing.end();) {
            Entity* object = it->get();
            if (object && stillEdited(object)) {
                ++it;
                continue;
            }
            if (object && !object->isDeleted())
                taken.append(object);
            it = m_staleWhileEditing.erase(it);
        }
        return taken;
    }

private:
    QHash<ObjectHandle<Entity>, QVariantHash> m_fields;
    QSet<ObjectHandle<Entity>> m_staleWhileEditing;
};
