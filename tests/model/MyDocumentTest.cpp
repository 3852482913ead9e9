/*
 * Exercises a document on a real store file: making projects, items and reminders, counting and
 * finding them, saving them and reading them back. The tests work through the document and context
 * of the fixture and steer the surroundings, such as key events, running syncs or windows, by
 * putting callbacks into MyDocument::services(), which is reached statically and so is shared by
 * all documents. Saves come in two kinds, those that a gate may hold back and explicit ones that
 * it may not. Reopening replaces the document, so objects have to be fetched again afterwards, and
 * only what was saved is found.
 */
#include "DocumentFixture.h"

#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/Predicate.h"
#include "platform/UndoManager.h"
#include "support/FaultyVfs.h"

#include <QScopeGuard>
#include <QSignalSpy>

namespace {

class MyDocumentTest : public DocumentFixture
{
};

TEST_F(MyDocumentTest, NewItemTakesProjectsLastIndexAndAdvancesIt)
{
    TODOList* project = document->newProject();
    // lastItemIndex holds the index that the next item will get, not the one given last: the new
    // item takes 41 and the project moves on to 42.
    project->setLastItemIndex(41);

    TODOItem* item = document->newItemForProject(project, QStringLiteral("first"));
    EXPECT_EQ(item->index(), 41);
    EXPECT_EQ(project->lastItemIndex(), 42);
    EXPECT_EQ(item->list(), project);
    EXPECT_TRUE(project->contains().contains(item));

    // An index given by the caller is used as it is, yet the project's counter still advances,
    // from 42 to 43.
    TODOItem* placed = document->newItemForProject(project, QStringLiteral("placed"), 2, 7);
    EXPECT_EQ(placed->index(), 7);
    EXPECT_EQ(placed->quadrant(), 2);
    EXPECT_EQ(project->lastItemIndex(), 43);
}

TEST_F(MyDocumentTest, NewInboxItemHasNoProjectAndIndexZero)
{
    // The owner of a new item comes from this callback, not from an argument.
    MyDocument::services().signedInEmail = [] { return QStringLiteral("ann@example.com"); };
    TODOItem* item = document->newItemForProject(nullptr, QStringLiteral("inbox"), QStringLiteral("notes"));
    EXPECT_EQ(item->list(), nullptr);
    EXPECT_EQ(item->index(), 0);
    EXPECT_EQ(item->descriptionText(), QStringLiteral("notes"));
    EXPECT_EQ(item->ownerUsername(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(item->state(), 0);
    EXPECT_TRUE(item->creationDate().isValid());
    // The round trip through qint64 drops any fraction, so equality means that the timestamp is in
    // whole seconds.
    EXPECT_EQ(item->lastModifiedTimestamp(), double(qint64(item->lastModifiedTimestamp())));
}

// The quadrants list their items through "quadrant = n": an item made without one would show in
// the first quadrant when arranged from its numbers and vanish at the next fetch.
TEST_F(MyDocumentTest, AnItemMadeWithoutAQuadrantStandsInTheFirstForEveryReader)
{
    TODOList* project = document->newProject();
    // Items with and without a project are made by different overloads, and each has to set the
    // quadrant itself.
    for (TODOItem* item : {document->newItemForProject(project, QStringLiteral("in a project")),
                           document->newItemForProject(nullptr, QStringLiteral("in the inbox"), QStringLiteral("notes"))}) {
        SCOPED_TRACE(item->name().toStdString());
        // A quadrant that reads as 0 is not proof enough, as a missing number can read as 0 too.
        // This asks whether a value is stored, and the predicate below then checks it the way a
        // query does.
        EXPECT_TRUE(item->hasValueAt(TODOItem::quadrantAttribute));
        EXPECT_EQ(item->quadrant(), 0);
        EXPECT_TRUE((Predicate::key(QStringLiteral("quadrant")) == 0).evaluate(*item));
    }
}

TEST_F(MyDocumentTest, ItemInQuadrantGetsEmptyNotNullName)
{
    // With an int as second argument the item is made for a quadrant and gets no name from the
    // caller. A null QString counts as empty as well, so both checks are needed to tell the two
    // apart.
    TODOItem* item = document->newItemForProject(nullptr, 3);
    EXPECT_FALSE(item->name().isNull());
    EXPECT_TRUE(item->name().isEmpty());
    EXPECT_EQ(item->quadrant(), 3);
}

TEST_F(MyDocumentTest, NewProjectGetsNegativeLocalId)
{
    // Local ids of projects lie between -2147483639 and 0, and isValidUniID rejects them. Item
    // ids, tested next, use the range from 0 upwards. Repeating the call checks that the limits
    // hold for more than one id.
    for (int i = 0; i < 200; ++i) {
        TODOList* project = document->newProject();
        EXPECT_LE(project->id_(), 0);
        EXPECT_GE(project->id_(), -2147483639);
        EXPECT_FALSE(project->isValidUniID());
    }
}

TEST_F(MyDocumentTest, ItemIdsAreUniqueWithinAProject)
{
    TODOList* project = document->newProject();
    // The set drops duplicates, so its size reaches 500 only if no two items of the project share
    // an id.
    QSet<qint64> ids;
    for (int i = 0; i < 500; ++i)
        ids.insert(document->newItemForProject(project, QStringLiteral("x"))->id_());
    EXPECT_EQ(ids.size(), 500);
    for (qint64 id : ids) {
        EXPECT_GE(id, 0);
        EXPECT_LE(id, 2147483639);
    }
}

TEST_F(MyDocumentTest, QueriesAnswerWithoutLoadingAndHonourLimits)
{
    TODOList* project = document->newProject();
    // The quadrants alternate, which gives five items in 0 and five in 1. The inbox item added
    // afterwards must not show up in any of the project's counts.
    for (int i = 0; i < 10; ++i)
        document->newItemForProject(project, QStringLiteral("item %1").arg(i), i % 2);
    document->newItemForProject(nullptr, QStringLiteral("inbox"));

    EXPECT_EQ(document->countItemsForProject(project, {}), 10u);
    // The last argument caps the count: ten items match, but the answer stops at 3. The null
    // before it leaves the choice of context to the document.
    EXPECT_EQ(document->countItemsForProject(project, {}, nullptr, 3), 3u);
    EXPECT_EQ(document->countItemsForProject(project, Predicate::key(QStringLiteral("quadrant")) == 1), 5u);
    // A null project means the inbox, not all items: the ten items of the project are left out.
    EXPECT_EQ(document->countItemsForProject(nullptr, {}), 1u);
    EXPECT_TRUE(document->hasItemsProject(project, Predicate::key(QStringLiteral("name")) == QStringLiteral("item 3")));
    EXPECT_FALSE(document->hasItemsProject(project, Predicate::key(QStringLiteral("name")) == QStringLiteral("nope")));
    EXPECT_EQ(document->getAllItemsForTODOList(nullptr, {}).size(), 1);
    EXPECT_EQ(document->getAllItemsForTODOList(project, Predicate::key(QStringLiteral("quadrant")) == 0).size(), 5);

    // Asking for no properties gives no result at all, which differs from a result with no rows.
    EXPECT_FALSE(document->itemsWithProperties({}, project, {}).has_value());
    const auto named = document->itemsWithProperties({QStringLiteral("name")}, project, {});
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(named->size(), 10);
}

// The project's own context counts from the project itself, other contexts of the store by its URI:
// both give the same numbers, never count deleted items, and a deleted project has no items.
TEST_F(MyDocumentTest, CountsOfAProjectAgreeInItsOwnContextAndInASnapshot)
{
    TODOList* project = document->newProject();
    TODOList* other = document->newProject();
    // Items 0 to 39 go to the project and the last two to the other one, with quadrants 0, 1 and 2
    // in turn.
    QList<TODOItem*> items;
    // More items than a count looks ahead, so that its look-ahead wraps.
    for (int i = 0; i < 42; ++i)
        items.append(document->newItemForProject(i < 40 ? project : other, QStringLiteral("item %1").arg(i), i % 3));
    // Takes one item of quadrant 0 out again, which leaves the project with 39. The save comes
    // before the snapshot is opened, so that both contexts have the same data to count.
    context->deleteObject(items[0]);
    ASSERT_TRUE(document->saveContext());
    QString error;
    const std::unique_ptr<ObjectContext> snapshot = context->openReadOnlySnapshot(&error);
    ASSERT_TRUE(snapshot) << error.toStdString();

    // A limit of 0 means no limit, as the first row expects all 39 items.
    struct Case
    {
        const char* name;
        Predicate filter;
        qint64 limit;
        quint64 expected;
    };
    // Quadrant 1 holds the items 1, 4, 7 and so on up to 37, which makes 13. The deleted item 0
    // was in quadrant 0, so this number does not depend on the deletion, while the first row does.
    const Case cases[] = {
        {"every item", Predicate(), 0, 39},
        {"one quadrant", Predicate::key(QStringLiteral("quadrant")) == 1, 0, 13},
        {"a limit", Predicate(), 20, 20},
        {"nothing matches", Predicate::key(QStringLiteral("name")) == QStringLiteral("nope"), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(document->countItemsForProject(project, c.filter, nullptr, c.limit), c.expected);
        // The project object belongs to the document's context and is passed along unchanged, so
        // the count has to find the matching project inside the snapshot.
        EXPECT_EQ(document->countItemsForProject(project, c.filter, snapshot.get(), c.limit), c.expected);
    }
    // The deletion is not saved, and still the project counts as empty at once. The other project
    // keeps its two items.
    context->deleteObject(project);
    EXPECT_EQ(document->countItemsForProject(project, {}), 0u);
    EXPECT_EQ(document->countItemsForProject(other, {}), 2u);
}

TEST_F(MyDocumentTest, NewObjectsAreCountedListedAndTagCompletedAtOnce)
{
    TagManager& tags = TagManager::sharedInstance();
    TODOList* project = document->newProject();
    project->setName(QStringLiteral("fresh project"));
    project->addTagsObject(tags.getListTagForName(QStringLiteral("fresh-list-tag"), context));
    TODOItem* item = document->newItemForProject(project, QStringLiteral("fresh item"));
    item->addTagsObject(tags.getItemTagForName(QStringLiteral("fresh-item-tag"), context));
    document->newItemForProject(nullptr, QStringLiteral("fresh inbox item"));

    // New items have state 0, so this filter lets them through, and the filter for active projects
    // in the loop likewise relies on new projects having state 0.
    const Predicate shown = Predicate::key(QStringLiteral("state")) < 2;
    // The same checks run twice: first on objects that exist only in the context, then on those
    // read from the file. Queries have to see both alike.
    for (const char* stage : {"before a save", "after a save and a reopen"}) {
        SCOPED_TRACE(stage);
        const QList<TODOList*> active = document->getAllProjectsWithFilter(Predicate::key(QStringLiteral("state")) == 0);
        ASSERT_EQ(active.size(), 1);
        // Fetched anew in each round, because the project made above belongs to the document that
        // the first round closes.
        TODOList* listed = active.first();
        EXPECT_EQ(listed->name(), QStringLiteral("fresh project"));
        EXPECT_EQ(document->countItemsForProject(listed, shown), 1u);
        EXPECT_EQ(document->countItemsForProject(nullptr, shown), 1u);
        EXPECT_EQ(document->getAllItemsForTODOList(listed, shown).size(), 1);
        // Completion goes by the start of the name. Both kinds of tag start with "fresh" here, and
        // each list must hold only its own kind.
        const QList<ItemTag*> itemTags = tags.allItemTagsInContext(context, QStringLiteral("fresh"));
        ASSERT_EQ(itemTags.size(), 1);
        EXPECT_EQ(itemTags.first()->name(), QStringLiteral("fresh-item-tag"));
        const QList<ListTag*> listTags = tags.allListTagsInContext(context, QStringLiteral("fresh"));
        ASSERT_EQ(listTags.size(), 1);
        EXPECT_EQ(listTags.first()->name(), QStringLiteral("fresh-list-tag"));

        ASSERT_TRUE(document->saveContext());
        // The second round goes on using document and context, so it depends on the fixture
        // renewing both.
        reopenDocument();
    }
}

TEST_F(MyDocumentTest, ReminderQueryOfItemWithoutReminderIsEmpty)
{
    TODOItem* item = document->newItemForProject(nullptr, QStringLiteral("x"));
    EXPECT_TRUE(document->getAllReminderForTODOItem(item).isEmpty());
    ItemReminder* reminder = document->newReminderForItem(item);
    EXPECT_EQ(document->getAllReminderForTODOItem(item), QList<ItemReminder*>{reminder});
    // Without an item the query is not narrowed, so it finds the one reminder in the store.
    EXPECT_EQ(document->getAllReminderForTODOItem(nullptr).size(), 1);
}

TEST_F(MyDocumentTest, SecondDocumentSharesTheFirstOnesContext)
{
    // A second document on the same path joins the first one's context and does not take over as
    // the shared instance. Both checks run while the two are alive.
    MyDocument second(storePath());
    EXPECT_EQ(MyDocument::sharedInstance(), document.get());
    EXPECT_EQ(second.managedObjectContext(), document->managedObjectContext());
}

// One obstacle, or none, that an autosave meets. arrange gets the context besides the services,
// because switching off undo registration is done on the context's undo manager.
struct GateCase
{
    const char* name;
    std::function<void(MyDocument::Services&, ObjectContext&)> arrange;
    bool autosaveAllowed;
};

// googletest finds this function by the argument's type and prints the case's name in messages;
// otherwise it would dump the bytes of the struct.
void PrintTo(const GateCase& c, std::ostream* out)
{
    *out << c.name;
}

class AutosaveGateTest : public DocumentFixture, public ::testing::WithParamInterface<GateCase>
{
};

TEST_P(AutosaveGateTest, AutosaveInPlaceFollowsTheGateWhileExplicitSavesAlwaysWrite)
{
    const GateCase& gate = GetParam();
    // Gives the context an unsaved change. Without it hasChanges() would say nothing about whether
    // a save took place.
    document->newItemForProject(nullptr, QStringLiteral("unsaved"));
    gate.arrange(MyDocument::services(), *context);

    std::optional<DocumentError> autosaveError;
    bool called = false;
    // The callback has to run before saveToURL returns: it writes to local variables by reference,
    // and called is checked right after.
    document->saveToURL(MyDocument::SaveOperation::AutosaveInPlace, [&](std::optional<DocumentError> error) {
        called = true;
        autosaveError = error;
    });
    ASSERT_TRUE(called);
    if (gate.autosaveAllowed) {
        EXPECT_FALSE(autosaveError.has_value());
        EXPECT_FALSE(context->hasChanges());
    } else {
        ASSERT_TRUE(autosaveError.has_value());
        // A held-back autosave reports itself as cancelled by the user, and the change stays in
        // the context for a later try.
        EXPECT_EQ(autosaveError->code, MyDocument::kUserCancelledError);
        EXPECT_TRUE(context->hasChanges());

        // Starts out holding an error, so that an empty value afterwards proves both that the
        // callback ran and that the save succeeded. The obstacle is still in place at this point.
        std::optional<DocumentError> explicitError{DocumentError{}};
        document->saveToURL(MyDocument::SaveOperation::Save,
                            [&](std::optional<DocumentError> error) { explicitError = error; });
        EXPECT_FALSE(explicitError.has_value());
        EXPECT_FALSE(context->hasChanges());
    }
    // Takes back what the undo_registration_off case did. The check keeps the other cases from
    // enabling what was never disabled.
    if (!context->undoManager()->isUndoRegistrationEnabled())
        context->undoManager()->enableUndoRegistration();
    // The services are put back before reopening, so the obstacle has no say in closing the old
    // document or opening the new one.
    MyDocument::services() = MyDocument::Services();
    reopenDocument();
    // Counted from the reopened store: whichever way the save went, the item is in the file
    // exactly once.
    EXPECT_EQ(document->countItemsForProject(nullptr, {}), 1u);
}

InputEvent keyEvent(InputEvent::Type type, const QString& text, bool command)
{
    return InputEvent{type, text, command};
}

// Each case sets one obstacle and otherwise keeps the default services. The names become part of
// the test names through the function at the end, so they must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Cases, AutosaveGateTest,
    ::testing::Values(
        GateCase{"nothing_in_the_way", [](MyDocument::Services&, ObjectContext&) {}, true},
        GateCase{"key_down",
                 [](MyDocument::Services& s, ObjectContext&) {
                     s.currentEvent = [] { return std::optional(keyEvent(InputEvent::KeyDown, QStringLiteral("a"), false)); };
                 },
                 false},
        GateCase{"key_up_without_characters",
                 [](MyDocument::Services& s, ObjectContext&) {
                     // Releasing a key holds autosaves back just like pressing one, even if the
                     // event carries no characters.
                     s.currentEvent = [] { return std::optional(keyEvent(InputEvent::KeyUp, QString(), false)); };
                 },
                 false},
        GateCase{"bare_q_is_typing",
                 [](MyDocument::Services& s, ObjectContext&) {
                     s.currentEvent = [] { return std::optional(keyEvent(InputEvent::KeyDown, QStringLiteral("q"), false)); };
                 },
                 false},
        GateCase{"command_q_is_not_typing",
                 [](MyDocument::Services& s, ObjectContext&) {
                     // Together with the case before, this shows that the command key makes the
                     // difference: q alone is typing, command and Q is not. The letter must be
                     // recognised in upper case too.
                     s.currentEvent = [] { return std::optional(keyEvent(InputEvent::KeyDown, QStringLiteral("Q"), true)); };
                 },
                 true},
        GateCase{"modifier_flags_changed",
                 [](MyDocument::Services& s, ObjectContext&) {
                     // Pressing or releasing a modifier brings no text, but still counts as use of
                     // the keyboard.
                     s.currentEvent = [] { return std::optional(keyEvent(InputEvent::FlagsChanged, QString(), false)); };
                 },
                 false},
        GateCase{"editing_hold",
                 [](MyDocument::Services& s, ObjectContext&) { s.hasObjectsBeingEdited = [] { return true; }; }, false},
        GateCase{"full_sync", [](MyDocument::Services& s, ObjectContext&) { s.isFullSyncRunning = [] { return true; }; },
                 false},
        GateCase{"migration", [](MyDocument::Services& s, ObjectContext&) { s.isMigrating = [] { return true; }; }, false},
        GateCase{"undo_registration_off",
                 [](MyDocument::Services&, ObjectContext& c) { c.undoManager()->disableUndoRegistration(); }, false}),
    [](const ::testing::TestParamInfo<GateCase>& info) { return std::string(info.param.name); });

TEST_F(MyDocumentTest, SaveContextWaitsForTheGateAndKeepsChanges)
{
    document->newItemForProject(nullptr, QStringLiteral("later"));
    // Unlike an explicit save through saveToURL, saveContext respects the editing hold: it returns
    // false and leaves the changes where they are.
    MyDocument::services().hasObjectsBeingEdited = [] { return true; };
    EXPECT_FALSE(document->saveContext());
    EXPECT_TRUE(context->hasChanges());
    // An empty callback counts as nothing being edited, so the same call now goes through.
    MyDocument::services().hasObjectsBeingEdited = nullptr;
    EXPECT_TRUE(document->saveContext());
    EXPECT_FALSE(context->hasChanges());
}

TEST_F(MyDocumentTest, SaveContextIsNotHeldBackByTheKeyThatAskedForIt)
{
    // A full sync asked for with a key merges and saves within the pause that holds autosaves back.
    document->newItemForProject(nullptr, QStringLiteral("merged"));
    // The same kind of event stops an autosave in the key_down case above. saveContext has to
    // disregard it, although it does heed the editing hold.
    MyDocument::services().currentEvent = [] { return std::optional(InputEvent{InputEvent::KeyDown, QString(), false}); };
    EXPECT_TRUE(document->saveContext());
    EXPECT_FALSE(context->hasChanges());
}

// While saves fail, each failure puts the next try further off, up to a minute; the first save that
// works ends the episode, and autosave goes back to its usual pace.
TEST_F(MyDocumentTest, AfterAFailedSaveAutosaveWaitsLongerEachTimeUpToAMinute)
{
    // Declared before the scope guard below, so it is destroyed after the guard has run. Left to
    // the fixture, the document would close only after this function ends, when the layer is
    // already gone.
    testsupport::FaultyVfs vfs;
    vfs.limitTo(storePath());
    reopenDocument(); // through the layer
    // The store closes through the layer, so it closes before the layer goes.
    const auto closeBeforeTheLayer = qScopeGuard([&] { document.reset(); });
    document->setAutosaveDelay(20 * 1000);
    // Attached after reopening, since that made a new document and a spy on the old one would hear
    // nothing.
    QSignalSpy faultChanges(document.get(), &MyDocument::saveFaultChanged);
    document->newItemForProject(nullptr, QStringLiteral("waiting"));
    vfs.inject(testsupport::FaultyVfs::Fault::DiskFull);
    QList<int> delays;
    // From a usual delay of 20 s, the first failure doubles the wait to 40 s. The second would
    // make it 80 s, which is cut to the longest delay of a minute, and the third stays there.
    for (int failure = 0; failure < 3; ++failure) {
        EXPECT_FALSE(document->saveContext());
        delays << document->scheduledAutosaveDelay();
    }
    EXPECT_EQ(delays, (QList<int>{40 * 1000, MyDocument::kLongestRetryDelayMs, MyDocument::kLongestRetryDelayMs}));
    EXPECT_EQ(document->saveFault(), StoreFault::DiskFull);
    // The signal tells of a change of fault, not of each failure: three failures on a full disk
    // give one signal, and the save that works later gives the second.
    EXPECT_EQ(faultChanges.count(), 1);
    EXPECT_EQ(document->unsavedChangeCount(), 1);

    vfs.clear();
    EXPECT_TRUE(document->saveContext());
    EXPECT_EQ(document->saveFault(), StoreFault::None);
    EXPECT_EQ(faultChanges.count(), 2);
    // A new change after the good save makes the document schedule an autosave again. The event
    // loop has to turn before the delay can be read, and the delay is then the usual 20 s, not a
    // retry delay.
    document->newItemForProject(nullptr, QStringLiteral("next"));
    testsupport::spinEventLoop();
    EXPECT_EQ(document->scheduledAutosaveDelay(), 20 * 1000);
}

TEST_F(MyDocumentTest, WindowControllerStepsRunInOrder)
{
    QStringList order;
    // The steps run in list order and have all finished when makeWindowControllers returns, as the
    // order is compared straight away.
    MyDocument::services().windowControllerSteps = {
        [&](MyDocument&) { order << QStringLiteral("converter"); },
        [&](MyDocument&) { order << QStringLiteral("rest"); },
        [&](MyDocument&) { order << QStringLiteral("account"); },
        [&](MyDocument&) { order << QStringLiteral("window"); }};
    document->makeWindowControllers();
    EXPECT_EQ(order, (QStringList{"converter", "rest", "account", "window"}));
}

TEST_F(MyDocumentTest, ClosingAsksTheMainWindowThenHandsOver)
{
    bool asked = false;
    // With termination refused, closing answers no and passes the question on through
    // askTerminate.
    MyDocument::services().shouldTerminate = [] { return false; };
    MyDocument::services().askTerminate = [&](MyDocument&) { asked = true; };
    // Only the address of marker matters. It shows that the context pointer comes back to the
    // caller unchanged.
    int marker = 0;
    // Preset to the opposite of the expected answer, so that a callback that never runs fails the
    // test.
    bool answer = true;
    void* info = nullptr;
    document->canCloseDocument([&](MyDocument*, bool shouldClose, void* contextInfo) {
        answer = shouldClose;
        info = contextInfo;
    }, &marker);
    EXPECT_FALSE(answer);
    EXPECT_EQ(info, &marker);
    EXPECT_TRUE(asked);
}

TEST_F(MyDocumentTest, DataSurvivesReopening)
{
    TODOList* project = document->newProject();
    project->setName(QStringLiteral("Plans"));
    TODOItem* item = document->newItemForProject(project, QStringLiteral("Write"), 2);
    item->setDueDate(QDateTime(QDate(2040, 5, 6), QTime(7, 8, 9), Qt::UTC));
    // Kept as a plain number, because the item itself cannot be used once the document has been
    // reopened.
    const qint64 itemID = item->id_();
    ASSERT_TRUE(document->saveContext());

    reopenDocument();
    const QList<TODOList*> projects = document->getAllProjectsWithFilter({});
    ASSERT_EQ(projects.size(), 1);
    EXPECT_EQ(projects.first()->name(), QStringLiteral("Plans"));
    const QList<TODOItem*> items = projects.first()->contains();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->id_(), itemID);
    EXPECT_EQ(items.first()->quadrant(), 2);
    // Date and time are both given in UTC, so the result does not depend on the time zone of the
    // machine.
    EXPECT_EQ(items.first()->dueDate(), QDateTime(QDate(2040, 5, 6), QTime(7, 8, 9), Qt::UTC));
}

// An item's texts are written to its row one after another, each as its UTF-8: a text that is not
// ASCII, anywhere among them, must leave the texts before and after it whole, whatever their lengths.
TEST_F(MyDocumentTest, AnItemsTextsSurviveReopeningWhateverTheirMix)
{
    // Pairs a setter with its getter, so that the loops below can treat all text attributes alike.
    struct Text
    {
        void (TODOItem::*set)(const QString&);
        QString (TODOItem::*get)() const;
    };
    const std::vector<Text> texts{
        {&TODOItem::setDescriptionText, &TODOItem::descriptionText},
        {&TODOItem::setOwner, &TODOItem::owner},
        {&TODOItem::setOwnerUsername, &TODOItem::ownerUsername},
        {&TODOItem::setCreatorUsername, &TODOItem::creatorUsername},
        {&TODOItem::setEditedByUsername, &TODOItem::editedByUsername},
        {&TODOItem::setCompletedByUsername, &TODOItem::completedByUsername},
        {&TODOItem::setMacResourceURL, &TODOItem::macResourceURL},
        {&TODOItem::setBoxFolderID, &TODOItem::boxFolderID},
    };
    const QStringList values{
        QStringLiteral("seven77"),
        QStringLiteral("eight888"),
        QStringLiteral("nine99999"),
        QString(),
        QStringView(u"Gr\u00FC\u00DFe aus Z\u00FCrich \U0001F642 und mehr").toString(),
        QStringLiteral("sixteen-chars-16"),
        QStringLiteral("seventeen-chars17"),
        QStringView(u"lone \xD800 surrogate").toString(),
        QStringLiteral("\u00E9"),
        QStringLiteral("a"),
    };
    // Each item holds the values from a different starting point, so every value stands before and
    // after every kind of text.
    TODOList* project = document->newProject();
    QList<qint64> ids;
    for (qsizetype start = 0; start < values.size(); ++start) {
        TODOItem* item = document->newItemForProject(project, QStringLiteral("item %1").arg(start), 1);
        // Item 0 holds values 0 to 7, item 9 holds value 9 and then 0 to 6. Over the ten items
        // each attribute gets each value once.
        for (size_t t = 0; t < texts.size(); ++t)
            (item->*texts[t].set)(values[(start + qsizetype(t)) % values.size()]);
        ids << item->id_();
    }
    ASSERT_TRUE(document->saveContext());

    reopenDocument();
    const QList<TODOList*> projects = document->getAllProjectsWithFilter({});
    ASSERT_EQ(projects.size(), 1);
    const QList<TODOItem*> items = projects.first()->contains();
    ASSERT_EQ(items.size(), values.size());
    for (TODOItem* item : items) {
        // The project's items need not come back in the order they were made, so the starting
        // point is found through the id. An unknown id gives -1 and ends the test before it is
        // used as an index.
        const qsizetype start = ids.indexOf(item->id_());
        ASSERT_GE(start, 0);
        for (size_t t = 0; t < texts.size(); ++t) {
            const QString given = values[(start + qsizetype(t)) % values.size()];
            SCOPED_TRACE("item " + std::to_string(start) + ", text " + std::to_string(t));
            // The expected text takes the same way through UTF-8, because the lone surrogate does
            // not survive it. The null string comes out empty, and QString treats null and empty
            // as equal.
            EXPECT_EQ((item->*texts[t].get)(), QString::fromUtf8(given.toUtf8()));
        }
    }
}

} // namespace
