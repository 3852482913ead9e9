#pragma once

#include "tests/fakeserver/FakeReply.h"
#include "tests/fakeserver/FakeRequest.h"

#include <QJsonObject>
#include <QList>

namespace fakeserver {

// The list reply of the REST API: {"meta": {limit, offset, next, previous, total_count, server_time,
// requested_time}, "objects": [...]}, made from a request's query:
// - filters "<key>__gte", "__gt", "__lte", "__lt" and "__exact" compare numbers, or dates given as
//   protocol date text ("2018-03-05 14:07:09.250000-00:00", "2018-03-05T14:07:09") with numbers of
//   seconds since 1970; other parameters ("returnfollowers", "device_type", ...) select nothing;
// - "order_by" sorts by one key ("-key" descending), ties by id; without it the order is by id;
// - "limit" (default 20, "0" for all, never above the server's page size limit when one is set) and
//   "offset" cut the page; "next" and "previous" are the addresses of the neighbouring pages or null.
// "server_time" is the server clock. "requested_time" is the "timestamp" of the page's last object
// when a further page follows (the client polls on from there), otherwise the server clock: the
// client moves its polling date to it.
class ListReply
{
public:
    struct Settings
    {
        QString idKey;       // ties and default order
        double serverNow = 0;
        int maxPageSize = 0; // 0: no server limit
    };

    static FakeReply build(const FakeRequest& request, QList<QJsonObject> objects, const Settings& settings);

    // Reads protocol date text as seconds since 1970; false when it is not such a text.
    static bool parseDateText(const QString& text, double* secondsSince1970);
};

} // namespace fakeserver
