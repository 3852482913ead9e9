#pragma once

#include "sync/MergeRules.h"
#include "sync/SyncError.h"

#include <QHash>
#include <QList>

#include <functional>
#include <optional>

class ItemUpdaterLoop;
class QXRestManager;
class TODOItem;
class TODOList;

// The rules every item from the sync server passes before it touches the store (see MergeRules):
// whether the server's version replaces the local item, the local item stays as it is, the merge is
// refused for now (the item is being sent, being edited or has an unsent edit), or an unknown item
// is created, ignored or waits for its project. A newer version that arrives during an edit is
// fetched again when the edit ends; one that arrives while an edit is unsent is taken with the edit
// on top, unless it is a deletion, which wins over the edit. The server's item is a scratch copy;
// the local item lives in the main context. Callers run the rules inside the merge bracket.
class ItemMergeRules : public MergeRules<TODOItem>
{
public:
    using ItemCallback = ObjectCallback;

    ItemMergeRules(QXRestManager& manager, ItemUpdaterLoop& loop);

    // True when the server's item is dealt with (applied, or the newer local item kept).
    bool update(TODOItem* local, TODOItem* server, std::optional<SyncError>* error = nullptr);
    // For items of a project. `local` may hold nothing and receives a created item. False when
    // refused, or deferred until the item's project has been fetched.
    bool updateOrCreateItem(TODOItem** local, TODOItem* server, const ItemCallback& success,
                            const SyncFailure& failure);
    // The same for inbox items: no project look-up, and a new item stays without project.
    bool updateOrCreateInboxItem(TODOItem** local, TODOItem* server, const ItemCallback& success,
                                 const SyncFailure& failure);

    // Copies the server's item onto the local one and clears its edit mark. Here and in rebase the
    // item keeps its own tags while a tag change of the item waits in its queue, and the server's
    // copy first takes what the item keeps of its own, so that nothing is cleared and set again.
    void apply(TODOItem* local, TODOItem* server);
    // An edit made here meets a deletion from elsewhere (this version of the item is deleted on
    // the server, or its project is discarded): the deletion wins, as the server's copy would
    // anywhere else. The item is deleted here too and no longer waits to be sent, but it keeps
    // what it holds, so that what the user typed is not taken away under an open editor.
    void yieldToDeletion(TODOItem* local);
    void rebase(TODOItem* local, TODOItem* server) override;

private:
    void takeServerID(TODOItem* waiting, const TODOItem& server) override;
    bool updateOrCreate(TODOItem** local, TODOItem* server, const ItemCallback& success, const SyncFailure& failure,
                        bool inbox);
    // A server item this device made that the store does not know by its server id: the local
    // item it was made from (same local id and project) whose creation reply was lost takes its
    // server id; a second copy of an item the store has is trashed; anything else is left alone.
    bool mergeOwnCopy(TODOItem** local, TODOItem* server, TODOList* project, const ItemCallback& success,
                      const SyncFailure& failure);
    // One request per missing project, however many of its items arrive while it is fetched.
    void fetchProjectThenItem(qint64 projectID, qint64 itemServerID, const ItemCallback& success,
                              const SyncFailure& failure);

    struct Waiter
    {
        qint64 itemServerID;
        ItemCallback success;
        SyncFailure failure;
    };

    LocalEdits<TODOItem>& m_localEdits;
    QHash<qint64, QList<Waiter>> m_projectFetches;
};
