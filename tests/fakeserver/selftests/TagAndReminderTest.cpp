// The tag action resource and item reminders of the fake server: what they change, and what they refuse.
#include "ServerFixture.h"

namespace fakeserver::test {

class TagAndReminderTest : public ServerFixture
{
protected:
    // Keeps the stored order, so comparisons with the result check the order of the tags too.
    static QStringList tagNames(const QJsonObject& object)
    {
        QStringList names;
        for (const QJsonValue& tag : object.value(QStringLiteral("tags")).toArray())
            names.append(tag.toObject().value(QStringLiteral("name")).toString());
        return names;
    }
};

TEST_F(TagAndReminderTest, TagActionsChangeTagsAndTimestampButNotTheVersion)
{
    const qint64 id = server.items().seed(projectItem(2001, QStringLiteral("x"), kStart)).value("id").toInteger();
    const QString uri = server.items().uriFor(id);
    // Ten seconds after the seeding, so a stamp set by a tag action can be told from the original
    // one.
    server.clock().setNow(kStart + 10);
    struct Case
    {
        QJsonObject body;
        int status;
        QStringList tags;
    };
    // The rows build on each other, because all act on the same item: each list of tags is what
    // the rows so far have left. "Work" is stored as "work", adding it again changes nothing, and
    // "A", "b", "a" shrink to "a", "b". From the rename on, each row is refused and must leave "b"
    // alone.
    const Case cases[] = {
        {{{"object", uri}, {"action", "add"}, {"name", "Work"}}, 200, {"work"}},
        {{{"object", uri}, {"action", "add"}, {"name", "work"}}, 200, {"work"}},
        {{{"object", uri}, {"action", "set"}, {"names", QJsonArray{"A", "b", "a"}}}, 200, {"a", "b"}},
        {{{"object", uri}, {"action", "remove"}, {"name", "a"}}, 200, {"b"}},
        {{{"object", uri}, {"action", "rename"}, {"name", "a"}}, 400, {"b"}},
        {{{"object", uri}, {"action", "add"}}, 400, {"b"}},
        {{{"object", "/api/v1/item/999/"}, {"action", "add"}, {"name", "a"}}, 404, {"b"}},
        {{{"object", "nonsense"}, {"action", "add"}, {"name", "a"}}, 400, {"b"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(client->post(QStringLiteral("tag/"), c.body).status, c.status) << QJsonDocument(c.body).toJson().constData();
        EXPECT_EQ(tagNames(*server.items().find(id)), c.tags) << QJsonDocument(c.body).toJson().constData();
    }
    // After four accepted actions the version is still 1, so a client that read the item before
    // can still write it. The new timestamp is what lets a poll find the change.
    EXPECT_EQ(server.items().find(id)->value("version_id").toInt(), 1);
    EXPECT_EQ(server.items().find(id)->value("timestamp").toDouble(), kStart + 10);
}

TEST_F(TagAndReminderTest, RemindersLiveInTheirItems)
{
    const qint64 id = server.items().seed(projectItem(2001, QStringLiteral("x"), kStart)).value("id").toInteger();
    // A body that names no item is malformed, 400; one that names an unknown item is 404. An item
    // without a reminder also answers 404.
    EXPECT_EQ(client->post(QStringLiteral("reminder/"), {{"notes", "no item"}}).status, 400);
    EXPECT_EQ(client->post(QStringLiteral("reminder/"), {{"item", "/api/v1/item/999/"}}).status, 404);
    EXPECT_EQ(client->get(QStringLiteral("item/%1/reminder/").arg(id)).status, 404);

    const ClientReply made = client->post(QStringLiteral("reminder/"),
                                          {{"item", server.items().uriFor(id)}, {"id", 5}, {"notes", "call"}});
    ASSERT_EQ(made.status, 201);
    // The id 5 from the body is ignored; reminders get their own numbers from 3001 on.
    EXPECT_EQ(made.object().value("id").toInt(), 3001);
    EXPECT_EQ(server.items().find(id)->value("reminder").toObject().value("notes").toString(), QStringLiteral("call"));

    // The address decides which reminder is meant, and the differing id in the body does not
    // renumber it.
    const ClientReply updated = client->put(QStringLiteral("reminder/3001/"), {{"id", 9}, {"notes", "call again"}});
    ASSERT_EQ(updated.status, 200);
    EXPECT_EQ(updated.object().value("id").toInt(), 3001);
    EXPECT_EQ(client->get(QStringLiteral("item/%1/reminder/").arg(id)).object().value("notes").toString(),
              QStringLiteral("call again"));
    EXPECT_EQ(client->put(QStringLiteral("reminder/4000/"), {{"notes", "x"}}).status, 404);
    // Neither making nor changing a reminder raises the version of its item.
    EXPECT_EQ(server.items().find(id)->value("version_id").toInt(), 1);
}

} // namespace fakeserver::test
