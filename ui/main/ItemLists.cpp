#include "ui/main/ItemLists.h"

#include "model/TODOItem.h"
#include "platform/widgets/ArrayController.h"

namespace {

QList<TODOItem*> itemsAmong(const QList<ManagedObject*>& objects)
{
    QList<TODOItem*> items;
    items.reserve(objects.size());
    for (ManagedObject* object : objects)
        if (object && object->entity().name() == TODOItem::entityName())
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

int ItemLists::arrange(ArrayController& list, TODOItem* item)
{
    if (!list.content().contains(item))
        list.addObject(item);
    list.rearrangeObjects();
    return list.indexOf(item);
}
