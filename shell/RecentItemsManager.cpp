/*
 * Keeps the visited items both in an ArrayController for display and in the current user's record.
 * The constructor fills the controller from the record, and addToRecent then updates both, newest
 * first. The controller's filter hides items without removing them, so its content can be longer
 * than what is shown. followStore ties the list to one store at a time.
 */
#include "shell/RecentItemsManager.h"

#include "model/CurrentUser.h"
#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "platform/UndoManager.h"
#include "platform/widgets/ArrayController.h"
#include "sync/AccountManager.h"

RecentItemsManager& RecentItemsManager::shared()
{
    // Lives until the process ends.
    static RecentItemsManager* list = new RecentItemsManager(AccountManager::sharedInstance());
    return *list;
}

RecentItemsManager::RecentItemsManager(AccountManager& account, QObject* parent)
    : QObject(parent), m_account(account), m_controller(new ArrayController(this))
{
    m_controller->setFilterPredicate(Predicate::block([](const ManagedObject& object) {
        const auto& item = static_cast<const TODOItem&>(object);
        return !item.name().isEmpty() && item.state() <= 1;
    }));
    if (CurrentUser* user = m_account.currentUser()) {
        ArrayController::Objects items;
        for (TODOItem* item : user->recentlyVisited())
            items.append(item);
        if (!items.isEmpty())
            followStore(items.first()->context());
        m_controller->setContent(items);
    }
}

void RecentItemsManager::followStore(ObjectContext* context)
{
    // Connecting to the same store again would run both handlers twice.
    if (!context || context == m_context)
        return;
    if (m_context)
        disconnect(m_context, nullptr, this, nullptr);
    m_context = context;
    connect(context, &ObjectContext::objectsDidChange, this, [this](const ObjectChanges& changes) {
        if (changes.deleted.isEmpty())
            return;
        ArrayController::Objects content = m_controller->content();
        if (content.removeIf([&changes](ManagedObject* object) { return changes.deleted.contains(object); }) > 0)
            m_controller->setContent(content);
    });
    connect(context, &QObject::destroyed, this, [this] {
        // Forgetting the pointer keeps a later followStore from disconnecting a destroyed store.
        m_context = nullptr;
        m_controller->setContent({});
    });
}

RecentItemsManager::~RecentItemsManager() = default;

void RecentItemsManager::addToRecent(TODOItem* item)
{
    if (!item)
        return;
    followStore(item->context());
    // The selection is remembered by object, since putting an item on top shifts the row numbers.
    const ArrayController::Objects selected = m_controller->selectedObjects();
    ManagedObject* noted = selected.isEmpty() ? nullptr : selected.first();

    ArrayController::Objects content = m_controller->content();
    // Removing before prepending keeps each item once: visiting C in A, B, C gives C, A, B.
    content.removeAll(item);
    content.prepend(item);
    m_controller->setContent(content);
    if (noted && m_controller->indexOf(noted) >= 0)
        m_controller->setSelectedObjects({noted});
    else
        m_controller->setSelectionIndex(0);
    // Only shown items count: if a visit makes 21, the one at index 20 goes.
    const bool trimmed = m_controller->count() > kMaximumShown;
    if (trimmed)
        m_controller->removeObject(m_controller->objectAt(m_controller->count() - 1));

    CurrentUser* user = m_account.currentUser();
    if (!user)
        return;
    // A visit is no edit: undo never takes it back instead of the user's last change.
    UndoManager* undo = user->context()->undoManager();
    if (undo)
        undo->disableUndoRegistration();
    user->removeRecentlyVisitedObject(item);
    user->insertObjectInRecentlyVisited(item, 0);
    // The record drops its own last element, which may differ from the item dropped above, as the
    // record is not filtered.
    if (trimmed && !user->recentlyVisited().isEmpty())
        user->removeRecentlyVisitedAtIndexes({user->recentlyVisited().size() - 1});
    // Must be reached whenever registration was disabled above, or later edits could not be
    // undone.
    if (undo)
        undo->enableUndoRegistration();
}

void RecentItemsManager::removeAllRecent()
{
    ArrayController::Objects content = m_controller->content();
    // Items hidden by the filter stay in the content. Working on a copy leaves the arranged
    // objects unchanged during the loop.
    for (ManagedObject* shown : m_controller->arrangedObjects())
        content.removeAll(shown);
    m_controller->setContent(content);
}
