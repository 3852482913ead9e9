// A polled page merged into the store: every reply object reaches its live item through the item
// merge rules, whatever the objects before it in the page held.
#include "SyncFixture.h"

#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/TagManager.h"
#include "sync/ItemPageMerge.h"

#include <algorithm>

namespace {

// The local start and due dates lie an hour apart and differ from the 1700000000 and 1700003600
// that a full reply object carries, so a date check tells a value kept from the store from one
// taken from the page.
constexpr qint64 kLocalStart = 1600000000;
constexpr qint64 kLocalDue = 1600003600;
// This stamp lies between the 50 of the older reminder in case 107 and the 200 that a full object
// sends. With the same reminder id, 200 replaces it and 50 does not.
constexpr qint64 kLocalReminderStamp = 100;

// Both the local item and its reply object take the reminder id from here, so the merge meets the
// same reminder on both sides: item 101 gives 1001. Case 109 steps out of this scheme with id 5109
// to force a replacement.
qint64 reminderIDOf(qint64 serverID)
{
    return 900 + serverID;
}

// The local file and the first file of the reply share this id, while the second reply file adds
// 50 to it: item 101 gives 901 and 951. Server ids used in one page must therefore not lie exactly
// 50 apart, or two items would claim the same file id.
qint64 fileIDOf(qint64 serverID)
{
    return 800 + serverID;
}

// The list is taken by value, so sorting leaves the caller's list as it was. Tag names are
// compared through this because their order is not part of what the tests check.
QStringList sorted(QStringList names)
{
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// Builds the two sides of a merge with matching ids: addLocalItem puts an item into the store, and
// fullObject gives the server's version of it. The values differ wherever a test must tell which
// side won. A test makes its local items first, shapes the reply objects, merges them as one page
// and then reads the live items back by server id.
class PageMergeTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        goOnline();
        // Local items and full objects both sit in Home, so the project changes only where a test
        // sends Work instead.
        home = addProject(QStringLiteral("Home"));
        work = addProject(QStringLiteral("Work"));
    }

    QJsonArray projectOf(const TODOList* project) const
    {
        return QJsonArray{fakeserver::FakeSyncServer::projectUri(project->id_())};
    }

    // A synced item of Home with a value in every field a reply can touch, one tag, one reminder
    // and one file.
    TODOItem* addLocalItem(qint64 serverID)
    {
        // The block below fills this pointer through its reference capture, so it has to have run
        // by the time the item is returned.
        TODOItem* item = nullptr;
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            item = document->newItemForProject(home, QStringLiteral("local %1").arg(serverID));
            item->setServerID(serverID);
            // This equals the idd of a full object. The final check for 7 thus holds whether the
            // reply sends the key or, as in case 102, leaves it out and the item keeps its own.
            item->setId_(7);
            // Version 1 and timestamp 1000 are below the 2 and 2000 of the reply, which makes the
            // reply the newer side.
            item->setVersionID(1);
            item->setTimestamp(1000);
            item->setEdited_since(0);
            // Three outcomes stay distinct: 2 means the local quadrant was kept, 3 that the
            // reply's was taken, and 0 that a new item got no quadrant from the reply.
            item->setQuadrant(2);
            item->setDescriptionText(QStringLiteral("local notes"));
            // No reply object has a rich text, so this value is here to be cleared: the test
            // expects the attribute to hold nothing after each merge.
            item->setDescriptionRichText(QStringLiteral("<p>local notes</p>"));
            item->setStartDate(QDateTime::fromSecsSinceEpoch(kLocalStart, Qt::UTC));
            item->setDueDate(QDateTime::fromSecsSinceEpoch(kLocalDue, Qt::UTC));
            // The reply's tags are home and work, so finding this name after the merge means that
            // the item's own tags were kept, as case 106 expects.
            item->addTagsObject(TagManager::sharedInstance().getItemTagForName(QStringLiteral("local"), context));
            auto* reminder = context->insert<ItemReminder>();
            reminder->setIdentifier(reminderIDOf(serverID));
            reminder->setTimestamp(kLocalReminderStamp);
            reminder->setEdited_since(0);
            reminder->setReminder_date(QDateTime::fromSecsSinceEpoch(kLocalStart, Qt::UTC));
            item->setReminder(reminder);
            auto* file = context->insert<ItemFile>();
            file->setIdd(fileIDOf(serverID));
            file->setFilename(QStringLiteral("local.txt"));
            // The link is set from the file's side; the test later reads it from the other end,
            // through the item's files.
            file->setItem(item);
        });
        return item;
    }

    // A reply object with a value for every field, in Home.
    QJsonObject fullObject(qint64 serverID) const
    {
        // Apart from the idd, the project, the reminder id and the first file id, which match the
        // local item on purpose, the values differ from those of addLocalItem. A field added to
        // one of the two needs a differing value in the other, or a merge that skips it would go
        // unnoticed.
        return QJsonObject{
            {"id", serverID},
            {"idd", 7},
            {"version_id", 2},
            {"timestamp", 2000},
            {"name", QStringLiteral("server %1").arg(serverID)},
            {"descriptionText", "server notes"},
            {"quadrant", 3},
            {"state", 0},
            {"editedByDevice", "another-device"},
            {"startDate", 1700000000},
            {"dueDate", 1700003600},
            {"tags", QJsonArray{QJsonObject{{"name", "home"}}, QJsonObject{{"name", "work"}}}},
            {"reminder", QJsonObject{{"id", reminderIDOf(serverID)}, {"timestamp", 200}, {"enabled", true},
                                     {"reminder_date", 1700000000}}},
            {"files", QJsonArray{QJsonObject{{"id", fileIDOf(serverID)}, {"filename", "server.txt"}},
                                 QJsonObject{{"id", fileIDOf(serverID) + 50}, {"filename", "added.txt"}}}},
            {"projects", projectOf(home)},
        };
    }

    TODOList* home = nullptr;
    TODOList* work = nullptr;
};

// Each object follows one that gave a value to every field, so a value the page's earlier objects
// left behind would show. The expected values are those the merge rules gave when each object was
// read into an item of its own.
TEST_F(PageMergeTest, EachObjectOfAPageReachesItsLiveItemByTheMergeRules)
{
    struct Expected
    {
        bool present = true;
        QString name;
        QString notes; // null: none
        std::optional<qint64> start, due;
        int quadrant = 0;
        int state = 0;
        QStringList tags;
        std::optional<qint64> reminderStamp; // nothing: no reminder
        QList<qint64> files;
        QString project; // null: the inbox
    };
    struct Case
    {
        const char* name;
        qint64 serverID;
        bool local; // the store holds the item before the page
        // Receives a copy of the full object and returns what the page will carry, so each case
        // states just its difference from a full reply.
        std::function<QJsonObject(QJsonObject full)> shape;
        // Runs on the local item before the page is merged, and only for cases that have one; it
        // may be left empty.
        std::function<void(TODOItem* local)> arrange;
        Expected expected;
    };
    const auto without = [](QJsonObject object, std::initializer_list<const char*> keys) {
        for (const char* key : keys)
            object.remove(QLatin1String(key));
        return object;
    };
    // Inserting under a key that is already there replaces its value, so a state of 3 takes the
    // place of the full object's 0.
    const auto with = [](QJsonObject object, std::initializer_list<std::pair<const char*, QJsonValue>> values) {
        for (const auto& [key, value] : values)
            object.insert(QLatin1String(key), value);
        return object;
    };
    const QString workName = QStringLiteral("Work");
    const QString homeName = QStringLiteral("Home");
    // The rows go into the page in this order. In row 105 the start 1700007200 is later than the
    // due date 1700003600, so the expected start is 1700003600 - 3600 = 1700000000. Rows 112 to
    // 114 have no local item: the first two must be created, while the third, with state 3, must
    // not.
    const Case cases[] = {
        {"every field sent", 101, true, [](QJsonObject full) { return full; }, {},
         {true, "server 101", "server notes", 1700000000, 1700003600, 3, 0, {"home", "work"}, 200,
          {fileIDOf(101), fileIDOf(101) + 50}, homeName}},
        {"missing keys clear what they hold; the quadrant, the local id and the reminder stay", 102, true,
         [&](QJsonObject full) {
             // The name, version, timestamp, device and project are still sent. What is left out
             // falls into two groups: text, dates, tags and files end empty, while quadrant 2, id
             // 7 and the reminder stamped 100 survive.
             return without(full, {"idd", "descriptionText", "quadrant", "state", "startDate", "dueDate", "tags",
                                   "reminder", "files"});
         },
         {},
         {true, "server 102", QString(), std::nullopt, std::nullopt, 2, 0, {}, kLocalReminderStamp, {}, homeName}},
        {"nulls clear as missing keys do", 103, true,
         [&](QJsonObject full) {
             // The idd and the state are still sent with their values here, unlike in the case
             // before, where those keys are missing.
             return with(full, {{"descriptionText", QJsonValue::Null},
                                {"quadrant", QJsonValue::Null},
                                {"startDate", QJsonValue::Null},
                                {"dueDate", QJsonValue::Null},
                                {"tags", QJsonValue::Null},
                                {"reminder", QJsonValue::Null},
                                {"files", QJsonValue::Null}});
         },
         {},
         {true, "server 103", QString(), std::nullopt, std::nullopt, 2, 0, {}, kLocalReminderStamp, {}, homeName}},
        {"dates before 1970 are dropped", 104, true,
         [&](QJsonObject full) { return with(full, {{"startDate", -90000}, {"dueDate", -86400}}); }, {},
         {true, "server 104", "server notes", std::nullopt, std::nullopt, 3, 0, {"home", "work"}, 200,
          {fileIDOf(104), fileIDOf(104) + 50}, homeName}},
        {"a start after the due date moves to an hour before it", 105, true,
         [&](QJsonObject full) { return with(full, {{"startDate", 1700007200}, {"dueDate", 1700003600}}); }, {},
         {true, "server 105", "server notes", 1700000000, 1700003600, 3, 0, {"home", "work"}, 200,
          {fileIDOf(105), fileIDOf(105) + 50}, homeName}},
        {"queued tag changes keep the item's tags", 106, true, [](QJsonObject full) { return full; },
         [](TODOItem* local) { local->setQueuedTagChanges(QStringLiteral("[{\"add\":\"urgent\"}]")); },
         {true, "server 106", "server notes", 1700000000, 1700003600, 3, 0, {"local"}, 200,
          {fileIDOf(106), fileIDOf(106) + 50}, homeName}},
        {"an older reminder leaves the item's as it is", 107, true,
         [&](QJsonObject full) {
             // The id matches the local reminder's, so the stamps decide: 50 is below 100, and the
             // local one stays.
             return with(full, {{"reminder", QJsonObject{{"id", reminderIDOf(107)}, {"timestamp", 50}}}});
         },
         {},
         {true, "server 107", "server notes", 1700000000, 1700003600, 3, 0, {"home", "work"}, kLocalReminderStamp,
          {fileIDOf(107), fileIDOf(107) + 50}, homeName}},
        {"a reminder edited here is kept", 108, true, [](QJsonObject full) { return full; },
         [](TODOItem* local) { local->reminder()->setEdited_since(1); },
         {true, "server 108", "server notes", 1700000000, 1700003600, 3, 0, {"home", "work"}, kLocalReminderStamp,
          {fileIDOf(108), fileIDOf(108) + 50}, homeName}},
        {"a reminder of another id takes the place of the item's", 109, true,
         [&](QJsonObject full) {
             // The local reminder of this item has id 1009, so 5109 is a different reminder, and
             // the expected stamp of 300 can come only from it.
             return with(full, {{"reminder", QJsonObject{{"id", 5109}, {"timestamp", 300}, {"reminder_date", 1700000000}}}});
         },
         {},
         {true, "server 109", "server notes", 1700000000, 1700003600, 3, 0, {"home", "work"}, 300,
          {fileIDOf(109), fileIDOf(109) + 50}, homeName}},
        {"a move to another project", 110, true,
         [&](QJsonObject full) { return with(full, {{"projects", projectOf(work)}}); }, {},
         {true, "server 110", "server notes", 1700000000, 1700003600, 3, 0, {"home", "work"}, 200,
          {fileIDOf(110), fileIDOf(110) + 50}, workName}},
        {"an item deleted on the server", 111, true, [&](QJsonObject full) { return with(full, {{"state", 3}}); }, {},
         {true, "server 111", "server notes", 1700000000, 1700003600, 3, 3, {"home", "work"}, 200,
          {fileIDOf(111), fileIDOf(111) + 50}, homeName}},
        {"an unknown item is made", 112, false, [](QJsonObject full) { return full; }, {},
         {true, "server 112", "server notes", 1700000000, 1700003600, 3, 0, {"home", "work"}, 200,
          {fileIDOf(112), fileIDOf(112) + 50}, homeName}},
        {"an unknown item sent with few keys is made in the first quadrant", 113, false,
         [&](QJsonObject full) { return without(full, {"descriptionText", "quadrant", "startDate", "dueDate", "tags",
                                                       "reminder", "files"}); },
         {},
         {true, "server 113", QString(), std::nullopt, std::nullopt, 0, 0, {}, std::nullopt, {}, homeName}},
        {"a text of the same length as the one before, and not plain ASCII, is taken as sent", 115, true,
         [&](QJsonObject full) { return with(full, {{"descriptionText", QStringLiteral("s\u00e9rver notes")}}); }, {},
         {true, "server 115", QStringLiteral("s\u00e9rver notes"), 1700000000, 1700003600, 3, 0, {"home", "work"}, 200,
          {fileIDOf(115), fileIDOf(115) + 50}, homeName}},
        {"an unknown item deleted on the server is not made", 114, false,
         [&](QJsonObject full) { return with(full, {{"state", 3}}); }, {},
         {false, QString(), QString(), std::nullopt, std::nullopt, 0, 0, {}, std::nullopt, {}, QString()}},
    };

    QJsonArray objects;
    for (const Case& c : cases) {
        if (c.local) {
            TODOItem* local = addLocalItem(c.serverID);
            // Calling an empty std::function throws, so cases without an arrange step are passed
            // over.
            if (c.arrange)
                rest->processPendingChangesDisablingRegistrationWithBlock([&] { c.arrange(local); });
        }
        // Every object follows one with every field, with tags, a reminder and files of its own.
        objects.append(fullObject(c.serverID + 1000));
        // The 15 cases make a page of 30 objects: 1101, 101, 1102, 102 and so on. The items
        // numbered above 1000 are not put into the store beforehand.
        objects.append(c.shape(fullObject(c.serverID)));
    }
    const PollingStream::Page page =
        ItemPageMerge(*rest, loop->mergeRules()).merge({{"objects", objects}}, false);
    EXPECT_EQ(page.objectCount, objects.size());
    // An object counts as taken even when no item comes of it: the deleted, unknown item 114 is
    // included in this number.
    EXPECT_EQ(page.takenCount, objects.size());

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TODOItem* item = TODOItem::findWithID(c.serverID, context);
        // This has to be an ASSERT, since the checks below dereference the item. It ends the whole
        // test, so the cases after a failing one are not looked at.
        ASSERT_EQ(item != nullptr, c.expected.present);
        if (!item)
            continue;
        const Expected& e = c.expected;
        EXPECT_EQ(item->name(), e.name);
        EXPECT_EQ(item->descriptionText(), e.notes);
        // QString compares a null string equal to an empty one, so the line above alone would
        // accept empty notes where none are expected.
        EXPECT_EQ(item->descriptionText().isNull(), e.notes.isNull());
        EXPECT_FALSE(item->hasValueAt(TODOItem::descriptionRichTextAttribute)) << "the server sends no rich text";
        // Asks first whether the attribute holds a value, so that a missing date becomes nullopt
        // and cannot be mistaken for a real number of seconds.
        const auto seconds = [item](int attribute) -> std::optional<qint64> {
            return item->hasValueAt(attribute) ? std::optional(item->dateAt(attribute).toSecsSinceEpoch()) : std::nullopt;
        };
        EXPECT_EQ(seconds(TODOItem::startDateAttribute), e.start);
        EXPECT_EQ(seconds(TODOItem::dueDateAttribute), e.due);
        EXPECT_EQ(item->quadrant(), e.quadrant);
        EXPECT_EQ(item->state(), e.state);
        EXPECT_EQ(item->id_(), 7);
        EXPECT_EQ(item->versionID(), 2);
        // Taking the server's values must not mark the item as edited here.
        EXPECT_EQ(item->edited_since(), 0);
        EXPECT_EQ(item->editedByDevice(), QStringLiteral("another-device"));
        EXPECT_EQ(sorted(item->getTagNames()), sorted(e.tags));
        ASSERT_EQ(item->reminder() != nullptr, e.reminderStamp.has_value());
        if (item->reminder()) {
            EXPECT_EQ(item->reminder()->timestamp(), *e.reminderStamp);
        }
        QList<qint64> files;
        for (const ItemFile* file : item->files())
            files.append(file->idd());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, e.files);
        EXPECT_EQ(item->list() ? item->list()->name() : QString(), e.project);
    }
}

// A value equal to the live one is not set: a page sent again changes nothing to save or announce.
TEST_F(PageMergeTest, APageSentAgainChangesNothing)
{
    QJsonArray objects;
    // With the items already in the store, the first merge updates them and the second finds
    // nothing left to do.
    for (const qint64 id : {201, 202, 203, 204}) {
        addLocalItem(id);
        objects.append(fullObject(id));
    }
    // Without the quadrant and the local id, which the item keeps.
    objects.append(QJsonObject{{"id", 205}, {"version_id", 2}, {"name", "few keys"}, {"projects", projectOf(work)}});
    addLocalItem(205);
    const QJsonObject reply{{"objects", objects}};
    ItemPageMerge(*rest, loop->mergeRules()).merge(reply, false);
    // Saving the first merge gives a clean starting point. Without it, the final hasChanges check
    // would see the changes of the first merge and fail whatever the second one did.
    ASSERT_TRUE(context->save());
    ASSERT_FALSE(context->hasChanges());

    int announced = 0;
    // Connected only after the first merge and the save, so the counter covers the second merge
    // alone.
    QObject::connect(context, &ObjectContext::objectsDidChange, context,
                     [&](const ObjectChanges& changes) { announced += int(changes.updated.size() + changes.inserted.size()); });
    const PollingStream::Page again = ItemPageMerge(*rest, loop->mergeRules()).merge(reply, false);
    // The objects still count as taken although none of them changes anything, so an unchanged
    // object is not reported as refused.
    EXPECT_EQ(again.takenCount, objects.size());
    EXPECT_FALSE(context->hasChanges());
    EXPECT_EQ(announced, 0);
}
