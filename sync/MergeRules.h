#pragma once

#include "sync/SyncError.h"
#include "sync/UpdaterLoop.h"

#include <functional>
#include <optional>

class QXRestManager;

// What the item and the project merge rules share; each adds what its entity does differently.
// A server version meets a local object: refused for now while the object is being sent, being
// edited or has an unsent edit, or while instant sync is off; otherwise the higher version wins,
// and at equal versions the server's unless the local timestamp is later. A newer version that
// arrives during an edit is fetched again when the edit ends; one that arrives while an edit of
// known fields is unsent is taken with the edit on top (rebase). A server object this
// device made that the store does not know by its server id is either the local object whose
// creation reply was lost, which takes the server's id, or a second copy made when a creation
// reached the server twice, which is discarded as the user would discard it.
template <class Entity>
class MergeRules
{
public:
    using ObjectCallback = std::function<void(Entity* object)>;

    virtual ~MergeRules() = default;

    // Takes the server's newer version with the fields the user changed here put back on top; the
    // object stays marked, to be sent with the server's version.
    virtual void rebase(Entity* local, Entity* server) = 0;

    // While one lives, the rules ask the REST client once whether instant sync is possible instead
    // of once per object: the answer reads the session cookie and the settings, which merging a
    // page of objects does not change.
    class PageScope
    {
    public:
        explicit PageScope(MergeRules& rules);
        ~PageScope();
        PageScope(const PageScope&) = delete;
        PageScope& operator=(const PageScope&) = delete;

    private:
        MergeRules& m_rules;
        std::optional<bool> m_outer;
    };

protected:
    // The codes of the entity's refusals.
    struct RefusalCodes
    {
        SyncError::Code beingSent;
        SyncError::Code beingEdited;
        SyncError::Code hasUnsentEdit;
    };

    MergeRules(QXRestManager& manager, UpdaterLoop<Entity>& loop, RefusalCodes codes);

    // The version rule; `apply` copies the server's version onto the local object. True when the
    // server's version is dealt with (applied, or the newer local object kept).
    bool decide(Entity* local, Entity* server, std::optional<SyncError>* error, const std::function<void()>& apply);
    // A server version refused because the user edits the object: a newer one is noted, to be
    // fetched again when the edit ends.
    void refusedWhileEditing(Entity* local, Entity* server);
    // A newer server version of an object with an unsent edit; true when merged under the edit,
    // false to refuse it.
    bool mergeUnderUnsentEdit(Entity* local, Entity* server);

    // The local object whose creation reply was lost takes the server's id and version, and its
    // creation is not sent again; a later edit goes out as an update of that copy. Refused while
    // its creation is on its way, as the reply settles it then.
    bool takeOverCreation(Entity* waiting, Entity* server, Entity** local, const ObjectCallback& success,
                          const SyncFailure& failure);
    virtual void takeServerID(Entity* waiting, const Entity& server) = 0;
    // A second copy of a created object, made from the server's copy: discarded in `state` and
    // marked as edited, so that the server learns of it too.
    void discardSecondCopy(Entity* copy, int state);

    // The REST client's answer, or the page's while a PageScope lives.
    bool canInstantSync() const;

    QXRestManager& m_manager;
    UpdaterLoop<Entity>& m_loop;

private:
    const RefusalCodes m_codes;
    std::optional<bool> m_canInstantSyncOfPage;
};
