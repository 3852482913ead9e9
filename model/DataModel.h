#pragma once

class ObjectModel;

// The data model "todo_list_mac": every entity of the store, built once per process.
// Raise the version whenever an entity gains an attribute or relationship.
const ObjectModel& todoListMacModel();
