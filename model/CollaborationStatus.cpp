/*
 * Registers the entity's attributes and makes the fetch request that names it.
 */
#include "model/CollaborationStatus.h"

void CollaborationStatus::describe(EntityDescription& entity)
{
    COLLABORATIONSTATUS_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)
}

FetchRequest CollaborationStatus::fetchRequest()
{
    return FetchRequest(entityName());
}
