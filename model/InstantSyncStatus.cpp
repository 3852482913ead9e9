/*
 * Builds a request for InstantSyncStatus rows by entity name alone.
 */
#include "model/InstantSyncStatus.h"

FetchRequest InstantSyncStatus::fetchRequest()
{
    return FetchRequest(entityName());
}
