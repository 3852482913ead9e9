/*
 * Answers from the keys of changedValuesForCurrentEvent, without looking at the values; needUpload
 * combines that answer with the edit count.
 */
#include "model/ChangedKeys.h"

#include "platform/ManagedObject.h"

bool ChangedKeys::anyOf(const ManagedObject& object, const QSet<QString>& keys)
{
    const QVariantHash changes = object.changedValuesForCurrentEvent();
    for (auto it = changes.keyBegin(); it != changes.keyEnd(); ++it)
        if (keys.contains(*it))
            return true;
    return false;
}

QStringList ChangedKeys::uploaded(const ManagedObject& object, const QSet<QString>& keysNotUploaded)
{
    // The keys come in hash order, which callers cannot rely on.
    QStringList keys;
    const QVariantHash changes = object.changedValuesForCurrentEvent();
    for (auto it = changes.keyBegin(); it != changes.keyEnd(); ++it)
        if (!keysNotUploaded.contains(*it))
            keys.append(*it);
    return keys;
}

bool ChangedKeys::needUpload(const ManagedObject& object, const QSet<QString>& keysNotUploaded, int editedSince)
{
    // Without a changed key, only a count of exactly 1 gives true; 0 and 2 both give false.
    return !uploaded(object, keysNotUploaded).isEmpty() || editedSince == 1;
}
