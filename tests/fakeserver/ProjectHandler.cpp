/*
 * Routes project requests by the number of path segments and then by method. Projects and items
 * each have their own reply builder over the shared state; the item one serves only the list of a
 * project's items, which is filtered here before it is paged.
 */
#include "tests/fakeserver/ProjectHandler.h"

namespace fakeserver {

ProjectHandler::ProjectHandler(FakeServerState& state)
    : m_state(state), m_projects(state, state.projects), m_items(state, state.items)
{
}

std::optional<FakeReply> ProjectHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    if (segments.value(0) != QLatin1String("project"))
        return std::nullopt;

    if (segments.size() == 1) {
        if (request.method == "GET")
            return m_projects.list(request, m_state.projects.objects());
        if (request.method == "POST")
            return m_projects.create(request);
        return FakeReply::error(405, QStringLiteral("project/ takes GET and POST"));
    }

    // Two or more segments remain here, so at(1) is valid. The id is checked before the method, so
    // a malformed id gets 404 whatever the method.
    const std::optional<qint64> id = CollectionReplies::idFromSegment(segments.at(1));
    if (!id || segments.size() > 3 || (segments.size() == 3 && segments.at(2) != QLatin1String("items")))
        return FakeReply::error(404, QStringLiteral("no such project resource"));
    if (segments.size() == 3) {
        if (request.method != "GET")
            return FakeReply::error(405, QStringLiteral("project/<id>/items/ takes GET"));
        return listItemsOf(request, *id);
    }
    if (request.method == "GET")
        return m_projects.read(*id);
    if (request.method == "PUT")
        return m_projects.update(request, *id);
    if (request.method == "DELETE")
        return m_projects.remove(*id);
    return FakeReply::error(405, QStringLiteral("project/<id>/ takes GET, PUT and DELETE"));
}

FakeReply ProjectHandler::listItemsOf(const FakeRequest& request, qint64 projectId) const
{
    // Tells an unknown project, 404, from an existing one without items, which gets an empty list.
    if (!m_state.projects.find(projectId))
        return FakeReply::error(404, QStringLiteral("no project %1").arg(projectId));
    const QJsonValue uri = m_state.projects.uriFor(projectId);
    QList<QJsonObject> items = m_state.items.objects();
    items.removeIf([&uri](const QJsonObject& item) {
        // The whole URI must be equal, so project 1 does not pick up the items of project 12.
        return !item.value(QStringLiteral("projects")).toArray().contains(uri);
    });
    return m_items.list(request, items);
}

} // namespace fakeserver
