/*
 * Settles what happens when a server version meets a local object. decide checks in a fixed order:
 * being sent, being edited, unsent edit, instant sync off, and only then compares versions and
 * runs the entity's apply callback. An unsent edit takes another path, through
 * mergeUnderUnsentEdit to the entity's rebase. The loop holds the state these steps rely on: the
 * objects being sent, the local edits and the resubmit pool.
 */
#include "sync/MergeRules.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "sync/QXRestManager.h"

template <class Entity>
MergeRules<Entity>::MergeRules(QXRestManager& manager, UpdaterLoop<Entity>& loop, RefusalCodes codes)
    : m_manager(manager), m_loop(loop), m_codes(codes)
{
}

template <class Entity>
MergeRules<Entity>::PageScope::PageScope(MergeRules& rules) : m_rules(rules), m_outer(rules.m_canInstantSyncOfPage)
{
    m_rules.m_canInstantSyncOfPage = m_rules.m_manager.canInstantSync();
}

template <class Entity>
MergeRules<Entity>::PageScope::~PageScope()
{
    // Puts back the enclosing scope's answer, so scopes can nest; after the outermost one the
    // value is empty and the manager is asked again.
    m_rules.m_canInstantSyncOfPage = m_outer;
}

template <class Entity>
bool MergeRules<Entity>::canInstantSync() const
{
    return m_canInstantSyncOfPage ? *m_canInstantSyncOfPage : m_manager.canInstantSync();
}

template <class Entity>
bool MergeRules<Entity>::decide(Entity* local, Entity* server, std::optional<SyncError>* error,
                                const std::function<void()>& apply)
{
    auto refuse = [&](SyncError::Code code) {
        if (error)
            *error = SyncError::refusal(code, local);
        return false;
    };
    // A missing object gives false with the error left as it was, so false alone does not mean
    // that an error was filled in.
    if (!local || !server)
        return false;
    if (m_loop.objectsBeingSent().contains(local))
        return refuse(m_codes.beingSent);
    if (m_manager.isObjectBeingEditing(local)) {
        // Nothing changes under the user's hands.
        refusedWhileEditing(local, server);
        return refuse(m_codes.beingEdited);
    }
    // This branch always returns, so apply never runs over an unsent edit. With recorded fields,
    // local version 5 and server version 6, the edit is rebased; with server version 5 it is
    // refused.
    if (local->edited_since() != 0) {
        if (mergeUnderUnsentEdit(local, server))
            return true;
        return refuse(m_codes.hasUnsentEdit);
    }
    if (!canInstantSync())
        return refuse(SyncError::InstantSyncNotPossible);

    const qint64 localVersion = local->versionID();
    const qint64 serverVersion = server->versionID();
    if (localVersion < serverVersion) {
        apply();
        return true;
    }
    if (localVersion > serverVersion)
        return true; // the local object is newer
    // Versions are equal here. A local timestamp of 200 against 150 keeps the local object, while
    // 150 against 150 takes the server's copy.
    if (local->timestamp() > server->timestamp())
        return true;
    apply();
    return true;
}

template <class Entity> void MergeRules<Entity>::refusedWhileEditing(Entity* local, Entity* server)
{
    if (server->versionID() > local->versionID())
        m_loop.localEdits().noteStaleWhileEditing(local);
}

template <class Entity> bool MergeRules<Entity>::mergeUnderUnsentEdit(Entity* local, Entity* server)
{
    // Another device changed the object since this device's edit: the edit goes on top of the
    // newer version, so that its send neither overwrites nor is refused for an old version.
    if (server->versionID() <= local->versionID() || !m_loop.localEdits().has(local) || !canInstantSync())
        return false;
    rebase(local, server);
    return true;
}

template <class Entity>
bool MergeRules<Entity>::takeOverCreation(Entity* waiting, Entity* server, Entity** local,
                                          const ObjectCallback& success, const SyncFailure& failure)
{
    if (m_loop.objectsBeingSent().contains(waiting)) {
        if (failure)
            failure(SyncError::refusal(m_codes.beingSent, waiting));
        return false;
    }
    takeServerID(waiting, *server);
    waiting->setVersionID(server->versionID());
    m_loop.resubmitPool().succeededObject(waiting);
    *local = waiting;
    // The callback gets no object here; the adopted one goes back through the local parameter.
    if (success)
        success(nullptr);
    return true;
}

template <class Entity> void MergeRules<Entity>::discardSecondCopy(Entity* copy, int state)
{
    copy->setState(state);
    // A value other than 0 is what decide reads as an unsent edit, so a later server version
    // cannot simply replace the discarded state.
    copy->setEdited_since(1);
    copy->setTimestamp(m_manager.getServerSecondsSince1970());
}

template class MergeRules<TODOItem>;
template class MergeRules<TODOList>;
