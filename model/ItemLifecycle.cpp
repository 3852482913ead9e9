#include "model/ItemLifecycle.h"

#include "model/ItemRecurrence.h"
#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "platform/UndoManager.h"

TODOItem* ItemLifecycle::makeItem(ObjectContext* context, const std::function<TODOItem*()>& make)
{
    UndoManager* undo = context ? context->undoManager() : nullptr;
    if (undo)
        undo->disableUndoRegistration();
    TODOItem* item = make();
    if (undo) {
        undo->enableUndoRegistration();
        // By its URI: the step may outlive the object. An item deleted since, outside the history
        // (a sync found the server no longer holds it), stays deleted: trashed again it would be
        // an edit to send for an item the server does not have.
        if (item) {
            undo->registerUndo([context, uri = item->objectID()] {
                TODOItem* made = TODOItem::findWithObjectID(uri, context);
                if (made && made->state() != 3)
                    markAsTrashed(made);
            });
            item->setMadeInRecordingUndoStep();
        }
    }
    return item;
}

TODOItem* ItemLifecycle::markWithCompletionPercentage(TODOItem* item, int percentage, DataModelProtocol& model,
                                                      const QDateTime& now)
{
    if (!item)
        return nullptr;
    if (percentage >= 100) {
        item->setState(1);
        item->setCompletionPercentage(percentage);
        if (!item->completionDate().isValid())
            item->setCompletionDate(now);
        return ItemRecurrence::performRecurrence(item, model, now);
    }
    if (item->isTrashed())
        return nullptr;
    item->setState(0);
    item->setCompletionPercentage(percentage);
    item->setCompletionDate(QDateTime());
    return nullptr;
}

void ItemLifecycle::markAsTrashed(TODOItem* item)
{
    if (item)
        item->setState(2);
}

int ItemLifecycle::stateForCompletion(const TODOItem& item)
{
    return item.completionPercentage() > 99 ? 1 : 0;
}
