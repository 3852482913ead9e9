/*
 * Turns the "meta" block of a list reply into typed optional fields. Numbers pass through number,
 * and counts through count as well, which fits them into an unsigned range. Unusable input leaves
 * a field empty rather than failing the whole reply.
 */
#include "sync/MetaPaginator.h"

#include "platform/AttributeMapping.h"

#include <QJsonValue>

#include <cmath>
#include <limits>

namespace {

// Numbers follow the mapper's number rule (texts such as "20" count too); anything else is empty.
std::optional<double> number(const QJsonObject& meta, const QString& key)
{
    const QJsonValue value = meta.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const QVariant converted = AttributeMapping::numberFromJSON(value);
    if (!converted.isValid())
        return std::nullopt;
    const double result = converted.toDouble();
    // An infinite or NaN value becomes empty, so count never has to convert one.
    return std::isfinite(result) ? std::optional<double>(result) : std::nullopt;
}

std::optional<quint64> count(const QJsonObject& meta, const QString& key)
{
    const std::optional<double> value = number(meta, key);
    if (!value)
        return std::nullopt;
    // Counts are unsigned: a negative or oversized value is taken as 0 or the largest count.
    if (*value <= 0)
        return 0;
    // As a double this bound rounds to 2^64, one more than quint64 holds, so equality must be
    // caught too before the cast. Smaller values lose their fraction: 19.9 becomes 19.
    if (*value >= 18446744073709551615.0)
        return std::numeric_limits<quint64>::max();
    return quint64(*value);
}

QString text(const QJsonObject& meta, const QString& key)
{
    const QJsonValue value = meta.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

MetaPaginator MetaPaginator::fromReply(const QJsonObject& reply)
{
    // Without a "meta" object this is an empty object, and every field ends up empty.
    const QJsonObject meta = reply.value(QStringLiteral("meta")).toObject();
    MetaPaginator paginator;
    paginator.limit = count(meta, QStringLiteral("limit"));
    paginator.offset = count(meta, QStringLiteral("offset"));
    paginator.totalCount = count(meta, QStringLiteral("total_count"));
    paginator.next = text(meta, QStringLiteral("next"));
    paginator.previous = text(meta, QStringLiteral("previous"));
    paginator.secondsLastModification = number(meta, QStringLiteral("requested_time"));
    paginator.secondsSince1970 = number(meta, QStringLiteral("server_time"));
    return paginator;
}

// A null source clears all fields.
void MetaPaginator::copyFromPaginator(const MetaPaginator* other)
{
    *this = other ? *other : MetaPaginator();
}
