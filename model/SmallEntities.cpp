// Entity descriptions and relationship accessors of the small entities.
#include "model/CurrentUser.h"
#include "model/DataModel.h"
#include "model/InstantSyncStatus.h"
#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ManagedObjectLists.h"
#include "platform/ObjectContext.h"

void ItemTag::describe(EntityDescription& entity)
{
    ITEMTAG_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)
    entity.addRelationship(QStringLiteral("items"), TODOItem::entityName(), QStringLiteral("tags"), true);
}

QList<TODOItem*> ItemTag::items() const
{
    return typedObjects<TODOItem>(objectsAt(itemsRelationship));
}

void ListTag::describe(EntityDescription& entity)
{
    LISTTAG_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)
    entity.addRelationship(QStringLiteral("lists"), TODOList::entityName(), QStringLiteral("tags"), true);
}

QList<TODOList*> ListTag::lists() const
{
    return typedObjects<TODOList>(objectsAt(listsRelationship));
}

void ItemFile::describe(EntityDescription& entity)
{
    ITEMFILE_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)
    entity.addRelationship(QStringLiteral("item"), TODOItem::entityName(), QStringLiteral("files"), false);
}

TODOItem* ItemFile::item() const
{
    return static_cast<TODOItem*>(objectAt(itemRelationship));
}

void ItemFile::setItem(TODOItem* item)
{
    setObjectAt(itemRelationship, item);
}

void ItemReminder::describe(EntityDescription& entity)
{
    ITEMREMINDER_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)
    entity.addRelationship(QStringLiteral("item"), TODOItem::entityName(), QStringLiteral("reminder"), false);
}

TODOItem* ItemReminder::item() const
{
    return static_cast<TODOItem*>(objectAt(itemRelationship));
}

void ItemReminder::setItem(TODOItem* item)
{
    setObjectAt(itemRelationship, item);
}

// Both lists are to-many here but to-one on the item, so an item stands in the attention list of
// one user at most, and likewise in one visited list.
void CurrentUser::describe(EntityDescription& entity)
{
    CURRENTUSER_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)
    entity.addRelationship(QStringLiteral("attentionNeeded"), TODOItem::entityName(), QStringLiteral("needsAttentionBy"), true);
    entity.addRelationship(QStringLiteral("recentlyVisited"), TODOItem::entityName(), QStringLiteral("recentlyVisitedBy"), true);
}

void InstantSyncStatus::describe(EntityDescription& entity)
{
    INSTANTSYNCSTATUS_ATTRIBUTES(QX_ATTRIBUTE_REGISTER)
}

// Finds or creates: the item's own files are tried first, then the whole context, and at last a
// new row is inserted that carries only the id. A look-up can therefore add an object, and the new
// file is not linked to `item`; the caller does that.
ItemFile* ItemFile::findWithID(qint64 fileID, ObjectContext* context, TODOItem* item)
{
    if (!context || fileID <= 0)
        return nullptr;
    if (item)
        for (ItemFile* file : item->files())
            if (file->idd() == fileID)
                return file;
    if (ManagedObject* found = context->firstObjectWithInteger(entityOf<ItemFile>(), iddAttribute, fileID))
        return static_cast<ItemFile*>(found);
    auto* file = context->insert<ItemFile>();
    file->setIdd(fileID);
    return file;
}

// The link goes to the item passed in, not to the source's own item, because the target may live
// in another context.
void ItemFile::copyTo(ItemFile* target, TODOItem* item) const
{
    target->setValueAt(filenameAttribute, valueAt(filenameAttribute));
    target->setValueAt(iddAttribute, valueAt(iddAttribute));
    target->setValueAt(item_uriAttribute, valueAt(item_uriAttribute));
    target->setValueAt(owner_uriAttribute, valueAt(owner_uriAttribute));
    target->setValueAt(resource_uriAttribute, valueAt(resource_uriAttribute));
    target->setValueAt(sizeAttribute, valueAt(sizeAttribute));
    target->setValueAt(timestampAttribute, valueAt(timestampAttribute));
    target->setValueAt(urlAttribute, valueAt(urlAttribute));
    target->setItem(item);
}

ItemReminder* ItemReminder::findWithID(const QVariant& reminderID, ObjectContext* context, TODOItem* item)
{
    // This match needs no context, so it comes before the test that refuses a null one.
    if (item && item->reminder() && reminderID.isValid() && item->reminder()->identifier() == reminderID.toLongLong())
        return item->reminder();
    // Text that is no number converts to 0 and is refused here, like a missing id.
    if (!reminderID.isValid() || reminderID.isNull() || reminderID.toLongLong() <= 0 || !context)
        return nullptr;
    if (ManagedObject* found = context->firstObjectWithInteger(entityOf<ItemReminder>(), identifierAttribute, reminderID.toLongLong()))
        return static_cast<ItemReminder*>(found);
    auto* reminder = context->insert<ItemReminder>();
    reminder->setIdentifier(reminderID.toLongLong());
    // Placeholders until copyTo fills the row: a date one hour ahead, and timestamp 0 so that a
    // source with a positive timestamp counts as newer.
    reminder->setReminder_date(QDateTime::currentDateTimeUtc().addSecs(3600));
    reminder->setTimestamp(0);
    return reminder;
}

void ItemReminder::copyTo(ItemReminder* target) const
{
    // Only a strictly newer source is copied: with 5 on both sides nothing changes. The link to
    // the item is not copied either; the caller sets it.
    if (!target || target->timestamp() >= timestamp())
        return;
    for (int attribute : {identifierAttribute, enabledAttribute, notesAttribute, remind_all_followersAttribute,
                          reminder_dateAttribute, repeat_afterAttribute, timestampAttribute})
        target->setValueAt(attribute, valueAt(attribute));
}
