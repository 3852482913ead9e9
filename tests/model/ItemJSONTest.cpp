// The three JSON forms of an item.
#include "MapperTestFixture.h"

#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"

namespace {

// Fixed in UTC, so the results do not depend on the zone of the machine. As seconds since 1970 it
// is 1514808000, the number used in the replies below.
const QDateTime kNoon2018 = QDateTime(QDate(2018, 1, 1), QTime(12, 0), Qt::UTC);

// Takes its own copy because sort() works in place. Sorting both sides makes the comparison ignore
// order, while a missing, extra or doubled key still fails it.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

class ItemJSONTest : public MapperTestFixture
{
protected:
    // An item of project 42 with every stored value set, tags, a file, a reminder and a follower.
    TODOItem* fullItem()
    {
        // The loop walks the entity's own attribute list, so an attribute added to the model is
        // filled here too. If a mapping then writes it, the exact key lists below fail until they
        // name it.
        auto* item = scratch->insert<TODOItem>();
        for (const AttributeDescription& attribute : item->entity().attributes()) {
            switch (attribute.type) {
            case AttributeType::String:
                item->setValue(attribute.name, QStringLiteral("x"));
                break;
            case AttributeType::Date:
                item->setValue(attribute.name, kNoon2018);
                break;
            case AttributeType::Boolean:
                item->setValue(attribute.name, true);
                break;
            // The remaining types all take the number 3.
            default:
                item->setValue(attribute.name, 3);
                break;
            }
        }
        // Relationships are not among the attributes, so the loop does not reach them. The list
        // has to be linked by hand for the projects key to be written.
        auto* project = scratch->insert<TODOList>();
        project->setId_(42);
        item->setList(project);
        auto* tag = scratch->insert<ItemTag>();
        tag->setName(QStringLiteral("work"));
        item->addTagsObject(tag);
        auto* file = scratch->insert<ItemFile>();
        file->setIdd(7);
        file->setItem(item);
        auto* reminder = scratch->insert<ItemReminder>();
        reminder->setIdentifier(9);
        item->setReminder(reminder);
        // Followers are plain User values wrapped in a QVariant, unlike tags, files and the
        // reminder, which are rows of the context.
        User follower;
        follower.username = QStringLiteral("ann@example.com");
        item->setFollowers({QVariant::fromValue(follower)});
        return item;
    }
};

// Works from an item that has everything, so a key can be absent just because the mapping leaves
// it out. Tags, files, the reminder, followers and the two effort estimates are set on the item
// and still must not appear.
TEST_F(ItemJSONTest, WriteFormHasExactlyTheServerKeys)
{
    const QStringList expected{
        "id",        "idd",          "requested_time", "owner_username", "projects",    "version_id",
        "name",      "quadrant",     "index",          "icon",           "state",       "completionPercentage",
        "effort",    "frequency",    "allDay",         "macResourceURL", "completed_by_username",
        "creationDate", "completionDate", "startDate", "dueDate",        "untilDate",   "descriptionText",
        "childID",   "parentID",     "edited_by",      "editedByDevice", "copiedFromID"};
    EXPECT_EQ(sortedKeys(ObjectMapper::write(*fullItem(), TODOItem::defaultInverseMapping())), sorted(expected));
}

// Against the form for the server, this one adds tags, estimatedEffort, realizedEffort,
// creator_username and delegated_by_username. It drops descriptionText, childID, parentID,
// edited_by, editedByDevice and copiedFromID.
TEST_F(ItemJSONTest, WebAppsFormHasExactlyItsKeysWithTagsAsObjects)
{
    const QStringList expected{
        "id",        "idd",          "requested_time", "owner_username", "projects",    "version_id",
        "name",      "quadrant",     "index",          "icon",           "state",       "completionPercentage",
        "effort",    "frequency",    "allDay",         "macResourceURL", "completed_by_username",
        "estimatedEffort", "realizedEffort", "creator_username", "delegated_by_username",
        "creationDate", "completionDate", "startDate", "dueDate",        "untilDate",   "tags"};
    const QJsonObject written = ObjectMapper::write(*fullItem(), TODOItem::embeddedInverseMapping());
    EXPECT_EQ(sortedKeys(written), sorted(expected));
    EXPECT_EQ(written.value(QStringLiteral("tags")).toArray(), (QJsonArray{QJsonObject{{"name", "work"}}}));
}

// Asks the mapping itself for its keys, without reading a reply. The list is wider than either
// written form: followers, files, reminder and the last_ keys are read but not sent.
TEST_F(ItemJSONTest, ReadFormDeclaresEveryServerKey)
{
    const QStringList expected{
        "id", "idd", "requested_time", "owner_username", "projects", "version_id", "name", "quadrant", "index", "icon",
        "state", "completionPercentage", "effort", "frequency", "allDay", "macResourceURL", "completed_by_username",
        "creationDate", "completionDate", "startDate", "dueDate", "untilDate", "descriptionText", "childID",
        "parentID", "edited_by", "editedByDevice", "copiedFromID", "estimatedEffort", "realizedEffort",
        "creator_username", "delegated_by_username", "edited_by_username", "last_comment_id", "last_read",
        "last_attention", "edited_since", "timestamp", "owner", "following", "delegationTimestamp",
        "lastModifiedTimestamp", "followers", "tags", "files", "reminder"};
    EXPECT_EQ(sorted(TODOItem::defaultMapping().keyPaths()), sorted(expected));
    // The primary key is named by the attribute, not by the JSON key: "id" in a reply fills
    // serverID, and a later reply with the same id updates the same row. Many tests below rely on
    // this.
    EXPECT_EQ(TODOItem::defaultMapping().primaryKey(), QStringLiteral("serverID"));
}

TEST_F(ItemJSONTest, IdAndProjectsAreWrittenOnlyWhenPresent)
{
    auto* item = scratch->insert<TODOItem>();
    // This local number is written as "idd". It must not be mistaken for the server's "id", which
    // stays out while the item has no server ID.
    item->setId_(11);
    QJsonObject written = ObjectMapper::write(*item, TODOItem::defaultInverseMapping());
    EXPECT_FALSE(written.contains(QStringLiteral("id")));
    EXPECT_FALSE(written.contains(QStringLiteral("projects"))); // an inbox item
    EXPECT_FALSE(written.contains(QStringLiteral("dueDate")));

    // A stored 0 counts as present. The key depends on whether a value is held, not on whether it
    // is nonzero, so "id" is now written as 0.
    item->setServerID(0);
    auto* project = scratch->insert<TODOList>();
    project->setId_(42);
    item->setList(project);
    written = ObjectMapper::write(*item, TODOItem::defaultInverseMapping());
    EXPECT_EQ(written.value(QStringLiteral("id")), QJsonValue(0));
    EXPECT_EQ(written.value(QStringLiteral("idd")), QJsonValue(11));
    // The list's number 42 is written as a one-element array holding its resource path.
    EXPECT_EQ(written.value(QStringLiteral("projects")), (QJsonArray{"/api/v1/project/42/"}));
}

TEST_F(ItemJSONTest, DueDateIsSecondsForTheServerAndTextForTheWebPages)
{
    auto* item = scratch->insert<TODOItem>();
    // One stored date, two mappings: the server gets a number of seconds, the web pages get UTC
    // text without a zone suffix.
    item->setDueDate(kNoon2018);
    EXPECT_EQ(ObjectMapper::write(*item, TODOItem::defaultInverseMapping()).value(QStringLiteral("dueDate")),
              QJsonValue(1514808000.0));
    EXPECT_EQ(ObjectMapper::write(*item, TODOItem::embeddedInverseMapping()).value(QStringLiteral("dueDate")),
              QJsonValue(QStringLiteral("2018-01-01T12:00:00")));
}

TEST_F(ItemJSONTest, DueDateReadsFromTextOrSecondsNullClearsMissingKeeps)
{
    // The text names no zone and has to be taken as UTC. Read as local time, it would miss
    // kNoon2018 on a machine in another zone.
    auto* fromText = readOne<TODOItem>(json(R"({"id": 1, "dueDate": "2018-01-01T12:00:00"})"), TODOItem::defaultMapping());
    auto* fromSeconds = readOne<TODOItem>(json(R"({"id": 2, "dueDate": 1514808000})"), TODOItem::defaultMapping());
    EXPECT_EQ(fromText->dueDate(), kNoon2018);
    EXPECT_EQ(fromSeconds->dueDate(), kNoon2018);

    // The result can be dropped because id 1 leads back to the row that fromText points to. The
    // reply has no dueDate key, so the date stays; an explicit null in the next reply clears it.
    readOne<TODOItem>(json(R"({"id": 1, "name": "renamed"})"), TODOItem::defaultMapping());
    EXPECT_EQ(fromText->dueDate(), kNoon2018);
    readOne<TODOItem>(json(R"({"id": 1, "dueDate": null})"), TODOItem::defaultMapping());
    EXPECT_FALSE(fromText->dueDate().isValid());
}

TEST_F(ItemJSONTest, StampsReadThroughTheNumberConverter)
{
    // Neither stamp arrives as a number: the digits in quotes must become 1514808000.0 and the
    // word "yes" must become 1.0.
    auto* item = readOne<TODOItem>(json(R"({"id": 1, "lastModifiedTimestamp": "1514808000", "delegationTimestamp": "yes"})"),
                                   TODOItem::defaultMapping());
    EXPECT_EQ(item->lastModifiedTimestamp(), 1514808000.0);
    EXPECT_EQ(item->delegationTimestamp(), 1.0);
}

TEST_F(ItemJSONTest, StartAndDueDatesPassThroughTheCoupledSetters)
{
    auto* item = scratch->insert<TODOItem>();
    // Without this server ID the reply for id 1 would not find this row, and the due date checked
    // below would never be touched.
    item->setServerID(1);
    item->setDueDate(kNoon2018);
    // A start date after the stored due date moves the due date one hour past it.
    readOne<TODOItem>(json(R"({"id": 1, "startDate": "2018-01-02T12:00:00"})"), TODOItem::defaultMapping());
    // Start is January 2 at 12:00, so due becomes 13:00 that day. The reply has no dueDate, so the
    // new value can come only from setting the start date through the setter instead of storing it
    // directly.
    EXPECT_EQ(item->dueDate(), kNoon2018.addDays(1).addSecs(3600));
}

TEST_F(ItemJSONTest, FilesAndTagsNamedByTwoItemsAreOneRowEach)
{
    // Both items name the tag "home" and the file 7, but with different file names, so it shows
    // which of the two wins.
    const QJsonObject reply = json(R"({"objects": [
        {"id": 1, "tags": [{"name": "home"}], "files": [{"id": 7, "filename": "a.pdf"}]},
        {"id": 2, "tags": [{"name": "home"}, {"name": "work"}], "files": [{"id": 7, "filename": "b.pdf"}]}]})");
    ObjectMapping mapping = TODOItem::defaultMapping();
    // Changes the local copy of the mapping, so that reading starts at the elements of "objects"
    // and not at the reply itself.
    mapping.setRootKeyPath(QStringLiteral("objects"));
    const QList<ManagedObject*> items = ObjectMapper(scratch).read(reply, mapping);
    ASSERT_EQ(items.size(), 2);
    // Three tag entries make two rows, since "home" is matched by its name. The file is matched by
    // its id.
    EXPECT_EQ(countOf<ItemTag>(), 2);
    EXPECT_EQ(countOf<ItemFile>(), 1);
    // The cast holds because the context was asked for rows of the ItemFile entity, and the count
    // above makes sure there is one.
    auto* file = static_cast<ItemFile*>(scratch->objectsOfEntity(ItemFile::entityName()).front());
    EXPECT_EQ(file->filename(), QStringLiteral("b.pdf"));
    EXPECT_EQ(file->item(), items[1]); // a file belongs to one item: the last that names it
}

// The flag follows from a tag named "starred". Reading tags must update it in both directions, so
// the empty array in the second reply has to switch it off again.
TEST_F(ItemJSONTest, ReadTagsKeepTheStarFlagInStep)
{
    auto* item = readOne<TODOItem>(json(R"({"id": 1, "tags": [{"name": "starred"}]})"), TODOItem::defaultMapping());
    EXPECT_TRUE(item->starred());
    readOne<TODOItem>(json(R"({"id": 1, "tags": []})"), TODOItem::defaultMapping());
    EXPECT_FALSE(item->starred());
}

// Three replies for one item: the first makes reminder 4, the second changes it in place, the
// third removes the link.
TEST_F(ItemJSONTest, ReminderIsFoundByItsIdOrMadeAndNullUnlinksIt)
{
    auto* item = readOne<TODOItem>(
        json(R"({"id": 1, "reminder": {"id": 4, "enabled": true, "reminder_date": "2018-01-01T12:00:00", "repeat_after": 2}})"),
        TODOItem::defaultMapping());
    ItemReminder* reminder = item->reminder();
    ASSERT_TRUE(reminder);
    EXPECT_EQ(reminder->identifier(), 4);
    EXPECT_EQ(reminder->reminder_date(), kNoon2018);
    EXPECT_EQ(reminder->repeat_after(), 2);

    // Same reminder id, so the same row must come back. The keys this reply leaves out keep their
    // values, which is why enabled is still true.
    readOne<TODOItem>(json(R"({"id": 1, "reminder": {"id": 4, "notes": "call"}})"), TODOItem::defaultMapping());
    EXPECT_EQ(item->reminder(), reminder);
    EXPECT_EQ(reminder->notes(), QStringLiteral("call"));
    EXPECT_TRUE(reminder->enabled());

    readOne<TODOItem>(json(R"({"id": 1, "reminder": null})"), TODOItem::defaultMapping());
    EXPECT_EQ(item->reminder(), nullptr);
    // Null cuts the link and leaves the reminder's row in the context, so the pointer can still be
    // used here.
    EXPECT_FALSE(reminder->isDeleted());
}

TEST_F(ItemJSONTest, FollowersAreReadAsRecordsAndNeverWritten)
{
    auto* item = readOne<TODOItem>(
        json(R"({"id": 1, "followers": [{"username": "ann@example.com", "first_name": "Ann"}, {"username": "bo@example.com"}]})"),
        TODOItem::defaultMapping());
    ASSERT_EQ(item->followers().size(), 2);
    const User first = item->followers()[0].value<User>();
    EXPECT_EQ(first.username, QStringLiteral("ann@example.com"));
    EXPECT_EQ(first.firstName, QStringLiteral("Ann"));
    // Written with the read mapping on purpose: it does declare followers, so their absence shows
    // that they are kept out of writing even there.
    EXPECT_FALSE(ObjectMapper::write(*item, TODOItem::defaultMapping()).contains(QStringLiteral("followers")));

    readOne<TODOItem>(json(R"({"id": 1, "followers": null})"), TODOItem::defaultMapping());
    EXPECT_TRUE(item->followers().isEmpty());
}

// The items of one reply mostly name the same followers; each must still get the records of its
// own array, whatever the arrays of the items before it held.
TEST_F(ItemJSONTest, EachItemOfAReplyGetsTheFollowersOfItsOwnArray)
{
    // Each array differs from its neighbours in one way: a plain repeat, a changed first name
    // under the same id, an added follower, the reverse order, another id under a known username,
    // no followers, and the first array again. Records reused from an earlier item by id, by
    // username or by position alone would give a wrong result in one of these.
    const char* followers[] = {
        R"([{"id": 2, "username": "ann@example.com", "first_name": "Ann"}])",
        R"([{"id": 2, "username": "ann@example.com", "first_name": "Ann"}])",
        R"([{"id": 2, "username": "ann@example.com", "first_name": "Anne"}])",
        R"([{"id": 2, "username": "ann@example.com", "first_name": "Ann"}, {"id": 3, "username": "bo@example.com"}])",
        R"([{"id": 3, "username": "bo@example.com"}, {"id": 2, "username": "ann@example.com", "first_name": "Ann"}])",
        R"([{"id": 4, "username": "ann@example.com", "first_name": "Ann"}])",
        R"([])",
        R"([{"id": 2, "username": "ann@example.com", "first_name": "Ann"}])",
    };
    QJsonArray objects;
    for (int n = 0; n < int(std::size(followers)); ++n) {
        QJsonObject item = json(("{\"followers\": " + std::string(followers[n]) + "}").c_str());
        // Ids 1 to 8 make eight separate items. With a shared id they would merge into one row,
        // and the last array would hide the others.
        item.insert(QStringLiteral("id"), n + 1);
        objects.append(item);
    }
    const QList<ManagedObject*> read =
        ObjectMapper(scratch).read(QJsonObject{{"objects", objects}}, [] {
            ObjectMapping mapping = TODOItem::defaultMapping();
            mapping.setRootKeyPath(QStringLiteral("objects"));
            return mapping;
        }());
    // Stops here on a wrong count, since read[n] is paired with followers[n] by position below.
    ASSERT_EQ(read.size(), qsizetype(std::size(followers)));
    for (int n = 0; n < int(std::size(followers)); ++n) {
        // The expected records are parsed afresh from this item's own text, so nothing the mapper
        // may share between items can leak into them.
        const QJsonArray own = QJsonDocument::fromJson(followers[n]).array();
        const QVariantList records = static_cast<TODOItem*>(read[n])->followers();
        ASSERT_EQ(records.size(), own.size()) << followers[n];
        for (qsizetype r = 0; r < own.size(); ++r) {
            const User expected = User::fromJSON(own[r].toObject());
            const User got = records[r].value<User>();
            EXPECT_EQ(got.identifier, expected.identifier) << followers[n];
            EXPECT_EQ(got.username, expected.username) << followers[n];
            EXPECT_EQ(got.firstName, expected.firstName) << followers[n];
        }
    }
}

// An item keeps only the values it holds, packed in arrays that a read sizes for the values it
// brings. Replies that bring an item's values in parts, in any order, some of them cleared later,
// must leave it holding what one read of the whole gives a fresh item.
TEST_F(ItemJSONTest, AnItemReadInPartsHoldsWhatOneReadOfTheWholeGives)
{
    // The start date, January 2 at 09:00, lies before the due date, 1514980800 or January 3 at
    // 12:00. The start setter therefore has no reason to move the due date, whichever reply brings
    // which.
    const QJsonObject whole = json(R"({
        "id": 1, "idd": 2, "requested_time": 3, "owner_username": "owner@example.com", "version_id": 4,
        "name": "the name", "quadrant": 2, "index": 5, "icon": "icon_star", "state": 1,
        "completionPercentage": 6, "effort": 7, "frequency": "Weekly", "allDay": true,
        "macResourceURL": "x-resource:8", "completed_by_username": "done@example.com",
        "creationDate": 1514808000, "completionDate": 1514808009, "startDate": "2018-01-02T09:00:00",
        "dueDate": 1514980800, "untilDate": 1515808000, "descriptionText": "the notes", "childID": 10,
        "parentID": 11, "edited_by": "/api/v1/user/12/", "editedByDevice": "device 13", "copiedFromID": 14,
        "estimatedEffort": 15, "realizedEffort": 16, "creator_username": "maker@example.com",
        "delegated_by_username": "boss@example.com", "edited_by_username": "editor@example.com",
        "last_comment_id": 17, "last_read": 18, "last_attention": 19, "edited_since": 20, "timestamp": 21,
        "owner": "/api/v1/user/22/", "following": true, "delegationTimestamp": 23,
        "lastModifiedTimestamp": 24.5})");
    // The later replies clear some values and change others, of both kinds.
    const QJsonObject changes = json(R"({"id": 1, "icon": null, "quadrant": null, "name": "renamed",
        "effort": 70, "descriptionText": null, "copiedFromID": null, "owner_username": "new@example.com"})");

    // insert() replaces the value of a key that is already there, so the nulls and new values of
    // the changes win, as they would if they were read last.
    QJsonObject merged = whole;
    for (auto change = changes.begin(); change != changes.end(); ++change)
        merged.insert(change.key(), change.value());
    // Both objects have id 1. In a context of its own the expected one is a second row; in the
    // scratch context the later replies would update it and the test would compare an item with
    // itself.
    auto* freshContext = new ObjectContext(mainContext.get()); // owned by the main context
    const auto* expected = static_cast<TODOItem*>(ObjectMapper(freshContext).readObject(merged, TODOItem::defaultMapping()));

    // Three replies, each with every third key of the whole (from the last key backwards), then
    // the changes.
    const QStringList keys = whole.keys();
    // Each part starts with the id, or its values would go to a new item instead of the one being
    // built up.
    std::vector<QJsonObject> parts(3, QJsonObject{{"id", 1}});
    // The remainder of the position picks the part: of the 41 keys, numbers 0, 3 and so on to 39
    // go to the first, and number 40 goes to the second.
    for (qsizetype k = keys.size() - 1; k >= 0; --k)
        parts[size_t(k % 3)].insert(keys[k], whole.value(keys[k]));
    parts.push_back(changes);
    TODOItem* item = nullptr;
    for (const QJsonObject& part : parts)
        item = readOne<TODOItem>(part, TODOItem::defaultMapping());
    // The four replies must have met in one row. The expected item does not count here, being in
    // another context.
    ASSERT_EQ(countOf<TODOItem>(), 1);
    ASSERT_TRUE(expected && item);
    // Whether a value is held is compared apart from the value itself, because a missing value can
    // read the same as a stored 0 or empty text.
    for (int a = 0; a < int(item->entity().attributes().size()); ++a) {
        const std::string name = item->entity().attribute(a).name.toStdString();
        EXPECT_EQ(item->hasValueAt(a), expected->hasValueAt(a)) << name;
        EXPECT_EQ(item->valueAt(a), expected->valueAt(a)) << name;
    }
    // These are fixed values, since the comparison above would also pass if both ways of reading
    // lost the same thing.
    EXPECT_EQ(item->name(), QStringLiteral("renamed"));
    EXPECT_EQ(item->editedByDevice(), QStringLiteral("device 13"));
    EXPECT_FALSE(item->hasValue(QStringLiteral("icon")));
}

TEST_F(ItemJSONTest, ProjectsAreKeptAsTheServerSentThem)
{
    struct Case
    {
        const char* name;
        const char* projects;
        QStringList uris;
        // An invalid QVariant stands for an item without a project.
        QVariant projectID;
    };
    // The project ID comes from the first entry: two paths give 5, and the bare number 7 gives 7.
    // An empty array and null both leave no paths and no ID.
    const Case cases[] = {
        {"one_uri", R"(["/api/v1/project/5/"])", {"/api/v1/project/5/"}, qint64(5)},
        {"two_uris", R"(["/api/v1/project/5/", "/api/v1/project/6/"])", {"/api/v1/project/5/", "/api/v1/project/6/"}, qint64(5)},
        // Elements that are no texts are kept as their texts, a text alone as a list of it.
        {"numbers", R"([7, 2.5, true])", {"7", "2.5", "true"}, qint64(7)},
        {"text_alone", R"("/api/v1/project/8/")", {"/api/v1/project/8/"}, qint64(8)},
        {"empty", R"([])", {}, QVariant()},
        {"null", R"(null)", {}, QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray reply = QByteArray(R"({"id": 1, "projects": )") + c.projects + "}";
        auto* item = readOne<TODOItem>(json(reply.constData()), TODOItem::defaultMapping());
        ASSERT_TRUE(item);
        EXPECT_EQ(item->getProjectURIs(), c.uris);
        EXPECT_EQ(item->getProjectID(), c.projectID);
        // Each case uses id 1 again. Removing the item makes the next case start with a new one,
        // not with the projects of the case before.
        scratch->deleteObject(item);
    }
}

} // namespace
