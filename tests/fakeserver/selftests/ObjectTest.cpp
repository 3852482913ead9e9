/*
 * Checks how single objects and batches are created, updated and deleted over HTTP, and compares
 * the replies with what the server's store then holds. The common thread is version_id: a new
 * object starts at 1, a write raises it by one, and a PUT has to name the version it was based on.
 * Tests seed or edit the store directly to play the part of another device, then act through the
 * client. Ids are predictable because each test gets its own server, with items counted from 1001
 * and projects from 2001.
 */
#include "ServerFixture.h"

namespace fakeserver::test {

namespace {

using ObjectTest = ServerFixture;

const QString kId = QStringLiteral("id");
const QString kVersion = QStringLiteral("version_id");
const QString kTimestamp = QStringLiteral("timestamp");

TEST_F(ObjectTest, PostAssignsIdVersionTimestampAndResourceUri)
{
    // The id and the timestamp are values the server must replace, while idd is the client's own
    // number for an item and must come back unchanged.
    const QJsonObject sent{{kId, 0},
                           {QStringLiteral("idd"), 3},
                           {QStringLiteral("name"), QStringLiteral("Call Bob")},
                           {QStringLiteral("projects"), QJsonArray{FakeSyncServer::projectUri(2001)}},
                           {kTimestamp, 5}};
    const ClientReply created = client->post(QStringLiteral("item/"), sent);
    ASSERT_EQ(created.status, 201);
    const QJsonObject item = created.object();
    EXPECT_EQ(item.value(kId).toInteger(), 1001);
    EXPECT_EQ(item.value(QStringLiteral("idd")).toInt(), 3);
    EXPECT_EQ(item.value(kVersion).toInteger(), 1);
    EXPECT_EQ(item.value(kTimestamp).toDouble(), kStart); // the server stamps, whatever the client sent
    EXPECT_EQ(item.value(QStringLiteral("resource_uri")).toString(), QStringLiteral("/api/v1/item/1001/"));
    EXPECT_EQ(item.value(QStringLiteral("creator_username")).toString(), QStringLiteral("ann@example.com"));

    // Whole objects are compared, so the POST reply, a later GET and the store have to agree in
    // every key.
    EXPECT_EQ(client->get(QStringLiteral("item/1001/")).object(), item);
    EXPECT_EQ(server.items().find(1001), item);
    // The same body sent twice makes two items: a repeated idd does not lead back to the first
    // one.
    EXPECT_EQ(client->post(QStringLiteral("item/"), sent).object().value(kId).toInteger(), 1002);
}

TEST_F(ObjectTest, PutBumpsVersionAndReplacesTheWriteFormKeys)
{
    // Starts at version 4, so the PUT below, which also names 4, counts as fresh and leads to 5.
    const QJsonObject seeded = server.items().seed(QJsonObject{
        {QStringLiteral("name"), QStringLiteral("Call Bob")},
        {QStringLiteral("dueDate"), 1514808000},
        {QStringLiteral("tags"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("starred")}}}},
        {kVersion, 4}});
    const qint64 id = seeded.value(kId).toInteger();
    // Moves the stopped clock, since otherwise the stamp of the update would equal that of the
    // seeding and prove nothing.
    server.clock().advance(30);

    // The write form leaves a cleared date out; tags travel through their own resource.
    const ClientReply updated = client->put(
        QStringLiteral("item/%1/").arg(id),
        QJsonObject{{kId, id}, {kVersion, 4}, {QStringLiteral("name"), QStringLiteral("Call Bob at noon")}});
    ASSERT_EQ(updated.status, 200);
    const QJsonObject item = updated.object();
    EXPECT_EQ(item.value(kVersion).toInteger(), 5);
    EXPECT_EQ(item.value(kTimestamp).toDouble(), kStart + 30);
    EXPECT_EQ(item.value(QStringLiteral("name")).toString(), QStringLiteral("Call Bob at noon"));
    // Both keys are missing from the PUT body, with opposite results: dueDate is removed, and tags
    // stay as seeded.
    EXPECT_FALSE(item.contains(QStringLiteral("dueDate")));
    EXPECT_EQ(item.value(QStringLiteral("tags")), seeded.value(QStringLiteral("tags")));
    EXPECT_EQ(server.items().find(id), item);

    // A PUT to an unknown id is answered with 404 and does not create the item.
    EXPECT_EQ(client->put(QStringLiteral("item/999/"), QJsonObject{{kVersion, 1}}).status, 404);
}

TEST_F(ObjectTest, StaleVersionFollowsTheServersPolicy)
{
    // The item starts at version 1 and the other device's change makes it 2. Reject leaves it
    // there with the other device's name; Accept writes on top of it, which gives version 3 and
    // the client's name.
    const struct
    {
        const char* what;
        StaleVersionPolicy policy;
        int status;
        qint64 version;
        const char* name;
    } cases[] = {
        {"refused", StaleVersionPolicy::Reject, 409, 2, "Changed elsewhere"},
        {"last writer wins", StaleVersionPolicy::Accept, 200, 3, "Changed here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.setStaleVersionPolicy(c.policy);
        // Each case seeds an item of its own, so the versions of the second case do not build on
        // those of the first.
        const qint64 id = server.items().seed({{QStringLiteral("name"), QStringLiteral("Original")}}).value(kId).toInteger();
        const QString path = QStringLiteral("item/%1/").arg(id);

        // The read has to come before the race: `edited` keeps the version from this reply, and
        // that is what makes the PUT stale.
        const QJsonObject read = client->get(path).object();
        server.injectVersionRace(server.items(), id, {{QStringLiteral("name"), QStringLiteral("Changed elsewhere")}});
        QJsonObject edited = read;
        edited.insert(QStringLiteral("name"), QStringLiteral("Changed here"));
        const ClientReply reply = client->put(path, edited);

        EXPECT_EQ(reply.status, c.status);
        const QJsonObject stored = *server.items().find(id);
        EXPECT_EQ(stored.value(kVersion).toInteger(), c.version);
        EXPECT_EQ(stored.value(QStringLiteral("name")).toString(), QLatin1String(c.name));
        // The mark of the other device tells whose write survived. An accepted PUT lacks this key
        // and so clears it, and a missing value reads as an empty string.
        EXPECT_EQ(stored.value(QStringLiteral("editedByDevice")).toString(),
                  c.policy == StaleVersionPolicy::Reject ? QStringLiteral("fakeserver-other-device") : QString());
        if (c.status == 409) {
            // A refusal brings the stored object along, so the client sees the newer state without
            // another GET.
            EXPECT_EQ(reply.object().value(QStringLiteral("object")).toObject(), stored);
        }
    }
}

TEST_F(ObjectTest, BatchesCreateInOrderAndUpdateOnlyFreshVersions)
{
    QJsonArray newItems;
    for (int localId = 1; localId <= 3; ++localId)
        newItems.append(QJsonObject{{QStringLiteral("idd"), localId}, {QStringLiteral("name"), QString::number(localId)}});
    // An "objects" array in the body turns the POST to the list address into a batch.
    const ClientReply created = client->post(QStringLiteral("item/"), {{QStringLiteral("objects"), newItems}});
    ASSERT_EQ(created.status, 201);
    const QJsonArray createdItems = created.object().value(QStringLiteral("objects")).toArray();
    ASSERT_EQ(createdItems.size(), 3);
    for (int index = 0; index < 3; ++index) {
        // The reply keeps the order of the request, so idd 1, 2, 3 pair with ids 1001, 1002, 1003.
        // A client can match its local items to the new ids this way.
        EXPECT_EQ(createdItems[index].toObject().value(QStringLiteral("idd")).toInt(), index + 1);
        EXPECT_EQ(createdItems[index].toObject().value(kId).toInteger(), 1001 + index);
    }
    EXPECT_EQ(server.items().size(), 3);

    server.items().edit(1002, {}); // version 2 on the server: the client's version 1 is stale
    const QJsonArray updates{
        QJsonObject{{kId, 1001}, {kVersion, 1}, {QStringLiteral("name"), QStringLiteral("fresh")}},
        QJsonObject{{kId, 1002}, {kVersion, 1}, {QStringLiteral("name"), QStringLiteral("stale")}},
        QJsonObject{{kId, 4711}, {kVersion, 1}, {QStringLiteral("name"), QStringLiteral("unknown")}},
    };
    const ClientReply updated = client->put(QStringLiteral("item/"), {{QStringLiteral("objects"), updates}});
    ASSERT_EQ(updated.status, 200);
    const QJsonArray updatedItems = updated.object().value(QStringLiteral("objects")).toArray();
    // The stale and the unknown item do not fail the batch. The status is still 200 and they are
    // just absent from the reply, so a client has to compare what it sent with what came back.
    ASSERT_EQ(updatedItems.size(), 1);
    EXPECT_EQ(updatedItems[0].toObject().value(kId).toInteger(), 1001);
    EXPECT_EQ(updatedItems[0].toObject().value(kVersion).toInteger(), 2);
    // The name given at creation is still there, so the stale entry was not written.
    EXPECT_EQ(server.items().find(1002)->value(QStringLiteral("name")).toString(), QStringLiteral("2"));
}

TEST_F(ObjectTest, DeleteRemovesTheItem)
{
    const qint64 id = server.items().seed({{QStringLiteral("name"), QStringLiteral("Old")}}).value(kId).toInteger();
    const QString path = QStringLiteral("item/%1/").arg(id);
    EXPECT_EQ(client->remove(path).status, 204);
    EXPECT_EQ(client->get(path).status, 404);
    // Deleting a second time gives 404, like any other request for an id that is gone.
    EXPECT_EQ(client->remove(path).status, 404);
    EXPECT_FALSE(server.items().find(id));
}

TEST_F(ObjectTest, ProjectsCarryTheirServerIdInIdd)
{
    const ClientReply created =
        client->post(QStringLiteral("project/"), {{QStringLiteral("idd"), 0}, {QStringLiteral("name"), QStringLiteral("Home")}});
    ASSERT_EQ(created.status, 201);
    // Unlike an item, a project does not keep the idd it was sent: the 0 is replaced by the
    // server's id, and the address is built from that same number.
    const qint64 projectId = created.object().value(QStringLiteral("idd")).toInteger();
    EXPECT_EQ(projectId, 2001);
    EXPECT_EQ(created.object().value(QStringLiteral("resource_uri")).toString(), FakeSyncServer::projectUri(2001));

    const ClientReply updated = client->put(QStringLiteral("project/2001/"),
                                            {{QStringLiteral("idd"), 2001}, {kVersion, 1}, {QStringLiteral("name"), QStringLiteral("House")}});
    ASSERT_EQ(updated.status, 200);
    EXPECT_EQ(updated.object().value(kVersion).toInteger(), 2);
    EXPECT_EQ(updated.object().value(QStringLiteral("idd")).toInteger(), 2001);

    // Of these three only the first refers to project 2001. Project 2002 was not created in this
    // test; seeding an item that points to it works all the same.
    server.items().seed(projectItem(2001, QStringLiteral("in Home"), kStart));
    server.items().seed(projectItem(2002, QStringLiteral("elsewhere"), kStart));
    server.items().seed({{QStringLiteral("name"), QStringLiteral("inbox")}});
    const ClientReply items = client->get(QStringLiteral("project/2001/items/"));
    ASSERT_EQ(items.status, 200);
    const QJsonArray objects = items.object().value(QStringLiteral("objects")).toArray();
    ASSERT_EQ(objects.size(), 1);
    EXPECT_EQ(objects[0].toObject().value(QStringLiteral("name")).toString(), QStringLiteral("in Home"));
    // An unknown project is an error and not an empty list.
    EXPECT_EQ(client->get(QStringLiteral("project/2999/items/")).status, 404);
}

} // namespace

} // namespace fakeserver::test
