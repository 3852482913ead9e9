/*
 * Copies one filled item to another list and checks which parts travel along, which are reset and
 * which stay with the original. ItemCopier builds the copy inside the document, and TagManager
 * shows which tag changes are still to be sent for it. The original is saved before the copy is
 * made, so that a change the copying makes to it would show up afterwards.
 */
#include "DocumentFixture.h"

#include "model/ItemCopier.h"
#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"

namespace {

class ItemCopierTest : public DocumentFixture
{
};

TEST_F(ItemCopierTest, ACopyKeepsTheContentsAndTakesANewIdentity)
{
    TODOList* source = document->newProjectToCopy();
    source->setId_(10);
    TODOList* target = document->newProjectToCopy();
    target->setId_(20);
    TODOItem* item = document->newItemForProject(source, QStringLiteral("Book flights"), 1, 300);
    item->setDescriptionText(QStringLiteral("Window seat"));
    item->setDueDate(QDateTime(QDate(2024, 5, 1), QTime(9, 0)));
    item->setCompletionPercentage(40);
    // This differs from the copied-from ID set below, so the later check for 5150 shows that the
    // copy points to this very item and does not inherit the 17.
    item->setServerID(5150);
    item->setVersionID(3);
    item->setResourceURI(QStringLiteral("/api/v1/item/5150/"));
    item->setCopiedFromID(17);
    // An unsent removal of another tag. If the copy took over this queue, its own would not be
    // just the one add of travel.
    item->setQueuedTagChanges(QStringLiteral("[{\"action\":\"remove\",\"tag\":\"old\"}]"));
    TagManager::sharedInstance().addTagName(QStringLiteral("travel"), item);
    document->newFileForItem(item)->setIdd(88);
    ItemReminder* reminder = document->newReminderForItem(item);
    reminder->setIdentifier(61);
    ASSERT_TRUE(document->saveContext());

    TODOItem* copy = ItemCopier::copyOf(*item, target, *document);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->list(), target);
    EXPECT_EQ(copy->name(), QStringLiteral("Book flights"));
    EXPECT_EQ(copy->descriptionText(), QStringLiteral("Window seat"));
    EXPECT_EQ(copy->dueDate(), item->dueDate());
    EXPECT_EQ(copy->quadrant(), 1);
    EXPECT_EQ(copy->index(), 300);
    EXPECT_EQ(copy->completionPercentage(), 40);
    // A new item to the server that remembers where it came from.
    EXPECT_EQ(copy->serverID(), 0);
    // No value at all, which is stricter than a value that reads as 0.
    EXPECT_FALSE(copy->hasValueAt(TODOItem::versionIDAttribute));
    EXPECT_TRUE(copy->getResourceURI().isEmpty());
    EXPECT_NE(copy->id_(), item->id_());
    EXPECT_EQ(copy->copiedFromID(), 5150);
    EXPECT_EQ(copy->getTagNames(), QStringList{QStringLiteral("travel")});
    // The tag is sent for the copy once it exists on the server; the original's own queue stays.
    const QList<TagChange> queued = TagManager::queuedChanges(copy);
    ASSERT_EQ(queued.size(), 1);
    EXPECT_EQ(queued.first(), (TagChange{QStringLiteral("add"), QStringLiteral("travel"), {}}));
    // Files, the reminder and the original stay where they are.
    EXPECT_TRUE(copy->files().isEmpty());
    EXPECT_EQ(copy->reminder(), nullptr);
    EXPECT_EQ(item->files().size(), 1);
    EXPECT_EQ(item->reminder(), reminder);
    EXPECT_EQ(item->list(), source);
    EXPECT_EQ(item->serverID(), 5150);
    EXPECT_FALSE(item->isUpdated());

    // A null target is accepted and gives a copy without a list.
    TODOItem* inboxCopy = ItemCopier::copyOf(*item, nullptr, *document);
    EXPECT_EQ(inboxCopy->list(), nullptr);
}

} // namespace
