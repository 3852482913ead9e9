/*
 * Answers a GET for the read-only view of one project with its data wrapped in "fastproject".
 */
#include "tests/fakeserver/ProjectShareHandler.h"

#include "tests/fakeserver/CollectionReplies.h"

namespace fakeserver {

std::optional<FakeReply> ProjectShareHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    // The size test comes first so that at() stays in range; other project paths are declined, not
    // refused.
    if (segments.size() != 3 || segments.at(0) != QLatin1String("project") || segments.at(2) != QLatin1String("readonly"))
        return std::nullopt;
    if (request.method != "GET")
        return FakeReply::error(405, QStringLiteral("project/<id>/readonly/ takes GET"));
    const std::optional<qint64> id = CollectionReplies::idFromSegment(segments.at(1));
    // The id must be tested before it is dereferenced.
    if (!id || !m_state.projects.find(*id))
        return FakeReply::error(404, QStringLiteral("no project %1").arg(segments.at(1)));
    return FakeReply::json(200, QJsonObject{{QStringLiteral("fastproject"), fastprojectFor(*id)}});
}

} // namespace fakeserver
