// Building transfer messages from the store: the full-sync selection, whole-data export and the
// field conversions of project and item messages.
#include "ConverterFixture.h"

#include "model/Utils.h"

#include <QDir>
#include <QFile>

#include <google/protobuf/text_format.h>

#include <algorithm>

namespace {

// Sorted, so that a comparison does not depend on the order in which the store hands out projects.
QStringList projectNames(const Alllists& envelope)
{
    QStringList names;
    for (const auto& p : envelope->todolist())
        names.append(QString::fromStdString(p.name()));
    std::sort(names.begin(), names.end());
    return names;
}

QStringList itemNames(const Todolist::Wire& project)
{
    QStringList names;
    for (const auto& i : project.todoitems())
        names.append(QString::fromStdString(i.name()));
    std::sort(names.begin(), names.end());
    return names;
}

// Gives the first project of that name, or null. The pointer leads into the envelope, so it holds
// only as long as the envelope lives unchanged.
const Todolist::Wire* findProject(const Alllists& envelope, const std::string& name)
{
    for (const auto& p : envelope->todolist())
        if (p.name() == name)
            return &p;
    return nullptr;
}

} // namespace

using ConverterBuildTest = ConverterFixture;

TEST_F(ConverterBuildTest, FullSyncUploadSelectsChangedAndNewProjectsWithTheirUnsentItems)
{
    // Synced, unedited, one unsent item among sent ones: goes up with that item alone.
    TODOList* synced = project(QStringLiteral("Synced"), 40);
    item(synced, QStringLiteral("sent"), 900, 1);
    // An item counts as unsent when it is marked edited or when its server id is zero, negative or
    // missing. The plain item 900 meets none of these; item 902 is edited but deleted (the last
    // argument, 3) and stays out as well.
    item(synced, QStringLiteral("edited"), 901, 2)->setEdited_since(1);
    item(synced, QStringLiteral("never sent"), 0, 3);
    item(synced, QStringLiteral("without server id"), 0, 8)->setIntegerAt(TODOItem::serverIDAttribute, std::nullopt);
    item(synced, QStringLiteral("negative server id"), -5, 9);
    item(synced, QStringLiteral("deleted and edited"), 902, 4, 3)->setEdited_since(1);
    // Synced, unedited, nothing unsent: stays out and is stored as unedited.
    TODOList* quiet = project(QStringLiteral("Quiet"), 41);
    // The attribute starts without any value, so the 0 found further down must have been written
    // while the upload was built.
    quiet->setEdited_since(std::nullopt);
    item(quiet, QStringLiteral("sent"), 910, 1);
    // Only local (id 0 or negative): always goes up.
    TODOList* local = project(QStringLiteral("Local"), -7);
    TODOList* zero = project(QStringLiteral("Zero"), 0);
    // The project goes up because of its own id, but this item has a server id and no edit, so
    // Zero is expected with an empty item list.
    item(zero, QStringLiteral("sent before"), 920, 1);
    // The default project without items stays out; with a deleted item it is judged like any other.
    project(QStringLiteral("My Project"), -1);
    // The deleted item makes this project go up but is not sent itself, so My List arrives without
    // items.
    TODOList* usedDefault = project(QStringLiteral("My List"), -2);
    item(usedDefault, QStringLiteral("gone"), 0, 1, 3);
    // A deleted project stays out even though its id is negative.
    project(QStringLiteral("Discarded"), -3, 3);
    // Inbox: only what is unsent and not deleted.
    item(nullptr, QStringLiteral("inbox new"), 0, 5);
    item(nullptr, QStringLiteral("inbox sent"), 930, 6);
    item(nullptr, QStringLiteral("inbox deleted"), 0, 7, 3);
    save();

    const Alllists sent = parse(converter.makeUpdatedDataForTransfer());

    EXPECT_EQ(projectNames(sent),
              (QStringList{QStringLiteral("Local"), QStringLiteral("My List"), QStringLiteral("Synced"),
                           QStringLiteral("Zero")}));
    EXPECT_EQ(itemNames(*findProject(sent, "Synced")),
              (QStringList{QStringLiteral("edited"), QStringLiteral("negative server id"), QStringLiteral("never sent"),
                           QStringLiteral("without server id")}));
    EXPECT_TRUE(itemNames(*findProject(sent, "Zero")).isEmpty());
    EXPECT_TRUE(itemNames(*findProject(sent, "My List")).isEmpty());
    ASSERT_EQ(sent->inbox_size(), 1);
    EXPECT_EQ(sent->inbox(0).name(), "inbox new");

    // Building the upload also writes to the store: the sent projects checked here are left with
    // edited_since 1, and the quiet one with 0 in place of no value. The message carries the same
    // 1.
    EXPECT_EQ(synced->edited_since(), 1);
    EXPECT_EQ(findProject(sent, "Synced")->editedsince(), 1);
    EXPECT_TRUE(quiet->hasValueAt(TODOList::edited_sinceAttribute));
    EXPECT_EQ(quiet->edited_since(), 0);
    EXPECT_EQ(local->edited_since(), 1);
    EXPECT_EQ(zero->edited_since(), 1);
    // Ids travel with the full-sync upload.
    EXPECT_EQ(findProject(sent, "Local")->idd(), -7);
}

TEST_F(ConverterBuildTest, ExportWithResetIdsClearsItemIdentityButKeepsProjectIdAndInbox)
{
    TODOList* p = project(QStringLiteral("Plan"), 55);
    p->setOwner(QStringLiteral("/api/v1/user/3/"));
    p->setCreatorUsername(QStringLiteral("ann"));
    p->setEdited_by(QStringLiteral("ann"));
    p->setVersionID(12);
    p->setBoxFolderID(QStringLiteral("box"));
    TODOItem* open = item(p, QStringLiteral("open"), 700, 4);
    open->setOwner(QStringLiteral("/api/v1/user/3/"));
    open->setOwnerUsername(QStringLiteral("ann"));
    open->setCompletedByUsername(QStringLiteral("bob"));
    open->setCopiedFromID(650);
    open->setVersionID(9);
    // State 2 is still exported and state 3 is not, so the file is expected to hold only "open"
    // and "trashed".
    item(p, QStringLiteral("trashed"), 701, 5, 2);
    item(p, QStringLiteral("deleted"), 702, 6, 3);
    item(nullptr, QStringLiteral("inbox"), 800, 8);
    save();

    const Alllists file = parse(converter.exportLists({p}));

    ASSERT_EQ(file->todolist_size(), 1);
    const Todolist::Wire& message = file->todolist(0);
    EXPECT_EQ(message.idd(), 55);
    EXPECT_EQ(itemNames(message), (QStringList{QStringLiteral("open"), QStringLiteral("trashed")}));
    for (const std::string* empty : {&message.owner(), &message.creatorusername(), &message.editedby(),
                                     &message.editedbydevice(), &message.resourceuri(), &message.boxfolderid()})
        EXPECT_EQ(*empty, "");
    // The cleared owner is present and empty rather than absent: owner() gives an empty string in
    // both cases, and only has_owner() tells them apart.
    EXPECT_TRUE(message.has_owner());
    EXPECT_EQ(message.versionid(), 0);
    for (const auto& i : message.todoitems()) {
        EXPECT_EQ(i.idd(), 0);
        EXPECT_EQ(i.serverid(), 0);
        EXPECT_TRUE(i.has_owner());
        EXPECT_EQ(i.owner(), "");
        EXPECT_EQ(i.ownerusername(), "");
        EXPECT_EQ(i.completedbyusername(), "");
        EXPECT_EQ(i.resourceuri(), "");
        EXPECT_EQ(i.versionid(), 0);
        // The id an item was copied from is not part of the reset. Only this item was given one,
        // hence the check on the name.
        if (i.name() == "open") {
            EXPECT_EQ(i.copiedfromid(), 650);
        }
    }
    // The inbox comes along although only the project was asked for, and its item keeps its
    // identity: server id 800, local id 8 and the resource address made from the server id.
    ASSERT_EQ(file->inbox_size(), 1);
    EXPECT_EQ(file->inbox(0).serverid(), 800);
    EXPECT_EQ(file->inbox(0).idd(), 8);
    EXPECT_EQ(file->inbox(0).resourceuri(), "/api/v1/item/800/");
}

TEST_F(ConverterBuildTest, PasswordTravelsOnlyToTheServer)
{
    TODOList* p = project(QStringLiteral("Secret"), -4);
    p->setPassword(QStringLiteral("hunter2"));
    save();

    const Alllists upload = parse(converter.makeUpdatedDataForTransfer());
    ASSERT_EQ(upload->todolist_size(), 1);
    EXPECT_EQ(upload->todolist(0).password(), "hunter2");

    const Alllists file = parse(converter.exportLists({p}));
    // The field must be absent, not merely empty, in every form built here other than the
    // full-sync upload: the export, the whole-store data and both calls for a single list.
    EXPECT_FALSE(file->todolist(0).has_password());
    EXPECT_FALSE(parse(converter.makeAllDataForTransfer())->todolist(0).has_password());
    EXPECT_FALSE(converter.makeDataForList(p, std::nullopt, false)->has_password());
    EXPECT_FALSE(converter.makeDataForList(p, true)->has_password());
}

TEST_F(ConverterBuildTest, ItemFieldsAndDates)
{
    TODOList* p = project(QStringLiteral("P"), 3);
    // The numbers go past 32 bits: 5000000123 and 4000000000 do not fit a signed 32-bit integer,
    // and the child id 4294967296 is 2 to the power of 32, which would turn into 0 if cut to 32
    // bits.
    TODOItem* dated = item(p, QStringLiteral("dated"), 5'000'000'123, 4'000'000'000);
    dated->setPrimitiveDueDate(utc(2040, 6, 1, 12, 30, 15));
    dated->setPrimitiveStartDate(utc(1960, 1, 1));
    dated->setCompletionDate(utc(2039, 1, 1));
    dated->setTimestamp(3'000'000'000);
    dated->setParentID(-5);
    dated->setChildID(4'294'967'296);
    dated->setAllDay(true);
    dated->setEdited_since(1);
    TODOItem* bare = item(p, QStringLiteral("bare"), 0, 1);
    save();
    const QString text = QStringLiteral("Caf\u00e9 \u2713 ") + QString::fromUcs4(U"\U0001D11E");
    dated->setName(text);
    // The texts are set after save, so the message has to take them from the object as it is now.
    // This one begins with half of a surrogate pair, which has no UTF-8 form of its own.
    dated->setDescriptionText(QString(QChar(0xd800)) + QStringLiteral("x"));

    // Given a list of items, the message holds them in that order, so index 0 is the dated one and
    // index 1 the bare one.
    const Todolist message = converter.makeDataForList(p, QList<TODOItem*>{dated, bare}, false);
    ASSERT_EQ(message->todoitems_size(), 2);
    const auto& d = message->todoitems(0);
    EXPECT_EQ(d.name(), text.toStdString());
    EXPECT_EQ(d.descriptiontext(), "\xef\xbf\xbdx"); // a lone surrogate becomes U+FFFD
    EXPECT_EQ(d.serverid(), 5'000'000'123);
    EXPECT_EQ(d.idd(), 4'000'000'000);
    EXPECT_EQ(d.duedate(), uint64_t(utc(2040, 6, 1, 12, 30, 15).toSecsSinceEpoch()));
    // The start of 1960 lies 315619200 seconds before 1970. The date field is unsigned and carries
    // this as a wrapped value, which the cast to int64_t turns back into -315619200.
    EXPECT_EQ(int64_t(d.startdate()), utc(1960, 1, 1).toSecsSinceEpoch());
    EXPECT_EQ(d.completiondate(), uint64_t(utc(2039, 1, 1).toSecsSinceEpoch()));
    EXPECT_EQ(d.timestamp(), 3'000'000'000u);
    EXPECT_EQ(d.parentid(), -5);
    EXPECT_EQ(d.childid(), 4'294'967'296);
    EXPECT_TRUE(d.allday());
    EXPECT_EQ(d.editedsince(), 1);
    EXPECT_EQ(d.resourceuri(), "/api/v1/item/5000000123/");
    EXPECT_EQ(d.editedbydevice(), Utils::getDeviceUID().toStdString());
    EXPECT_TRUE(d.sendstags());

    const auto& b = message->todoitems(1);
    // Due, start and until dates that were never set are left out, whereas the creation date is
    // written as 0 and the completion date and the texts are present too.
    EXPECT_FALSE(b.has_duedate());
    EXPECT_FALSE(b.has_startdate());
    EXPECT_FALSE(b.has_untildate());
    EXPECT_TRUE(b.has_creationdate());
    EXPECT_EQ(b.creationdate(), 0u);
    EXPECT_TRUE(b.has_completiondate());
    EXPECT_TRUE(b.has_name() && b.has_descriptiontext() && b.has_icon() && b.has_frequency());
    EXPECT_EQ(b.resourceuri(), "");
}

TEST_F(ConverterBuildTest, ProjectFieldsDatesAndEditor)
{
    TODOList* p = project(QStringLiteral("Dates"), 6'000'000'000);
    // This date is 0 seconds, which counts as no date for a project, so the field is left out.
    // Items differ: their creation date is written even when it is 0.
    p->setCreationDate(utc(1970, 1, 1));
    p->setStartDate(utc(2040, 2, 29, 23, 59, 59));
    p->setTimestamp(5'000'000'000);
    ListTag* tag = context->insert<ListTag>();
    tag->setName(QStringLiteral("archived"));
    p->addTagsObject(tag);
    save();

    const Todolist message = converter.makeDataForList(p, std::nullopt, false);
    EXPECT_EQ(message->idd(), 6'000'000'000);
    EXPECT_FALSE(message->has_creationdate());
    EXPECT_EQ(message->startdate(), uint64_t(utc(2040, 2, 29, 23, 59, 59).toSecsSinceEpoch()));
    EXPECT_FALSE(message->has_enddate());
    EXPECT_EQ(message->timestamp(), 5'000'000'000u);
    EXPECT_TRUE(message->has_owner());
    EXPECT_EQ(message->owner(), "");
    ASSERT_EQ(message->tags_size(), 1);
    EXPECT_EQ(message->tags(0), "archived");
    EXPECT_TRUE(message->sendstags());
    EXPECT_EQ(message->resourceuri(), "/api/v1/project/6000000000/");
    // An empty editor becomes this device, in the store and in the message.
    EXPECT_EQ(p->edited_by(), Utils::getDeviceUID());
    EXPECT_EQ(message->editedby(), Utils::getDeviceUID().toStdString());
    EXPECT_FALSE(message->has_deleted() || message->has_lazyfetch() || message->has_ownerscountcache());
}

TEST_F(ConverterBuildTest, WithoutDataModelEveryEnvelopeIsEmpty)
{
    project(QStringLiteral("P"), -1);
    save();
    converter.setDatamodel(nullptr);
    // An envelope with no fields set also encodes to no bytes, so whoever parses this result gets
    // a valid envelope with nothing in it.
    EXPECT_TRUE(converter.makeUpdatedDataForTransfer().isEmpty());
    EXPECT_TRUE(converter.makeAllDataForTransfer().isEmpty());

    // A document that went away counts as none.
    converter.setDatamodel(document.get());
    // The converter does not keep the document alive. Once the document is destroyed, datamodel()
    // gives null and the upload comes out as empty as with no data model set.
    document.reset();
    EXPECT_EQ(converter.datamodel(), nullptr);
    EXPECT_TRUE(converter.makeUpdatedDataForTransfer().isEmpty());
}

// The envelope is written field by field without message objects: whatever the texts' lengths
// (a length that takes one byte, two, or four) and signs of numbers, its bytes must be exactly
// what the generated classes write for the same message, so that every peer reads them alike.
TEST_F(ConverterBuildTest, EnvelopeBytesAreTheGeneratedClassesEncoding)
{
    TODOList* p = project(QStringLiteral("Lengths \u00e9\u2713"), -4);
    p->setPassword(QStringLiteral("pw"));
    p->setIndex(-3);
    ListTag* listTag = context->insert<ListTag>();
    listTag->setName(QStringLiteral("tag"));
    p->addTagsObject(listTag);
    // Lengths are written seven bits to a byte, so four bytes start at 2097152, which 3000000
    // letters exceed.
    const QString huge(3'000'000, QLatin1Char('x')); // its item and its project take four-byte lengths
    // The other lengths: "short" is 5 bytes long and its length takes one byte, 100 times U+00E9
    // is 200 bytes and takes two, and 6000 times U+263A is 18000 bytes, above the 16383 that two
    // can hold, and takes three.
    const struct
    {
        QString name;
        QString notes;
    } texts[] = {
        {QStringLiteral("short"), QString()},
        {QString(50, QLatin1Char('a')), QString(6000, QChar(0x263a))}, // UTF-8 shorter than reserved for
        {QString(100, QChar(0x00e9)), QString(QChar(0xdc00))},          // two-byte letters; a lone surrogate
        {QStringLiteral("huge"), huge},
    };
    qint64 serverID = 100;
    for (const auto& text : texts) {
        TODOItem* i = item(p, text.name, serverID, serverID - 200);
        ++serverID;
        i->setDescriptionText(text.notes);
        i->setParentID(-5);
        i->setIndex(-1);
        // These items have positive server ids, so without this mark the full-sync upload would
        // leave them out and fall short of the four items expected in each envelope.
        i->setEdited_since(1);
        i->setPrimitiveDueDate(utc(1960, 1, 1));
        ItemTag* itemTag = context->insert<ItemTag>();
        itemTag->setName(text.name);
        i->addTagsObject(itemTag);
    }
    item(nullptr, QStringLiteral("inbox"), 0, -9)->setEdited_since(1);
    save();

    const struct
    {
        const char* name;
        QByteArray bytes;
    } envelopes[] = {
        {"whole store", converter.makeAllDataForTransfer()},
        {"export", converter.exportLists({p})},
        {"full-sync upload", converter.makeUpdatedDataForTransfer()},
    };
    for (const auto& envelope : envelopes) {
        SCOPED_TRACE(envelope.name);
        quexel::transfer::Alllists parsed;
        ASSERT_TRUE(parsed.ParseFromArray(envelope.bytes.constData(), int(envelope.bytes.size())));
        ASSERT_EQ(parsed.todolist_size(), 1);
        ASSERT_EQ(parsed.todolist(0).todoitems_size(), 4);
        EXPECT_EQ(parsed.inbox_size(), 1);
        const auto& items = parsed.todolist(0).todoitems();
        // The order of the items is not fixed, so the long text is looked for in all of them.
        EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                                [&huge](const auto& i) { return i.descriptiontext() == huge.toStdString(); }));
        // Parsing accepts fields in any order and numbers in longer forms than needed. Writing the
        // parsed message again gives the generated form, so either would show as a difference.
        // EXPECT_TRUE on the comparison keeps megabytes of text out of a failure report.
        EXPECT_TRUE(parsed.SerializeAsString() == envelope.bytes.toStdString());
    }
}

// A store whose project and items hold every value the envelope carries, in every shape (texts
// beyond ASCII and a lone surrogate, negative and 64-bit numbers, dates before 1970 and none),
// gives the envelopes recorded in data/every-field-envelope.txt, field for field: peers read
// these bytes, so a change to how they are written must leave them as they are. A project's items
// are listed by server id and name there, as the store keeps no order of them, and this device's
// identifier as <device>. On a difference, the envelopes built are left in the test artifacts.
TEST_F(ConverterBuildTest, EveryFieldIsWrittenAsRecorded)
{
    TODOList* p = project(QStringLiteral("Every field \u00e9"), 6'000'000'001, 1);
    p->setIndex(-2);
    p->setCenterX(40);
    p->setCenterY(-7);
    // The four quadrant texts differ from each other, and so do the four colours, so that two
    // fields swapped on writing would show in the recorded text.
    p->setTextFirstQuadrant(QStringLiteral("Do"));
    p->setTextSecondQuadrant(QStringLiteral("Plan"));
    p->setTextThirdQuadrant(QStringLiteral("Delegate"));
    p->setTextFourthQuadrant(QStringLiteral("Drop \u2713"));
    p->setColorFirstQuadrant(QStringLiteral("{0.9, 0.3, 0.3, 1}"));
    p->setColorSecondQuadrant(QStringLiteral("{0.1, 0.2, 0.3, 1}"));
    p->setColorThirdQuadrant(QStringLiteral("{0, 0, 0, 1}"));
    p->setColorFourthQuadrant(QStringLiteral("{1, 1, 1, 0.5}"));
    p->setQx_notes(QStringLiteral("Project notes"));
    p->setOwner(QStringLiteral("/api/v1/user/2/"));
    p->setCreatorUsername(QStringLiteral("ann@example.com"));
    p->setEdited_by(QStringLiteral("/api/v1/user/3/"));
    p->setCreationDate(utc(2018, 1, 1, 8));
    p->setStartDate(utc(1960, 5, 4));
    p->setEndDate(utc(2041, 12, 31, 23, 59, 59));
    p->setTemplateCreationDate(1'514'808'000.75);
    p->setAccountURI(QStringLiteral("/api/v1/account/9/"));
    p->setLastItemIndex(12);
    p->setEdited_since(1);
    p->setTimestamp(5'000'000'000);
    p->setRequestedTime(1'514'808'001);
    p->setVersionID(8);
    p->setBoxFolderID(QStringLiteral("box-p"));
    p->setPassword(QStringLiteral("secret"));
    ListTag* listTag = context->insert<ListTag>();
    listTag->setName(QStringLiteral("archived"));
    p->addTagsObject(listTag);

    TODOItem* full = item(p, QStringLiteral("Caf\u00e9 \u2713 ") + QString::fromUcs4(U"\U0001D11E"), 5'000'000'123,
                          -4'000'000'000, 1);
    // The lone surrogate becomes three bytes, the x is one and the 70 symbols take 210. That makes
    // 214 bytes from 72 characters, and the length written must be the one in bytes.
    full->setDescriptionText(QString(QChar(0xd800)) + QStringLiteral("x") + QString(70, QChar(0x263a)));
    full->setQuadrant(2);
    full->setIndex(-3);
    full->setIcon(QStringLiteral("icon_star"));
    full->setCompletionPercentage(100);
    full->setCompletionDate(utc(2039, 2, 1));
    full->setCreationDate(utc(2039, 1, 1, 6));
    full->setPrimitiveStartDate(utc(1960, 1, 1));
    full->setPrimitiveDueDate(utc(2040, 6, 1, 12, 30, 15));
    full->setAllDay(true);
    full->setFrequency(QStringLiteral("Weekly"));
    full->setUntilDate(utc(2041, 1, 1));
    full->setChildID(4'294'967'296);
    full->setParentID(-5);
    full->setCopiedFromID(9);
    full->setEffort(3);
    full->setEstimatedEffort(5);
    full->setRealizedEffort(-6);
    full->setOwner(QStringLiteral("/api/v1/user/2/"));
    full->setOwnerUsername(QStringLiteral("ann@example.com"));
    full->setCreatorUsername(QStringLiteral("bo@example.com"));
    full->setEditedByUsername(QStringLiteral("cy@example.com"));
    full->setCompletedByUsername(QStringLiteral("di@example.com"));
    full->setMacResourceURL(QStringLiteral("https://example.com/a?b=c"));
    full->setEdited_since(1);
    full->setTimestamp(3'000'000'000);
    full->setRequestedTime(1'514'808'002);
    full->setVersionID(77);
    full->setEdited_by(QStringLiteral("/api/v1/user/4/"));
    full->setBoxFolderID(QStringLiteral("box-i"));
    full->setStatus(QStringLiteral("waiting"));
    ItemTag* itemTag = context->insert<ItemTag>();
    itemTag->setName(QStringLiteral("errand"));
    full->addTagsObject(itemTag);
    TODOItem* bare = item(p, QStringLiteral("bare"), 0, 1);
    // Apart from this mark and its ids the item is left as made, so the recorded text also shows
    // how unset fields are written.
    bare->setEdited_since(1);
    TODOItem* inbox = item(nullptr, QStringLiteral("inbox \u00fc"), 7, 2);
    // With server id 7 the inbox item would not count as unsent; the mark gets it into the upload.
    inbox->setEdited_since(1);
    save();

    const struct
    {
        const char* name;
        QByteArray bytes;
    } envelopes[] = {
        {"whole store", converter.makeAllDataForTransfer()},
        {"export", converter.exportLists({p})},
        {"full-sync upload", converter.makeUpdatedDataForTransfer()},
    };
    std::string built;
    for (const auto& envelope : envelopes) {
        quexel::transfer::Alllists parsed;
        ASSERT_TRUE(parsed.ParseFromArray(envelope.bytes.constData(), int(envelope.bytes.size()))) << envelope.name;
        // The fields in the order and encoding the generated classes give them.
        EXPECT_TRUE(parsed.SerializeAsString() == envelope.bytes.toStdString()) << envelope.name;
        // Sorting has to follow the byte comparison above, because the bytes have the items in the
        // order they were written.
        for (auto& project : *parsed.mutable_todolist())
            std::sort(project.mutable_todoitems()->begin(), project.mutable_todoitems()->end(),
                      [](const auto& a, const auto& b) {
                          return std::pair(a.serverid(), a.name()) < std::pair(b.serverid(), b.name());
                      });
        std::string text;
        google::protobuf::TextFormat::PrintToString(parsed, &text);
        built += std::string("# ") + envelope.name + "\n" + text;
    }
    const std::string device = Utils::getDeviceUID().toStdString();
    // An empty identifier would be found at every position and the loop would never end, hence the
    // check. Each search goes on from the place of the last replacement.
    for (size_t at = built.find(device); !device.empty() && at != std::string::npos; at = built.find(device, at))
        built.replace(at, device.size(), "<device>");

    QFile recorded(testsupport::sourceDirectory() + QStringLiteral("/tests/exchange/data/every-field-envelope.txt"));
    // The file is opened without text conversion, so its line endings count in the comparison.
    ASSERT_TRUE(recorded.open(QIODevice::ReadOnly)) << recorded.fileName().toStdString();
    const std::string expected = recorded.readAll().toStdString();
    // A plain comparison in place of EXPECT_EQ keeps three whole envelopes out of the report,
    // which names the file to look at instead.
    if (built != expected) {
        QDir().mkpath(testsupport::artifactsDirectory());
        QFile out(testsupport::artifactsDirectory() + QStringLiteral("/every-field-envelope.txt"));
        // If the file cannot be opened for writing, the test still fails below. FAIL returns from
        // the test, and the file is flushed and closed as it goes out of scope.
        if (out.open(QIODevice::WriteOnly))
            out.write(built.data(), qint64(built.size()));
        FAIL() << "the envelopes differ from the recorded ones; built: " << out.fileName().toStdString();
    }
}
