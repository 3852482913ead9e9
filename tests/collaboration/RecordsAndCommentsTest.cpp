/*
 * Checks how sharing requests and comments are read from and written to JSON, and which requests
 * CommentsManager sends to the test server. The record tests work on plain objects and need no
 * server. The manager tests seed the server, start a call, wait until its callback has set a flag
 * or value, and then look into the request log. Where a call is refused, the callbacks are checked
 * straight after it, without waiting.
 */
#include "CollaborationFixture.h"

#include "collaboration/CommentsManager.h"
#include "collaboration/IsInitStringValueTransformer.h"
#include "collaboration/SharingRequest.h"
#include "collaboration/TODOComment.h"

#include <QJsonArray>

#include <optional>

namespace {

TEST(SharingRequest, EqualityGoesByIdentifierAndARequestWithoutOneIsEqualOnlyToItself)
{
    SharingRequest first;
    first.identifier = 7;
    first.status = SharingRequest::kStatusInit;
    SharingRequest same;
    same.identifier = 7;
    same.status = SharingRequest::kStatusAccepted;
    SharingRequest other;
    other.identifier = 8;
    // Without an identifier the comparison comes down to being the same object: the copy has the
    // same contents and still is not equal, while comparing the request with itself gives true.
    SharingRequest anonymous;
    const SharingRequest anonymousCopy = anonymous;

    EXPECT_TRUE(first.isEqual(same));
    EXPECT_FALSE(first.isEqual(other));
    EXPECT_FALSE(anonymous.isEqual(anonymousCopy));
    EXPECT_FALSE(anonymous.isEqual(first));
    EXPECT_TRUE(anonymous.isEqual(anonymous));
}

TEST(SharingRequest, ReadsAndWritesItsJSONFormAndANullStatusIsNoPendingRequest)
{
    const QJsonObject reply{{"id", 4001},
                            {"resource_uri", "/api/v1/sharing_request/4001/"},
                            {"project", "/api/v1/project/2001/"},
                            {"project_name", "Home"},
                            {"source_username", "bob@example.com"},
                            {"target_username", "ann@example.com"},
                            {"status", QJsonValue::Null},
                            {"random_hash", "abc"}};
    const SharingRequest request = SharingRequest::fromJSON(reply);
    EXPECT_EQ(request.identifier, 4001);
    EXPECT_EQ(request.projectName, QStringLiteral("Home"));
    EXPECT_TRUE(request.status.isNull());
    EXPECT_FALSE(IsInitStringValueTransformer::transformedValue(request.value(QStringLiteral("status"))));

    // A null status is left out on writing, and so is the message the reply never had. Putting a
    // status back in gives the second trip one to carry; a key lost or renamed between fromJSON
    // and toJSON would then break the comparison.
    QJsonObject written = request.toJSON();
    EXPECT_FALSE(written.contains(QStringLiteral("status")));
    EXPECT_FALSE(written.contains(QStringLiteral("message")));
    written.insert(QStringLiteral("status"), QStringLiteral("init"));
    EXPECT_EQ(SharingRequest::fromJSON(written).toJSON(), written);

    struct Case
    {
        QVariant status;
        bool pending;
    };
    // The match is exact: another case, as in INIT, or a variant without a value does not count as
    // pending.
    for (const Case& test : {Case{QStringLiteral("init"), true}, Case{QStringLiteral("accepted"), false},
                             Case{QStringLiteral("INIT"), false}, Case{QVariant(), false}})
        EXPECT_EQ(IsInitStringValueTransformer::transformedValue(test.status), test.pending) << test.status.toString().toStdString();
}

TEST(TODOComment, ATimestampAsNumberOrAsUTCTextIsTheSameDateAndEveryFieldIsKept)
{
    const TODOComment number = TODOComment::fromJSON({{"id", 5001}, {"timestamp", 1520000000}, {"is_read", true},
                                                      {"source_uri", QJsonValue::Null}, {"color", "red"}});
    // The text has no zone and is read as UTC: 1520000000 seconds after the start of 1970 is
    // 14:13:20 on 2 March 2018.
    const TODOComment text = TODOComment::fromJSON({{"timestamp", "2018-03-02T14:13:20"}, {"source_uri", "/x/"}});
    EXPECT_EQ(number.timestamp(), QDateTime::fromSecsSinceEpoch(1520000000, Qt::UTC));
    EXPECT_EQ(text.timestamp(), number.timestamp());
    EXPECT_EQ(number.value(QStringLiteral("serverID")).toLongLong(), 5001);
    EXPECT_EQ(number.value(QStringLiteral("color")), QStringLiteral("red"));
    EXPECT_EQ(number.toJSON().value(QStringLiteral("timestamp")).toDouble(), 1520000000.0);
    // source_uri is not written back even when the comment was read with one, here /x/.
    EXPECT_FALSE(text.toJSON().contains(QStringLiteral("source_uri")));
}

class CommentsManagerTest : public CollaborationFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first, as the manager is built on the rest object, which is
        // dereferenced right after.
        CollaborationFixture::SetUp();
        comments = std::make_unique<CommentsManager>(*rest);
    }

    std::unique_ptr<CommentsManager> comments;
};

TEST_F(CommentsManagerTest, ReadReceiptsAreAskedForWithAnUTCLowerBoundOnlyWhenThereIsOne)
{
    const std::optional<User> me = account->signedInUser();
    ASSERT_TRUE(me && me->identifier);
    // Two comments of the same author that differ in is_read. Only the read one may come back,
    // hence the single receipt expected below.
    server.comments().seed({{"author", double(*me->identifier)}, {"is_read", true},
                            {"item", "/api/v1/item/1001/"}, {"timestamp", 1520000100}});
    server.comments().seed({{"author", double(*me->identifier)}, {"is_read", false}, {"timestamp", 1520000100}});

    QList<TODOComment> receipts;
    bool done = false;
    comments->getLastReadReceiptsFor(*me, std::nullopt, [&](const QList<TODOComment>& got) { receipts = got; done = true; }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    const QUrlQuery plain = server.requestLog().last("GET", "comment/*")->request.query;
    // Comparing the whole list of keys shows that no timestamp__gte is sent when no lower bound is
    // given.
    QStringList keys;
    for (const auto& [key, value] : plain.queryItems())
        keys.append(key);
    EXPECT_EQ(keys, (QStringList{"limit", "author", "is_read"}));
    ASSERT_EQ(receipts.size(), 1);
    EXPECT_EQ(receipts.first().item(), QStringLiteral("/api/v1/item/1001/"));

    // 12:00 in Berlin is 11:00 UTC.
    done = false;
    comments->getLastReadReceiptsFor(*me, QDateTime(QDate(2018, 3, 5), QTime(12, 0), Qt::LocalTime),
                                    [&](const QList<TODOComment>&) { done = true; }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    EXPECT_EQ(server.requestLog().last("GET", "comment/*")->queryValue("timestamp__gte"), QStringLiteral("2018-03-05T11:00:00"));

    // An e-mail alone is not enough to ask for receipts: without an identifier the call returns
    // without running either callback.
    User anonymous;
    anonymous.email = kMe;
    bool called = false;
    comments->getLastReadReceiptsFor(anonymous, std::nullopt, [&](const QList<TODOComment>&) { called = true; },
                                    [&](const std::optional<SyncError>&) { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(CommentsManagerTest, ACommentGoesToAnItemTheServerKnowsAndNothingIsSentForOthers)
{
    server.items().seed({{"id", 1001}, {"name", "Call Bob"}});
    TODOItem* item = storedItem(nullptr, QStringLiteral("Call Bob"), 1001);
    TODOItem* unsynced = storedItem(nullptr, QStringLiteral("New"), 0);

    // The outer optional tells whether the failure callback ran, the inner one whether it was
    // given an error. An item with server id 0 is refused at once, with the callback run but no
    // error in it.
    std::optional<std::optional<SyncError>> refused;
    comments->sendComment(QStringLiteral("hello"), unsynced, {}, [&](const std::optional<SyncError>& error) { refused = error; });
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->has_value());
    bool called = false;
    comments->sendComment(QString(), item, [&](const TODOComment&) { called = true; }, {});
    EXPECT_FALSE(called);

    std::optional<TODOComment> sent;
    comments->sendComment(QStringLiteral("hello"), item, [&](const TODOComment& comment) { sent = comment; }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return sent.has_value(); }));
    EXPECT_EQ(sent->authorEmail(), kMe);
    const auto post = server.requestLog().last("POST", "comment/*");
    EXPECT_EQ(post->queryValue("nohtml"), QStringLiteral("1"));
    // The body has exactly these two keys, with no author in it, although the comment handed back
    // names one.
    EXPECT_EQ(post->json().object(), (QJsonObject{{"text", "hello"}, {"item", "/api/v1/item/1001/"}}));
    EXPECT_EQ(server.items().find(1001)->value(QStringLiteral("last_comment_id")).toInteger(), sent->value(QStringLiteral("serverID")).toLongLong());
}

} // namespace
