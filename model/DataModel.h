#pragma once

#include "platform/EntityDescription.h"

// The data model "todo_list_mac": every entity of the store, built once per process.
// Raise the version whenever an entity gains an attribute or relationship.
const ObjectModel& todoListMacModel();

// The description of an entity class of the model, found once per process: look-ups that run for
// every merged object take it instead of a name.
template <class T> const EntityDescription& entityOf()
{
    static const EntityDescription* const entity = todoListMacModel().entity(T::entityName());
    return *entity;
}
