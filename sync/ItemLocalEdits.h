#pragma once

#include "model/TODOItem.h"
#include "platform/ObjectHandle.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariantHash>

class TODOItem;

// The fields of each item that the user changed here since the item was last in step with the
// server. When a newer server version meets an unsent local edit (a poll, the change channel, the
// 409 reply to a send), the server's version is taken and these fields go back on top of it, so
// that neither the other device's change nor the user's is lost. Kept in memory only: after a
// restart an unsent edit is sent as the item stands.
class ItemLocalEdits
{
public:
    // Adds the uploaded fields changed in the item's current change event.
    void record(TODOItem* item);
    // The recorded fields with the item's present values.
    QVariantHash valuesOf(TODOItem* item) const;
    bool has(TODOItem* item) const;
    void forget(TODOItem* item);

    // A newer server version was refused while the user was editing the item: it is fetched again
    // when the edit ends, before the edit is sent.
    void noteStaleWhileEditing(TODOItem* item);
    bool isStaleWhileEditing(TODOItem* item) const { return m_staleWhileEditing.contains(ObjectHandle<TODOItem>(item)); }
    // The noted items for which `stillEdited` is false, taken off the list.
    template <class Pred> QList<TODOItem*> takeStale(Pred stillEdited)
    {
        QList<TODOItem*> taken;
        for (auto it = m_staleWhileEditing.begin(); it != m_staleWhileEditing.end();) {
            TODOItem* item = it->get();
            if (item && stillEdited(item)) {
                ++it;
                continue;
            }
            if (item && !item->isDeleted())
                taken.append(item);
            it = m_staleWhileEditing.erase(it);
        }
        return taken;
    }

private:
    QHash<ObjectHandle<TODOItem>, QSet<QString>> m_fields;
    QSet<ObjectHandle<TODOItem>> m_staleWhileEditing;
};
