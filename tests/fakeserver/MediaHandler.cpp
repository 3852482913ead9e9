/*
 * Looks up a file in the shared media map and replies with its stored bytes and content type.
 */
#include "tests/fakeserver/MediaHandler.h"

namespace fakeserver {

const QString MediaHandler::kPath = QStringLiteral("/media/");

std::optional<FakeReply> MediaHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    if (request.method != "GET")
        return FakeReply::error(405, QStringLiteral("media are read with GET"));
    // The segments are joined again because a key may itself contain slashes: "a", "b.png" looks
    // up "a/b.png".
    const auto file = m_state.media.constFind(segments.join(QLatin1Char('/')));
    if (file == m_state.media.cend())
        return FakeReply::error(404, QStringLiteral("no such file"));
    FakeReply reply;
    reply.contentType = file->contentType;
    reply.body = file->bytes;
    return reply;
}

} // namespace fakeserver
