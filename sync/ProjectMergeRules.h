#pragma once

#include "sync/MergeRules.h"
#include "sync/SyncError.h"

#include <functional>
#include <optional>

class ProjectUpdaterLoop;
class QXRestManager;
class TODOList;

// The rules every project from the sync server passes before it touches the store (see
// MergeRules): whether the server's version replaces the local project, the local project stays as
// it is, the merge is refused for now (the project is being sent, being edited or has an unsent
// edit), or a project the store lacks (or holds only as deleted) is created or restored with its
// items, or left alone. A newer version that arrives during an edit is fetched again when the edit
// ends; one that arrives while an edit is unsent is taken with the edit on top. A server copy in state 3 takes the project's items with it. Callers run the
// rules inside the merge bracket; the server's project is a scratch copy, the local one lives in
// the main context.
class ProjectMergeRules : public MergeRules<TODOList>
{
public:
    using ProjectCallback = ObjectCallback;

    ProjectMergeRules(QXRestManager& manager, ProjectUpdaterLoop& loop);

    // True when the server's project is dealt with (applied, or the newer local project kept).
    bool update(TODOList* local, TODOList* server, bool copyTags, std::optional<SyncError>* error = nullptr);
    // `local` may hold nothing and then receives a created project. A project that is created or
    // restored, or held without its items (lazyFetch), has its items downloaded when asked; success
    // is called once they are in the store.
    // False when refused.
    bool updateOrCreateProject(TODOList** local, TODOList* server, bool downloadingItemsIfNeeded,
                               const ProjectCallback& success, const SyncFailure& failure);

    // Copies the server's project onto the local one and clears its edit mark. The tags are copied
    // when asked and no tag change of the project waits in its queue.
    void apply(TODOList* local, TODOList* server, bool copyTags);
    // The fields edited here go back on top of the server's copy, but for a field the other device
    // changed after this edit; the tags are the server's unless a tag change of the project waits
    // in its queue, as in apply.
    void rebase(TODOList* local, TODOList* server) override;

private:
    void takeServerID(TODOList* waiting, const TODOList& server) override;
    void downloadItems(TODOList* project, const ProjectCallback& success, const SyncFailure& failure);
    // A server project this device made that the store does not know by its id. Projects carry no
    // local id on the wire (a new one is sent with id 0), so its creation time, to the second,
    // tells which local project it was made from: a local project with that creation time whose
    // creation reply was lost takes its id; a second copy of a project the store has (same
    // creation time and name) is deleted; in a start after an unclean end, a project the store
    // lost comes back (with its items when asked); anything else is left alone.
    bool mergeOwnCopy(TODOList** local, TODOList* server, bool downloadingItemsIfNeeded, const ProjectCallback& success,
                      const SyncFailure& failure);
};
