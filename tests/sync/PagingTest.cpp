// The paging of a polling stream, with list replies crafted on the fake server.
#include "SyncFixture.h"

#include "platform/NotificationCenter.h"
#include "sync/PollingStream.h"

namespace {

// The quarter second shows that fractions survive the request text and the date comparisons. It is
// also exact as a double, so a reply sent with this time gives a difference of exactly zero.
const QDateTime kPolling = QDateTime::fromSecsSinceEpoch(1520000000, Qt::UTC).addMSecs(250);

} // namespace

// Runs one PollingStream against the fake server, with callbacks that only record what the stream
// asked for. A test arms a reply, lets fetch send a single tick, and then reads the stream's
// offset and total, the stored polling date and the counters. The refused and ending members are
// inputs that a test sets to steer the callbacks.
class PagingTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        goOnline();
        setPollingDate(kPolling);
        PollingStream::Settings settings;
        settings.resource = QStringLiteral("item/");
        settings.limit = QStringLiteral("1000");
        settings.leadingParameters = {{QStringLiteral("returnfollowers"), QStringLiteral("1")}};
        // The stream moves the same date that setPollingDate and pollingDate write and read, which
        // is how the tests see its progress.
        settings.pollingDateAttribute = InstantSyncStatus::lastItemPollingDateAttribute;
        settings.startedNotification = QStringLiteral("started");
        settings.failedNotification = QStringLiteral("failed");
        settings.sender = &notificationSender;
        // Reads the member at the time of the call, so a test can end the loop while a request is
        // under way.
        settings.isEnding = [this] { return ending; };
        // Stands in for a real merge and sorts objects by id alone. With 1002 refused, a page of
        // 1001 and 1002 gives an objectCount of 2, a takenCount of 1 and the refused list {1002}.
        settings.mergePage = [this](const QJsonObject& reply) {
            PollingStream::Page page;
            const QJsonArray objects = reply.value(QStringLiteral("objects")).toArray();
            page.objectCount = int(objects.size());
            for (const QJsonValue& object : objects) {
                const qint64 id = object.toObject().value(QStringLiteral("id")).toInteger();
                if (refused.contains(id))
                    page.refusedServerIDs.append(id);
                else
                    ++page.takenCount;
            }
            ++mergedPages;
            return page;
        };
        settings.pageCompleted = [this](const PollingStream::Page&) { ++completedPages; };
        settings.refusedObjectsLeftBehind = [this](const QList<qint64>& ids) { leftBehind += ids; };
        // A refetch is counted but not carried out, so no request goes out behind a test's back
        // and each page is fetched by an explicit tick.
        settings.fire = [this] { ++refetches; };
        stream = std::make_unique<PollingStream>(*rest, settings);
    }

    void setPollingDate(const QDateTime& date)
    {
        rest->processPendingChangesDisablingRegistrationWithBlock(
            [&] { rest->getInstantSyncStatus()->setLastItemPollingDate(date); });
    }
    QDateTime pollingDate() { return rest->getInstantSyncStatus()->lastItemPollingDate(); }

    // The requested time is given in seconds and also serves as the server time. The link under
    // next holds no usable offset, so the offset of a following request must come from the
    // stream's own count; without a next page the value is JSON null.
    void armReply(double requested, bool next, qint64 total, qint64 offset, qint64 limit, QJsonArray objects = {})
    {
        const QJsonObject meta{{"limit", limit},
                               {"offset", offset},
                               {"total_count", total},
                               {"next", next ? QJsonValue(QStringLiteral("/api/v1/item/?offset=x")) : QJsonValue()},
                               {"previous", QJsonValue()},
                               {"server_time", requested},
                               {"requested_time", requested}};
        server.failures().replyNext("GET", QStringLiteral("item/"), 200,
                                    QJsonDocument(QJsonObject{{"meta", meta}, {"objects", objects}}));
    }

    // One fetch tick and its reply.
    void fetch()
    {
        // Comparing the count before and after proves that the tick sent exactly one request. A
        // failed ASSERT in here leaves only this helper, and the calling test goes on.
        const int before = server.requestLog().count("GET", QStringLiteral("item/"));
        stream->tick();
        ASSERT_TRUE(testsupport::waitUntil([&] { return !stream->isLoading(); }));
        ASSERT_EQ(server.requestLog().count("GET", QStringLiteral("item/")), before + 1);
    }

    // Dereferences the log's answer, so at least one item request must have been made before.
    fakeserver::RecordedRequest lastRequest() const { return *server.requestLog().last("GET", QStringLiteral("item/")); }

    static double seconds(const QDateTime& date) { return date.toMSecsSinceEpoch() / 1000.0; }

    QObject notificationSender;
    bool ending = false;
    QSet<qint64> refused;
    int mergedPages = 0;
    int completedPages = 0;
    int refetches = 0;
    QList<qint64> leftBehind;
    // Declared last and so destroyed first, while the sender and the counters that its settings
    // point to still exist.
    std::unique_ptr<PollingStream> stream;
};

TEST_F(PagingTest, TheFirstRequestAsksFromThePollingDateWithoutOffset)
{
    armReply(seconds(kPolling) - 5, false, 0, 0, 1000);
    fetch();
    const auto request = lastRequest();
    EXPECT_EQ(request.queryValue(QStringLiteral("returnfollowers")), QStringLiteral("1"));
    EXPECT_EQ(request.queryValue(QStringLiteral("order_by")), QStringLiteral("timestamp"));
    // The date goes out in UTC with six decimals: the 250 milliseconds become .250000.
    EXPECT_EQ(request.queryValue(QStringLiteral("timestamp__gte")), QStringLiteral("2018-03-02 14:13:20.250000-00:00"));
    EXPECT_EQ(request.queryValue(QStringLiteral("limit")), QStringLiteral("1000"));
    // At offset 0 the parameter is left out rather than sent as 0.
    EXPECT_FALSE(request.request.query.hasQueryItem(QStringLiteral("offset")));
}

TEST_F(PagingTest, TheFourCasesOfTheRequestedTime)
{
    struct Case
    {
        const char* name;
        double requestedShift; // requested time minus the polling date, seconds
        bool next;
        double pollingShift; // where the polling date ends, relative to the old one
        quint64 offset;
        quint64 storedTotal;
        bool refetch;
    };
    // D is the requested time minus the polling date. Above zero, the date moves to the requested
    // time and paging starts over. At zero with a next page the date must stay, so the offset
    // steps from 0 to 1000 and the total of 2500 is remembered; without one, the date moves on by
    // a second. Below zero nothing moves, and no refetch follows even though next is set.
    const Case cases[] = {
        {"D>0 with next", 10, true, 10, 0, 0, true},
        {"D>0 without next", 10, false, 10, 0, 0, false},
        {"D=0 with next", 0, true, 0, 1000, 2500, true},
        {"D=0 without next", 0, false, 1, 0, 0, false},
        {"D<0", -10, true, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        setPollingDate(kPolling);
        // The case with D=0 and a next page leaves an offset of 1000 and a total of 2500 in the
        // stream, which would otherwise carry over into the next case.
        stream->resetPaging();
        refetches = 0;
        armReply(seconds(kPolling) + c.requestedShift, c.next, 2500, 0, 1000);
        fetch();
        EXPECT_EQ(pollingDate(), kPolling.addMSecs(qint64(c.pollingShift * 1000))) << c.name;
        EXPECT_EQ(stream->offset(), c.offset) << c.name;
        EXPECT_EQ(stream->totalCount(), c.storedTotal) << c.name;
        EXPECT_EQ(refetches, c.refetch ? 1 : 0) << c.name;
        // The requested time always becomes the last server polling date.
        EXPECT_EQ(rest->getInstantSyncStatus()->lastServerPollingDate(),
                  kPolling.addMSecs(qint64(c.requestedShift * 1000)))
            << c.name;
    }
}

TEST_F(PagingTest, OffsetsStepWhileTheTotalHoldsAndRestartWhenItChanges)
{
    armReply(seconds(kPolling), true, 2500, 0, 1000);
    fetch();
    EXPECT_EQ(stream->offset(), 1000u);

    armReply(seconds(kPolling), true, 2500, 1000, 1000);
    fetch();
    EXPECT_EQ(lastRequest().queryValue(QStringLiteral("offset")), QStringLiteral("1000"));
    EXPECT_EQ(stream->offset(), 2000u);
    EXPECT_EQ(stream->totalCount(), 2500u);

    // The total grows from 2500 to 2501 between pages, so the offsets counted so far no longer fit
    // the list. The stream drops both numbers and asks for a refetch from the start, which is the
    // third one counted below.
    armReply(seconds(kPolling), true, 2501, 2000, 1000);
    fetch();
    EXPECT_EQ(lastRequest().queryValue(QStringLiteral("offset")), QStringLiteral("2000"));
    EXPECT_EQ(stream->offset(), 0u);
    EXPECT_EQ(stream->totalCount(), 0u);
    EXPECT_EQ(refetches, 3);
    EXPECT_EQ(pollingDate(), kPolling);
}

TEST_F(PagingTest, AnIncompletePageIsRepeatedABoundedNumberOfTimes)
{
    refused = {1002};
    const QJsonArray objects{QJsonObject{{"id", 1001}}, QJsonObject{{"id", 1002}}};
    for (int repeat = 1; repeat <= PollingStream::kMaxIncompleteRepeats; ++repeat) {
        // The requested time is 10 seconds ahead, so a complete page would move the polling date;
        // that it stays put is due to the refused object alone.
        armReply(seconds(kPolling) + 10, false, 2, 0, 1000, objects);
        fetch();
        EXPECT_EQ(pollingDate(), kPolling) << repeat;
        EXPECT_EQ(completedPages, 0) << repeat;
        EXPECT_TRUE(leftBehind.isEmpty()) << repeat;
    }
    // The next repeat moves on and leaves the refused object to be fetched singly.
    armReply(seconds(kPolling) + 10, false, 2, 0, 1000, objects);
    fetch();
    EXPECT_EQ(pollingDate(), kPolling.addSecs(10));
    EXPECT_EQ(completedPages, 1);
    EXPECT_EQ(leftBehind, QList<qint64>{1002});
}

TEST_F(PagingTest, FailuresAndSkippedTicks)
{
    int failedNotices = 0;
    NotificationCenter::defaultCenter().addObserver(&notificationSender, QStringLiteral("failed"),
                                                    [&](const Notification&) { ++failedNotices; });
    // Brings the offset to 1000 first, so that the reset after the failure can be seen.
    armReply(seconds(kPolling), true, 2500, 0, 1000);
    fetch();
    ASSERT_EQ(stream->offset(), 1000u);

    server.failures().failNext("GET", QStringLiteral("item/"), 500);
    fetch();
    EXPECT_EQ(stream->offset(), 0u);
    EXPECT_EQ(pollingDate(), kPolling);
    EXPECT_EQ(failedNotices, 1);

    // A tick while a fetch is in flight sends nothing.
    server.failures().delayNext("GET", QStringLiteral("item/"), std::chrono::milliseconds(300));
    // The delayed reply keeps the first tick's fetch in flight while the second tick comes. The
    // log then holds three requests: the first page, the failed one and this one.
    stream->tick();
    stream->tick();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !stream->isLoading(); }));
    EXPECT_EQ(server.requestLog().count("GET", QStringLiteral("item/")), 3);

    // A reply that arrives after the loop stopped merges nothing and resets the offset.
    armReply(seconds(kPolling), true, 2500, 0, 1000);
    fetch();
    ASSERT_EQ(stream->offset(), 1000u);
    server.failures().delayNext("GET", QStringLiteral("item/"), std::chrono::milliseconds(200));
    const int pagesBefore = mergedPages;
    stream->tick();
    // Set after the tick, so the request has already been sent and it is the reply that meets the
    // ended loop.
    ending = true;
    ASSERT_TRUE(testsupport::waitUntil([&] { return !stream->isLoading(); }));
    EXPECT_EQ(mergedPages, pagesBefore);
    EXPECT_EQ(stream->offset(), 0u);
}
