// Merging envelopes into the store: matching by id, removal of what the server no longer has,
// imports as new objects, tags and files, duplicates and the merge bracket.
#include "ConverterFixture.h"

#include "exchange/MergeBracket.h"
#include "exchange/MergeNotificationSink.h"
#include "exchange/proto/FileDescriptorBuilder.h"
#include "exchange/proto/TransferMessageError.h"

#include <QSignalSpy>

namespace {

// Keeps what a merge reports. allFullSync starts as true and turns false for good at the first
// report without the flag, so it also reads true when nothing was reported; check the number of
// objects with it.
class RecordingSink : public MergeNotificationSink
{
public:
    void addNotificationWithNewObject(ManagedObject* object, bool isFullSync) override
    {
        objects.append(object);
        allFullSync = allFullSync && isFullSync;
    }
    void deliveryNotifications() override { ++deliveries; }

    QList<ManagedObject*> objects;
    bool allFullSync = true;
    int deliveries = 0;
};

// An item message with every field the reader takes.
void everyField(TodolistTodoitemsBuilder& b)
{
    b->set_idd(-17);
    b->set_quadrant(3);
    b->set_index(-2);
    b->set_timestamp(1'700'000'000'123);
    b->set_lastmodifiedtimestamp(1'700'000'001);
    b->set_state(1);
    b->set_completionpercentage(100);
    b->set_owner("/api/v1/user/2/");
    b->set_descriptiontext("Caf\xc3\xa9 notes");
    b->set_icon("star");
    b->set_frequency("weekly");
    // The field is unsigned, so -86401 goes in as 2^64 - 86401 (18446744073709465215). A reader
    // gets the negative value back only by converting to a signed 64 bit number.
    b->set_duedate(uint64_t(int64_t(-86'401)));
    b->set_creationdate(1'500'000'000);
    b->set_completiondate(1'600'000'000);
    b->set_startdate(1'400'000'000);
    b->set_untildate(4'102'444'800);
    // This is 2^32: cut to 32 bits it would turn into 0.
    b->set_childid(4'294'967'296);
    b->set_parentid(-5);
    b->set_requestedtime(1'700'000'002);
    b->set_allday(true);
    b->set_editedby("/api/v1/user/3/");
    b->set_editedbydevice("device");
    b->set_ownerusername("owner@example.org");
    b->set_creatorusername("creator@example.org");
    b->set_editedbyusername("");
    b->set_macresourceurl("https://example.org/a?b=c");
    b->set_versionid(9'000'000'000);
    b->set_boxfolderid("box");
    b->set_effort(5);
    b->set_copiedfromid(40);
    b->set_completedbyusername("done@example.org");
    b->set_delegatedbyusername("boss@example.org");
    b->set_lastcommentid(77);
    b->set_delegationtimestamp(1'650'000'000);
    b->set_estimatedeffort(8);
    b->set_realizedeffort(0);
    b->set_following(false);
    b->set_lastread(1'700'000'003);
    b->set_lastattention(1'700'000'004);
}

// Each live project's and item's values by attribute name, and each item's project id, by object:
// "project <id>" and "item <server id>".
QMap<QString, QVariantMap> valuesByObject(ObjectContext* context)
{
    // Two objects with the same id share one entry and the later one overwrites the earlier, so
    // callers compare the number of entries with the number they expect.
    QMap<QString, QVariantMap> values;
    const auto record = [&values](const QString& name, const ManagedObject& object) {
        QVariantMap& map = values[name];
        const auto& attributes = object.entity().attributes();
        for (size_t a = 0; a < attributes.size(); ++a)
            map.insert(attributes[a].name, object.valueAt(int(a)));
    };
    for (TODOList* p : context->fetchObjects<TODOList>(FetchRequest(TODOList::entityName())))
        record(QStringLiteral("project %1").arg(p->id_()), *p);
    for (TODOItem* i : context->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName()))) {
        const QString name = QStringLiteral("item %1").arg(i->serverID());
        record(name, *i);
        // The link to the project is added apart from the attributes, under a bracketed name. An
        // inbox item gets an invalid value, so the inbox is not written as a project with id 0.
        values[name].insert(QStringLiteral("(project)"), i->list() ? QVariant(i->list()->id_()) : QVariant());
    }
    return values;
}

} // namespace

using ConverterMergeTest = ConverterFixture;

// Three outcomes are told apart: an item missing from a project that the envelope does have is
// kept with state 3, while a missing inbox item is deleted at once and a missing project is
// deleted together with its items.
TEST_F(ConverterMergeTest, FullSyncRemovesWhatTheServerNoLongerHas)
{
    TODOList* kept = project(QStringLiteral("Kept"), 10);
    TODOItem* keptItem = item(kept, QStringLiteral("kept item"), 100, 1);
    TODOItem* missingItem = item(kept, QStringLiteral("missing item"), 101, 2);
    TODOList* gone = project(QStringLiteral("Gone"), 11);
    item(gone, QStringLiteral("gone item"), 110, 1);
    item(gone, QStringLiteral("gone trashed"), 111, 2, 2);
    item(nullptr, QStringLiteral("inbox kept"), 120, 3);
    item(nullptr, QStringLiteral("inbox gone"), 121, 4);
    save();

    converter.mergeData(envelope({projectMessage(10, "Kept renamed", {itemMessage(100, "kept item renamed")})},
                                 {itemMessage(120, "inbox kept")})
                            .data());

    EXPECT_EQ(kept->name(), QStringLiteral("Kept renamed"));
    EXPECT_EQ(keptItem->name(), QStringLiteral("kept item renamed"));
    // Missing from its project's message: stays, marked deleted.
    EXPECT_FALSE(missingItem->isDeleted());
    EXPECT_EQ(missingItem->state(), 3);
    // The project the reply lacks and the inbox item it lacks are gone from the store.
    reopenDocument();
    QStringList projects;
    for (TODOList* p : all<TODOList>())
        projects.append(p->name());
    EXPECT_EQ(projects, QStringList{QStringLiteral("Kept renamed")});
    // Of the six items, 110 and 111 went with their project and 121 because the envelope's inbox
    // lacks it. Item 101 still counts, as the fetch does not leave out state 3.
    QStringList items;
    for (TODOItem* i : all<TODOItem>())
        items.append(i->name());
    std::sort(items.begin(), items.end());
    EXPECT_EQ(items, (QStringList{QStringLiteral("inbox kept"), QStringLiteral("kept item renamed"),
                                  QStringLiteral("missing item")}));
}

TEST_F(ConverterMergeTest, ItemsAreMatchedByServerIdOrLocalIdWithinTheirOwnProjectOnly)
{
    TODOList* a = project(QStringLiteral("A"), 1);
    TODOList* b = project(QStringLiteral("B"), 2);
    TODOItem* local = item(a, QStringLiteral("local"), 0, 17);
    TODOItem* deleted = item(a, QStringLiteral("deleted"), 300, 5, 3);
    TODOItem* inB = item(b, QStringLiteral("in B"), 400, 6);
    TODOList* discarded = project(QStringLiteral("Discarded"), 3, 3);
    save();

    // A negative server id names a local one: -17 finds the item with id_ 17 in the same project.
    // Id 300 finds nothing to update, as its item has state 3, so a new item is made for it.
    converter.merge(envelope({projectMessage(1, "A",
                                             {itemMessage(-17, "local matched"), itemMessage(300, "new for 300"),
                                              itemMessage(400, "new for 400 in A")}),
                              projectMessage(2, "B", {itemMessage(400, "in B")}),
                              projectMessage(3, "Back", {}, [](TodolistBuilder& p) { p->set_state(0); })}));

    EXPECT_EQ(local->name(), QStringLiteral("local matched"));
    EXPECT_EQ(deleted->name(), QStringLiteral("deleted"));
    // Both projects' messages list 400. The stored item belongs to the project that holds it, so B
    // keeps it and A gets an item of its own.
    EXPECT_EQ(inB->list(), b);
    // Four items: the one matched by local id, the deleted one, which keeps its place, and the new
    // ones for 300 and 400.
    EXPECT_EQ(a->contains().size(), 4);
    QStringList namesInA;
    for (TODOItem* i : a->contains())
        namesInA.append(i->name());
    EXPECT_TRUE(namesInA.contains(QStringLiteral("new for 300")));
    EXPECT_TRUE(namesInA.contains(QStringLiteral("new for 400 in A")));
    // A deleted project is matched by its id like any other and takes the message's state.
    EXPECT_EQ(discarded->name(), QStringLiteral("Back"));
    EXPECT_EQ(discarded->state(), 0);
}

TEST_F(ConverterMergeTest, FullSyncMovesAnItemAnotherDeviceMovedInsteadOfMakingASecondCopy)
{
    TODOList* a = project(QStringLiteral("A"), 1);
    TODOList* b = project(QStringLiteral("B"), 2);
    TODOItem* fromAToB = item(a, QStringLiteral("A to B"), 100, 1);
    TODOItem* fromBToA = item(b, QStringLiteral("B to A"), 200, 2);
    TODOItem* fromAToInbox = item(a, QStringLiteral("A to inbox"), 300, 3);
    TODOItem* fromInboxToB = item(nullptr, QStringLiteral("inbox to B"), 400, 4);
    // Listed nowhere in the envelope although its project is, so this one is marked deleted with
    // state 3 while the other items missing from A's message are moved.
    TODOItem* gone = item(a, QStringLiteral("gone"), 500, 5);
    save();

    // A's message comes before B's and B's before the inbox, so items move both ways in that order.
    converter.mergeData(envelope({projectMessage(1, "A", {itemMessage(200, "B to A, renamed")}),
                                  projectMessage(2, "B", {itemMessage(100, "A to B"), itemMessage(400, "inbox to B")})},
                                 {itemMessage(300, "A to inbox")})
                            .data());

    const struct
    {
        TODOItem* item;
        TODOList* project;
    } moves[] = {{fromAToB, b}, {fromBToA, a}, {fromAToInbox, nullptr}, {fromInboxToB, b}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.item->name().toStdString());
        EXPECT_EQ(move.item->list(), move.project);
        EXPECT_EQ(move.item->state(), 0);
    }
    EXPECT_EQ(fromBToA->name(), QStringLiteral("B to A, renamed"));
    EXPECT_EQ(gone->state(), 3);

    // One item per server id, in the store as it was saved.
    reopenDocument();
    QStringList items;
    for (TODOItem* i : all<TODOItem>())
        if (i->state() != 3)
            items.append(QStringLiteral("%1 %2 in %3").arg(i->serverID()).arg(i->name(), i->list() ? i->list()->name() : QStringLiteral("inbox")));
    items.sort();
    EXPECT_EQ(items, (QStringList{QStringLiteral("100 A to B in B"), QStringLiteral("200 B to A, renamed in A"),
                                  QStringLiteral("300 A to inbox in inbox"), QStringLiteral("400 inbox to B in B")}));
}

// A store with a single item is the smallest one that has something to move: its item is moved
// as in a full store, not left behind while the envelope's place gets a second copy.
TEST_F(ConverterMergeTest, AStoresOnlyItemMovesWhereTheEnvelopeListsIt)
{
    const struct
    {
        const char* name;
        bool startsInAProject; // else in the inbox
        bool listedInAProject; // else in the inbox
    } cases[] = {
        {"from the inbox to a project", false, true},
        {"from a project to the inbox", true, false},
        {"from one project to another", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file of its own for each case, so the item really is the only one in the store.
        reopenDocument(QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        TODOItem* only = item(c.startsInAProject ? project(QStringLiteral("Old"), 1) : nullptr, QStringLiteral("Only"), 700, 7);
        save();

        const TodolistTodoitems listed = itemMessage(700, "Only, renamed");
        // Project 1 is in the envelope in each case. If it were missing, the sync would delete it
        // with its items, and the test would no longer be about the move.
        converter.mergeData(envelope({projectMessage(1, "Old"), c.listedInAProject ? projectMessage(2, "New", {listed})
                                                                                   : projectMessage(2, "New")},
                                     c.listedInAProject ? QList<TodolistTodoitems>{} : QList<TodolistTodoitems>{listed})
                                .data());

        const QList<TODOItem*> items = all<TODOItem>();
        // The fetch also returns rows with state 3, so a copy left behind and marked deleted would
        // make this two.
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items.first(), only);
        EXPECT_EQ(only->name(), QStringLiteral("Only, renamed"));
        EXPECT_EQ(only->state(), 0);
        EXPECT_EQ(only->list(), c.listedInAProject ? projectNamed(QStringLiteral("New")) : nullptr);
    }
}

// An item the envelope lists where the store keeps it and again in a later project is not taken
// from its place: the later project gets an item of its own. The look for moved items reads the
// earlier project's message after that project was merged.
TEST_F(ConverterMergeTest, AnItemListedAgainInALaterProjectStaysWhereTheStoreKeepsIt)
{
    TODOList* first = project(QStringLiteral("First"), 1);
    TODOList* second = project(QStringLiteral("Second"), 2);
    TODOItem* kept = item(first, QStringLiteral("Kept"), 100, 1);
    save();

    // Unlike a moved item, 100 is still listed by the project that holds it. First's message
    // updates it, and Second's must not pull it over or write its name into it.
    converter.mergeData(envelope({projectMessage(1, "First", {itemMessage(100, "Kept, renamed")}),
                                  projectMessage(2, "Second", {itemMessage(100, "Listed again")})})
                            .data());

    EXPECT_EQ(kept->list(), first);
    EXPECT_EQ(kept->name(), QStringLiteral("Kept, renamed"));
    EXPECT_EQ(kept->state(), 0);
    // Checked with ASSERT because first() needs a list that is not empty.
    ASSERT_EQ(second->contains().size(), 1);
    EXPECT_NE(second->contains().first(), kept);
    EXPECT_EQ(second->contains().first()->name(), QStringLiteral("Listed again"));
}

TEST_F(ConverterMergeTest, TwoMessagesWithOneProjectIdUpdateTheStoredProjectThenCreateAnother)
{
    TODOList* stored = project(QStringLiteral("Stored"), 8);
    save();

    // A stored project takes one message in a merge. The first message with id 8 renames it; the
    // second no longer finds it free and makes a new project instead of overwriting the name just
    // merged.
    converter.merge(envelope({projectMessage(8, "First"), projectMessage(8, "Second")}));

    EXPECT_EQ(stored->name(), QStringLiteral("First"));
    ASSERT_NE(projectNamed(QStringLiteral("Second")), nullptr);
    EXPECT_NE(projectNamed(QStringLiteral("Second")), stored);
}

TEST_F(ConverterMergeTest, ImportingTheSameEnvelopeTwiceGivesTwoIndependentCopiesThatUploadAsNew)
{
    TODOList* original = project(QStringLiteral("Shared"), 77);
    item(original, QStringLiteral("one"), 501, 1);
    item(original, QStringLiteral("two"), 502, 2);
    save();
    const Alllists file = parse(converter.exportLists({original}));
    const Alllists withInbox = envelope({file.todolistAtIndex(0)}, {itemMessage(900, "inbox of the file")});

    // The first flag makes this an import: ids in the file are not looked up, so project 77 in the
    // store is left alone and each call makes objects of its own.
    converter.merge(withInbox, true, false, false);
    converter.merge(withInbox, true, false, false);

    QList<TODOList*> copies;
    for (TODOList* p : all<TODOList>())
        if (p != original)
            copies.append(p);
    ASSERT_EQ(copies.size(), 2);
    QSet<qint64> localIDs;
    for (TODOList* copy : copies) {
        EXPECT_EQ(copy->name(), QStringLiteral("Shared"));
        EXPECT_EQ(copy->id_(), 0);
        // The import marks its objects as edited, unlike the full sync, because the next upload
        // takes up rows with this mark.
        EXPECT_EQ(copy->edited_since(), 1);
        ASSERT_EQ(copy->contains().size(), 2);
        for (TODOItem* i : copy->contains()) {
            EXPECT_EQ(i->serverID(), 0);
            EXPECT_EQ(i->edited_since(), 1);
            localIDs.insert(i->id_());
        }
    }
    EXPECT_EQ(localIDs.size(), 4);
    EXPECT_EQ(original->contains().size(), 2);
    EXPECT_EQ(original->id_(), 77);
    // The file's inbox stays out.
    EXPECT_TRUE(document->getAllItemsForTODOList(nullptr, Predicate()).isEmpty());

    // Both copies go up as new projects with all their items.
    const Alllists upload = parse(converter.makeUpdatedDataForTransfer());
    // Two and not three: the original has no edit waiting, so it is not sent along.
    ASSERT_EQ(upload->todolist_size(), 2);
    for (const auto& p : upload->todolist()) {
        EXPECT_EQ(p.idd(), 0);
        EXPECT_EQ(p.todoitems_size(), 2);
        for (const auto& i : p.todoitems())
            EXPECT_EQ(i.serverid(), 0);
    }
}

TEST_F(ConverterMergeTest, TagsAreReusedByNameAndOrphansGoOnlyWithTheFullSync)
{
    TODOList* p = project(QStringLiteral("P"), 1);
    TODOItem* i = item(p, QStringLiteral("i"), 10, 1);
    auto* existing = context->insert<ItemTag>();
    existing->setName(QStringLiteral("work"));
    auto* orphanItemTag = context->insert<ItemTag>();
    orphanItemTag->setName(QStringLiteral("unused"));
    auto* orphanListTag = context->insert<ListTag>();
    orphanListTag->setName(QStringLiteral("unused project tag"));
    save();
    const auto tagged = [](TodolistTodoitemsBuilder& b) {
        b->add_tags("work");
        b->add_tags("fresh");
        b->set_sendstags(true);
    };

    converter.merge(envelope({projectMessage(1, "P", {itemMessage(10, "i", tagged), itemMessage(11, "j", tagged)})}),
                    true, false, false);
    EXPECT_FALSE(orphanItemTag->isDeleted());
    EXPECT_FALSE(orphanListTag->isDeleted());

    // The same envelope as a full sync: the orphans go now, and any tag the import made has to be
    // found by its name.
    converter.merge(envelope({projectMessage(1, "P", {itemMessage(10, "i", tagged), itemMessage(11, "j", tagged)})}));
    int work = 0, fresh = 0;
    for (ItemTag* tag : all<ItemTag>()) {
        // The comparison counts as 1 or 0. Each name was sent in four item messages over the two
        // merges, yet only one tag of each name may exist.
        work += tag->name() == QLatin1String("work");
        fresh += tag->name() == QLatin1String("fresh");
    }
    EXPECT_EQ(work, 1);
    EXPECT_EQ(fresh, 1);
    EXPECT_TRUE(existing->items().contains(i));
    EXPECT_EQ(i->tags().size(), 2);
    EXPECT_TRUE(orphanItemTag->isDeleted());
    EXPECT_TRUE(orphanListTag->isDeleted());
}

TEST_F(ConverterMergeTest, FullSyncMovesAFileToTheItemItsDescriptorNames)
{
    TODOList* p = project(QStringLiteral("P"), 1);
    TODOItem* first = item(p, QStringLiteral("first"), 10, 1);
    TODOItem* second = item(p, QStringLiteral("second"), 11, 2);
    ItemFile* file = document->newFileForItem(first);
    file->setIdd(44);
    ItemFile* unnamed = document->newFileForItem(second);
    unnamed->setIdd(45);
    save();

    FileDescriptorBuilder descriptor;
    descriptor->set_idd(44);
    descriptor->set_filename("plan.pdf");
    const FileDescriptor moved = descriptor.build();
    converter.merge(envelope({projectMessage(1, "P",
                                             {itemMessage(10, "first"),
                                              itemMessage(11, "second", [&](TodolistTodoitemsBuilder& b) {
                                                  b.addFileDescriptors(moved);
                                                  b->set_sendsfiledescriptors(true);
                                              })})}));

    // The same file object changes its item: it is found by id 44 although it hangs on another
    // item than the one the descriptor came with.
    EXPECT_EQ(file->item(), second);
    EXPECT_EQ(file->filename(), QStringLiteral("plan.pdf"));
    // A file no descriptor names stays attached.
    EXPECT_EQ(unnamed->item(), second);
    // Empty because the second item took the file over; the first item's own message has neither
    // descriptors nor the flag.
    EXPECT_TRUE(first->files().isEmpty());
}

TEST_F(ConverterMergeTest, DuplicateProjectIdsKeepTheLastUndeletedOne)
{
    project(QStringLiteral("first"), 5);
    TODOList* second = project(QStringLiteral("second"), 5);
    project(QStringLiteral("third"), 5, 3);
    save();

    // Of the three rows with id 5, the second replaces the first in the table because it comes
    // later, and the third does not replace the second because its state is 3.
    const ProtoManager::ProjectsByID table = converter.getProjectsByID();
    EXPECT_EQ(table.value(5), second);
    // Building the table also counts the duplicates, and so few do not ask for a clean up.
    EXPECT_FALSE(converter.needsCleanDeleted());
}

// duplicates counts the projects beyond the first with the same id; cleansUp is whether the next
// merge must then delete the rows whose deletion was sent.
struct DuplicateCase
{
    int duplicates;
    bool cleansUp;
};

// GoogleTest finds this by its name and parameter type and prints it in messages about a failed
// case, instead of the bytes of the struct.
void PrintTo(const DuplicateCase& c, std::ostream* out)
{
    *out << c.duplicates << " duplicates";
}

class ConverterDuplicateTest : public ConverterFixture, public ::testing::WithParamInterface<DuplicateCase>
{
};

TEST_P(ConverterDuplicateTest, MoreThanAHundredDuplicateProjectIdsCleanUpDeletedRowsAtTheNextMerge)
{
    // The loop runs once more than the count, as the first project is no duplicate: 100 duplicates
    // are 101 projects with id 9.
    for (int i = 0; i <= GetParam().duplicates; ++i)
        project(QStringLiteral("dup %1").arg(i), 9);
    // State 3 with edited_since 0 is a deletion already sent; with 1 it still waits for its upload
    // and the row must stay until then.
    TODOList* sent = project(QStringLiteral("deleted and sent"), 20, 3);
    TODOList* unsent = project(QStringLiteral("deleted, unsent"), 21, 3);
    unsent->setEdited_since(1);
    TODOList* holding = project(QStringLiteral("deleted, holds an unsent deletion"), 22, 3);
    TODOItem* unsentDeletion = item(holding, QStringLiteral("unsent deletion"), 600, 1, 3);
    unsentDeletion->setEdited_since(1);
    TODOItem* sentDeletion = item(holding, QStringLiteral("sent deletion"), 601, 2, 3);
    TODOItem* inboxDeletion = item(nullptr, QStringLiteral("inbox deletion"), 602, 3, 3);
    save();

    // Called for what it leaves behind: it counts the duplicate ids and sets the mark that the
    // next merge acts on.
    converter.getProjectsByID();
    EXPECT_EQ(converter.needsCleanDeleted(), GetParam().cleansUp);
    // An empty envelope with all three flags false. With 100 duplicates this merge deletes none of
    // the rows checked below, so what goes with 101 goes through the clean up and not because the
    // envelope lacks it.
    converter.merge(envelope({}), false, false, false);

    EXPECT_EQ(sent->isDeleted(), GetParam().cleansUp);
    EXPECT_EQ(sentDeletion->isDeleted(), GetParam().cleansUp);
    EXPECT_EQ(inboxDeletion->isDeleted(), GetParam().cleansUp);
    // Rows with an unsent local edit wait for their upload, and so does the project they belong to.
    EXPECT_FALSE(unsent->isDeleted());
    EXPECT_FALSE(unsentDeletion->isDeleted());
    EXPECT_FALSE(holding->isDeleted());
    // The project stays because an unsent deletion belongs to it, and the link must survive too,
    // as items are uploaded inside their project's message.
    EXPECT_EQ(unsentDeletion->list(), holding);

    reopenDocument();
    EXPECT_EQ(projectNamed(QStringLiteral("deleted and sent")) == nullptr, GetParam().cleansUp);
    ASSERT_NE(projectNamed(QStringLiteral("deleted, holds an unsent deletion")), nullptr);
    // With the clean up only item 600 is left; without it 601 is still there as well.
    EXPECT_EQ(projectNamed(QStringLiteral("deleted, holds an unsent deletion"))->contains().size(),
              GetParam().cleansUp ? 1 : 2);
}

// The two counts lie on either side of the limit: 100 is still accepted and 101 sets the mark.
INSTANTIATE_TEST_SUITE_P(Limit, ConverterDuplicateTest,
                         ::testing::Values(DuplicateCase{100, false}, DuplicateCase{101, true}),
                         [](const ::testing::TestParamInfo<DuplicateCase>& info) {
                             // A test name may hold only letters, digits and underscores, so
                             // number and word are joined without a space: 100Duplicates,
                             // 101Duplicates.
                             return std::to_string(info.param.duplicates) + "Duplicates";
                         });

TEST_F(ConverterMergeTest, TheCleanUpTakesTheFilesAndRemindersOfTheItemsItDeletes)
{
    TODOList* holding = project(QStringLiteral("holding"), 30);
    const auto attach = [this](TODOItem* owner, qint64 id) {
        ItemFile::findWithID(id, context, nullptr)->setItem(owner);
        document->newReminderForItem(owner)->setIdentifier(id);
    };
    attach(item(holding, QStringLiteral("deleted"), 700, 1, 3), 1);
    attach(item(nullptr, QStringLiteral("deleted inbox item"), 701, 2, 3), 2);
    attach(item(holding, QStringLiteral("kept"), 702, 3), 3);
    save();

    // The clean up is called directly, without a merge or the duplicate mark. No save follows
    // here, so the reopened store shows whether the deletions reached the file.
    converter.datamodelCleanUp();
    reopenDocument();
    EXPECT_EQ(all<TODOItem>().size(), 1);
    const QList<ItemFile*> files = all<ItemFile>();
    const QList<ItemReminder*> reminders = all<ItemReminder>();
    ASSERT_EQ(files.size(), 1);
    ASSERT_EQ(reminders.size(), 1);
    ASSERT_TRUE(files.first()->item());
    EXPECT_EQ(files.first()->item()->name(), QStringLiteral("kept"));
    ASSERT_TRUE(reminders.first()->item());
    EXPECT_EQ(reminders.first()->item()->name(), QStringLiteral("kept"));
}

TEST_F(ConverterMergeTest, SuccessCallbackGetsTheNewProjectsInMessageOrder)
{
    QList<TODOList*> received;
    // The names are not in alphabetical order, so a result sorted by name (Alpha, Mike, Zulu)
    // would fail.
    converter.merge(envelope({projectMessage(1, "Zulu"), projectMessage(2, "Alpha"), projectMessage(3, "Mike")}), true,
                    false, false, [&](const QList<TODOList*>& projects) { received = projects; });

    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[0]->name(), QStringLiteral("Zulu"));
    EXPECT_EQ(received[1]->name(), QStringLiteral("Alpha"));
    EXPECT_EQ(received[2]->name(), QStringLiteral("Mike"));
}

TEST_F(ConverterMergeTest, MergeRunsWithoutUndoOrEditMarksAndSavesOnce)
{
    TODOList* p = project(QStringLiteral("P"), 1);
    item(p, QStringLiteral("i"), 10, 1);
    save();
    // Setting up the rows may have left undo actions; with those removed, canUndo below speaks
    // only of the merge.
    context->undoManager()->removeAllActions();
    QList<bool> registrationDuringChanges;
    QObject::connect(context, &ObjectContext::objectsDidChange, context,
            [&] { registrationDuringChanges.append(context->undoManager()->isUndoRegistrationEnabled()); });
    QSignalSpy saves(context, &ObjectContext::didSave);

    converter.mergeData(envelope({projectMessage(1, "Renamed", {itemMessage(10, "changed"), itemMessage(11, "new")})},
                                 {itemMessage(12, "inbox new")})
                            .data());

    EXPECT_EQ(saves.count(), 1);
    EXPECT_FALSE(context->hasChanges());
    EXPECT_FALSE(context->undoManager()->canUndo());
    // An empty list would also pass the next check, so at least one notice must have come.
    ASSERT_FALSE(registrationDuringChanges.isEmpty());
    EXPECT_FALSE(registrationDuringChanges.contains(true));
    EXPECT_TRUE(context->undoManager()->isUndoRegistrationEnabled());
    // An edit mark on a merged row would send the server's own data back at the next upload. This
    // goes for item 10, which was found, as well as for 11 and 12, which are new.
    for (TODOItem* i : all<TODOItem>())
        EXPECT_EQ(i->edited_since(), 0) << i->name().toStdString();
}

TEST_F(ConverterMergeTest, BadBytesLeaveTheStoreUnchanged)
{
    TODOList* p = project(QStringLiteral("P"), 1);
    save();
    // Losing the last 3 bytes leaves fields whose stated length runs past the end of the data, so
    // parsing itself fails.
    QByteArray truncated = envelope({projectMessage(1, "Renamed", {itemMessage(10, "i")})}).data();
    truncated.chop(3);
    // The first project is whole; the second one's item has a file without its required id.
    TodolistTodoitemsBuilder withIncompleteFile;
    withIncompleteFile->set_serverid(20);
    // Only the file name is set. The raw message takes this; build would refuse it, so the
    // builders below use buildPartial, which leaves out the check for required fields.
    withIncompleteFile->add_filedescriptors()->set_filename("a.pdf");
    TodolistBuilder incompleteProject;
    incompleteProject->set_idd(2);
    incompleteProject.addTodoitems(withIncompleteFile.buildPartial());
    AlllistsBuilder incomplete;
    // This project is complete and comes first, so a merge that wrote each project as it read it
    // would have renamed P before it met the bad one.
    incomplete.addTodolist(projectMessage(1, "Renamed", {itemMessage(10, "i")}));
    incomplete.addTodolist(incompleteProject.buildPartial());

    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* error;
        const char* reason;
    } cases[] = {
        {"truncated", truncated, "InvalidProtocolBuffer", "truncatedMessage"},
        {"a required field missing", incomplete.buildPartial().data(), "UninitializedMessage", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            converter.mergeData(c.bytes);
            ADD_FAILURE() << "the bytes were merged";
        } catch (const TransferMessageError& error) {
            EXPECT_EQ(error.name(), QLatin1String(c.error));
            EXPECT_EQ(error.reason(), QLatin1String(c.reason));
        }
        EXPECT_EQ(p->name(), QStringLiteral("P"));
        EXPECT_EQ(all<TODOList>().size(), 1);
        EXPECT_TRUE(all<TODOItem>().isEmpty());
        // No changes may wait in the context either, or the next save would write part of the
        // rejected envelope.
        EXPECT_FALSE(context->hasChanges());
    }
}

TEST_F(ConverterMergeTest, ServerDataIsReportedToTheNotificationManagerImportsAreNot)
{
    auto sink = std::make_shared<RecordingSink>();
    converter.setNotificationSink(sink);

    converter.merge(envelope({projectMessage(1, "P", {itemMessage(10, "i")})}, {itemMessage(11, "inbox")}));
    // One report for each new object: project 1, item 10 and inbox item 11.
    EXPECT_EQ(sink->objects.size(), 3);
    EXPECT_TRUE(sink->allFullSync);
    EXPECT_EQ(sink->deliveries, 1);

    converter.merge(envelope({projectMessage(2, "Q", {itemMessage(20, "j")})}), true, false, false);
    // Still the counts of the first merge: the import made a project and an item but reported
    // neither.
    EXPECT_EQ(sink->objects.size(), 3);
    EXPECT_EQ(sink->deliveries, 1);
}

TEST_F(ConverterMergeTest, MergeGoesThroughTheInstalledBracket)
{
    struct CountingBracket : MergeBracket
    {
        void processPendingChangesDisablingRegistrationWithBlock(ObjectContext*, const std::function<void()>& block) override
        {
            ++runs;
            block();
        }
        int runs = 0;
    };
    auto bracket = std::make_shared<CountingBracket>();
    converter.setMergeBracket(bracket);

    converter.merge(envelope({projectMessage(1, "P")}));

    // The whole merge is one block. The project found below shows that the block did the work and
    // was not just passed in.
    EXPECT_EQ(bracket->runs, 1);
    EXPECT_NE(projectNamed(QStringLiteral("P")), nullptr);
}

// A merge into an empty store writes each new project and item as the merge made it: every value
// and every project link reads the same after the store is opened again, for an item with every
// field of the message, one with the fewest, and one in the inbox.
TEST_F(ConverterMergeTest, AMergeIntoAnEmptyStoreStoresEveryValueItMade)
{
    const auto projectFields = [](TodolistBuilder& b) {
        b->set_state(1);
        b->set_textfirstquadrant("Do");
        b->set_colorfourthquadrant("{0.9, 0.3, 0.3, 1}");
        b->set_lastitemindex(12);
        b->set_timestamp(1'700'000'000);
        b->set_editedby("/api/v1/user/2/");
        b->set_versionid(3);
        b->set_notes("");
        b->set_templatecreationdate(1'234);
        b->set_creationdate(1'300'000'000);
    };
    ASSERT_TRUE(converter.merge(envelope(
        {projectMessage(7, "Project", {itemMessage(41, "Every field", everyField), itemMessage(42, "")}, projectFields)},
        {itemMessage(43, "Inbox", everyField)})));

    // Each object's values by attribute name, and the id of its item's project, by object.
    const QMap<QString, QVariantMap> merged = valuesByObject(context);
    // One project and three items. This also shows that no two of them fell into one entry of the
    // map.
    ASSERT_EQ(merged.size(), 4);
    // The map holds copies of the values, so it stays usable when the objects go with the old
    // document.
    reopenDocument();
    const QMap<QString, QVariantMap> stored = valuesByObject(context);
    // The keys are compared first because value() gives an invalid variant for a missing entry,
    // which could pass for an unset attribute.
    ASSERT_EQ(stored.keys(), merged.keys());
    for (auto object = merged.cbegin(); object != merged.cend(); ++object)
        for (auto value = object->cbegin(); value != object->cend(); ++value)
            EXPECT_EQ(stored[object.key()].value(value.key()), value.value())
                << object.key().toStdString() << ": " << value.key().toStdString();
}

// The full sync's reply, merged from its bytes into an empty store, makes what the same envelope
// makes when merged as a message: every project, item, value, project link and tag, in the store
// and after it is opened again. The merge of the bytes lets go of each project's message once it
// has made the project's items, before it reads the next one.
TEST_F(ConverterMergeTest, AFullSyncFromBytesIntoAnEmptyStoreMakesWhatItsEnvelopeMakes)
{
    const auto tagged = [](const char* tag) {
        return [tag](TodolistTodoitemsBuilder& b) {
            everyField(b);
            b->add_tags(tag);
            // Carried by an item in each project and by the inbox item, so this tag is needed
            // again after the message that first named it has been let go.
            b->add_tags("shared");
            b->set_sendstags(true);
        };
    };
    const auto projectTagged = [](TodolistBuilder& b) {
        b->set_textfirstquadrant("Do");
        b->add_tags("client");
        b->set_sendstags(true);
    };
    const Alllists reply = envelope(
        {projectMessage(1, "One", {itemMessage(11, "One's first", tagged("a")), itemMessage(12, "One's second")}, projectTagged),
         projectMessage(2, "Two", {itemMessage(21, "Two's only", tagged("b"))}),
         projectMessage(3, "Three", {itemMessage(31, "Three's first"), itemMessage(32, "Three's second", tagged("c"))},
                        projectTagged)},
        {itemMessage(41, "Inbox", tagged("d"))});
    // Each object's values, project link and tag names, by object.
    const auto contents = [this] {
        QMap<QString, QVariantMap> values = valuesByObject(context);
        const auto names = [](const auto& tags) {
            QStringList list;
            for (const auto* tag : tags)
                list.append(tag->name());
            list.sort();
            return list;
        };
        for (TODOList* p : all<TODOList>())
            values[QStringLiteral("project %1").arg(p->id_())].insert(QStringLiteral("(tags)"), names(p->tags()));
        for (TODOItem* i : all<TODOItem>())
            values[QStringLiteral("item %1").arg(i->serverID())].insert(QStringLiteral("(tags)"), names(i->tags()));
        return values;
    };

    ASSERT_TRUE(converter.merge(reply));
    const QMap<QString, QVariantMap> fromMessage = contents();
    ASSERT_EQ(fromMessage.size(), 9);
    // A second, empty file: in the first one the envelope's objects would be found and updated
    // instead of made.
    reopenDocument(QStringLiteral("from bytes.sqlite"));
    ASSERT_TRUE(converter.mergeData(reply.data()));

    // The first pass reads the objects as the merge left them in memory, the second as they come
    // from the file.
    for (const char* when : {"merged", "opened again"}) {
        SCOPED_TRACE(when);
        const QMap<QString, QVariantMap> fromBytes = contents();
        ASSERT_EQ(fromBytes.keys(), fromMessage.keys());
        for (auto object = fromMessage.cbegin(); object != fromMessage.cend(); ++object)
            for (auto value = object->cbegin(); value != object->cend(); ++value)
                EXPECT_EQ(fromBytes[object.key()].value(value.key()), value.value())
                    << object.key().toStdString() << ": " << value.key().toStdString();
        reopenDocument(QStringLiteral("from bytes.sqlite"));
    }
}

// A full sync leaves the same items and values whether it makes them or finds them in the store:
// an envelope merged into an empty store, and into one where an older sync left some of its items
// and a project with other values (and values the envelope no longer has). The change notice of the
// merge names the items it made as inserted, with every key it gave them, and the ones it found as
// updated, with their values from before. Nothing of the merge is undone; a later edit of a new
// item is.
TEST_F(ConverterMergeTest, AFullSyncGivesTheSameValuesToItemsItMakesAndItemsItFinds)
{
    // Values that the later sync has to replace or clear: items 42 and 44 are sent none of these
    // fields again, so whatever is left of them would differ from the merge into the empty store.
    const auto older = [](TodolistTodoitemsBuilder& b) {
        b->set_idd(5);
        b->set_quadrant(1);
        b->set_state(2);
        b->set_completionpercentage(30);
        b->set_descriptiontext("older notes");
        b->set_duedate(1'000'000'000);
        b->set_allday(false);
        b->set_ownerusername("someone@example.org");
        b->set_estimatedeffort(2);
        b->set_lastattention(9);
    };
    // Leaves project 7 and items 41, 42 and 44 for the later sync to find; project 8 and items 43
    // and 51 are new to it.
    const Alllists olderEnvelope = envelope(
        {projectMessage(7, "Older", {itemMessage(41, "older every field", older), itemMessage(42, "older fewest", older)},
                        [](TodolistBuilder& b) { b->set_notes("older"); })},
        {itemMessage(44, "older inbox", older)});
    const Alllists current = envelope({projectMessage(7, "Project", {itemMessage(41, "Every field", everyField), itemMessage(42, "")}),
                                       projectMessage(8, "New project", {itemMessage(51, "New in new project", everyField)})},
                                      {itemMessage(43, "New in inbox", everyField), itemMessage(44, "Found in inbox")});

    ASSERT_TRUE(converter.merge(current));
    const QMap<QString, QVariantMap> fromEmpty = valuesByObject(context);
    ASSERT_EQ(fromEmpty.size(), 7);
    // Items with and without the same people, in turn, each read as its own message says.
    for (const char* withPeople : {"item 41", "item 51", "item 43"}) {
        EXPECT_EQ(fromEmpty[QLatin1String(withPeople)][QStringLiteral("owner")], QVariant(QStringLiteral("/api/v1/user/2/")));
        EXPECT_EQ(fromEmpty[QLatin1String(withPeople)][QStringLiteral("ownerUsername")],
                  QVariant(QStringLiteral("owner@example.org")));
    }
    for (const char* without : {"item 42", "item 44"}) {
        EXPECT_EQ(fromEmpty[QLatin1String(without)][QStringLiteral("owner")], QVariant(QStringLiteral("")));
        // No value at all, and not the name from the item read just before it.
        EXPECT_FALSE(fromEmpty[QLatin1String(without)][QStringLiteral("ownerUsername")].isValid());
    }

    reopenDocument(QStringLiteral("filled.sqlite"));
    ASSERT_TRUE(converter.merge(olderEnvelope));
    // Clears what the older sync may have left, so canUndo at the end speaks only of the merge
    // under test.
    context->undoManager()->removeAllActions();
    QStringList inserted;
    QStringList updated;
    QMap<QString, QVariantHash> changes;
    // Connected after the older sync, so the lists hold only what the next merge reports. The
    // context is the one of the reopened document.
    QObject::connect(context, &ObjectContext::objectsDidChange, context, [&](const ObjectChanges& notice) {
        for (auto [set, names] : {std::pair{&notice.inserted, &inserted}, std::pair{&notice.updated, &updated}})
            for (ManagedObject* object : *set)
                if (auto* i = dynamic_cast<TODOItem*>(object)) {
                    names->append(i->name());
                    // Asked for during the notice, as it covers the current event. The entry is
                    // filed under the name the item has by now, while the values in it are those
                    // from before.
                    changes.insert(i->name(), i->changedValuesForCurrentEvent());
                }
    });
    ASSERT_TRUE(converter.merge(current));

    const QMap<QString, QVariantMap> fromFilled = valuesByObject(context);
    ASSERT_EQ(fromFilled.keys(), fromEmpty.keys());
    for (auto object = fromEmpty.cbegin(); object != fromEmpty.cend(); ++object)
        for (auto value = object->cbegin(); value != object->cend(); ++value)
            EXPECT_EQ(fromFilled[object.key()].value(value.key()), value.value())
                << object.key().toStdString() << ": " << value.key().toStdString();

    inserted.sort();
    updated.sort();
    EXPECT_EQ(inserted, (QStringList{QStringLiteral("New in inbox"), QStringLiteral("New in new project")}));
    EXPECT_EQ(updated, (QStringList{QStringLiteral(""), QStringLiteral("Every field"), QStringLiteral("Found in inbox")}));
    // A new item's keys had no value before; a found one's had the older sync's.
    const QVariantHash made = changes.value(QStringLiteral("New in inbox"));
    // A changed key with an invalid old value means that the key was set for the first time; a key
    // that is not there at all was not changed.
    for (const char* key : {"name", "serverID", "dueDate", "ownerUsername", "quadrant", "descriptionText"})
        EXPECT_TRUE(made.contains(QLatin1String(key)) && !made.value(QLatin1String(key)).isValid()) << key;
    EXPECT_FALSE(made.contains(QStringLiteral("edited_since"))) << "it stays at its default";
    const QVariantHash found = changes.value(QStringLiteral(""));
    EXPECT_EQ(found.value(QStringLiteral("name")), QVariant(QStringLiteral("older fewest")));
    EXPECT_EQ(found.value(QStringLiteral("estimatedEffort")), QVariant(2));
    // The new message of item 42 has neither a state nor an effort, yet both show up as changed
    // from 2. A field the message lacks is put back, not left as it was.
    EXPECT_EQ(found.value(QStringLiteral("state")), QVariant(2));

    EXPECT_FALSE(context->undoManager()->canUndo());
    TODOItem* made43 = TODOItem::findWithID(qint64(43), context);
    ASSERT_NE(made43, nullptr);
    made43->setName(QStringLiteral("Renamed by the user"));
    // The rename reaches the undo manager when the pending changes are processed, so this comes
    // before canUndo is asked.
    context->processPendingChanges();
    ASSERT_TRUE(context->undoManager()->canUndo());
    context->undoManager()->undo();
    EXPECT_EQ(made43->name(), QStringLiteral("New in inbox"));
    EXPECT_FALSE(context->undoManager()->canUndo());

    reopenDocument(QStringLiteral("filled.sqlite"));
    // The rename was not saved before it was undone, so the file holds what the merge saved. The
    // whole maps are compared, keys included.
    EXPECT_EQ(valuesByObject(context), fromEmpty);
}
