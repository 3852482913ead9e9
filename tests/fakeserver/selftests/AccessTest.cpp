#include "ServerFixture.h"

namespace fakeserver::test {

namespace {

using AccessTest = ServerFixture;

TEST_F(AccessTest, RequestsWithoutAValidSessionCookieGet401)
{
    // Created and then ended, so this id was once valid, unlike the made-up one in the table.
    const QString ended = server.createSession(QStringLiteral("bob@example.com"));
    server.endSession(ended);
    const struct
    {
        const char* what;
        QString sessionId;
        int status;
    } cases[] = {
        {"no cookie", QString(), 401},
        {"unknown session", QStringLiteral("0123456789abcdef"), 401},
        {"ended session", ended, 401},
        {"valid session", session, 200},
    };
    // The last row sends the same two requests with a good session, which shows that the 401s come
    // from the session alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        client->setSession(c.sessionId);
        EXPECT_EQ(client->get(QStringLiteral("item/")).status, c.status);
        EXPECT_EQ(client->get(QStringLiteral("rest_config/")).status, c.status);
    }
    // Four cases with two requests each give 8.
    EXPECT_EQ(server.requestLog().count("GET", QStringLiteral("*")), 8); // refused requests are logged too
}

TEST_F(AccessTest, ClientHeadersAreRecordedAndRequired)
{
    ASSERT_EQ(client->get(QStringLiteral("me")).status, 200);
    // Copied, so that later requests cannot change it; last has an entry to give because the GET
    // above was just answered.
    const RecordedRequest withHeaders = *server.requestLog().last("GET", QStringLiteral("me"));
    EXPECT_TRUE(withHeaders.missingClientHeaders.isEmpty());
    EXPECT_EQ(withHeaders.clientHeaders.value(QStringLiteral("qx_user")), QStringLiteral("ann@example.com"));
    EXPECT_EQ(withHeaders.clientHeaders.value(QStringLiteral("tz_offset")), QStringLiteral("5.5"));
    EXPECT_EQ(withHeaders.clientHeaders.size(), 6);

    client->setSendsClientHeaders(false);
    EXPECT_EQ(client->get(QStringLiteral("me")).status, 400);
    // With the headers off, the log names the full list of required headers as missing.
    EXPECT_EQ(server.requestLog().last("GET", QStringLiteral("me"))->missingClientHeaders,
              FakeSyncServer::clientHeaderNames());

    // The client still sends no headers; only the server's demand is dropped, so 400 turns into
    // 200.
    server.setRequireClientHeaders(false);
    EXPECT_EQ(client->get(QStringLiteral("me")).status, 200);
}

TEST_F(AccessTest, ConfigurationAndUserReplies)
{
    server.restConfig().itemPollingInterval = 7;
    server.restConfig().collaborationEnabled = true;
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("limit"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("device_type"), QStringLiteral("Mac"));
    const ClientReply config = client->get(QStringLiteral("rest_config/"), query);
    ASSERT_EQ(config.status, 200);
    const QJsonObject meta = config.object().value(QStringLiteral("meta")).toObject();
    EXPECT_EQ(meta.value(QStringLiteral("total_count")).toInt(), 1);
    // isNull holds only for a JSON null that is present; an absent key would be undefined and
    // fail.
    EXPECT_TRUE(meta.value(QStringLiteral("next")).isNull());
    const QJsonObject settings = config.object().value(QStringLiteral("objects")).toArray().first().toObject();
    EXPECT_EQ(settings.value(QStringLiteral("requested_time")).toDouble(), kStart);
    // 7 is the value set above; the project interval was not touched in this test and stays 5.
    EXPECT_EQ(settings.value(QStringLiteral("item_polling_interval")).toInt(), 7);
    EXPECT_EQ(settings.value(QStringLiteral("project_polling_interval")).toInt(), 5);
    EXPECT_TRUE(settings.value(QStringLiteral("is_online")).toBool());
    EXPECT_TRUE(settings.value(QStringLiteral("collaboration_enabled")).toBool());

    const ClientReply me = client->get(QStringLiteral("me"));
    ASSERT_EQ(me.status, 200);
    EXPECT_EQ(me.object().value(QStringLiteral("email")).toString(), QStringLiteral("ann@example.com"));
    const qint64 userId = me.object().value(QStringLiteral("id")).toInteger();
    EXPECT_GT(userId, 0);

    const ClientReply renamed = client->put(QStringLiteral("me/%1/").arg(userId),
                                            QJsonObject{{QStringLiteral("first_name"), QStringLiteral("Ann")}});
    EXPECT_EQ(renamed.status, 200);
    EXPECT_EQ(server.user(QStringLiteral("ann@example.com")).value(QStringLiteral("first_name")).toString(),
              QStringLiteral("Ann"));
    // An id other than the signed-in user's own gives 404.
    EXPECT_EQ(client->put(QStringLiteral("me/%1/").arg(userId + 1), {}).status, 404);
}

TEST_F(AccessTest, RequestLogKeepsMethodPathQueryAndBody)
{
    client->post(QStringLiteral("item/"), QJsonObject{{QStringLiteral("name"), QStringLiteral("Call Bob")}});
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("returnfollowers"), QStringLiteral("1"));
    client->get(QStringLiteral("item/1001/"), query);

    const QList<RecordedRequest> all = server.requestLog().all();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].method(), "POST");
    EXPECT_EQ(all[0].path(), QStringLiteral("/api/v1/item/"));
    EXPECT_EQ(all[0].json().object().value(QStringLiteral("name")).toString(), QStringLiteral("Call Bob"));
    EXPECT_EQ(all[0].status, 201);
    EXPECT_EQ(all[1].path(), QStringLiteral("/api/v1/item/1001/"));
    EXPECT_EQ(all[1].queryValue(QStringLiteral("returnfollowers")), QStringLiteral("1"));
    EXPECT_EQ(all[1].request.sessionEmail, QStringLiteral("ann@example.com"));
    EXPECT_EQ(server.requestLog().count("GET", QStringLiteral("item/*")), 1);
    // An empty method matches every method: the POST to item/ and the GET of item/1001/ make 2.
    // Patterns leave out the /api/v1/ that recorded paths carry.
    EXPECT_EQ(server.requestLog().count("", QStringLiteral("item/*")), 2);

    server.requestLog().clear();
    EXPECT_TRUE(server.requestLog().all().isEmpty());
}

} // namespace

} // namespace fakeserver::test
