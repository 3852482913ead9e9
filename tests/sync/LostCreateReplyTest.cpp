// A creation whose reply is lost after the server stored the object: the next poll gives the local
// object the server's copy instead of a second one, and a second copy the server made all the same
// goes to the trash. The fake server stores every POST, as a real one does.
#include "ProjectSyncFixture.h"

#include <chrono>

using namespace std::chrono_literals;

class LostCreateReplyTest : public ProjectSyncFixture
{
protected:
    void SetUp() override
    {
        ProjectSyncFixture::SetUp();
        goOnline();
        project = addProject();
    }

    void settleRequests()
    {
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return rest->syncingObjectsCount() == 0 && rest->manager().requestsInFlight() == 0; }, 10s));
    }

    // One send tick of both loops, past every resubmission wait.
    void sendAll()
    {
        clock.advanceSeconds(ResubmitPool::kLongestDelaySeconds + 1);
        loop->sendModifiedItems();
        projects->sendModifiedProjects();
        settleRequests();
    }

    // One complete poll of the item, inbox and project lists.
    void pollAll()
    {
        server.clock().advance(1);
        loop->GETModifiedItems();
        loop->GETModifiedInboxItems();
        projects->GETModifiedProjects();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                return !loop->itemStream().isLoading() && !loop->inboxStream().isLoading()
                    && !projects->projectStream().isLoading() && rest->manager().requestsInFlight() == 0;
            },
            10s));
    }

    // Sends and polls until nothing local waits to be sent.
    void syncUntilSettled()
    {
        for (int round = 0; round < 6; ++round) {
            sendAll();
            pollAll();
        }
        for (TODOItem* item : localItems())
            EXPECT_EQ(item->edited_since(), 0) << item->name().toStdString();
        for (TODOList* local : localProjects())
            EXPECT_EQ(local->edited_since(), 0) << local->name().toStdString();
    }

    int posts(const QString& path) const { return server.requestLog().count("POST", path); }

    static int liveCount(const QList<QJsonObject>& objects, int firstTrashedState)
    {
        return int(std::count_if(objects.cbegin(), objects.cend(), [firstTrashedState](const QJsonObject& object) {
            return object.value(QStringLiteral("state")).toInt() < firstTrashedState;
        }));
    }

    TODOList* project = nullptr;
};

TEST_F(LostCreateReplyTest, ANewItemWhoseReplyIsLostTakesTheServersCopy)
{
    struct Case
    {
        const char* name;
        bool inbox;
        std::function<void()> loseReply;
        int postsOnTheServer;
    };
    const Case cases[] = {
        {"server error after storing", false,
         [&] { server.failures().failNextAfterApplying("POST", QStringLiteral("item/"), 500); }, 1},
        {"inbox item, server error after storing", true,
         [&] { server.failures().failNextAfterApplying("POST", QStringLiteral("item/"), 502); }, 1},
        // The network layer sends the request again by itself once the kept-alive connection closes;
        // both copies are stored and the client still sees no reply.
        {"connection closed twice after storing", false,
         [&] { server.failures().dropNextAfterApplying("POST", QStringLiteral("item/"), 2); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pollAll(); // a kept-alive connection to the server
        const int postsBefore = posts(QStringLiteral("item/"));
        c.loseReply();
        TODOItem* item = newLocalItem(c.inbox ? nullptr : project, QLatin1String(c.name));
        sendAll();
        ASSERT_EQ(posts(QStringLiteral("item/")), postsBefore + c.postsOnTheServer);
        EXPECT_FALSE(item->isValidUniID());
        EXPECT_EQ(item->edited_since(), 1);

        // Not sent again before a poll has had its say, however long the wait.
        sendAll();
        EXPECT_EQ(posts(QStringLiteral("item/")), postsBefore + c.postsOnTheServer);

        pollAll();
        ASSERT_TRUE(item->isValidUniID());
        EXPECT_EQ(server.items().find(item->serverID())->value("name").toString(), QLatin1String(c.name));
        syncUntilSettled();
        EXPECT_EQ(posts(QStringLiteral("item/")), postsBefore + c.postsOnTheServer);
    }
    EXPECT_EQ(liveCount(server.items().objects(), 2), 3);
    expectStoreEqualsServer();
}

// How a reply is lost after the server stored the object, and how many copies that leaves.
struct ReplyLoss
{
    const char* name;
    std::function<void(fakeserver::FailureInjector& failures, const QString& path)> arm;
    int storedCopies;
};

void PrintTo(const ReplyLoss& loss, std::ostream* out)
{
    *out << loss.name;
}

class LostCreateReplyKindTest : public LostCreateReplyTest, public ::testing::WithParamInterface<ReplyLoss>
{
protected:
    void loseNextReply(const QString& path)
    {
        pollAll(); // a kept-alive connection to the server
        GetParam().arm(server.failures(), path);
    }
};

TEST_P(LostCreateReplyKindTest, ABatchWhoseReplyIsLostTakesTheServersCopies)
{
    const int copies = GetParam().storedCopies;
    QList<TODOItem*> items;
    for (int i = 0; i < 3; ++i)
        items.append(newLocalItem(project, QStringLiteral("batch %1").arg(i)));
    loseNextReply(QStringLiteral("item/"));
    sendAll();
    ASSERT_EQ(posts(QStringLiteral("item/")), copies);
    ASSERT_EQ(server.items().size(), 3 * copies);

    sendAll();
    EXPECT_EQ(posts(QStringLiteral("item/")), copies);
    pollAll();
    QSet<qint64> serverIDs;
    for (TODOItem* item : items) {
        ASSERT_TRUE(item->isValidUniID()) << item->name().toStdString();
        EXPECT_EQ(server.items().find(item->serverID())->value("name").toString(), item->name());
        serverIDs.insert(item->serverID());
    }
    EXPECT_EQ(serverIDs.size(), 3);
    syncUntilSettled();
    EXPECT_EQ(posts(QStringLiteral("item/")), copies);
    EXPECT_EQ(server.items().size(), 3 * copies);
    EXPECT_EQ(liveCount(server.items().objects(), 2), 3);
    expectStoreEqualsServer();
}

TEST_P(LostCreateReplyKindTest, ANewProjectWhoseReplyIsLostTakesTheServersCopyAndItsItemsFollow)
{
    const int copies = GetParam().storedCopies;
    TODOList* plan = newLocalProject(QStringLiteral("Plan"));
    loseNextReply(QStringLiteral("project/"));
    sendAll();
    ASSERT_EQ(posts(QStringLiteral("project/")), copies);
    EXPECT_FALSE(plan->isValidUniID());
    // The creation time travels with the project: it is how the poll recognises it.
    const QJsonObject sent = server.requestLog().last("POST", QStringLiteral("project/"))->json().object();
    EXPECT_FALSE(sent.value(QStringLiteral("creationDate")).toString().isEmpty());

    TODOItem* item = newLocalItem(plan, QStringLiteral("first step"));
    sendAll();
    EXPECT_EQ(posts(QStringLiteral("project/")), copies);
    EXPECT_EQ(posts(QStringLiteral("item/")), 0); // waits for its project's server id

    pollAll();
    ASSERT_TRUE(plan->isValidUniID());
    syncUntilSettled();
    EXPECT_EQ(posts(QStringLiteral("project/")), copies);
    EXPECT_EQ(server.projects().size(), 1 + copies);
    EXPECT_EQ(liveCount(server.projects().objects(), 1), 2);
    ASSERT_TRUE(item->isValidUniID());
    EXPECT_EQ(server.items().find(item->serverID())->value("projects").toArray(),
              QJsonArray{fakeserver::FakeSyncServer::projectUri(plan->id_())});
    expectProjectsEqualServer();
    expectStoreEqualsServer();
}

INSTANTIATE_TEST_SUITE_P(
    Losses, LostCreateReplyKindTest,
    ::testing::Values(ReplyLoss{"ServerErrorAfterStoring",
                                [](fakeserver::FailureInjector& failures, const QString& path) {
                                    failures.failNextAfterApplying("POST", path, 500);
                                },
                                1},
                      // The network layer sends the request again by itself once the kept-alive
                      // connection closes: two copies are stored and the client still sees no reply.
                      ReplyLoss{"ConnectionClosedTwiceAfterStoring",
                                [](fakeserver::FailureInjector& failures, const QString& path) {
                                    failures.dropNextAfterApplying("POST", path, 2);
                                },
                                2}),
    [](const ::testing::TestParamInfo<ReplyLoss>& info) { return std::string(info.param.name); });

// The client sees the creation succeed, but the network layer sent it twice: the earlier copy,
// made here and untouched since, goes to the trash on both sides.
TEST_F(LostCreateReplyTest, ACreationTheServerStoredTwiceLeavesOneLiveCopy)
{
    pollAll(); // a kept-alive connection to the server
    server.failures().dropNextAfterApplying("POST", QStringLiteral("item/"));
    TODOItem* item = newLocalItem(project, QStringLiteral("only once"));
    sendAll();
    ASSERT_EQ(posts(QStringLiteral("item/")), 2);
    ASSERT_TRUE(item->isValidUniID());

    pollAll();
    server.failures().dropNextAfterApplying("POST", QStringLiteral("project/"));
    TODOList* plan = newLocalProject(QStringLiteral("Plan"));
    sendAll();
    ASSERT_EQ(posts(QStringLiteral("project/")), 2);
    ASSERT_TRUE(plan->isValidUniID());

    syncUntilSettled();
    EXPECT_EQ(server.items().size(), 2);
    EXPECT_EQ(liveCount(server.items().objects(), 2), 1);
    EXPECT_EQ(server.items().find(item->serverID())->value("state").toInt(), 0);
    EXPECT_EQ(server.projects().size(), 3);
    EXPECT_EQ(liveCount(server.projects().objects(), 1), 2);
    EXPECT_EQ(server.projects().find(plan->id_())->value("state").toInt(), 0);
    expectProjectsEqualServer();
    expectStoreEqualsServer();
}

// A failure that may or may not have reached the server: the creation goes again once a poll has
// shown that the server does not have it, and once its resubmission wait has passed.
TEST_F(LostCreateReplyTest, ACreationTheServerDidNotStoreIsSentAgainAfterOnePoll)
{
    server.failures().failNext("POST", QStringLiteral("item/"), 503);
    TODOItem* item = newLocalItem(project, QStringLiteral("again"));
    sendAll();
    ASSERT_EQ(posts(QStringLiteral("item/")), 1);

    clock.advanceSeconds(ResubmitPool::kFirstDelaySeconds + 1);
    loop->sendModifiedItems();
    settleRequests();
    EXPECT_EQ(posts(QStringLiteral("item/")), 1) << "sent again before a poll";

    pollAll();
    EXPECT_FALSE(item->isValidUniID());
    loop->sendModifiedItems();
    settleRequests();
    EXPECT_EQ(posts(QStringLiteral("item/")), 2);
    ASSERT_TRUE(item->isValidUniID());
    syncUntilSettled();
    EXPECT_EQ(server.items().size(), 1);
    expectStoreEqualsServer();
}

// The poll lets the creation go, but the resubmission wait still holds it back until it has passed.
TEST_F(LostCreateReplyTest, AfterThePollTheResubmissionWaitStillHolds)
{
    server.failures().failNext("POST", QStringLiteral("item/"), 503);
    TODOItem* item = newLocalItem(project, QStringLiteral("later"));
    sendAll();
    pollAll();
    loop->sendModifiedItems();
    settleRequests();
    EXPECT_EQ(posts(QStringLiteral("item/")), 1);
    clock.advanceSeconds(ResubmitPool::kFirstDelaySeconds + 1);
    loop->sendModifiedItems();
    settleRequests();
    EXPECT_EQ(posts(QStringLiteral("item/")), 2);
    EXPECT_TRUE(item->isValidUniID());
}
