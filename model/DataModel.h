#pragma once

#include "platform/EntityDescription.h"

// The data model "todo_list_mac": every entity of the store, built once per process.
// Raise the version whenever an entity gains an attribute or relationship.
const ObjectModel& todoListMacModel();

// The description of the entity of that name in the model; for entityOf's first call.
const EntityDescription* todoListMacEntity(QString (*entityName)());

// The description of an entity class of the model, found once per process: look-ups that run for
// every merged object take it instead of a name. It is inlined into them: a call cost a look-up
// of an item by server id a tenth of its instructions. The name is made inside the call of the
// first use, which keeps what is inlined to the test of the guard and one load.
template <class T> Q_ALWAYS_INLINE const EntityDescription& entityOf()
{
    static const EntityDescription* const entity = todoListMacEntity(&T::entityName);
    return *entity;
}
