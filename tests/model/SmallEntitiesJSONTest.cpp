// The JSON forms of files, tags and reminders, and a file's update from the file store's reply.
#include "MapperTestFixture.h"

#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/ListTag.h"
#include "model/TODOItem.h"

namespace {

class SmallEntitiesJSONTest : public MapperTestFixture
{
};

TEST_F(SmallEntitiesJSONTest, FileIsFoundByServerIdAndTakesItsValues)
{
    // The timestamp arrives as text here and has to end up as a number.
    auto* file = readOne<ItemFile>(json(R"({"id": 7, "filename": "a.pdf", "item": "/api/v1/item/3/", "owner": "/api/v1/user/2/",
                                            "resource_uri": "/api/v1/file/7/", "size": 1024, "url": "https://files/7", "timestamp": "1488362400"})"),
                                   ItemFile::defaultMapping());
    EXPECT_EQ(file->idd(), 7);
    EXPECT_EQ(file->item_uri(), QStringLiteral("/api/v1/item/3/"));
    EXPECT_EQ(file->owner_uri(), QStringLiteral("/api/v1/user/2/"));
    EXPECT_EQ(file->size(), 1024);
    EXPECT_EQ(file->timestamp(), 1488362400);

    // The second reply matches the first file by id 7. Its timestamp is an array, which clears the
    // stored value, while the absent filename keeps the old one.
    EXPECT_EQ(readOne<ItemFile>(json(R"({"id": 7, "timestamp": [1]})"), ItemFile::defaultMapping()), file);
    EXPECT_FALSE(file->hasValue(QStringLiteral("timestamp"))); // a value the converter cannot read clears
    EXPECT_EQ(file->filename(), QStringLiteral("a.pdf"));
    EXPECT_EQ(countOf<ItemFile>(), 1);
}

TEST_F(SmallEntitiesJSONTest, OneTagPerNameAndEntity)
{
    auto* home = readOne<ItemTag>(json(R"({"name": "home"})"), ItemTag::defaultMapping());
    EXPECT_EQ(readOne<ItemTag>(json(R"({"name": "home"})"), ItemTag::defaultMapping()), home);
    // The mapping compares names with case, so "Home" becomes a second ItemTag next to "home".
    EXPECT_NE(readOne<ItemTag>(json(R"({"name": "Home"})"), ItemTag::defaultMapping()), home);
    // A ListTag with the same name is a row of its own, because the match stays within one entity.
    readOne<ListTag>(json(R"({"name": "home"})"), ListTag::defaultMapping());
    EXPECT_EQ(countOf<ItemTag>(), 2);
    EXPECT_EQ(countOf<ListTag>(), 1);
}

TEST_F(SmallEntitiesJSONTest, UpdateFromSetsOnlyThePresentKeys)
{
    auto* file = scratch->insert<ItemFile>();
    file->setIdd(7);
    file->setFilename(QStringLiteral("a.pdf"));
    file->setTimestamp(5);
    // Only size is present, so the three values set above must survive, the timestamp included.
    file->updateFrom(json(R"({"size": 2048})"), scratch);
    EXPECT_EQ(file->size(), 2048);
    EXPECT_EQ(file->filename(), QStringLiteral("a.pdf"));
    EXPECT_EQ(file->idd(), 7);
    EXPECT_EQ(file->timestamp(), 5);
}

TEST_F(SmallEntitiesJSONTest, UpdateFromReadsTheFileStoresStampAndIgnoresOtherTexts)
{
    struct Case
    {
        const char* json;
        qint64 expected;
    };
    // This is 1488362400, the same number that one of the cases below passes unquoted.
    const qint64 march2017 = QDateTime(QDate(2017, 3, 1), QTime(10, 0), Qt::UTC).toSecsSinceEpoch();
    // The stamp is read only as text with six fractional digits, and the fraction is cut off, not
    // rounded: .987654 still gives 10:00:00. Five digits, no fraction, a stray letter, a bare
    // number or null leave the old value, unlike the mapping above, where an unreadable value
    // clears.
    const Case cases[] = {
        {R"({"timestamp": "2017-03-01T10:00:00.987654"})", march2017},
        {R"({"timestamp": "2017-03-01T10:00:00"})", 5},
        {R"({"timestamp": "2017-03-01T10:00:00.98765"})", 5},
        {R"({"timestamp": "2017-03-01T10:00:00.98765x"})", 5},
        {R"({"timestamp": 1488362400})", 5},
        {R"({"timestamp": null})", 5},
    };
    for (const Case& c : cases) {
        auto* file = scratch->insert<ItemFile>();
        // Starting from 5 tells an ignored stamp, which leaves 5, from one that was cleared or
        // read as 0.
        file->setTimestamp(5);
        file->updateFrom(json(c.json), scratch);
        EXPECT_EQ(file->timestamp(), c.expected) << c.json;
    }
}

TEST_F(SmallEntitiesJSONTest, UpdateFromAttachesTheFileToTheItemItNames)
{
    // The item is in the context before the update, so the address ending in item/3/ can be
    // resolved to the item with server id 3.
    auto* item = scratch->insert<TODOItem>();
    item->setServerID(3);
    auto* file = scratch->insert<ItemFile>();
    file->updateFrom(json(R"({"id": 7, "item": "/api/v1/item/3/", "url": "https://files/7"})"), scratch);
    EXPECT_EQ(file->item(), item);
    EXPECT_EQ(file->item_uri(), QStringLiteral("/api/v1/item/3/"));
    EXPECT_EQ(file->url(), QStringLiteral("https://files/7"));
    // The link has to be visible from both ends, not just from the file.
    EXPECT_TRUE(item->files().contains(file));
}

TEST_F(SmallEntitiesJSONTest, ReminderFormReadsBothDateFormsAndWritesSeconds)
{
    auto* reminder = readOne<ItemReminder>(
        json(R"({"id": 4, "enabled": true, "notes": "n", "remind_all_followers": false, "repeat_after": 3,
                 "timestamp": "yes", "reminder_date": "2018-01-01T12:00:00"})"),
        ItemReminder::defaultMapping());
    // The text "yes" is read as the number 1 for this attribute.
    EXPECT_EQ(reminder->timestamp(), 1);
    // Matching by id 4 returns the same reminder, and 1514808000 is noon UTC on 1 January 2018.
    EXPECT_EQ(readOne<ItemReminder>(json(R"({"id": 4, "reminder_date": 1514808000})"), ItemReminder::defaultMapping()), reminder);
    EXPECT_EQ(reminder->reminder_date(), QDateTime(QDate(2018, 1, 1), QTime(12, 0), Qt::UTC));

    // The edit mark is set to show that it stays out of the written form, which has exactly the
    // seven keys below. The date goes out as seconds, whereas the project form writes text.
    reminder->setEdited_since(1);
    EXPECT_EQ(ObjectMapper::write(*reminder, ItemReminder::defaultMapping()),
              json(R"({"id": 4, "enabled": true, "notes": "n", "remind_all_followers": false, "repeat_after": 3,
                       "timestamp": 1, "reminder_date": 1514808000})"));
}

} // namespace
