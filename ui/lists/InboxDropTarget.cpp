/*
 * Passes dropped content to the inbox controller and wraps the new item for the caller, along with
 * a function that tags it.
 */
#include "ui/lists/InboxDropTarget.h"

#include "exchange/StoreDroppedItem.h"
#include "model/TagManager.h"
#include "ui/lists/InboxViewController.h"

DroppedItemPtr InboxDropTarget::addItem(const std::optional<QString>& title, const QString& icon,
                                        const std::optional<QString>& link, const std::optional<QString>& notes)
{
    TODOItem* item = m_inbox.addItemWithTitle(title.value_or(QString()), icon, link.value_or(QString()),
                                              notes.value_or(QString()));
    // A missing title was passed on as an empty one; a refused item gives the caller null.
    if (!item)
        return nullptr;
    return std::make_shared<StoreDroppedItem>(
        item, [](const QString& name, TODOItem* tagged) { TagManager::sharedInstance().addTagName(name, tagged); });
}
