#pragma once

#include "tests/fakeserver/RecordedRequest.h"

#include <QList>

#include <optional>

namespace fakeserver {

// Every request the fake server received, in arrival order, for the assertions of tests.
// Method and path filters follow RequestPattern ("PUT", "item/*").
class RequestLog
{
public:
    // Adds a request and returns its sequence number.
    int append(RecordedRequest record);
    // Returns the record with its new status; none when the log was cleared meanwhile.
    const RecordedRequest* setStatus(int sequence, int status);
    void setInjection(int sequence, Injection injection);

    QList<RecordedRequest> all() const { return m_records; }
    QList<RecordedRequest> matching(const QByteArray& method, const QString& pathGlob) const;
    int count(const QByteArray& method, const QString& pathGlob) const;
    std::optional<RecordedRequest> last(const QByteArray& method, const QString& pathGlob) const;
    void clear();

private:
    RecordedRequest* find(int sequence);

    QList<RecordedRequest> m_records;
    int m_nextSequence = 1;
};

} // namespace fakeserver
