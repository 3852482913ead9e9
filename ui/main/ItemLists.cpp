/*
 * Reads an array controller's rows as items, passing over objects of other entities. The two list
 * functions share itemsAmong(), and selectedItem() goes through itemAt().
 */
#include "ui/main/ItemLists.h"

#include "model/TODOItem.h"
#include "platform/widgets/ArrayController.h"

namespace {

bool isItem(const ManagedObject* object)
{
    // The static_casts below rely on this comparison of entity names as their only type check.
    return object && object->entity().name() == TODOItem::entityName();
}

QList<TODOItem*> itemsAmong(const QList<ManagedObject*>& objects)
{
    QList<TODOItem*> items;
    items.reserve(objects.size());
    for (ManagedObject* object : objects)
        if (isItem(object))
            items.append(static_cast<TODOItem*>(object));
    return items;
}

} // namespace

QList<TODOItem*> ItemLists::arrangedItems(const ArrayController& list)
{
    return itemsAmong(list.arrangedObjects());
}

QList<TODOItem*> ItemLists::selectedItems(const ArrayController& list)
{
    return itemsAmong(list.selectedObjects());
}

TODOItem* ItemLists::itemAt(const ArrayController& list, int row)
{
    // The range test comes before objectAt(), so a selection index of -1 gives null.
    ManagedObject* object = row >= 0 && row < list.count() ? list.objectAt(row) : nullptr;
    return isItem(object) ? static_cast<TODOItem*>(object) : nullptr;
}

TODOItem* ItemLists::selectedItem(const ArrayController& list)
{
    return itemAt(list, list.selectionIndex());
}

int ItemLists::arrange(ArrayController& list, TODOItem* item)
{
    // Only a missing item is added, so that arranging it again does not add it twice.
    if (!list.content().contains(item))
        list.addObject(item);
    list.rearrangeObjects();
    return list.indexOf(item);
}
