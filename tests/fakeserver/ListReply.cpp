/*
 * Builds one page of a list from the objects handed in and the request's query. The steps run in a
 * fixed order: filter, sort, cut the page, then describe it in "meta", so the total counts the
 * objects left after filtering, not those on the page. Filter values, dates and object fields all
 * pass through one comparable form, which lets a date text be compared with a numeric timestamp. A
 * malformed filter operator or page number ends the build with a 400.
 */
#include "tests/fakeserver/ListReply.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>

namespace fakeserver {

namespace {

constexpr int kDefaultLimit = 20;

// A value that filters and ordering compare: a number (dates become seconds since 1970) or a text.
using Comparable = std::variant<std::monostate, qint64, QString>;

qint64 microseconds(double seconds)
{
    return std::llround(seconds * 1e6);
}

Comparable comparableOf(const QJsonValue& value)
{
    if (value.isDouble())
        return microseconds(value.toDouble());
    if (value.isBool())
        return qint64(value.toBool() ? 1 : 0);
    if (value.isString()) {
        double seconds = 0;
        // Dates are tried before plain text, so a stored date text compares by time and not by its
        // characters.
        if (ListReply::parseDateText(value.toString(), &seconds))
            return microseconds(seconds);
        return value.toString();
    }
    return std::monostate{};
}

Comparable comparableOfParameter(const QString& text)
{
    bool isNumber = false;
    const double number = text.toDouble(&isNumber);
    if (isNumber)
        return microseconds(number);
    double seconds = 0;
    if (ListReply::parseDateText(text, &seconds))
        return microseconds(seconds);
    // Matches how comparableOf turns JSON booleans into 1 or 0, so the word "true" can be compared
    // with a stored boolean.
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return qint64(text == QLatin1String("true") ? 1 : 0);
    return text;
}

// -1, 0, 1; nullopt when the two cannot be compared (a missing value, a number against a text).
std::optional<int> compare(const Comparable& a, const Comparable& b)
{
    if (a.index() != b.index() || std::holds_alternative<std::monostate>(a))
        return std::nullopt;
    if (const auto* number = std::get_if<qint64>(&a)) {
        const qint64 other = std::get<qint64>(b);
        return *number < other ? -1 : (*number > other ? 1 : 0);
    }
    const int order = std::get<QString>(a).compare(std::get<QString>(b));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

struct Filter
{
    QString key;
    QString op;
    Comparable value;

    bool accepts(const QJsonObject& object) const
    {
        const std::optional<int> order = compare(comparableOf(object.value(key)), value);
        // An object that lacks the key, or holds another kind of value, fails the filter whatever
        // the operator.
        if (!order)
            return false;
        if (op == QLatin1String("gte"))
            return *order >= 0;
        if (op == QLatin1String("gt"))
            return *order > 0;
        if (op == QLatin1String("lte"))
            return *order <= 0;
        if (op == QLatin1String("lt"))
            return *order < 0;
        // Only "exact" is left here, because build() refuses operators outside its list.
        return *order == 0;
    }
};

// A missing or empty parameter takes the fallback. Text that is no integer, does not fit an int or
// is negative gives false, and then *count must not be used.
bool readCount(const QString& text, int fallback, int* count)
{
    if (text.isEmpty()) {
        *count = fallback;
        return true;
    }
    bool ok = false;
    *count = text.toInt(&ok);
    return ok && *count >= 0;
}

QJsonValue pageAddress(const FakeRequest& request, int limit, int offset)
{
    // Starts from the request's own query so that filters and ordering carry over to the
    // neighbouring page; the old limit and offset are removed first, or they would appear twice.
    QUrlQuery query = request.query;
    query.removeAllQueryItems(QStringLiteral("limit"));
    query.removeAllQueryItems(QStringLiteral("offset"));
    query.addQueryItem(QStringLiteral("limit"), QString::number(limit));
    query.addQueryItem(QStringLiteral("offset"), QString::number(offset));
    return request.path + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

} // namespace

bool ListReply::parseDateText(const QString& text, double* secondsSince1970)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[ T](\d{2}):(\d{2}):(\d{2})(?:\.(\d{1,6}))?(?:Z|([+-])(\d{2}):?(\d{2}))?$)"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    // The pattern checks only the number of digits, so "2018-13-40 10:00:00" gets this far and is
    // refused by the validity test.
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    double seconds = double(QDateTime(date, time, Qt::UTC).toSecsSinceEpoch());
    // The fraction is padded on the right to six digits: ".25" becomes "250000", which is 0.25
    // seconds. Without the padding it would count as 25 microseconds.
    if (match.hasCaptured(7))
        seconds += match.captured(7).leftJustified(6, QLatin1Char('0')).toDouble() / 1e6;
    // A text without a zone, or with "Z", is taken as UTC. An offset is subtracted to reach UTC:
    // "14:07:09+01:00" is 13:07:09, and "-01:00" gives 15:07:09.
    if (match.hasCaptured(8)) {
        const int offset = match.captured(9).toInt() * 3600 + match.captured(10).toInt() * 60;
        seconds -= match.captured(8) == QLatin1String("-") ? -offset : offset;
    }
    *secondsSince1970 = seconds;
    return true;
}

FakeReply ListReply::build(const FakeRequest& request, QList<QJsonObject> objects, const Settings& settings)
{
    static const QStringList kOperators{QStringLiteral("gte"), QStringLiteral("gt"), QStringLiteral("lte"),
                                        QStringLiteral("lt"), QStringLiteral("exact")};
    QList<Filter> filters;
    for (const auto& [key, value] : request.query.queryItems(QUrl::FullyDecoded)) {
        // The last "__" separates the operator, so "a__b__gte" filters the key "a__b". Parameters
        // without "__", such as "limit", are skipped here.
        const qsizetype split = key.lastIndexOf(QStringLiteral("__"));
        if (split <= 0)
            continue;
        const QString op = key.mid(split + 2);
        if (!kOperators.contains(op))
            return FakeReply::error(400, QStringLiteral("unsupported filter %1").arg(key));
        filters.append(Filter{key.left(split), op, comparableOfParameter(value)});
    }
    // An object must pass every filter; with no filters all_of is true and everything stays.
    objects.removeIf([&filters](const QJsonObject& object) {
        return !std::all_of(filters.begin(), filters.end(),
                            [&object](const Filter& filter) { return filter.accepts(object); });
    });

    QString orderKey = request.queryValue(QStringLiteral("order_by"));
    const bool descending = orderKey.startsWith(QLatin1Char('-'));
    if (descending)
        orderKey.remove(0, 1);
    std::stable_sort(objects.begin(), objects.end(), [&](const QJsonObject& a, const QJsonObject& b) {
        if (!orderKey.isEmpty()) {
            const Comparable left = comparableOf(a.value(orderKey));
            const Comparable right = comparableOf(b.value(orderKey));
            const std::optional<int> order = compare(left, right);
            if (order && *order != 0)
                return descending ? *order > 0 : *order < 0;
            // Values of different kinds are ordered by their place in the variant: missing, then
            // number, then text, reversed when descending. This gives the sort a consistent order
            // even over mixed data.
            if (!order && left.index() != right.index())
                return descending ? left.index() > right.index() : left.index() < right.index();
        }
        // Ties go by ascending id in both directions, which keeps page boundaries steady between
        // requests.
        return a.value(settings.idKey).toDouble() < b.value(settings.idKey).toDouble();
    });

    int limit = 0;
    int offset = 0;
    if (!readCount(request.queryValue(QStringLiteral("limit")), kDefaultLimit, &limit)
        || !readCount(request.queryValue(QStringLiteral("offset")), 0, &offset))
        return FakeReply::error(400, QStringLiteral("limit and offset must be whole numbers of 0 or more"));
    // A limit of 0 asks for everything, so it must be capped too: with a maximum of 50, both 0 and
    // 200 become 50, and "meta" reports 50.
    if (settings.maxPageSize > 0 && (limit == 0 || limit > settings.maxPageSize))
        limit = settings.maxPageSize;

    const int total = int(objects.size());
    // With 45 objects, limit 20 and offset 40, end is 45: five objects, no next page, and a
    // previous page at offset 20. An offset of 60 also gives end 45, so the loop adds nothing.
    const int end = limit == 0 ? total : std::min(total, offset + limit);
    QJsonArray page;
    for (int index = offset; index < end; ++index)
        page.append(objects.at(index));
    const bool hasNext = end < total;

    double requestedTime = settings.serverNow;
    // Without a numeric "timestamp" on the last object, the server clock stays in place even
    // though more pages follow.
    if (hasNext && !page.isEmpty() && page.last().toObject().value(QStringLiteral("timestamp")).isDouble())
        requestedTime = page.last().toObject().value(QStringLiteral("timestamp")).toDouble();

    const QJsonObject meta{
        {QStringLiteral("limit"), limit},
        {QStringLiteral("offset"), offset},
        {QStringLiteral("total_count"), total},
        {QStringLiteral("next"), hasNext ? pageAddress(request, limit, end) : QJsonValue()},
        {QStringLiteral("previous"),
         offset > 0 && limit > 0 ? pageAddress(request, limit, std::max(0, offset - limit)) : QJsonValue()},
        {QStringLiteral("server_time"), settings.serverNow},
        {QStringLiteral("requested_time"), requestedTime},
    };
    return FakeReply::json(200, QJsonObject{{QStringLiteral("meta"), meta}, {QStringLiteral("objects"), page}});
}

} // namespace fakeserver
