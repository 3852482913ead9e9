/*
 * Checks what an item keeps, drops or adjusts when it is copied, dated, tagged, looked up, marked
 * for upload or undone. Items are made through the document and live in its context, and copyTo
 * carries values from a source to a target while matching tags and reminders on the target's side.
 * Changes collect in the context until processPendingChanges announces them, so the upload and
 * undo tests call it between steps to keep one step's changes apart from the next. The undo tests
 * also depend on the order in which steps are grouped, undone and redone.
 */
#include "DocumentFixture.h"

#include "model/ItemLifecycle.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/UndoManager.h"

#include <limits>

namespace {

class TODOItemTest : public DocumentFixture
{
protected:
    // The null project makes an item that belongs to no list, so tests that need a project must
    // create and pass one.
    TODOItem* newItem(const QString& name = QStringLiteral("item"))
    {
        return document->newItemForProject(nullptr, name);
    }
    QDateTime utc(qint64 msecs) { return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC); }
};

TEST_F(TODOItemTest, CopyDropsDatesBeforeOneSecondAfterTheEpoch)
{
    struct Case
    {
        const char* name;
        QDateTime date;
        bool kept;
    };
    // The cut lies at 1000 milliseconds: 500 is dropped, 1000 is kept. The 2040 date guards the
    // other end, since its 2208988800 seconds no longer fit a signed 32-bit number.
    const Case cases[] = {{"absent", QDateTime(), false},
                          {"epoch", utc(0), false},
                          {"half_second", utc(500), false},
                          {"before_epoch", utc(-86400000), false},
                          {"one_second", utc(1000), true},
                          {"year_2040", utc(2208988800000), true}};
    for (const Case& c : cases) {
        // Each key is tried alone on a new pair of items, so the rule that keeps start and due in
        // order cannot alter the result.
        for (const char* key : {"creationDate", "untilDate", "completionDate", "dueDate", "startDate"}) {
            SCOPED_TRACE(std::string(c.name) + " " + key);
            TODOItem* source = newItem();
            TODOItem* target = newItem();
            source->setValue(QLatin1String(key), c.date);
            // The target begins with a date of its own, so a dropped source date must clear it and
            // not merely be skipped.
            target->setValue(QLatin1String(key), utc(1234567000));
            source->copyTo(target);
            if (c.kept)
                EXPECT_EQ(target->value(QLatin1String(key)).toDateTime(), c.date);
            else
                EXPECT_FALSE(target->value(QLatin1String(key)).isValid());
        }
    }
}

TEST_F(TODOItemTest, CopyGivesTheTargetTheServerAddressOfTheSourceID)
{
    struct Case
    {
        const char* name;
        qint64 sourceID;
        QString targetURI;
        QString copied;
    };
    const QString none;
    // The address is built from the source's id whatever the target held. The pairs 4 and 42 would
    // expose a comparison by prefix, because the text "/api/v1/item/4" also begins the address of
    // item 42. A source id of 0 clears the target's address.
    const Case cases[] = {{"target_without", 42, none, "/api/v1/item/42/"},
                          {"target_empty", 42, "", "/api/v1/item/42/"},
                          {"same", 42, "/api/v1/item/42/", "/api/v1/item/42/"},
                          {"other_id", 42, "/api/v1/item/4/", "/api/v1/item/42/"},
                          {"longer_id", 4, "/api/v1/item/42/", "/api/v1/item/4/"},
                          {"source_without_id", 0, "/api/v1/item/42/", none}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TODOItem* source = newItem();
        source->setServerID(c.sourceID);
        TODOItem* target = newItem();
        target->setResourceURI(c.targetURI);
        source->copyTo(target);
        EXPECT_EQ(target->storedResourceURI(), c.copied);
        // QString treats a null and an empty string as equal, so the check above could not tell a
        // cleared address from an empty one.
        EXPECT_EQ(target->storedResourceURI().isNull(), c.copied.isNull());
    }
}

TEST_F(TODOItemTest, DatesStayInOrder)
{
    TODOItem* item = newItem();
    const QDateTime start = utc(1700000000000);
    item->setStartDate(start);
    item->setDueDate(start.addDays(1));
    // The date set last wins and the other one moves: the due date goes to a day before the start,
    // so the start is pulled to one hour before the new due date.
    item->setDueDate(start.addDays(-1));
    EXPECT_EQ(item->dueDate(), start.addDays(-1));
    EXPECT_EQ(item->startDate(), start.addDays(-1).addSecs(-3600));

    item->setStartDate(start.addDays(3));
    // The same rule in the other direction: a start set past the due date pushes the due date to
    // one hour after it.
    EXPECT_EQ(item->dueDate(), start.addDays(3).addSecs(3600));

    // A copy from a source whose start lies after its due date ends in order.
    TODOItem* source = newItem();
    // Only the primitive setters can leave the source out of order, since the ordinary ones would
    // shift the other date.
    source->setPrimitiveDueDate(start);
    source->setPrimitiveStartDate(start.addSecs(7200));
    TODOItem* target = newItem();
    source->copyTo(target);
    EXPECT_EQ(target->dueDate(), start);
    // In a copy the due date wins: the start, two hours after it in the source, ends one hour
    // before it in the target.
    EXPECT_EQ(target->startDate(), start.addSecs(-3600));
}

TEST_F(TODOItemTest, CopyWithTagsMatchesTheSourceTagsInTheTargetContext)
{
    TagManager& tags = TagManager::sharedInstance();
    TODOItem* source = newItem();
    TODOItem* target = newItem();
    source->addTagsObject(tags.getItemTagForName(QStringLiteral("home"), context));
    source->addTagsObject(tags.getItemTagForName(QStringLiteral("urgent"), context));
    target->addTagsObject(tags.getItemTagForName(QStringLiteral("work"), context));
    target->addTagsObject(tags.getItemTagForName(QStringLiteral("home"), context));

    // With only the second flag on, the source's tags replace the target's: "work" goes, "home"
    // stays and "urgent" is added.
    source->copyTo(target, false, true, false, false);
    EXPECT_EQ(target->getTagNames(), (QStringList{"home", "urgent"}));
    EXPECT_EQ(context->count(FetchRequest(ItemTag::entityName())), 3); // work, home, urgent: one row per name
}

TEST_F(TODOItemTest, CopyOfAServerItemTakesTagsOfTheTargetContextOnly)
{
    // As a merge copies an item read into a scratch context: the tags it names are found (or made)
    // in the store's own context, the ones the target holds stay, and names are lowercase there.
    TagManager& tags = TagManager::sharedInstance();
    TODOItem* target = newItem();
    ItemTag* home = tags.getItemTagForName(QStringLiteral("home"), context);
    target->addTagsObject(home);
    ObjectContext scratch(context);
    auto* source = scratch.insert<TODOItem>();
    for (const char* name : {"home", "Urgent"}) {
        auto* read = scratch.insert<ItemTag>();
        // Setting the name directly bypasses TagManager, so the capital letter survives in the
        // scratch context and the copy has to deal with it.
        read->setName(QLatin1String(name));
        source->addTagsObject(read);
    }

    source->copyTo(target, false, true, false, false);
    EXPECT_EQ(target->getTagNames(), (QStringList{"home", "urgent"}));
    // The target must still hold the very tag object it had, not a second one with the same name.
    EXPECT_TRUE(target->tags().contains(home));
    for (const ItemTag* tag : target->tags())
        EXPECT_EQ(tag->context(), context) << qPrintable(tag->name());
    // Two rows mean that "home" was reused and only "urgent" was made.
    EXPECT_EQ(context->count(FetchRequest(ItemTag::entityName())), 2);
}

TEST_F(TODOItemTest, CopyTakesOnlyNewerReminders)
{
    struct Case
    {
        const char* name;
        qint64 sourceStamp;
        qint64 targetStamp;
        bool targetEdited;
        bool copied;
    };
    // A copy needs a strictly newer source stamp and a target without an unsent edit. A stamp of
    // 12 over 9 copies, 9 over 9 does not, and 12 over 9 is still refused while the target is
    // marked as edited.
    const Case cases[] = {{"older", 5, 9, false, false},
                          {"same", 9, 9, false, false},
                          {"newer", 12, 9, false, true},
                          {"target_unsent", 12, 9, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TODOItem* source = newItem();
        TODOItem* target = newItem();
        ItemReminder* sourceReminder = document->newReminderForItem(source);
        sourceReminder->setIdentifier(77);
        sourceReminder->setTimestamp(c.sourceStamp);
        sourceReminder->setNotes(QStringLiteral("from source"));
        ItemReminder* targetReminder = document->newReminderForItem(target);
        // The shared id 77 is what pairs the two reminders during the copy.
        targetReminder->setIdentifier(77);
        targetReminder->setTimestamp(c.targetStamp);
        targetReminder->setNotes(QStringLiteral("local"));
        targetReminder->setEdited_since(c.targetEdited ? 1 : 0);

        source->copyTo(target);
        // Even when the values are taken over, the target keeps its own reminder object.
        EXPECT_EQ(target->reminder(), targetReminder);
        EXPECT_EQ(targetReminder->notes(), c.copied ? QStringLiteral("from source") : QStringLiteral("local"));
        sourceReminder->setIdentifier(0); // keep later cases from finding this one
        targetReminder->setIdentifier(0);
    }
}

TEST_F(TODOItemTest, CopyMovesTheItemToTheSourceProject)
{
    TODOList* first = document->newProject();
    first->setId_(10);
    TODOList* second = document->newProject();
    second->setId_(20);
    TODOItem* source = document->newItemForProject(second, QStringLiteral("s"));
    TODOItem* target = document->newItemForProject(first, QStringLiteral("t"));
    // Here just the last flag is on, and the item changes its list.
    source->copyTo(target, false, false, false, true);
    EXPECT_EQ(target->list(), second);
    // The move has to show on the old project's side too, or the item would appear in two lists.
    EXPECT_FALSE(first->contains().contains(target));
}

TEST_F(TODOItemTest, UploadNeedFollowsTheTrackedKeys)
{
    struct Case
    {
        const char* name;
        std::function<void(TODOItem*)> change;
        bool editedBefore;
        bool needsUpload;
    };
    // The "project" case captures this variable by reference, so it may be null while the table is
    // built; the loop assigns a new project before each change runs.
    TODOList* other = nullptr;
    const Case cases[] = {
        {"tags_only", [&](TODOItem* i) { i->addTagsObject(TagManager::sharedInstance().getItemTagForName(QStringLiteral("t"), context)); }, false, false},
        {"following_only", [](TODOItem* i) { i->setFollowing(true); }, false, false},
        {"files_only", [&](TODOItem* i) { document->newFileForItem(i); }, false, false},
        {"tags_while_unsent", [&](TODOItem* i) { i->addTagsObject(TagManager::sharedInstance().getItemTagForName(QStringLiteral("u"), context)); }, true, true},
        {"name", [](TODOItem* i) { i->setName(QStringLiteral("renamed")); }, false, true},
        {"project", [&](TODOItem* i) { i->setList(other); }, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other = document->newProject();
        TODOItem* item = newItem();
        item->setEdited_since(c.editedBefore ? 1 : 0);
        // Announces the creation and the edit mark first, so that the handler connected below sees
        // only the change under test.
        context->processPendingChanges();
        // Asked while the change is announced, as edit marking does.
        bool answer = false;
        QStringList uploadedKeys;
        const auto connection = QObject::connect(context, &ObjectContext::objectsDidChange, [&](const ObjectChanges& changes) {
            if (changes.updated.contains(item)) {
                // The answer is accumulated because one change may be announced more than once,
                // and a later no must not hide an earlier yes.
                answer = answer || item->needToUpload();
                uploadedKeys += item->changedKeysToUpload();
            }
        });
        c.change(item);
        context->processPendingChanges();
        // The handler holds references to variables of this pass of the loop, so it must be gone
        // before they are.
        QObject::disconnect(connection);
        // An item that is already waiting to be sent answers yes to any of these questions: a tag
        // change alone gives no, but the same change on an unsent item gives yes.
        EXPECT_EQ(answer, c.needsUpload);
        // The keys kept for the server, which an unsent edit puts back over a newer version, are
        // those that make a change need an upload by themselves.
        EXPECT_EQ(!uploadedKeys.isEmpty(), c.needsUpload && !c.editedBefore) << uploadedKeys.join(u',').toStdString();
    }
}

TEST_F(TODOItemTest, FindersAndURIs)
{
    // An id of 0 means that the item has none on the server, so the lookup finds nothing.
    EXPECT_EQ(TODOItem::findWithID(0, context), nullptr);
    TODOList* project = document->newProject();
    project->setId_(33);
    TODOItem* item = document->newItemForProject(project, QStringLiteral("x"));
    item->setServerID(0);
    EXPECT_TRUE(item->getResourceURI().isNull());
    EXPECT_TRUE(item->getURI().isNull());
    item->setServerID(-4);
    // The two address methods differ for negative ids: getResourceURI gives null for them, as it
    // does for 0, while getURI still builds an address and gives null only for 0.
    EXPECT_TRUE(item->getResourceURI().isNull());
    EXPECT_EQ(item->getURI(), QStringLiteral("/api/v1/item/-4/"));
    // Every digit of the widest ids.
    item->setServerID(std::numeric_limits<qint64>::min());
    EXPECT_EQ(item->getURI(), QStringLiteral("/api/v1/item/-9223372036854775808/"));
    item->setServerID(std::numeric_limits<qint64>::max());
    EXPECT_EQ(item->getResourceURI(), QStringLiteral("/api/v1/item/9223372036854775807/"));
    item->setServerID(42);
    EXPECT_EQ(item->getResourceURI(), QStringLiteral("/api/v1/item/42/"));
    EXPECT_EQ(TODOItem::findWithID(42, context), item);
    EXPECT_EQ(TODOItem::findWithIDD(item->id_(), 33, context), item);
    // The project id has to match as well as the item's own id, so 34 finds nothing although the
    // item exists.
    EXPECT_EQ(TODOItem::findWithIDD(item->id_(), 34, context), nullptr);
    EXPECT_EQ(TODOItem::findWithObjectID(item->objectID(), context), item);
    // The object id is real but belongs to a project, and the lookup must not hand back an object
    // of another entity.
    EXPECT_EQ(TODOItem::findWithObjectID(project->objectID(), context), nullptr);
    EXPECT_EQ(item->getProjectID().toLongLong(), 33);
    EXPECT_EQ(item->getProjectURIs(), QStringList{QStringLiteral("/api/v1/project/33/")});

    TODOItem* inbox = newItem();
    EXPECT_FALSE(inbox->getProjectID().isValid());
    inbox->setProjectURIs(QStringList{QStringLiteral("/api/v1/project/71/")});
    // No project object is attached here, so the id 71 is taken from the stored address.
    EXPECT_EQ(inbox->getProjectID().toLongLong(), 71);
}

TEST_F(TODOItemTest, StarFollowsTheStarredTag)
{
    TODOItem* item = newItem();
    EXPECT_FALSE(item->starred());
    ItemTag* star = TagManager::sharedInstance().getItemTagForName(QStringLiteral("Starred"), context);
    // TagManager stores names in lowercase, so asking for "Starred" yields the tag that starred()
    // recognises.
    EXPECT_EQ(star->name(), QStringLiteral("starred"));
    item->addTagsObject(star);
    EXPECT_TRUE(item->starred());
    item->removeTagsObject(star);
    EXPECT_FALSE(item->starred());

    TODOItem* other = newItem();
    other->addTagsObject(star);
    // A negative result sorts the starred item first; the first item lost its star above, so only
    // the other one has it.
    EXPECT_EQ(other->compareByStar(*item), -1);
    EXPECT_EQ(item->compareByStar(*other), 1);
}

TEST_F(TODOItemTest, ResetIDsMakesTheItemNewToTheServer)
{
    TODOList* project = document->newProject();
    TODOItem* item = document->newItemForProject(project, QStringLiteral("x"));
    item->setServerID(5);
    item->setVersionID(3);
    item->setCopiedFromID(2);
    item->setLastRead(100);
    item->setName(QStringLiteral("kept"));
    item->resetIDs();
    EXPECT_EQ(item->serverID(), 0);
    // These values are removed, not set to 0, whereas the server id reads as 0 after the reset.
    // Content such as the name is untouched.
    EXPECT_FALSE(item->hasValue(QStringLiteral("versionID")));
    EXPECT_FALSE(item->hasValue(QStringLiteral("copiedFromID")));
    EXPECT_FALSE(item->hasValue(QStringLiteral("lastRead")));
    EXPECT_EQ(item->name(), QStringLiteral("kept"));
}

// Undoing the step that made an item puts the item in the trash as the user made it: what that
// step set on it (the title typed into its new row) stays, and redo
// brings it back. A later step's change of the same item is undone on its own.
TEST_F(TODOItemTest, UndoingTheStepThatMadeAnItemTrashesItWithWhatItWasGiven)
{
    UndoManager* undo = context->undoManager();
    ASSERT_NE(undo, nullptr);
    TODOItem* item = nullptr;
    {
        // The grouping lasts as long as this block, so the making, the title and the notes form
        // one undo step.
        UndoGrouping making(undo);
        item = ItemLifecycle::makeItem(context, [&] { return document->newItemForProject(nullptr, QString()); });
        item->setName(QStringLiteral("Typed"));
        item->setDescriptionText(QStringLiteral("Notes"));
    }
    // Closes off the making before the rename; without it the two could end up in the same undo
    // step.
    context->processPendingChanges();
    item->setName(QStringLiteral("Renamed"));
    context->processPendingChanges();

    struct Step
    {
        const char* name;
        void (UndoManager::*run)();
        int state;
        const char* title;
    };
    // The steps run in sequence on one item, so each row depends on those before it. State 2 is
    // the trash: undoing the making changes the state and leaves "Typed" in place, and the first
    // redo restores state 0 before the second brings back the rename.
    const Step steps[] = {{"undo the rename", &UndoManager::undo, 0, "Typed"},
                          {"undo the making", &UndoManager::undo, 2, "Typed"},
                          {"redo the making", &UndoManager::redo, 0, "Typed"},
                          {"redo the rename", &UndoManager::redo, 0, "Renamed"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        (undo->*step.run)();
        context->processPendingChanges();
        EXPECT_EQ(item->state(), step.state);
        EXPECT_EQ(item->name(), QLatin1String(step.title));
        // The notes were set in the making step and never changed afterwards, so they must read
        // the same after each of the four steps.
        EXPECT_EQ(item->descriptionText(), QStringLiteral("Notes"));
    }
}

// A full sync deletes an item the server no longer holds, outside the user's history: undoing the
// step that made the item leaves it deleted instead of putting it in the trash, where it would be
// an edit to send for an item the server does not have, and redo leaves it deleted too.
TEST_F(TODOItemTest, UndoingTheStepThatMadeAnItemDeletedSinceLeavesItDeleted)
{
    UndoManager* undo = context->undoManager();
    ASSERT_NE(undo, nullptr);
    TODOItem* item = nullptr;
    {
        UndoGrouping making(undo);
        item = ItemLifecycle::makeItem(context, [&] { return document->newItemForProject(nullptr, QString()); });
        item->setName(QStringLiteral("Typed"));
    }
    context->processPendingChanges();
    // State 3 marks the item as deleted. With registration off the change adds no undo step, so
    // the making remains the step that the next undo reaches. Registration is turned on again
    // straight after, since undo and redo are needed below.
    undo->disableUndoRegistration();
    item->setState(3);
    undo->enableUndoRegistration();
    context->processPendingChanges();

    // Undo has to come first, because redo has nothing to repeat until a step has been undone.
    for (void (UndoManager::*run)() : {&UndoManager::undo, &UndoManager::redo}) {
        (undo->*run)();
        context->processPendingChanges();
        // Checked after both steps: neither the trash state 2 from the undo nor the open state 0
        // from the redo may replace the deletion.
        EXPECT_EQ(item->state(), 3);
    }
}

} // namespace
