// The REST client's single-object forwarders and its own small requests: share link, usage ping
// and push token.
#include "ProjectSyncFixture.h"

#include "platform/CrashReporter.h"
#include "sync/PushToken.h"

#include <QUrlQuery>

// Checks requests that each concern one object or one small record: an item, a share link, a usage
// ping, a push token and the user's own record. Each test starts a request through the REST client
// or the account, waits for a callback or for the server's log, and then compares what was sent
// and what was kept. Scripted replies of the fake server bring about empty, malformed and late
// answers. The failure callback gets an optional error, which stays empty when there is no error
// to report, as with a refusal for want of a session.
class SingleRequestsTest : public ProjectSyncFixture
{
protected:
    void SetUp() override
    {
        ProjectSyncFixture::SetUp();
        goOnline();
        project = addProject();
    }

    TODOList* project = nullptr;
};

TEST_F(SingleRequestsTest, AnItemRefusedNowStaysMarkedForTheNextSendTick)
{
    const qint64 id = server.items().seed(serverItem(kProjectID, QStringLiteral("held"))).value("id").toInteger();
    TODOItem* item = pullItem(id);
    rest->blockSyncForItem(item);
    // The block makes the send return false at once, and edited_since is 1 afterwards. That mark
    // is what the next send tick goes by, so the item needs no further edit once it is unblocked.
    EXPECT_FALSE(rest->sendItemToServer(item, {}, {}));
    EXPECT_EQ(item->edited_since(), 1);
    rest->unblockSyncForItem(item);
    loop->sendModifiedItems();
    settle();
    EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("item/%1/").arg(id)), 1);
    EXPECT_EQ(item->edited_since(), 0);
}

TEST_F(SingleRequestsTest, TheShareLinkNamesTheProjectAndItsToken)
{
    QString link;
    bool failedWithoutError = false;
    rest->getURLToShareProjectWithID(kProjectID, [&](const QString& text) { link = text; }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !link.isEmpty(); }));
    // The format, project and token stand after the "#", so they belong to the fragment, which a
    // browser keeps to itself and does not send in the page request.
    EXPECT_EQ(link, server.baseUrl().toString()
                        + QStringLiteral("/qxwebng/read_only/#?format=json&projectIdd=2001&fastproject=fast2001"));

    // An answer with status 200 but an empty object has no token to build a link from. The request
    // has to fail without an error value instead of giving out an incomplete link.
    server.failures().replyNext("GET", QStringLiteral("project/57/readonly/"), 200, QJsonDocument(QJsonObject{}));
    bool done = false;
    rest->getURLToShareProjectWithID(57, {}, [&](const std::optional<SyncError>& error) {
        failedWithoutError = !error;
        done = true;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return done; }));
    EXPECT_TRUE(failedWithoutError);
}

TEST_F(SingleRequestsTest, TheUsagePingGoesOnlyWhenSignedInWithItsValuesEncoded)
{
    account->setUserWithEmail(QString());
    rest->track(QStringLiteral("/key/inbox"));
    // A ping that must not be sent leaves nothing to wait for, so the test allows 100 ms for one
    // to arrive.
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(server.requestLog().count("GET", QStringLiteral("/qx_tracking/")), 0);

    account->setUserWithEmail(QStringLiteral("ann+tasks@example.com"));
    rest->track(QStringLiteral("/key/inbox"));
    // Put into the query as it is, this value would end at the "&" and add a second address
    // parameter. Encoded, it arrives as one value, which the list of exactly one entry below
    // confirms.
    rest->track(QStringLiteral("/key/x&address=/key/forged"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("GET", QStringLiteral("/qx_tracking/")) == 2; }));
    const auto pings = server.requestLog().matching("GET", QStringLiteral("/qx_tracking/"));
    EXPECT_EQ(pings.at(0).queryValue(QStringLiteral("email")), QStringLiteral("ann+tasks@example.com"));
    // The plus sign has to go as %2B, because servers commonly read a bare "+" in a query as a
    // space.
    EXPECT_TRUE(pings.at(0).request.query.query(QUrl::FullyEncoded).startsWith(QStringLiteral("email=ann%2Btasks@example.com&")));
    EXPECT_EQ(pings.at(0).queryValue(QStringLiteral("address")), QStringLiteral("/key/inbox"));
    EXPECT_EQ(pings.at(0).queryValue(QStringLiteral("qx_platform")), Utils::appType());
    EXPECT_EQ(pings.at(1).request.query.allQueryItemValues(QStringLiteral("address"), QUrl::FullyDecoded),
              QStringList{QStringLiteral("/key/x&address=/key/forged")});
    EXPECT_TRUE(pings.at(0).missingClientHeaders.size() == 6); // outside the REST API
}

TEST_F(SingleRequestsTest, PushTokensNeedASessionAndCarryWholeHours)
{
    // Half hours round away from zero: 19800 seconds are 5.5 hours and give 6, and -12600 seconds
    // are -3.5 hours and give -4. Whole hours stay as they are.
    const std::pair<int, qint64> zones[] = {{5 * 3600 + 1800, 6}, {-(3 * 3600 + 1800), -4}, {0, 0}, {3600, 1}};
    for (const auto& [seconds, hours] : zones)
        EXPECT_EQ(PushToken::hoursFromGMT(seconds), hours) << seconds;

    bool uploaded = false;
    rest->uploadPushToken(QStringLiteral("tok-123"), [&](const PushToken& record) { uploaded = record.token == QStringLiteral("tok-123"); }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return uploaded; }));
    const QJsonObject body = server.requestLog().last("POST", QStringLiteral("push_token/"))->json().object();
    EXPECT_EQ(body.value("token").toString(), QStringLiteral("tok-123"));
    EXPECT_EQ(body.value("device_type").toString(), Utils::deviceType());
    EXPECT_TRUE(body.value("time_zone").isDouble());
    // Breadcrumbs can leave the device with a crash report, so the push token must not appear in
    // them.
    for (const QString& crumb : CrashReporter::recentBreadcrumbs())
        EXPECT_FALSE(crumb.contains(QStringLiteral("tok-123"))) << crumb.toStdString();

    rest->removeRegisteredSessionID();
    bool refused = false;
    rest->uploadPushToken(QStringLiteral("tok-456"), {}, [&](const std::optional<SyncError>& error) { refused = !error; });
    // Without a session the failure callback runs inside the call, so there is no wait, and the
    // count of POSTs stays at the one from before.
    EXPECT_TRUE(refused);
    EXPECT_EQ(server.requestLog().count("POST", QStringLiteral("push_token/")), 1);
}

// A reply to a request for the user's record that holds no record fails the request: the signed-in
// user stays as they were instead of being replaced by an empty, signed-out one.
TEST_F(SingleRequestsTest, AUserReplyWithoutARecordFailsAndLeavesTheUserSignedIn)
{
    bool loaded = false;
    account->reloadMe([&](const User&) { loaded = true; }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }));
    const User me = *account->signedInUser();
    ASSERT_TRUE(me.identifier);
    struct Case
    {
        const char* name;
        QByteArray method;
        QString path;
        std::function<void(std::function<void(const User&)>, SyncFailure)> request;
    };
    const Case cases[] = {
        {"reload", "GET", QStringLiteral("me"),
         [&](auto success, auto failure) { account->reloadMe(std::move(success), std::move(failure)); }},
        {"update", "PUT", QStringLiteral("me/%1/").arg(*me.identifier),
         [&](auto success, auto failure) { account->updateMe(me, std::move(success), std::move(failure)); }},
    };
    for (const Case& test : cases) {
        // The reply is valid JSON with status 200, so neither the status nor the parser turns it
        // down; only the check for a user record can. Unlike the share link's failure, this one
        // carries an error value.
        server.failures().replyNext(test.method, test.path, 200, QJsonDocument(QJsonArray{QStringLiteral("no user")}));
        bool succeeded = false;
        bool failed = false;
        test.request([&](const User&) { succeeded = true; }, [&](const std::optional<SyncError>& error) { failed = error.has_value(); });
        ASSERT_TRUE(testsupport::waitUntil([&] { return succeeded || failed; })) << test.name;
        EXPECT_FALSE(succeeded) << test.name;
        ASSERT_TRUE(account->signedInUser()) << test.name;
        EXPECT_EQ(account->signedInUser()->email, kEmail) << test.name;
    }
}

// A reply about the user's record that comes once that user has signed out, or another has signed
// in, is dropped: taken, it would sign the old account back in over the new state.
TEST_F(SingleRequestsTest, AUserReplyThatComesAfterTheAccountChangedIsDropped)
{
    bool loaded = false;
    account->reloadMe([&](const User&) { loaded = true; }, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }));
    const User me = *account->signedInUser();
    ASSERT_TRUE(me.identifier);
    struct Request
    {
        const char* name;
        QByteArray method;
        QString path; // the request whose reply is held back
        std::function<void(std::function<void(const User&)>, SyncFailure)> send;
    };
    // An update is covered twice because it makes two requests, one for the profile and one for
    // the user, and the account can change during either.
    const Request requests[] = {
        {"reload", "GET", QStringLiteral("me"),
         [&](auto success, auto failure) { account->reloadMe(std::move(success), std::move(failure)); }},
        {"update's profile", "PUT", QStringLiteral("user_profile/*"),
         [&](auto success, auto failure) { account->updateMe(me, std::move(success), std::move(failure)); }},
        {"update's user", "PUT", QStringLiteral("me/*"),
         [&](auto success, auto failure) { account->updateMe(me, std::move(success), std::move(failure)); }},
    };
    const QString changes[] = {QString(), QStringLiteral("bob@example.com")};
    for (const Request& request : requests)
        for (const QString& next : changes) {
            const std::string name = std::string(request.name) + (next.isEmpty() ? " then signed out" : " then another signed in");
            // Signs the first user in again, since the round before ended signed out or with
            // another account.
            account->setUserWithEmail(kEmail);
            server.failures().delayReplyNext(request.method, request.path, std::chrono::milliseconds(300));
            bool succeeded = false;
            bool failed = false;
            request.send([&](const User&) { succeeded = true; }, [&](const std::optional<SyncError>&) { failed = true; });
            // The account may change only after the request has reached the server; otherwise the
            // round would not test a reply that was already on its way.
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count(request.method, request.path) > 0; }))
                << name;
            account->setUserWithEmail(next);
            // A dropped reply still ends in the failure callback, so the caller is not left
            // waiting. The callbacks also refer to this round's local variables, which have to
            // outlive them.
            ASSERT_TRUE(testsupport::waitUntil([&] { return succeeded || failed; })) << name;
            EXPECT_FALSE(succeeded) << name;
            EXPECT_EQ(account->signedInUser()->email, next) << name;
            // Without this, the wait for the request in the next round would be met at once by
            // this round's entry: the second reload would find the first GET of "me" in the log
            // and change the account too early.
            server.requestLog().clear();
        }
}
