#pragma once

#include <QDateTime>

#include <functional>

class DataModelProtocol;
class ObjectContext;
class TODOItem;

// The state changes of an item's life: its making as an undoable edit, completing it (at 100 %),
// reopening it (below 100 %), moving it to the trash, and the state an item takes again when it
// comes back from a cut.
class ItemLifecycle
{
public:
    // Runs `make`, which makes and fills in one new item of `context`, as a user edit whose undo
    // moves the item to the trash and whose redo takes it out again. Undoing the making itself
    // would take the item out of the store only, and the server would keep it; a trashed item is
    // sent like any edit. Returns what `make` returned.
    static TODOItem* makeItem(ObjectContext* context, const std::function<TODOItem*()>& make);
    // Completes the item at 100 % or more (keeping a completion date it has) and makes the next
    // occurrence of a repeating item, which it returns; below 100 % reopens it, unless it is
    // trashed or deleted, which then stays as it is. Reopening never takes an occurrence back.
    static TODOItem* markWithCompletionPercentage(TODOItem* item, int percentage, DataModelProtocol& model,
                                                  const QDateTime& now);
    // Trashed items leave every list and can be restored from the trash.
    static void markAsTrashed(TODOItem* item);
    // The state that the item's completion implies: completed above 99 %, else open.
    static int stateForCompletion(const TODOItem& item);
};
