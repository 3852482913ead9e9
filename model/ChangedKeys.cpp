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

bool ChangedKeys::needUpload(const ManagedObject& object, const QSet<QString>& keysNotUploaded, int editedSince)
{
    const QVariantHash changes = object.changedValuesForCurrentEvent();
    for (auto it = changes.keyBegin(); it != changes.keyEnd(); ++it)
        if (!keysNotUploaded.contains(*it))
            return true;
    return editedSince == 1;
}
