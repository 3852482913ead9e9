/*
 * Routes item requests by their path segments and then by method. Reads and changes of a single
 * item go to the shared collection replies, while the batch forms work on the item collection
 * directly and wrap their results in "objects". Both routes use the same collection in the server
 * state, so a change made by one is seen by the other.
 */
#include "tests/fakeserver/ItemHandler.h"

namespace fakeserver {

namespace {

const QString kObjects = QStringLiteral("objects");

} // namespace

ItemHandler::ItemHandler(FakeServerState& state) : m_state(state), m_replies(state, state.items) {}

bool ItemHandler::belongsToProject(const QJsonObject& item)
{
    return !item.value(QStringLiteral("projects")).toArray().isEmpty();
}

std::optional<FakeReply> ItemHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    // Tested first because this path starts with "me" and would be declined by the "item" check
    // below.
    if (segments == QStringList{QStringLiteral("me"), QStringLiteral("inbox")}) {
        if (request.method != "GET")
            return FakeReply::error(405, QStringLiteral("the inbox is read-only"));
        return listItems(request, false);
    }
    if (segments.value(0) != QLatin1String("item"))
        return std::nullopt;

    if (segments.size() == 1) {
        if (request.method == "GET")
            return listItems(request, true);
        if (request.method == "POST") {
            // A body that is not an object yields an undefined value here, so it falls through to
            // the 400 below; an object without an "objects" array is created as one item.
            const QJsonValue batch = request.json().object().value(kObjects);
            if (batch.isArray())
                return createBatch(request, batch.toArray());
            if (!request.json().isObject())
                return FakeReply::error(400, QStringLiteral("the body must be a JSON object"));
            return FakeReply::json(201, createItem(request.json().object(), request.sessionEmail));
        }
        if (request.method == "PUT")
            return updateBatch(request);
        return FakeReply::error(405, QStringLiteral("item/ takes GET, POST and PUT"));
    }

    // The list has at least two segments by now, since an empty list and a lone "item" have
    // already returned, so at(1) is within range.
    const std::optional<qint64> id = CollectionReplies::idFromSegment(segments.at(1));
    if (segments.size() != 2 || !id)
        return FakeReply::error(404, QStringLiteral("no such item resource"));
    if (request.method == "GET")
        return m_replies.read(*id);
    if (request.method == "PUT")
        return m_replies.update(request, *id);
    if (request.method == "DELETE")
        return m_replies.remove(*id);
    return FakeReply::error(405, QStringLiteral("item/<id>/ takes GET, PUT and DELETE"));
}

FakeReply ItemHandler::listItems(const FakeRequest& request, bool inProject) const
{
    // The list is a local copy; filtering it leaves the stored items alone.
    QList<QJsonObject> items = m_state.items.objects();
    items.removeIf([inProject](const QJsonObject& item) { return belongsToProject(item) != inProject; });
    return m_replies.list(request, items);
}

FakeReply ItemHandler::createBatch(const FakeRequest& request, const QJsonArray& objects) const
{
    // All entries are checked before the first is created, so a 400 leaves the collection
    // unchanged: with [{...}, 5] nothing is added.
    for (const QJsonValue& object : objects) {
        if (!object.isObject())
            return FakeReply::error(400, QStringLiteral("every entry of \"objects\" must be an object"));
    }
    QJsonArray created;
    for (const QJsonValue& object : objects)
        created.append(createItem(object.toObject(), request.sessionEmail));
    return FakeReply::json(201, QJsonObject{{kObjects, created}});
}

QJsonObject ItemHandler::createItem(const QJsonObject& body, const QString& editor) const
{
    return m_state.items.create(body, editor);
}

FakeReply ItemHandler::updateBatch(const FakeRequest& request) const
{
    const QJsonValue batch = request.json().object().value(kObjects);
    if (!batch.isArray())
        return FakeReply::error(400, QStringLiteral("PUT item/ takes {\"objects\": [...]}"));
    QJsonArray updated;
    // Entries are applied one by one and an entry that is not updated does not stop the rest, so
    // the reply can be shorter than the request. With three entries of which the second is stale
    // under the current policy, the first and third are stored and returned.
    for (const QJsonValue& value : batch.toArray()) {
        const QJsonObject object = value.toObject();
        const auto result = m_state.items.update(m_state.items.idOf(object), object, request.sessionEmail,
                                                 m_state.staleVersionPolicy);
        if (result.status == ResourceCollection::UpdateStatus::Updated)
            updated.append(result.object);
    }
    return FakeReply::json(200, QJsonObject{{kObjects, updated}});
}

} // namespace fakeserver
