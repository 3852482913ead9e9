#pragma once

#include <QDateTime>

class DataModelProtocol;
class TODOItem;

// The state changes at the end of an item's life: completing it (at 100 %), reopening it (below
// 100 %), moving it to the trash, and the state an item takes again when it comes back from a cut.
class ItemLifecycle
{
public:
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
