#pragma once

#include "tests/fakeserver/FakeReply.h"
#include "tests/fakeserver/FakeRequest.h"
#include "tests/fakeserver/FakeServerState.h"

#include <optional>

namespace fakeserver {

// The replies every resource family with ids and versions gives: list, read, create, update, delete.
class CollectionReplies
{
public:
    CollectionReplies(FakeServerState& state, ResourceCollection& collection);

    // A positive server id from a path segment; nullopt for anything else.
    static std::optional<qint64> idFromSegment(const QString& segment);

    FakeReply list(const FakeRequest& request, const QList<QJsonObject>& objects) const;
    FakeReply read(qint64 id) const;
    // 201 with the stored object.
    FakeReply create(const FakeRequest& request) const;
    // 200 with the stored object; 404 for an unknown id; 409 {"error", "object"} for a stale version.
    FakeReply update(const FakeRequest& request, qint64 id) const;
    // 204; 404 for an unknown id.
    FakeReply remove(qint64 id) const;

private:
    FakeServerState& m_state;
    ResourceCollection& m_collection;
};

} // namespace fakeserver
