// The people, invitation, comment and avatar resources of the fake server: what they refuse, so
// that a client that passes against the fake sends what the real server accepts.
#include "ServerFixture.h"

namespace fakeserver::test {

// Prepares what both tests share: Bob as a known user, project 2001 with Ann as its only owner,
// and one item in it, which the tests address as 1001. The base SetUp runs first, before server is
// used. Requests go out as Ann until a test changes the session.
class CollaborationResourcesTest : public ServerFixture
{
protected:
    void SetUp() override
    {
        ServerFixture::SetUp();
        server.setUser({{"email", "bob@example.com"}});
        server.projects().seed({{"idd", 2001}, {"name", "Home"}});
        server.collaboration().owners.insert(2001, {QStringLiteral("ann@example.com")});
        server.items().seed(projectItem(2001, QStringLiteral("x"), kStart));
    }
};

// Follows two invitations from Ann: Bob's is accepted, Carol's withdrawn. An invitation takes one
// answer; a second gives 409.
TEST_F(CollaborationResourcesTest, InvitationsAreMadeByMembersAndAnsweredOnceByTheInvitedPerson)
{
    const QJsonObject invite{{"target_username", "bob@example.com"}, {"project", "/api/v1/project/2001/"}, {"status", "init"}};
    struct Case
    {
        const char* name;
        QJsonObject body;
        int status;
    };
    // Each body differs from invite in one point: no address, project 9 that does not exist, or a
    // status other than init.
    const Case refused[] = {
        {"no_e_mail", {{"project", "/api/v1/project/2001/"}, {"status", "init"}}, 400},
        {"unknown_project", {{"target_username", "bob@example.com"}, {"project", "/api/v1/project/9/"}, {"status", "init"}}, 400},
        {"accepted_by_the_inviter", {{"target_username", "bob@example.com"}, {"project", "/api/v1/project/2001/"}, {"status", "accepted"}}, 400},
    };
    for (const Case& c : refused)
        EXPECT_EQ(client->post(QStringLiteral("sharing_request/"), c.body).status, c.status) << c.name;

    const ClientReply made = client->post(QStringLiteral("sharing_request/"), invite);
    ASSERT_EQ(made.status, 201);
    EXPECT_EQ(made.object().value("source_username").toString(), QStringLiteral("ann@example.com"));
    EXPECT_FALSE(made.object().value("target_user").toString().isEmpty());
    const QString path = QStringLiteral("sharing_request/%1").arg(made.object().value("id").toInteger());
    // This refusal must leave the invitation open, because Bob accepts the same one below.
    EXPECT_EQ(client->put(path, {{"status", "accepted"}}).status, 403) << "only the invited person answers";
    // The inviter may withdraw an invitation of their own, which refuses it.
    const ClientReply other = client->post(QStringLiteral("sharing_request/"),
                                           {{"target_username", "carol@example.com"},
                                            {"project", "/api/v1/project/2001/"},
                                            {"status", "init"}});
    ASSERT_EQ(other.status, 201);
    const QString otherPath = QStringLiteral("sharing_request/%1").arg(other.object().value("id").toInteger());
    EXPECT_EQ(client->put(otherPath, {{"status", "rejected"}}).status, 200);
    EXPECT_EQ(client->put(otherPath, {{"status", "rejected"}}).status, 409);

    client->setSession(server.createSession(QStringLiteral("bob@example.com")));
    // Has to come before the acceptance, which makes Bob an owner of 2001 and so a member who may
    // share.
    EXPECT_EQ(client->post(QStringLiteral("sharing_request/"), invite).status, 403) << "only members share";
    EXPECT_EQ(client->put(path, {{"status", "accepted"}}).status, 200);
    EXPECT_EQ(client->put(path, {{"status", "rejected"}}).status, 409);
    EXPECT_TRUE(server.collaboration().owners.value(2001).contains(QStringLiteral("bob@example.com")));

    // Asks for open invitations with a known target user. Bob's only one has been answered, so the
    // list is empty.
    const ClientReply pending = client->get(QStringLiteral("sharing_request/"),
                                            QUrlQuery{{"status", "init"}, {"target_user__isnull", "false"}});
    EXPECT_EQ(pending.status, 200);
    EXPECT_TRUE(pending.object().value("objects").toArray().isEmpty());
}

// An unknown item or person named in the URL gives 404, while a missing or wrong field in a
// comment's body gives 400.
TEST_F(CollaborationResourcesTest, FollowersCommentsAndAvatarsRefuseWhatTheServerWouldRefuse)
{
    EXPECT_EQ(client->get(QStringLiteral("item/1001/invite/")).status, 400) << "nobody named";
    EXPECT_EQ(client->get(QStringLiteral("item/1001/invite/"), QUrlQuery{{"useremail", "who@example.com"}}).status, 404);
    EXPECT_EQ(client->get(QStringLiteral("item/999/follow/")).status, 404);
    EXPECT_EQ(client->get(QStringLiteral("item/1001/follow/")).object().value("objects").toArray().size(), 1);

    // The four posts vary one thing at a time: the query, the text, then the item, until the last
    // has them all and gets 201.
    EXPECT_EQ(client->post(QStringLiteral("comment/"), {{"text", "hi"}, {"item", "/api/v1/item/1001/"}}).status, 400)
        << "without nohtml=1";
    EXPECT_EQ(client->post(QStringLiteral("comment/?nohtml=1"), {{"item", "/api/v1/item/1001/"}}).status, 400);
    EXPECT_EQ(client->post(QStringLiteral("comment/?nohtml=1"), {{"text", "hi"}, {"item", "/api/v1/item/7/"}}).status, 400);
    EXPECT_EQ(client->post(QStringLiteral("comment/?nohtml=1"), {{"text", "hi"}, {"item", "/api/v1/item/1001/"}}).status, 201);

    // The three bytes take the place of a picture; the test checks only the status.
    server.collaboration().avatars.insert(QStringLiteral("ann@example.com"), QByteArrayLiteral("png"));
    EXPECT_EQ(client->get(QStringLiteral("/avatar/ann@example.com/")).status, 200);
    // Turned off last, since it holds for every later request. The same avatar request now gives
    // 400, so the headers are what it lacks.
    client->setSendsClientHeaders(false);
    EXPECT_EQ(client->get(QStringLiteral("/avatar/ann@example.com/")).status, 400);
}

} // namespace fakeserver::test
