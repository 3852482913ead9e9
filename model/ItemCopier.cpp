/*
 * Duplicates an item through the model protocol, attribute by attribute, then sets its project,
 * identity and tags. The loop copies the source's identifying attributes as well, so resetIDs has
 * to come after it.
 */
#include "model/ItemCopier.h"

#include "model/DataModelProtocol.h"
#include "model/ItemTag.h"
#include "model/TODOItem.h"
#include "model/TagManager.h"

TODOItem* ItemCopier::copyOf(const TODOItem& source, TODOList* project, DataModelProtocol& model)
{
    TODOItem* copy = model.newItemToCopy(source.context());
    const std::vector<AttributeDescription>& attributes = source.entity().attributes();
    for (int attribute = 0; attribute < int(attributes.size()); ++attribute) {
        // The original's own bookkeeping: its unsent tag changes and its conversation.
        if (attribute == TODOItem::queuedTagChangesAttribute || attribute == TODOItem::cachedConversationAttribute)
            continue;
        copy->copyValueAt(attribute, source);
    }
    copy->setList(project);
    copy->resetIDs();
    for (const ItemTag* tag : source.tags())
        TagManager::sharedInstance().addTagName(tag->name(), copy);
    // Replaces the value the loop copied from the source, so a copy of a copy names its direct
    // source.
    copy->setValueAt(TODOItem::copiedFromIDAttribute, source.valueAt(TODOItem::serverIDAttribute));
    return copy;
}
