/*
 * Translates each tag change into one of three calls on the REST manager, chosen by the change's
 * action. Items and lists share one template, since only the object's type differs. The outcome
 * comes back through the `done` callback as a plain success flag.
 */
#include "sync/RestTagRequests.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "sync/QXRestManager.h"

RestTagRequests::RestTagRequests(QXRestManager& manager) : m_manager(manager)
{
    TagManager::sharedInstance().setRequestSender(this);
}

RestTagRequests::~RestTagRequests()
{
    // Another sender may have been plugged in since; it must stay in place.
    if (TagManager::sharedInstance().requestSender() == this)
        TagManager::sharedInstance().setRequestSender(nullptr);
}

template <class Object> bool RestTagRequests::send(Object* object, const TagChange& change, std::function<void(bool)> done)
{
    // Both callbacks hold their own copy of `done`, as either may be the one to run; the error
    // itself is dropped.
    auto success = [done] { done(true); };
    auto failure = [done](const std::optional<SyncError>&) { done(false); };
    if (change.action == QLatin1String("set"))
        return m_manager.setTagNames(change.tags, object, success, failure);
    if (change.action == QLatin1String("remove"))
        return m_manager.removeTagName(change.tag, object, success, failure);
    // An action other than "set" or "remove" is sent as an addition.
    return m_manager.addTagName(change.tag, object, success, failure);
}

bool RestTagRequests::sendTagChange(TODOItem* item, const TagChange& change, std::function<void(bool)> done)
{
    return send(item, change, std::move(done));
}

bool RestTagRequests::sendTagChange(TODOList* project, const TagChange& change, std::function<void(bool)> done)
{
    return send(project, change, std::move(done));
}

void RestTagRequests::performBookkeeping(const std::function<void()>& block)
{
    m_manager.processPendingChangesDisablingRegistrationWithBlock(block);
}

ObjectContext* RestTagRequests::tagQueueContext() const
{
    return m_manager.managedContext();
}
