/*
 * Seeds items and projects straight into the server's store, reads them back over HTTP and checks
 * what a list reply contains: which objects, in what order, and the paging data under "meta".
 * pollingQuery builds the request of a client that asks for changes since a date, while namesOf
 * and metaOf pick a reply apart. The fixture's clock stands still, so the times in a reply can be
 * compared exactly. A poll hands its requested_time to the next poll, which is the chain the
 * polling test follows.
 */
#include "ServerFixture.h"

#include <QDateTime>
#include <QSet>

namespace fakeserver::test {

namespace {

using ListTest = ServerFixture;

const QString kObjects = QStringLiteral("objects");

// The polling date text of the program's item and project loops.
QString pollingDateText(double secondsSince1970)
{
    // The cast drops what is finer than a millisecond. The format gives three decimals and the
    // appended zeros make six, followed by a zero offset: 100 becomes "1970-01-01
    // 00:01:40.000000-00:00".
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(qint64(secondsSince1970 * 1000), Qt::UTC);
    return date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + QStringLiteral("000-00:00");
}

QUrlQuery pollingQuery(double since, int limit)
{
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("returnfollowers"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("order_by"), QStringLiteral("timestamp"));
    query.addQueryItem(QStringLiteral("timestamp__gte"), pollingDateText(since));
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    return query;
}

QStringList namesOf(const ClientReply& reply)
{
    QStringList names;
    // A reply without an "objects" array, such as an error, gives an empty list here, so check the
    // status too where an empty list is the expected result.
    for (const QJsonValue& object : reply.object().value(kObjects).toArray())
        names.append(object.toObject().value(QStringLiteral("name")).toString());
    return names;
}

QJsonObject metaOf(const ClientReply& reply)
{
    return reply.object().value(QStringLiteral("meta")).toObject();
}

TEST_F(ListTest, PagesStepByOffsetWhileTimestampsAreEqual)
{
    // With one timestamp for all five, a later date could not tell the remaining items from those
    // already read; only an offset can move on.
    for (int index = 0; index < 5; ++index)
        server.items().seed(projectItem(2001, QString::number(index), 100));
    server.setMaxPageSize(2); // the client asks for 1000; the server hands out 2

    const ClientReply first = client->get(QStringLiteral("item/"), pollingQuery(100, 1000));
    ASSERT_EQ(first.status, 200);
    QJsonObject meta = metaOf(first);
    EXPECT_EQ(meta.value(QStringLiteral("limit")).toInt(), 2);
    EXPECT_EQ(meta.value(QStringLiteral("offset")).toInt(), 0);
    EXPECT_EQ(meta.value(QStringLiteral("total_count")).toInt(), 5);
    EXPECT_TRUE(meta.value(QStringLiteral("previous")).isNull());
    EXPECT_EQ(meta.value(QStringLiteral("server_time")).toDouble(), kStart);
    // More pages follow: the requested time is the last object's timestamp, equal to the polling date.
    EXPECT_EQ(meta.value(QStringLiteral("requested_time")).toDouble(), 100);

    QStringList seen = namesOf(first);
    ClientReply page = first;
    // The offsets go 0, 2, 4 and the pages hold 2, 2 and 1 items. The end must be an explicit JSON
    // null, because a missing key is undefined and isNull() is false for it.
    while (!metaOf(page).value(QStringLiteral("next")).isNull()) {
        // The link is passed without a query argument, which leaves the query inside the link
        // untouched.
        page = client->get(metaOf(page).value(QStringLiteral("next")).toString());
        ASSERT_EQ(page.status, 200);
        seen += namesOf(page);
    }
    meta = metaOf(page);
    EXPECT_EQ(meta.value(QStringLiteral("offset")).toInt(), 4);
    EXPECT_FALSE(meta.value(QStringLiteral("previous")).isNull());
    EXPECT_EQ(meta.value(QStringLiteral("requested_time")).toDouble(), kStart); // last page: the server clock
    // Equal timestamps keep the seeding order, with no item repeated or skipped between pages.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"),
                                 QStringLiteral("3"), QStringLiteral("4")}));

    // The link of the last page still carries the polling date next to the offset, so the filter
    // holds through the whole walk.
    const RecordedRequest last = *server.requestLog().last("GET", QStringLiteral("item/"));
    EXPECT_EQ(last.queryValue(QStringLiteral("offset")), QStringLiteral("4"));
    EXPECT_EQ(last.queryValue(QStringLiteral("timestamp__gte")), pollingDateText(100));
}

TEST_F(ListTest, PollingBringsChangesSinceTheDateInTimestampOrder)
{
    // Seeded out of time order, so that the sorted result differs from the order in the store. The
    // ids count up from 1001, which makes "at 100" item 1002.
    server.items().seed(projectItem(2001, QStringLiteral("at 300"), 300));
    server.items().seed(projectItem(2001, QStringLiteral("at 100"), 100));
    server.items().seed(projectItem(2001, QStringLiteral("at 200"), 200));
    QJsonObject trashed = projectItem(2001, QStringLiteral("trashed at 250"), 250);
    trashed.insert(QStringLiteral("state"), 2);
    server.items().seed(trashed);
    // This item has no project. It is expected in me/inbox/ and not in item/, even though its
    // timestamp matches both polls.
    server.items().seed({{QStringLiteral("name"), QStringLiteral("inbox at 250")}, {QStringLiteral("timestamp"), 250}});

    EXPECT_EQ(namesOf(client->get(QStringLiteral("item/"), pollingQuery(200, 1000))),
              (QStringList{QStringLiteral("at 200"), QStringLiteral("trashed at 250"), QStringLiteral("at 300")}));
    // The date is inclusive: 200 still brings "at 200", and a millisecond later it drops out.
    EXPECT_EQ(namesOf(client->get(QStringLiteral("item/"), pollingQuery(200.001, 1000))),
              (QStringList{QStringLiteral("trashed at 250"), QStringLiteral("at 300")}));
    EXPECT_EQ(namesOf(client->get(QStringLiteral("me/inbox/"), pollingQuery(200, 1000))),
              QStringList{QStringLiteral("inbox at 250")});

    // Without order_by the items come in seeding order, and state__lt=2 leaves out the trashed
    // one, whose state is 2.
    QUrlQuery live;
    live.addQueryItem(QStringLiteral("state__lt"), QStringLiteral("2"));
    live.addQueryItem(QStringLiteral("limit"), QStringLiteral("10000"));
    EXPECT_EQ(namesOf(client->get(QStringLiteral("item/"), live)),
              (QStringList{QStringLiteral("at 300"), QStringLiteral("at 100"), QStringLiteral("at 200")}));

    // A change on the server shows up in the next poll from the last requested time.
    const ClientReply poll = client->get(QStringLiteral("item/"), pollingQuery(300.5, 1000));
    EXPECT_TRUE(namesOf(poll).isEmpty());
    const double next = metaOf(poll).value(QStringLiteral("requested_time")).toDouble();
    // The edit must carry a new timestamp to be found: with its old value of 100, item 1002 would
    // lie far before the date in `next`.
    server.clock().advance(1);
    server.items().edit(1002, {{QStringLiteral("name"), QStringLiteral("at 100, changed")}});
    EXPECT_EQ(namesOf(client->get(QStringLiteral("item/"), pollingQuery(next, 1000))),
              QStringList{QStringLiteral("at 100, changed")});
}

TEST_F(ListTest, ProjectListsUseTheDefaultPageOfTwenty)
{
    for (int index = 0; index < 25; ++index)
        server.projects().seed({{QStringLiteral("name"), QString::number(index)}});
    const ClientReply first = client->get(QStringLiteral("project/"));
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(namesOf(first).size(), 20);
    EXPECT_EQ(metaOf(first).value(QStringLiteral("total_count")).toInt(), 25);
    const QStringList rest = namesOf(client->get(metaOf(first).value(QStringLiteral("next")).toString()));
    // 20 names and 5 more make 25, and 25 distinct ones show that the second page neither overlaps
    // the first nor leaves a gap.
    const QStringList all = namesOf(first) + rest;
    EXPECT_EQ(rest.size(), 5);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 25);
}

TEST_F(ListTest, BadListParametersAreRefused)
{
    // One kind of mistake in each row: a negative number, text in place of a number, and a filter
    // suffix the server does not know. Each is sent alone, so a 400 can come from that parameter
    // only.
    const struct
    {
        const char* key;
        const char* value;
    } cases[] = {
        {"limit", "-1"},
        {"offset", "first"},
        {"timestamp__around", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QUrlQuery query;
        query.addQueryItem(QLatin1String(c.key), QLatin1String(c.value));
        EXPECT_EQ(client->get(QStringLiteral("item/"), query).status, 400);
    }
}

} // namespace

} // namespace fakeserver::test
