// The object mapper's reading and writing rules and its number and date converters.
#include "MapperTestFixture.h"

#include "model/ItemFile.h"
#include "model/ItemReminder.h"
#include "model/ItemTag.h"
#include "model/JSONAttributes.h"
#include "model/TODOItem.h"

#include <cmath>

namespace {

// Turns a JSON fragment into the value that a converter takes. Text that does not parse gives an
// empty document, and at(0) of its empty array is Undefined, not null. No parse error is reported
// here, so a slip in a case's text shows only as an unexpected result.
QJsonValue jsonValue(const char* text)
{
    // Wrapped in an array, so that scalars and null parse too.
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// expected is compared only where hasValue is true. The zeros in the rows for null, arrays and
// objects merely fill the column.
struct NumberCase
{
    const char* json;
    bool hasValue;
    double expected;
};

TEST(NumberConverterTest, ReadsNumbersBooleanWordsAndLeadingNumbers)
{
    // Words count only when the whole text matches, in either letter case: "yess" is no word and
    // starts with no number, so it gives 0. Numbers are taken from the front of the text after
    // blanks, so "  7 apples" gives 7, and "5.e" gives 5 because an exponent without digits is not
    // used. Text that makes no sense is still a value, 0, whereas null, arrays and objects give no
    // value at all.
    const NumberCase cases[] = {
        {"\"TRUE\"", true, 1},   {"\"Yes\"", true, 1},    {"\"t\"", true, 1},      {"\"true\"", true, 1},
        {"\"F\"", true, 0},      {"\"no\"", true, 0},     {"\"False\"", true, 0},  {"\"NO\"", true, 0},
        {"\"12.5\"", true, 12.5}, {"\"  7 apples\"", true, 7}, {"\"-3e2\"", true, -300}, {"\"abc\"", true, 0},
        {"\"\"", true, 0},       {"\"yess\"", true, 0},   {"7", true, 7},          {"1.25", true, 1.25},
        {"true", true, 1},       {"false", true, 0},      {"null", false, 0},      {"[1]", false, 0},
        {"{\"a\": 1}", false, 0},  {"\"+4.5\"", true, 4.5}, {"\".5\"", true, 0.5},  {"\"5.e\"", true, 5},
        {"\"1514808000.25 s\"", true, 1514808000.25},
    };
    for (const NumberCase& c : cases) {
        // The mapping is used only for its converter here. Its property "p" and key path "k" play
        // no part, as fromJSON is handed the value itself.
        const QVariant value = AttributeMapping::number(QStringLiteral("p"), QStringLiteral("k")).fromJSON(jsonValue(c.json));
        EXPECT_EQ(value.isValid(), c.hasValue) << c.json;
        if (c.hasValue) {
            EXPECT_DOUBLE_EQ(value.toDouble(), c.expected) << c.json;
        }
    }
}

// Zero is a real date, the start of the epoch, so it cannot stand for a missing one. -1 can,
// because no case lies before 1970.
struct DateCase
{
    const char* json;
    qint64 expectedMSecs; // -1: no date
};

TEST(DateConverterTest, ReadsSecondsOrProtocolTextAndNothingElse)
{
    // This moment is 1488362400 seconds after the epoch. The same value is expected for the number
    // and for the text without a zone, so such text has to be read as UTC, not as local time.
    const qint64 march2017 = QDateTime(QDate(2017, 3, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    // Numbers are seconds: 1.5 becomes 1500 ms. Text is accepted in one form, date, T and time to
    // the second; a fraction, a Z or a missing time makes it no date. A boolean is not taken as 0
    // or 1, and 1e300 is a number but far beyond the milliseconds that a qint64 can hold.
    const DateCase cases[] = {
        {"0", 0},
        {"1.5", 1500},
        {"1488362400", march2017},
        {"\"2017-03-01T10:00:00\"", march2017},
        {"\"2017-03-01T10:00:00.000\"", -1},
        {"\"2017-03-01T10:00:00Z\"", -1},
        {"\"2017-03-01\"", -1},
        {"\"soon\"", -1},
        {"true", -1},
        {"{}", -1},
        {"1e300", -1},
    };
    // The last argument picks the written form, a number for true and text for false, as the
    // writing test below shows. Reading with true still accepts both forms.
    const AttributeMapping date = JSONAttributes::date(QStringLiteral("dueDate"), QStringLiteral("dueDate"), true);
    for (const DateCase& c : cases) {
        const QVariant value = date.fromJSON(jsonValue(c.json));
        if (c.expectedMSecs < 0) {
            EXPECT_FALSE(value.isValid()) << c.json;
        } else {
            ASSERT_TRUE(value.isValid()) << c.json;
            EXPECT_EQ(value.toDateTime().toMSecsSinceEpoch(), c.expectedMSecs) << c.json;
        }
    }
}

TEST(DateConverterTest, WritesSecondsWithFractionOrTextWithout)
{
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(1514808000500, Qt::UTC); // 2018-01-01T12:00:00.5Z
    const QJsonValue number = JSONAttributes::date(QStringLiteral("d"), QStringLiteral("d"), true).toJSON(date);
    ASSERT_TRUE(number.isDouble());
    EXPECT_DOUBLE_EQ(number.toDouble(), 1514808000.5);
    // The half second stays in the number but is cut from the text. The text also carries no zone
    // letter, which is the form that the reading cases above accept, so a date written this way
    // can be read back to the whole second.
    const QJsonValue text = JSONAttributes::date(QStringLiteral("d"), QStringLiteral("d"), false).toJSON(date);
    EXPECT_EQ(text.toString(), QStringLiteral("2018-01-01T12:00:00"));
}

class MapperTest : public MapperTestFixture
{
};

// A null clears, a missing key keeps, a value is converted: for a plain text, a number
// attribute and a date.
TEST_F(MapperTest, NullClearsMissingKeyKeepsPresentValueConverts)
{
    ObjectMapping mapping(TODOItem::entityName());
    // Mind the order of names: addAttributes takes pairs of JSON key path and property, while
    // AttributeMapping::number and JSONAttributes::date take the property first and the key path
    // second. So "modified" in the JSON fills lastModifiedTimestamp, and "until" fills untilDate.
    mapping.addAttributes({{"name", "name"}});
    mapping.addAttribute(AttributeMapping::number(QStringLiteral("lastModifiedTimestamp"), QStringLiteral("modified")));
    mapping.addAttribute(JSONAttributes::date(QStringLiteral("untilDate"), QStringLiteral("until"), true));

    // The until date is preset to the current time, which no row can spell out, so hasUntil
    // records only whether a date is left.
    struct Case
    {
        const char* json;
        QVariant name;
        QVariant modified;
        bool hasUntil;
    };
    // A key that is present but whose value cannot be converted acts like null: [3] leaves no
    // number and "not a date" removes the date. Only a missing key keeps what the item had.
    const Case cases[] = {
        {"{}", QStringLiteral("kept"), 99.0, true},
        {"{\"name\": null, \"modified\": null, \"until\": null}", QVariant(), QVariant(), false},
        {"{\"modified\": \"TRUE\"}", QStringLiteral("kept"), 1.0, true},
        {"{\"modified\": \"Yes\"}", QStringLiteral("kept"), 1.0, true},
        {"{\"modified\": \"F\"}", QStringLiteral("kept"), 0.0, true},
        {"{\"modified\": \"no\"}", QStringLiteral("kept"), 0.0, true},
        {"{\"modified\": [3]}", QStringLiteral("kept"), QVariant(), true},
        {"{\"until\": \"not a date\"}", QStringLiteral("kept"), 99.0, false},
        {"{\"name\": \"new\"}", QStringLiteral("new"), 99.0, true},
    };
    for (const Case& c : cases) {
        // Each row gets a new item with all three values set, so that a kept value and a cleared
        // one look different and no row sees what the row before it did.
        auto* item = scratch->insert<TODOItem>();
        item->setName(QStringLiteral("kept"));
        item->setLastModifiedTimestamp(99.0);
        item->setUntilDate(QDateTime::currentDateTimeUtc());
        ObjectMapper(scratch).update(item, json(c.json), mapping);
        // Comparing variants tells a cleared number, an invalid variant, from the stored 0.0 that
        // "F" and "no" give.
        EXPECT_EQ(item->value(QStringLiteral("name")), c.name) << c.json;
        EXPECT_EQ(item->value(QStringLiteral("lastModifiedTimestamp")), c.modified) << c.json;
        EXPECT_EQ(item->untilDate().isValid(), c.hasUntil) << c.json;
    }
}

// The values an entity stores go into their slots by type. Whatever kind of JSON value a server
// sends, the stored value is the one its converted variant would give through setValue.
TEST_F(MapperTest, ValuesStoredByTypeEqualTheirVariantsSetByName)
{
    // The attributes differ in what they store: text, whole numbers, a boolean, a floating-point
    // number and a date. Five go in as plain attributes, effort and untilDate with converters of
    // their own.
    ObjectMapping mapping(TODOItem::entityName());
    mapping.addAttributes({{"name", "name"},
                           {"quadrant", "quadrant"},
                           {"serverID", "serverID"},
                           {"allDay", "allDay"},
                           {"modified", "lastModifiedTimestamp"}});
    mapping.addAttribute(AttributeMapping::number(QStringLiteral("effort"), QStringLiteral("effort")));
    mapping.addAttribute(JSONAttributes::date(QStringLiteral("untilDate"), QStringLiteral("until"), true));
    // Every value is tried on every attribute, fitting or not, which makes 18 times 7 pairs. Some
    // sit on an edge: 9007199254740993 is 2^53 + 1, the first whole number that a double cannot
    // hold, 2.6 and 1e300 do not fit a whole-number attribute, and 1514808000.4567 is finer than a
    // millisecond.
    const char* values[] = {"\"text\"", "\"\"", "\"7\"", "\"yes\"", "12", "12.0", "2.6", "-3", "-0.0",
                            "9007199254740993", "1e300", "true", "false", "null", "[1]", "{}",
                            "1514808000.4567", "\"2018-01-01T12:00:00\""};
    // Both items start out alike and filled, so that a clear or a keep done on one side only shows
    // up. Some presets meet an equal incoming value: -0.0 compares equal to the timestamp's 0.0,
    // and 1514808000.4567 s is 1514808000456.7 ms, which rounds to the preset 457.
    const auto preset = [](TODOItem& item) {
        item.setName(QStringLiteral("kept"));
        item.setQuadrant(1);
        item.setServerID(5);
        item.setAllDay(true);
        item.setLastModifiedTimestamp(0.0);
        item.setEffort(4);
        item.setUntilDate(QDateTime::fromMSecsSinceEpoch(1514808000457, Qt::UTC));
    };
    for (const AttributeMapping& attribute : mapping.attributes()) {
        for (const char* value : values) {
            // Makes an object with a single key, such as {"modified": 12}. The key path can serve
            // as a plain key because none of the paths in this mapping has a dot.
            const QString text = QStringLiteral("{\"%1\": %2}").arg(attribute.keyPath().path(), QLatin1String(value));
            auto* read = scratch->insert<TODOItem>();
            auto* expected = scratch->insert<TODOItem>();
            preset(*read);
            preset(*expected);
            ObjectMapper(scratch).update(read, json(text.toUtf8().constData()), mapping);
            // This is the reference path: the converter's variant set by property name. The test
            // holds the two paths against each other and not against fixed results, so both must
            // change together when a conversion rule changes.
            expected->setValue(attribute.property(), attribute.fromJSON(jsonValue(value)));
            EXPECT_EQ(read->value(attribute.property()), expected->value(attribute.property())) << qPrintable(text);
        }
    }
}

TEST_F(MapperTest, PrimaryKeyFindsTheObjectOfTheContextWhateverTheJSONKind)
{
    ObjectMapping mapping(TODOItem::entityName());
    // The primary key is named by property, not by JSON key: the reply says "id", and the mapping
    // leads from there to serverID.
    mapping.setPrimaryKey(QStringLiteral("serverID"));
    mapping.addAttributes({{"id", "serverID"}, {"name", "name"}});

    auto* existing = scratch->insert<TODOItem>();
    existing->setServerID(5);
    auto* first = readOne<TODOItem>(json(R"({"id": 5, "name": "a"})"), mapping);
    // The text "5" has to find the item whose serverID is the number 5, so the key is compared
    // after conversion to the attribute's type and not as the raw JSON value.
    auto* second = readOne<TODOItem>(json(R"({"id": "5", "name": "b"})"), mapping);
    EXPECT_EQ(first, existing);
    EXPECT_EQ(second, existing);
    // Finding an object also updates it: the name went from "a" to "b" on the same item.
    EXPECT_EQ(existing->name(), QStringLiteral("b"));

    // Objects without the key in the JSON are always new.
    auto* keyless = readOne<TODOItem>(json(R"({"name": "c"})"), mapping);
    EXPECT_NE(keyless, existing);
    // The two are the existing item, which took both keyed replies, and the keyless one.
    EXPECT_EQ(countOf<TODOItem>(), 2);
}

TEST_F(MapperTest, ObjectsMadeByOneReadAreFoundAgainByTheSameRead)
{
    ObjectMapping mapping(TODOItem::entityName());
    mapping.setPrimaryKey(QStringLiteral("serverID"));
    mapping.addAttributes({{"id", "serverID"}, {"name", "name"}});

    // Nothing with id 1 or 2 is in the context when the read starts. The third element can
    // therefore only match the item that the first one made moments before. The bare 7 is no
    // object and is passed over.
    const QList<ManagedObject*> objects = ObjectMapper(scratch).read(
        json(R"({"objects": [{"id": 1, "name": "a"}, {"id": 2}, {"id": 1, "name": "b"}, 7]})").value(QStringLiteral("objects")),
        mapping);
    // The result has one entry for each object of the reply, not for each item: the item with id 1
    // stands at 0 and at 2, with the name that came last, while the context holds just two items.
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[0], objects[2]);
    EXPECT_EQ(static_cast<TODOItem*>(objects[0])->name(), QStringLiteral("b"));
    EXPECT_EQ(countOf<TODOItem>(), 2);
}

QStringList tagNames(const ManagedObject* item)
{
    QStringList names;
    for (const ManagedObject* tag : item->objectsAt(TODOItem::tagsRelationship))
        names.append(tag->stringAt(ItemTag::nameAttribute));
    names.sort();
    return names;
}

// One read remembers the keys of the object before; an object whose keys differ from them in any
// way (one letter, one key more or less, another alphabet) reads its values and related objects as
// it would alone.
TEST_F(MapperTest, ObjectsOfOneReplyWithOtherKeysReadAsEachAlone)
{
    ObjectMapping mapping(TODOItem::entityName());
    // No primary key is set, so each read of an object makes a new item. The comparison below
    // depends on that, since every object is read twice into the same context.
    mapping.addAttributes({{"id", "serverID"}, {"name", "name"}, {"icon", "icon"}});
    // Here the compiler turns the escapes into the letters. In the raw strings below they stay as
    // written and the JSON parser decodes them, so both sides end up with the same key.
    mapping.addAttribute(AttributeMapping(QStringLiteral("descriptionText"), QStringLiteral("n\u00e4m\u00e9")));
    mapping.addRelationship(QStringLiteral("tags"), QStringLiteral("tags"), ItemTag::defaultMapping(), true);
    // The order of the rows matters, as each is read with the keys of the row above it in mind.
    // Ids 2 and 21 have the same keys, then 22 changes one letter of "tags" without changing its
    // length. 5 and 51 repeat a key that is not ASCII, 7 differs from 6 only in the case of a
    // letter, 11 has an empty key, and the full object after {} checks that reading recovers from
    // having no keys. A new row belongs next to the one it should be compared with.
    const char* const objects[] = {
        R"({"id": 1, "name": "one", "icon": "i1", "tags": [{"name": "a"}]})",
        R"({"id": 2, "name": "two", "icon": "i2", "tags": [{"name": "b"}, {"name": "c"}]})",
        R"({"id": 21, "name": "twenty-one", "icon": "i21", "tags": [{"name": "d"}]})",
        R"({"id": 22, "name": "twenty-two", "icon": "i22", "tagz": [{"name": "e"}]})",
        R"({"id": 3, "name": "three", "icoo": "i3", "extra": 0})",
        R"({"id": 4, "name": "four", "icon": "i4", "extra": 0})",
        R"({"id": 5, "n\u00e4m\u00e9": "five", "icon": "i5", "extra": 0})",
        R"({"id": 51, "n\u00e4m\u00e9": "fifty-one", "icon": "i51", "extra": 0})",
        R"({"id": 6, "name": "six", "icon": "i6", "extra": 0})",
        R"({"id": 7, "Name": "seven", "icon": "i7", "extra": 0})",
        R"({"id": 8, "name": "eight"})",
        R"({"id": 9, "name": "nine", "icon": "i9", "extra": 0, "more": 1})",
        R"({"id": 10, "name": "ten", "icon": "i10", "extra": 0})",
        R"({"id": 11, "name": "eleven", "icon": "i11", "": 0})",
        R"({})",
        R"({"id": 13, "name": "thirteen", "icon": "i13", "extra": 0})",
    };
    QJsonArray reply;
    for (const char* object : objects)
        reply.append(json(object));
    const QList<ManagedObject*> read = ObjectMapper(scratch).read(reply, mapping);
    // Stops the test on a wrong size, since the loop uses one index for both the items read and
    // the texts.
    ASSERT_EQ(read.size(), qsizetype(std::size(objects)));
    for (qsizetype i = 0; i < read.size(); ++i) {
        // A new mapper for each object has no earlier keys to go by, which makes this the reading
        // that the shared one must equal.
        const ManagedObject* alone = ObjectMapper(scratch).readObject(json(objects[i]), mapping);
        for (const char* property : {"serverID", "name", "icon", "descriptionText"})
            EXPECT_EQ(read[i]->value(QLatin1String(property)), alone->value(QLatin1String(property)))
                << objects[i] << " " << property;
        EXPECT_EQ(tagNames(read[i]), tagNames(alone)) << objects[i];
    }
}

// A scratch item that takes a reply's items one after the other holds each as an item read alone
// would: nothing of the item before it stays, not a value, a related object or a value the item
// keeps in memory. A main context's item is never reset.
TEST_F(MapperTest, ItemsReadOneAfterTheOtherIntoOneScratchItemReadAsEachAlone)
{
    // The first object fills as many kinds of field as it can, and the later ones name few, null
    // or none of them. Whatever is left over from the first would thus turn up in a later one. The
    // tag "home" and the reminder with id 41 come back in the fourth object, after the third has
    // cleared both relationships.
    const char* const objects[] = {
        R"({"id": 1, "idd": 4, "name": "every field", "descriptionText": "notes", "quadrant": 3, "state": 1,
            "version_id": 5, "timestamp": 100, "requested_time": 7, "allDay": true, "effort": 2,
            "lastModifiedTimestamp": 10.5, "startDate": 1700000000, "dueDate": 1700003600,
            "projects": ["/api/v1/project/12/"], "followers": [{"id": 2, "username": "ann@example.com"}],
            "tags": [{"name": "home"}, {"name": "starred"}], "files": [{"id": 31, "filename": "a.txt"}],
            "reminder": {"id": 41, "timestamp": 3, "reminder_date": 1700000000}})",
        R"({"id": 2, "name": "few keys"})",
        R"({"id": 3, "name": null, "state": null, "tags": null, "reminder": null, "files": null, "projects": null})",
        R"({"id": 4, "name": "tags again", "tags": [{"name": "home"}], "reminder": {"id": 41, "timestamp": 4}})",
        R"({})",
    };
    QJsonArray array;
    for (const char* object : objects)
        array.append(json(object));
    const ObjectMapping mapping = TODOItem::defaultMapping();
    auto* reused = scratch->insert<TODOItem>();
    // A copy of what one item holds, taken while it holds it. Related objects are reduced to names
    // and ids, because the item is filled again by the next object and the two sides have
    // different related objects in any case. A reminder of 0 stands for none.
    struct Read
    {
        QVariantList values;
        QStringList tags;
        QVariantList followers;
        QStringList projectURIs;
        qint64 reminder = 0;
        QList<qint64> files;
        bool starred = false;
        // The defaulted comparison covers every member, so a new member is compared by itself, but
        // readOf has to fill it or both sides will agree on its default.
        bool operator==(const Read&) const = default;
    };
    const auto readOf = [](const TODOItem& item) {
        Read read;
        // Goes through the entity's attributes by index, so an attribute added to the model is
        // compared without a change here.
        for (int attribute = 0; attribute < int(item.entity().attributes().size()); ++attribute)
            read.values.append(item.valueAt(attribute));
        read.tags = tagNames(&item);
        read.followers = item.followers();
        read.projectURIs = item.getProjectURIs();
        read.reminder = item.reminder() ? item.reminder()->identifier() : 0;
        for (const ItemFile* file : item.files())
            read.files.append(file->idd());
        read.starred = item.starred();
        return read;
    };
    QList<Read> oneByOne;
    // The callback runs once for each object, with the item in the state that object gave it. The
    // state has to be copied inside the callback, because afterwards the same item takes the next
    // object.
    const qsizetype count = ObjectMapper(scratch).readEach(array, mapping, *reused, [&](ManagedObject& object) {
        EXPECT_EQ(&object, reused);
        oneByOne.append(readOf(*reused));
    });
    ASSERT_EQ(count, qsizetype(std::size(objects)));
    for (qsizetype i = 0; i < count; ++i) {
        // Each object gets a context of its own, so that nothing made for another object is
        // around, such as the tag "home" or the reminder 41, which the first and the fourth object
        // both name.
        ObjectContext alone(mainContext.get());
        auto* item = static_cast<TODOItem*>(ObjectMapper(&alone).readObject(json(objects[i]), mapping));
        ASSERT_NE(item, nullptr) << objects[i];
        EXPECT_TRUE(oneByOne[i] == readOf(*item)) << objects[i];
    }

    // The reset is called directly on an item of the main context, where it must leave the name
    // alone.
    auto* live = mainContext->insert<TODOItem>();
    live->setName(QStringLiteral("live"));
    live->resetScratchObject();
    EXPECT_EQ(live->name(), QStringLiteral("live"));
}

TEST_F(MapperTest, DeletedObjectsAreNotFoundByPrimaryKey)
{
    ObjectMapping mapping(TODOItem::entityName());
    mapping.setPrimaryKey(QStringLiteral("serverID"));
    mapping.addAttributes({{"id", "serverID"}});
    auto* gone = scratch->insert<TODOItem>();
    gone->setServerID(8);
    // The deletion is not saved, so the context still knows the item. A lookup by key has to pass
    // it over, or the reply's values would go into an object that is about to vanish.
    scratch->deleteObject(gone);

    auto* read = readOne<TODOItem>(json(R"({"id": 8})"), mapping);
    EXPECT_NE(read, gone);
    EXPECT_FALSE(read->isDeleted());
}

TEST_F(MapperTest, RootAndNestedKeyPathsReadAndWrite)
{
    ObjectMapping mapping(TODOItem::entityName());
    // Dots step into nested objects, for the root as well as for attributes. Reading starts at the
    // array under reply.objects and ignores "meta", and "title.text" then reaches the name inside
    // each element.
    mapping.setRootKeyPath(QStringLiteral("reply.objects"));
    mapping.addAttributes({{"title.text", "name"}, {"idd", "id_"}});

    const QJsonObject reply = json(R"({"meta": {"limit": 2}, "reply": {"objects": [{"title": {"text": "a"}, "idd": 1}, {"idd": 2}]}})");
    const QList<ManagedObject*> objects = ObjectMapper(scratch).read(reply, mapping);
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(static_cast<TODOItem*>(objects[0])->name(), QStringLiteral("a"));

    // Writing builds the nested "title" object again from its path, but does not wrap the result
    // in the root key path.
    EXPECT_EQ(ObjectMapper::write(*objects[0], mapping), json(R"({"title": {"text": "a"}, "idd": 1})"));
    // The second item has no name, so the "title" object that would hold it is left out too, not
    // written empty.
    EXPECT_EQ(ObjectMapper::write(*objects[1], mapping), json(R"({"idd": 2})"));

    // A reply without the root path gives an empty list. No object is made for it.
    EXPECT_TRUE(ObjectMapper(scratch).read(json(R"({"meta": {}})"), mapping).isEmpty());
}

TEST_F(MapperTest, NestedObjectsReplaceTheRelatedOnesWithoutDeletingThem)
{
    ObjectMapping mapping(TODOItem::entityName());
    // The last argument marks a to-many relationship; the reminder in the next test passes false
    // for a single object.
    mapping.addRelationship(QStringLiteral("tags"), QStringLiteral("tags"), ItemTag::defaultMapping(), true);
    auto* item = scratch->insert<TODOItem>();

    ObjectMapper(scratch).update(item, json(R"({"tags": [{"name": "a"}, {"name": "b"}]})"), mapping);
    ASSERT_EQ(item->getTagNames(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // The text "c" is no object and makes no tag. The tag "b" is the one from the first read,
    // found again: a new one would bring the count below to 3.
    ObjectMapper(scratch).update(item, json(R"({"tags": [{"name": "b"}, "c"]})"), mapping);
    EXPECT_EQ(item->getTagNames(), QStringList{QStringLiteral("b")});
    EXPECT_EQ(countOf<ItemTag>(), 2); // "a" unlinked, not deleted

    ObjectMapper(scratch).update(item, json(R"({"tags": "b"})"), mapping); // names nothing: ignored
    EXPECT_EQ(item->getTagNames(), QStringList{QStringLiteral("b")});
    ObjectMapper(scratch).update(item, json(R"({})"), mapping);
    EXPECT_EQ(item->getTagNames(), QStringList{QStringLiteral("b")});
    // Null is what empties the relationship. A missing key and a value of the wrong kind, tried
    // just above, both keep the tags.
    ObjectMapper(scratch).update(item, json(R"({"tags": null})"), mapping);
    EXPECT_TRUE(item->tags().isEmpty());
}

TEST_F(MapperTest, WritingLeavesOutAbsentValuesAndWritesEmptyToManyAsArray)
{
    ObjectMapping mapping(TODOItem::entityName());
    mapping.addAttributes({{"name", "name"}, {"state", "state"}, {"icon", "icon"}});
    mapping.addRelationship(QStringLiteral("tags"), QStringLiteral("tags"), ItemTag::defaultMapping(), true);
    mapping.addRelationship(QStringLiteral("reminder"), QStringLiteral("reminder"), ObjectMapping(QStringLiteral("ItemReminder")), false);
    auto* item = scratch->insert<TODOItem>();
    // An empty text and a zero are values and get written. The icon and the reminder were never
    // set and leave no key behind, whereas the to-many tags are written as [] even when there are
    // none.
    item->setName(QStringLiteral(""));
    item->setState(0);

    EXPECT_EQ(ObjectMapper::write(*item, mapping), json(R"({"name": "", "state": 0, "tags": []})"));
}

TEST_F(MapperTest, RecordsAreReadThroughCallbacksAndSkipWhatIsNoObject)
{
    // A mapping without an entity describes a record, which is read into a map of values and needs
    // no context. A null, like first_name here, leaves no entry in that map, and keys that the
    // mapping does not name, like "x", are dropped.
    ObjectMapping record;
    record.addAttributes({{"username", "username"}, {"first_name", "firstName"}});
    EXPECT_EQ(ObjectMapper::readRecord(json(R"({"username": "ann@example.com", "first_name": null, "x": 1})"), record),
              (QVariantMap{{QStringLiteral("username"), QStringLiteral("ann@example.com")}}));

    // The callback turns each JSON object of the array into one entry, and the 3 between the two
    // objects is skipped. It holds record by reference, so record must outlive this mapping.
    const AttributeMapping list = AttributeMapping::records(
        QStringLiteral("people"), QStringLiteral("people"),
        [&record](const QJsonObject& object) { return QVariant(ObjectMapper::readRecord(object, record)); });
    const QVariantList people = list.fromJSON(json(R"({"p": [{"username": "a"}, 3, {"username": "b"}]})").value(QStringLiteral("p"))).toList();
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[1].toMap().value(QStringLiteral("username")), QStringLiteral("b"));
    EXPECT_TRUE(list.toJSON(people).isUndefined()); // records are read only
}

TEST_F(MapperTest, EveryAttributeFindsItsValueWhateverTheShapeOfTheJSON)
{
    // Builds a record mapping for the table below. The removal comes after all attributes are in,
    // because the case is about a mapping that has already been complete once.
    const auto mapping = [](std::initializer_list<std::pair<const char*, const char*>> attributes,
                            const char* removedKeyPath = nullptr) {
        ObjectMapping made;
        made.addAttributes(attributes);
        if (removedKeyPath)
            made.removeAttributeForKeyPath(QString::fromLatin1(removedKeyPath));
        return made;
    };
    struct Case
    {
        const char* name;
        ObjectMapping mapping;
        const char* json;
        QVariantMap expected;
    };
    // The cases vary how many keys there are compared with attributes, and in which places. With
    // the middle one of three attributes removed, last_name must still reach lastName and not the
    // slot of its former neighbour. One key may also feed two attributes, and then both get the
    // value.
    const Case cases[] = {
        {"fewer keys than attributes", mapping({{"username", "username"}, {"first_name", "firstName"}, {"a.b", "ab"}}),
         R"({"username": "ann", "a": {"b": 2}})", {{"username", "ann"}, {"ab", 2}}},
        {"many more keys than attributes", mapping({{"username", "username"}, {"meta.id", "id"}}),
         R"({"a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "username": "ann", "meta": {"id": 7}})",
         {{"username", "ann"}, {"id", 7}}},
        {"an attribute removed before", mapping({{"username", "username"}, {"first_name", "firstName"}, {"last_name", "lastName"}}, "first_name"),
         R"({"username": "ann", "first_name": "Ann", "last_name": "Lee"})", {{"username", "ann"}, {"lastName", "Lee"}}},
        {"two attributes of one key", mapping({{"name", "title"}, {"name", "label"}}), R"({"name": "x"})",
         {{"title", "x"}, {"label", "x"}}},
    };
    // The whole maps are compared, so an entry too many fails as well as a missing one. Whole
    // numbers match even if the JSON side holds another numeric type, since QVariant compares
    // numbers by value.
    for (const Case& c : cases)
        EXPECT_EQ(ObjectMapper::readRecord(json(c.json), c.mapping), c.expected) << c.name;
}

TEST_F(MapperTest, EachCallHandsOutAnIndependentCopy)
{
    // Changes one copy in two ways, by taking out an attribute and by setting a root key path.
    ObjectMapping mine = TODOItem::defaultInverseMapping();
    ASSERT_TRUE(mine.removeAttributeForKeyPath(QStringLiteral("name")));
    mine.setRootKeyPath(QStringLiteral("objects"));
    // Asked for after both changes. If the function handed out shared state, "name" would be gone
    // here and in every later use within the process.
    const ObjectMapping fresh = TODOItem::defaultInverseMapping();
    EXPECT_TRUE(fresh.keyPaths().contains(QStringLiteral("name")));
    EXPECT_TRUE(fresh.rootKeyPath().isEmpty());
}

} // namespace
