/*
 * Records field names, not values: valuesOf reads the item as it stands, so a merge must call it
 * before overwriting the item, as ItemMergeRules::rebase does.
 */
#include "sync/ItemLocalEdits.h"

#include "model/TODOItem.h"

void ItemLocalEdits::record(TODOItem* item)
{
    if (!item || item->isDeleted())
        return;
    for (const QString& key : item->changedKeysToUpload())
        m_fields[item].insert(key);
}

QVariantHash ItemLocalEdits::valuesOf(TODOItem* item) const
{
    QVariantHash values;
    const auto found = m_fields.constFind(item);
    if (found == m_fields.cend())
        return values;
    for (const QString& key : *found)
        values.insert(key, item->value(key));
    return values;
}

bool ItemLocalEdits::has(TODOItem* item) const
{
    const auto found = m_fields.constFind(item);
    return found != m_fields.cend() && !found->isEmpty();
}

void ItemLocalEdits::forget(TODOItem* item)
{
    // A stale note on the item outlives this; takeStale alone removes it.
    m_fields.remove(item);
}

void ItemLocalEdits::noteStaleWhileEditing(TODOItem* item)
{
    if (item)
        m_staleWhileEditing.insert(item);
}
