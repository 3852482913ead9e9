#pragma once

class DataModelProtocol;
class TODOItem;
class TODOList;

// The copy of an item that a paste or a drop into another project makes: every attribute and the
// tags (by name), with a new identity, so that it uploads as a new item that remembers the server
// id it was copied from. Files, the reminder and the comments stay with the original.
class ItemCopier
{
public:
    // The copy, in `project` (the inbox when null). Its tags are added and sent through the tag
    // manager, which keeps them queued until the copy exists on the server.
    static TODOItem* copyOf(const TODOItem& source, TODOList* project, DataModelProtocol& model);
};
