/*
 * Turns operations on one ResourceCollection into HTTP replies, so that handlers share the same
 * status codes and error bodies. The collection does the storing and version checking, while the
 * server state supplies the clock, the page size limit and the policy for stale versions. Handlers
 * parse ids with idFromSegment() first and then call the method that fits the request.
 */
#include "tests/fakeserver/CollectionReplies.h"

#include "tests/fakeserver/ListReply.h"

namespace fakeserver {

// Both arguments are kept as references, so they must outlive this object.
CollectionReplies::CollectionReplies(FakeServerState& state, ResourceCollection& collection)
    : m_state(state), m_collection(collection)
{
}

// "42" gives 42; "0", "-3", "abc", an empty segment and a number too large for 64 bits all give
// nullopt. Callers can thus treat a returned id as positive.
std::optional<qint64> CollectionReplies::idFromSegment(const QString& segment)
{
    bool ok = false;
    const qint64 id = segment.toLongLong(&ok);
    if (!ok || id <= 0)
        return std::nullopt;
    return id;
}

FakeReply CollectionReplies::list(const FakeRequest& request, const QList<QJsonObject>& objects) const
{
    return ListReply::build(request, objects,
                            {m_collection.schema().idKey, m_state.clock.now(), m_state.maxPageSize});
}

FakeReply CollectionReplies::read(qint64 id) const
{
    const std::optional<QJsonObject> object = m_collection.find(id);
    if (!object)
        return FakeReply::error(404, QStringLiteral("no %1 %2").arg(m_collection.schema().name).arg(id));
    return FakeReply::json(200, *object);
}

FakeReply CollectionReplies::create(const FakeRequest& request) const
{
    const QJsonDocument body = request.json();
    if (!body.isObject())
        return FakeReply::error(400, QStringLiteral("the body must be a JSON object"));
    // The session's e-mail goes along with the new object, as it does in update().
    return FakeReply::json(201, m_collection.create(body.object(), request.sessionEmail));
}

FakeReply CollectionReplies::update(const FakeRequest& request, qint64 id) const
{
    const QJsonDocument body = request.json();
    if (!body.isObject())
        return FakeReply::error(400, QStringLiteral("the body must be a JSON object"));
    // The collection decides between stored, stale and unknown in one call, so the id needs no
    // lookup beforehand; a body that is no object gives 400 even for an unknown id.
    const auto result = m_collection.update(id, body.object(), request.sessionEmail, m_state.staleVersionPolicy);
    switch (result.status) {
    case ResourceCollection::UpdateStatus::Updated:
        return FakeReply::json(200, result.object);
    case ResourceCollection::UpdateStatus::StaleVersion:
        // The collection's object goes into the conflict reply, so the client need not send
        // another GET to see it.
        return FakeReply::json(409, QJsonObject{{QStringLiteral("error"), QStringLiteral("stale version_id")},
                                                {QStringLiteral("object"), result.object}});
    case ResourceCollection::UpdateStatus::NotFound:
        // Leaves the switch for the 404 below.
        break;
    }
    return FakeReply::error(404, QStringLiteral("no %1 %2").arg(m_collection.schema().name).arg(id));
}

FakeReply CollectionReplies::remove(qint64 id) const
{
    if (!m_collection.remove(id))
        return FakeReply::error(404, QStringLiteral("no %1 %2").arg(m_collection.schema().name).arg(id));
    return FakeReply::empty(204);
}

} // namespace fakeserver
