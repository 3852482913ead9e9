/*
 * Changes the tags of one stored item or project. The request names the object by URI; handle
 * resolves it to a collection and an id, works on the tag names as a plain string list, and writes
 * the rebuilt array back with a new timestamp. Every check that can fail comes before the write,
 * so an error reply leaves the object as it was.
 */
#include "tests/fakeserver/TagActionHandler.h"

#include "tests/fakeserver/CollectionReplies.h"

#include <QJsonArray>

namespace fakeserver {

namespace {

const QString kTags = QStringLiteral("tags");
const QString kName = QStringLiteral("name");

// An object without a tags array gives an empty list, since toArray on a missing value yields an
// empty array.
QStringList namesOf(const QJsonObject& object)
{
    QStringList names;
    for (const QJsonValue& tag : object.value(kTags).toArray())
        names.append(tag.toObject().value(kName).toString());
    return names;
}

QJsonArray tagsFrom(const QStringList& names)
{
    QJsonArray tags;
    for (const QString& name : names)
        tags.append(QJsonObject{{kName, name}});
    return tags;
}

} // namespace

TagActionHandler::TagActionHandler(FakeServerState& state) : m_state(state) {}

std::optional<FakeReply> TagActionHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    if (segments != QStringList{QStringLiteral("tag")})
        return std::nullopt;
    if (request.method != "POST")
        return FakeReply::error(405, QStringLiteral("tag/ takes POST"));
    const QJsonObject body = request.json().object();
    const QStringList uri = body.value(QStringLiteral("object")).toString().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // "/api/v1/<kind>/<id>/"
    if (uri.size() != 4 || uri.at(0) != QLatin1String("api") || uri.at(1) != QLatin1String("v1"))
        return FakeReply::error(400, QStringLiteral("\"object\" must be a resource URI"));
    // Any other kind gives a null pointer, which is rejected below together with an unreadable id
    // before the pointer is used.
    ResourceCollection* collection = uri.at(2) == QLatin1String("item")      ? &m_state.items
                                   : uri.at(2) == QLatin1String("project") ? &m_state.projects
                                                                            : nullptr;
    const std::optional<qint64> id = CollectionReplies::idFromSegment(uri.at(3));
    if (!collection || !id)
        return FakeReply::error(400, QStringLiteral("\"object\" must name an item or a project"));
    std::optional<QJsonObject> object = collection->find(*id);
    if (!object)
        return FakeReply::error(404, QStringLiteral("no %1 %2").arg(uri.at(2)).arg(*id));

    QStringList names = namesOf(*object);
    const QString action = body.value(QStringLiteral("action")).toString();
    if (action == QLatin1String("add") || action == QLatin1String("remove")) {
        const QString name = body.value(kName).toString().toLower();
        if (name.isEmpty())
            return FakeReply::error(400, QStringLiteral("\"name\" is missing"));
        // Removing first keeps the name unique and serves both actions. Adding a to the tags a, b
        // therefore gives b, a: the name moves to the end. Removing a name that is not there still
        // succeeds and still renews the timestamp.
        names.removeAll(name);
        if (action == QLatin1String("add"))
            names.append(name);
    } else if (action == QLatin1String("set")) {
        if (!body.value(QStringLiteral("names")).isArray())
            return FakeReply::error(400, QStringLiteral("\"names\" must be an array"));
        // The new list replaces the old one entirely, so an empty array clears the tags. Blank
        // names and repeats are skipped after lower-casing: Work, work and an empty string become
        // the single tag work.
        names.clear();
        for (const QJsonValue& name : body.value(QStringLiteral("names")).toArray()) {
            const QString lowered = name.toString().toLower();
            if (!lowered.isEmpty() && !names.contains(lowered))
                names.append(lowered);
        }
    } else {
        return FakeReply::error(400, QStringLiteral("unknown action"));
    }
    object->insert(kTags, tagsFrom(names));
    // The timestamp is renewed even when the names did not change.
    object->insert(QStringLiteral("timestamp"), m_state.clock.now());
    collection->seed(*object); // stored as it is now, version kept
    return FakeReply::json(200, QJsonObject{});
}

} // namespace fakeserver
