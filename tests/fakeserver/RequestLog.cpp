/*
 * Keeps a list of requests that is filled in two steps: append() hands out a sequence number, and
 * the outcome is later written to the record with that number. Queries return copies, so a result
 * shows the state at the time of the call and does not follow later changes.
 */
#include "tests/fakeserver/RequestLog.h"

#include "tests/fakeserver/RequestPattern.h"

namespace fakeserver {

int RequestLog::append(RecordedRequest record)
{
    record.sequence = m_nextSequence++;
    m_records.append(record);
    return record.sequence;
}

// The pointer leads into m_records, so use it before the next append() or clear(). After three
// requests and a clear(), find(2) gives nullptr and the next request gets number 4.
RecordedRequest* RequestLog::find(int sequence)
{
    for (RecordedRequest& record : m_records) {
        if (record.sequence == sequence)
            return &record;
    }
    return nullptr; // cleared meanwhile
}

const RecordedRequest* RequestLog::setStatus(int sequence, int status)
{
    RecordedRequest* record = find(sequence);
    if (record)
        record->status = status;
    return record;
}

void RequestLog::setInjection(int sequence, Injection injection)
{
    if (RecordedRequest* record = find(sequence))
        record->injection = injection;
}

QList<RecordedRequest> RequestLog::matching(const QByteArray& method, const QString& pathGlob) const
{
    // Built once for the whole scan, as it compiles a regular expression.
    const RequestPattern pattern(method, pathGlob);
    QList<RecordedRequest> result;
    for (const RecordedRequest& record : m_records) {
        if (pattern.matches(record.method(), record.path()))
            result.append(record);
    }
    return result;
}

int RequestLog::count(const QByteArray& method, const QString& pathGlob) const
{
    return int(matching(method, pathGlob).size());
}

std::optional<RecordedRequest> RequestLog::last(const QByteArray& method, const QString& pathGlob) const
{
    const QList<RecordedRequest> found = matching(method, pathGlob);
    if (found.isEmpty())
        return std::nullopt;
    return found.last();
}

void RequestLog::clear()
{
    // Sequence numbers keep counting, so a delayed reply still in flight never marks a newer record.
    m_records.clear();
}

} // namespace fakeserver
