// The JSON bridge: the forms the pages read, and the edit records they send back.
#include "PageTestSupport.h"
#include "tests/support/PngBytes.h"

#include "model/ItemTag.h"
#include "webapps/EmbeddedAppDataSource.h"

#include <QJsonDocument>
#include <QPainter>

using namespace pagetest;

namespace {

// The texts end in Z, and the result is in UTC, so the comparisons do not depend on the machine's
// time zone.
QDateTime utc(const QString& text)
{
    return QDateTime::fromString(text, Qt::ISODate).toUTC();
}

// Whole seconds since the epoch, the unit in which the edit records below carry their dates.
qint64 seconds(const QString& text)
{
    return utc(text).toSecsSinceEpoch();
}

// Broken JSON gives an empty object here instead of an error, so it shows up in the checks on the
// keys that follow.
QJsonObject parsed(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// Lists need their own helper, because QJsonDocument gives an empty object when the top level is
// an array, and the reverse.
QJsonArray parsedArray(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).array();
}

// The tests run in two directions. Model objects are copied into plain forms and written as JSON,
// and records as a page would send them go through apply, after which the model objects themselves
// are checked.
class EmbeddedAppDataSourceTest : public PageFixture
{
protected:
    // The context is where existing items are looked up. The callback makes new ones through the
    // document, and gets a null project when the item belongs in the inbox. The returned list
    // holds the items changed or made, so a skipped record shows as a missing entry.
    QList<TODOItem*> apply(const QJsonArray& records)
    {
        return EmbeddedAppDataSource::processUpdatedItemsFromEmbeddedSource(
            records, context, [this](TODOList* project) { return document->newItemForProject(project); });
    }

    QJsonObject itemForm(const TODOItem* item)
    {
        return EmbeddedAppDataSource::serializeAsDictionary(EmbeddedAppDataSource::copyItem(*item));
    }
};

TEST_F(EmbeddedAppDataSourceTest, AnItemIsWrittenWithTheKeysItHasValuesFor)
{
    TODOList* home = newProject(QStringLiteral("Home"), 12);
    // The id is 2^40 + 1 = 1099511627777, too large for 32 bits.
    TODOItem* item = newItem(home, QStringLiteral("Pay \"rent\""), utc(QStringLiteral("2024-03-05T09:30:00Z")),
                             (qint64(1) << 40) + 1);
    // 2^53 + 3 = 9007199254740995 has no exact double. Passing through one would round it to
    // 9007199254740996, so this value exposes a conversion that the id above would survive.
    item->setVersionID((qint64(1) << 53) + 3);
    item->addTagsObject(document->newTagWithName(QStringLiteral("money"), item));
    ASSERT_TRUE(context->save());

    const QByteArray json = EmbeddedAppDataSource::serializeItemsAsJSON(EmbeddedAppDataSource::copyItems({item}));
    EXPECT_FALSE(json.contains('\n')) << "compact";
    // Ids travel as whole 64-bit numbers, not as doubles.
    EXPECT_TRUE(json.contains("\"id\":1099511627777")) << json.toStdString();
    // The raw bytes are searched instead of the parsed form, so the parser's handling of large
    // numbers has no part in the result.
    EXPECT_TRUE(json.contains("\"version_id\":9007199254740995")) << json.toStdString();

    const QJsonObject form = parsedArray(json).first().toObject();
    EXPECT_EQ(form.value("name").toString(), QStringLiteral("Pay \"rent\""));
    EXPECT_EQ(form.value("quadrant").toInt(), 0);
    // The time is written in UTC but without the Z, so a reader has to know that it is UTC.
    EXPECT_EQ(form.value("dueDate").toString(), QStringLiteral("2024-03-05T09:30:00"));
    // A project is given as its API path in a list, the same form in which the records for new
    // items name theirs.
    EXPECT_EQ(form.value("projects").toArray(), (QJsonArray{QStringLiteral("/api/v1/project/12/")}));
    EXPECT_EQ(form.value("tags").toArray(), (QJsonArray{QJsonObject{{"name", "money"}}}));
    EXPECT_EQ(form.value("objectID").toString(), item->objectID().toString());
    EXPECT_TRUE(item->objectID().toString().startsWith(QLatin1String("x-quexel-store://")));
    // Notes, files, reminders and edit bookkeeping are not part of the form; nothing is null.
    for (const char* key : {"descriptionText", "files", "reminder", "edited_since", "followers"})
        EXPECT_FALSE(form.contains(QLatin1String(key))) << key;
    // A missing value means a missing key. This loop catches a null under any key, including ones
    // the test does not name.
    for (auto it = form.begin(); it != form.end(); ++it)
        EXPECT_FALSE(it.value().isNull()) << it.key().toStdString();

    // Without tags, dates or project: "tags" stays, the others go.
    TODOItem* inboxItem = newItem(nullptr, QStringLiteral("Call Bob"));
    const QJsonObject inboxForm = itemForm(inboxItem);
    EXPECT_EQ(inboxForm.value("tags").toArray(), QJsonArray{});
    EXPECT_FALSE(inboxForm.contains("dueDate"));
    EXPECT_FALSE(inboxForm.contains("startDate"));
    EXPECT_FALSE(inboxForm.contains("projects"));
    // The item has no server id yet, so the key is left out instead of being written as 0 or null.
    EXPECT_FALSE(inboxForm.contains("id"));
}

TEST_F(EmbeddedAppDataSourceTest, ProjectsAndProjectGroupedItemsAreKeyedByProjectId)
{
    TODOList* home = newProject(QStringLiteral("Home"), 12);
    home->setColorFirstQuadrant(QStringLiteral("{0.8, 0.1, 0.1, 1.0}"));
    TODOList* local = newProject(QStringLiteral("Draft"), -5);
    TODOList* unsynced = document->newProject();
    unsynced->setName(QStringLiteral("No id"));
    // Unlike the local project with its negative id, this one has no id at all, so there is no key
    // to file its items under.
    unsynced->setId_(std::nullopt);
    newItem(home, QStringLiteral("Dated"), utc(QStringLiteral("2024-03-05T09:30:00Z")));
    newItem(home, QStringLiteral("Undated"));
    newItem(local, QStringLiteral("Local item"));

    const QJsonArray projects =
        parsedArray(EmbeddedAppDataSource::serializeProjectsAsJSON(EmbeddedAppDataSource::copyProjects({home, local})));
    ASSERT_EQ(projects.size(), 2);
    // Projects carry their id under "idd", while items use "id".
    EXPECT_EQ(projects[0]["idd"].toInteger(), 12);
    EXPECT_EQ(projects[0]["colorFirstQuadrant"].toString(), QStringLiteral("{0.8, 0.1, 0.1, 1.0}"));
    EXPECT_EQ(projects[0]["objectID"].toString(), home->objectID().toString());
    EXPECT_EQ(projects[1]["idd"].toInteger(), -5);
    EXPECT_FALSE(projects[0].toObject().contains("tags"));

    // Filtered by the predicate; a project without id is left out, one with nothing left keeps its key.
    const auto grouped = EmbeddedAppDataSource::copyItemsAndProjectsIdentifier(
        {home, local, unsynced}, Predicate::key(QStringLiteral("dueDate")).isNotNull());
    const QJsonObject byID = parsed(EmbeddedAppDataSource::serializeItemsByProjectIDAsJSON(grouped));
    // QJsonObject returns its keys sorted as text, so "-5" comes before "12". The project without
    // id has no entry.
    EXPECT_EQ(byID.keys(), (QStringList{QStringLiteral("-5"), QStringLiteral("12")}));
    // Home holds two items and only the dated one passes the predicate. The local project's single
    // item has no due date, so its list is empty but still present.
    EXPECT_EQ(byID["12"].toArray().size(), 1);
    EXPECT_EQ(byID["12"][0]["name"].toString(), QStringLiteral("Dated"));
    EXPECT_EQ(byID["-5"].toArray(), QJsonArray{});

    // Empty input still gives valid JSON of the right kind, a list here and an object below.
    EXPECT_EQ(EmbeddedAppDataSource::serializeItemsAsJSON({}), QByteArray("[]"));
    EXPECT_EQ(EmbeddedAppDataSource::serializeItemsByProjectIDAsJSON({}), QByteArray("{}"));
}

TEST_F(EmbeddedAppDataSourceTest, PeopleAreWrittenIndentedWithTheirAvatarOnlyWhenOneIsStored)
{
    User bob;
    bob.username = QStringLiteral("bob@example.com");
    bob.email = bob.username;
    bob.fullName = QStringLiteral("Bob Jones");
    bob.identifier = 7;
    // Carol keeps Bob's full name and identifier and differs only in user name and email, so an
    // avatar matched by anything else would turn up on both.
    User carol = bob;
    carol.username = carol.email = QStringLiteral("carol@example.com");

    const QByteArray png = testsupport::pngOf(Qt::red, QSize(4, 4));

    // The second argument maps user names to stored image bytes and has an entry for Bob alone.
    const QByteArray json = EmbeddedAppDataSource::usersToJSONString({bob, carol}, {{bob.username, png}});
    EXPECT_TRUE(json.contains('\n')) << "indented";
    const QJsonArray users = parsedArray(json);
    ASSERT_EQ(users.size(), 2);
    EXPECT_EQ(users[0]["email"].toString(), bob.email);
    EXPECT_EQ(users[0]["full_name"].toString(), QStringLiteral("Bob Jones"));
    // The image travels inside the JSON as a data URI, so the page needs no second request for it.
    EXPECT_TRUE(users[0]["avatar_base64"].toString().startsWith(QLatin1String("data:image/png;base64,")));
    EXPECT_FALSE(users[1].toObject().contains("avatar_base64"));
    EXPECT_FALSE(parsed(EmbeddedAppDataSource::userToJSONString(bob)).contains("avatar_base64"));
}

TEST_F(EmbeddedAppDataSourceTest, AnExistingItemTakesOnlyDatesAllDayAndCompletion)
{
    TODOList* home = newProject(QStringLiteral("Home"), 12);
    TODOList* work = newProject(QStringLiteral("Work"), 14);
    TODOItem* item = newItem(home, QStringLiteral("Review"), utc(QStringLiteral("2024-03-10T12:00:00Z")));
    item->setStartDate(utc(QStringLiteral("2024-03-08T12:00:00Z")));
    item->setQuadrant(1);
    ASSERT_TRUE(context->save());
    const QString id = item->objectID().toString();

    // The record tries to change everything at once. Name, quadrant and project are ignored for an
    // existing item, but they do not make the record invalid: its dates, all-day flag and
    // completion still apply.
    const QList<TODOItem*> changed = apply(QJsonArray{QJsonObject{
        {"objectID", id}, {"name", "Renamed"}, {"quadrant", 3}, {"projects", QJsonArray{"/api/v1/project/14/"}},
        {"dueDate", seconds(QStringLiteral("2024-03-07T10:00:00Z"))}, {"allDay", true}, {"completionPercentage", 40}}});

    ASSERT_EQ(changed, QList<TODOItem*>{item});
    EXPECT_EQ(item->name(), QStringLiteral("Review"));
    EXPECT_EQ(item->quadrant(), 1);
    EXPECT_EQ(item->list(), home);
    EXPECT_NE(item->list(), work);
    // A due date before the start moves the start to an hour before it.
    EXPECT_EQ(item->dueDate(), utc(QStringLiteral("2024-03-07T10:00:00Z")));
    // The old start, 8 March 12:00, lies after the new due date of 7 March 10:00, so it becomes
    // 10:00 less one hour, 09:00.
    EXPECT_EQ(item->startDate(), utc(QStringLiteral("2024-03-07T09:00:00Z")));
    EXPECT_TRUE(item->allDay());
    EXPECT_EQ(item->completionPercentage(), 40);
    // The edit also leaves its mark in the item's edit bookkeeping.
    EXPECT_EQ(item->edited_since(), 1);
}

TEST_F(EmbeddedAppDataSourceTest, DatesApplyDueFirstThenStartAndNullLeavesADateAlone)
{
    TODOList* home = newProject(QStringLiteral("Home"), 12);
    // The item starts with a due date and no start, so the first record adds a start where there
    // was none.
    TODOItem* item = newItem(home, QStringLiteral("Review"), utc(QStringLiteral("2024-03-10T12:00:00Z")));
    const QString id = item->objectID().toString();

    // Null due date: unchanged; a start later than the due date pushes the due date an hour past it.
    apply(QJsonArray{QJsonObject{{"objectID", id}, {"dueDate", QJsonValue::Null},
                                 {"startDate", QString::number(seconds(QStringLiteral("2024-03-12T08:00:00Z")))}}});
    EXPECT_EQ(item->startDate(), utc(QStringLiteral("2024-03-12T08:00:00Z")));
    // The new start, 12 March 08:00, is later than the old due date of 10 March 12:00, so the due
    // date becomes 09:00 that day. The start came as text made of digits, which counts as a number
    // of seconds.
    EXPECT_EQ(item->dueDate(), utc(QStringLiteral("2024-03-12T09:00:00Z")));

    // Both: the due date first (moving the start), then the start as the record says.
    apply(QJsonArray{QJsonObject{{"objectID", id}, {"dueDate", seconds(QStringLiteral("2024-03-01T10:00:00Z"))},
                                 {"startDate", seconds(QStringLiteral("2024-02-28T10:00:00Z"))}, {"allDay", "yes"}}});
    EXPECT_EQ(item->dueDate(), utc(QStringLiteral("2024-03-01T10:00:00Z")));
    // The due date of 1 March 10:00 first pulls the start from 12 March back to 1 March 09:00. The
    // record's own start of 28 February then replaces that and, being earlier than the due date,
    // leaves it alone.
    EXPECT_EQ(item->startDate(), utc(QStringLiteral("2024-02-28T10:00:00Z")));
    // A wrong all-day value is only ignored and the dates of the same record still apply, whereas
    // a wrong date or completion makes the whole record fall away.
    EXPECT_FALSE(item->allDay()) << "a text is no all-day flag";
}

TEST_F(EmbeddedAppDataSourceTest, ARecordWithoutObjectIDMakesAnItemInItsProjectOrTheInbox)
{
    TODOList* home = newProject(QStringLiteral("Home"), 12);
    // Without an objectID the name, quadrant and project do count, unlike for an existing item.
    // The number 1 is taken as a true all-day flag.
    const QList<TODOItem*> made = apply(QJsonArray{
        QJsonObject{{"projects", QJsonArray{"/api/v1/project/12/"}}, {"quadrant", 2}, {"name", "Buy paint"},
                    {"dueDate", seconds(QStringLiteral("2024-03-05T00:00:00Z"))}, {"allDay", 1}},
        QJsonObject{{"projects", QJsonArray{"/api/v1/project/999/"}}, {"quadrant", 0}, {"name", "Nowhere"}}});

    ASSERT_EQ(made.size(), 2);
    EXPECT_EQ(made[0]->list(), home);
    EXPECT_EQ(made[0]->quadrant(), 2);
    EXPECT_EQ(made[0]->name(), QStringLiteral("Buy paint"));
    EXPECT_TRUE(made[0]->allDay());
    // A project that cannot be found is not an error. The item is still made, and the results keep
    // the order of the records.
    EXPECT_EQ(made[1]->list(), nullptr) << "an unknown project gives an inbox item";
    EXPECT_EQ(made[1]->name(), QStringLiteral("Nowhere"));
}

TEST_F(EmbeddedAppDataSourceTest, InvalidRecordsAreSkippedWholeAndLeaveTheStoreAlone)
{
    TODOList* home = newProject(QStringLiteral("Home"), 12);
    TODOItem* item = newItem(home, QStringLiteral("Review"), utc(QStringLiteral("2024-03-10T12:00:00Z")));
    item->setCompletionPercentage(10);
    // Saved first, so that the check for pending changes at the end can only find what the records
    // themselves caused.
    ASSERT_TRUE(context->save());
    const QString id = item->objectID().toString();
    // A valid date that most of the bad records carry beside their fault. If a record were applied
    // piece by piece, this date would reach the item before the fault was noticed.
    const qint64 due = seconds(QStringLiteral("2024-04-01T12:00:00Z"));

    struct Case
    {
        const char* what;
        QJsonValue record;
    };
    // The fourth entry, index 3, is used again after the loop, so new cases belong after it or
    // that index has to change.
    const Case cases[] = {
        {"not an object", QJsonValue(QStringLiteral("hello"))},
        {"object id not text", QJsonObject{{"objectID", 42}, {"dueDate", due}}},
        {"object id of no item", QJsonObject{{"objectID", "x-quexel-store://elsewhere/TODOItem/p1"}, {"dueDate", due}}},
        {"completion above 100", QJsonObject{{"objectID", id}, {"dueDate", due}, {"completionPercentage", 150}}},
        {"completion as text", QJsonObject{{"objectID", id}, {"dueDate", due}, {"completionPercentage", "50"}}},
        {"date not a number", QJsonObject{{"objectID", id}, {"dueDate", "next week"}}},
        {"date out of range", QJsonObject{{"objectID", id}, {"dueDate", 1e300}}},
        {"date as an object", QJsonObject{{"objectID", id}, {"startDate", QJsonObject{}}}},
        {"new item in quadrant 4", QJsonObject{{"quadrant", 4}, {"name", "Bad"}}},
        {"new item in quadrant 1.5", QJsonObject{{"quadrant", 1.5}, {"name", "Bad"}}},
        {"new item with a numeric name", QJsonObject{{"quadrant", 0}, {"name", 7}}},
        {"new item without name", QJsonObject{{"quadrant", 0}}},
    };
    const qsizetype itemsBefore = context->fetch(FetchRequest(TODOItem::entityName())).size();
    for (const Case& c : cases) {
        // Each record goes in alone. An empty result means it was skipped, and the two checks
        // below show that its valid parts were not applied either.
        EXPECT_TRUE(apply(QJsonArray{c.record}).isEmpty()) << c.what;
        EXPECT_EQ(item->dueDate(), utc(QStringLiteral("2024-03-10T12:00:00Z"))) << c.what;
        EXPECT_EQ(item->completionPercentage(), 10) << c.what;
    }
    // The last four cases describe new items, so their values must be checked before an item is
    // made. Otherwise a half-filled one would stay behind and raise this count.
    EXPECT_EQ(context->fetch(FetchRequest(TODOItem::entityName())).size(), itemsBefore);
    EXPECT_FALSE(context->hasChanges());

    // A bad record does not stop the good one after it.
    EXPECT_EQ(apply(QJsonArray{cases[3].record, QJsonObject{{"objectID", id}, {"dueDate", due}}}).size(), 1);
    // The bad record comes first in the list, so the new due date shows that the loop over the
    // records went on after skipping it.
    EXPECT_EQ(item->dueDate().toSecsSinceEpoch(), due);
}

} // namespace
