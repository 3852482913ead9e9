#include "ServerFixture.h"

#include "support/TestSupport.h"

#include <QElapsedTimer>

namespace fakeserver::test {

namespace {

using FailureTest = ServerFixture;

using namespace std::chrono_literals;

TEST_F(FailureTest, InjectedStatusAnswersOnlyTheNextMatchingRequests)
{
    const qint64 id = server.items().seed({{QStringLiteral("name"), QStringLiteral("A")}}).value(QStringLiteral("id")).toInteger();
    const QString path = QStringLiteral("item/%1/").arg(id);
    server.failures().failNext("PUT", QStringLiteral("item/*"), 500, 2);
    server.failures().failNext("GET", QStringLiteral("rest_config/"), 401);

    EXPECT_EQ(client->get(path).status, 200); // another method
    EXPECT_EQ(client->put(path, {}).status, 500);
    EXPECT_EQ(client->put(path, {}).status, 500);
    EXPECT_EQ(client->put(path, {}).status, 200);
    EXPECT_EQ(client->get(QStringLiteral("rest_config/")).status, 401);
    EXPECT_EQ(client->get(QStringLiteral("rest_config/")).status, 200);
    EXPECT_EQ(server.failures().pendingCount(), 0);

    const QList<RecordedRequest> puts = server.requestLog().matching("PUT", QStringLiteral("item/*"));
    ASSERT_EQ(puts.size(), 3);
    EXPECT_EQ(puts[0].injection, Injection::Reply);
    EXPECT_EQ(puts[2].injection, Injection::None);
    EXPECT_EQ(server.items().find(id)->value(QStringLiteral("version_id")).toInteger(), 2); // one PUT got through
}

TEST_F(FailureTest, DroppedConnectionGivesNoReply)
{
    // Qt's network access sends a request again, once, when a connection it kept alive closes
    // without a reply; a drop armed for two requests makes sure the client sees the failure.
    const QJsonObject item{{QStringLiteral("name"), QStringLiteral("New")}};
    client->get(QStringLiteral("me")); // a kept-alive connection
    server.failures().dropNext("POST", QStringLiteral("item/"), 2);
    const ClientReply dropped = client->post(QStringLiteral("item/"), item);
    EXPECT_EQ(dropped.status, 0);
    EXPECT_NE(dropped.error, QNetworkReply::NoError);
    EXPECT_EQ(server.items().size(), 0);
    EXPECT_EQ(server.requestLog().last("POST", QStringLiteral("item/"))->injection, Injection::Drop);

    // The change is made but its reply is lost: every attempt the client made created an item.
    server.failures().clear();
    server.failures().dropNextAfterApplying("POST", QStringLiteral("item/"), 2);
    EXPECT_EQ(client->post(QStringLiteral("item/"), item).status, 0);
    const QList<RecordedRequest> posts = server.requestLog().matching("POST", QStringLiteral("item/"));
    const auto applied = std::count_if(posts.begin(), posts.end(),
                                       [](const RecordedRequest& r) { return r.injection == Injection::DropAfterApply; });
    EXPECT_GE(applied, 1);
    EXPECT_EQ(server.items().size(), applied);

    server.failures().clear();
    EXPECT_EQ(client->post(QStringLiteral("item/"), item).status, 201);
}

TEST_F(FailureTest, DelayedRequestIsAnsweredLateOrTimesTheClientOut)
{
    server.failures().delayNext("GET", QStringLiteral("me"), 300ms);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(client->get(QStringLiteral("me")).status, 200);
    EXPECT_GE(timer.elapsed(), 300);

    // The client gives up first; the slow server still carries the change out.
    const qint64 id = server.items().seed({{QStringLiteral("name"), QStringLiteral("A")}}).value(QStringLiteral("id")).toInteger();
    server.failures().delayNext("PUT", QStringLiteral("item/*"), 500ms);
    client->setTimeout(100ms);
    const ClientReply timedOut = client->put(QStringLiteral("item/%1/").arg(id), {{QStringLiteral("name"), QStringLiteral("B")}});
    EXPECT_EQ(timedOut.status, 0);
    EXPECT_NE(timedOut.error, QNetworkReply::NoError);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return server.items().find(id)->value(QStringLiteral("name")).toString() == QStringLiteral("B"); }));
    EXPECT_EQ(server.requestLog().last("PUT", QStringLiteral("item/*"))->status, 0); // no reply was written
}

} // namespace

} // namespace fakeserver::test
