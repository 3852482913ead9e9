#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The "meta" block of a REST list reply: where the page lies in the result, whether a further page
// follows and the server's requested time, from which a polling stream takes its next date.
// A missing key or a JSON null leaves its field empty; an empty number reads as 0.
class MetaPaginator
{
public:
    std::optional<quint64> limit;
    std::optional<quint64> offset;
    std::optional<quint64> totalCount;           // "total_count"
    QString next;                                 // only its presence is used
    QString previous;
    std::optional<double> secondsLastModification; // "requested_time"
    std::optional<double> secondsSince1970;        // "server_time"

    // The "meta" block of a list reply (the reply itself, not the block).
    static MetaPaginator fromReply(const QJsonObject& reply);
    // Copies every field, empty ones included.
    void copyFromPaginator(const MetaPaginator* other);

    quint64 limitValue() const { return limit.value_or(0); }
    quint64 offsetValue() const { return offset.value_or(0); }
    quint64 totalCountValue() const { return totalCount.value_or(0); }
    bool hasNext() const { return !next.isEmpty(); }
};
