// The JSON forms of a project.
#include "MapperTestFixture.h"

#include "model/ListTag.h"
#include "model/TODOList.h"

namespace {

class ProjectJSONTest : public MapperTestFixture
{
};

TEST_F(ProjectJSONTest, WriteFormHasExactlyItsKeysWithDatesAsText)
{
    auto* project = scratch->insert<TODOList>();
    // Filling every attribute by its declared type means a key missing from the written form was
    // left out by the mapping and not because it had no value. It also lets an attribute outside
    // the form show up as an extra key.
    for (const AttributeDescription& attribute : project->entity().attributes()) {
        if (attribute.type == AttributeType::String)
            project->setValue(attribute.name, QStringLiteral("x"));
        else if (attribute.type == AttributeType::Date)
            project->setValue(attribute.name, QDateTime(QDate(2018, 1, 1), QTime(12, 0), Qt::UTC));
        else
            project->setValue(attribute.name, 1);
    }
    // The tag is attached although "tags" is not among the expected keys, so the key comparison
    // also proves that neither write form carries the relationship.
    auto* tag = scratch->insert<ListTag>();
    tag->setName(QStringLiteral("archived"));
    project->addTagsObject(tag);

    QStringList expected{"idd", "name", "state", "index", "textFirstQuadrant", "textSecondQuadrant",
                         "textThirdQuadrant", "textFourthQuadrant", "colorFirstQuadrant", "colorSecondQuadrant",
                         "colorThirdQuadrant", "colorFourthQuadrant", "edited_by", "requested_time", "editedByDevice",
                         "version_id", "notes", "templateCreationDate", "account_uri", "creationDate", "startDate",
                         "endDate"};
    // The comparison is between lists, so both sides must be in sorted order.
    expected.sort();
    for (const ObjectMapping& mapping : {TODOList::defaultInverseMapping(), TODOList::embeddedInverseMapping()}) {
        const QJsonObject written = ObjectMapper::write(*project, mapping);
        EXPECT_EQ(sortedKeys(written), expected);
        // The attribute was set to noon UTC, and the text carries no zone suffix.
        EXPECT_EQ(written.value(QStringLiteral("startDate")), QJsonValue(QStringLiteral("2018-01-01T12:00:00")));
    }
}

TEST_F(ProjectJSONTest, EveryReadMakesANewProject)
{
    const QJsonObject reply = json(R"({"idd": 42, "name": "Plans", "tags": [{"name": "archived"}]})");
    auto* first = readOne<TODOList>(reply, TODOList::defaultMapping());
    auto* second = readOne<TODOList>(reply, TODOList::defaultMapping());
    EXPECT_NE(first, second);
    EXPECT_EQ(countOf<TODOList>(), 2);
    // Both projects hold server id 42, so this mapping does not use the id to find an existing
    // row.
    EXPECT_EQ(second->id_(), 42);
    // Tags are still found by name.
    EXPECT_EQ(countOf<ListTag>(), 1);
    // With a single ListTag row in the context, equal sets mean that both projects share the same
    // tag object.
    EXPECT_EQ(first->tags(), second->tags());
}

TEST_F(ProjectJSONTest, ReadFormTakesServerKeysAndLeavesMissingOnesEmpty)
{
    auto* project = readOne<TODOList>(
        json(R"({"idd": 42, "owners_count": 3, "creator_username": "ann@example.com", "notes": "n",
                 "startDate": "2018-01-01T12:00:00", "endDate": 1514808000, "timestamp": 77, "centerX": 5})"),
        TODOList::defaultMapping());
    EXPECT_EQ(project->ownersCountCache(), 3);
    EXPECT_EQ(project->creatorUsername(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(project->qx_notes(), QStringLiteral("n"));
    // 1514808000 seconds after the epoch is 2018-01-01 12:00 UTC, so the text form is read as UTC
    // and the two notations give the same instant.
    EXPECT_EQ(project->startDate(), project->endDate());
    EXPECT_EQ(project->timestamp(), 77);
    EXPECT_FALSE(project->hasValue(QStringLiteral("centerX"))); // not part of the form
    EXPECT_FALSE(project->hasValue(QStringLiteral("name")));
}

} // namespace
