#include "tests/fakeserver/AvatarHandler.h"

namespace fakeserver {

const QString AvatarHandler::kPath = QStringLiteral("/avatar/");

std::optional<FakeReply> AvatarHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    if (request.method != "GET")
        return FakeReply::error(405, QStringLiteral("avatars are read with GET"));
    const auto picture = segments.size() == 1 ? m_state.collaboration.avatars.constFind(segments.first())
                                              : m_state.collaboration.avatars.cend();
    if (picture == m_state.collaboration.avatars.cend())
        return FakeReply::error(404, QStringLiteral("no avatar"));
    FakeReply reply;
    reply.status = 200;
    reply.contentType = QByteArrayLiteral("image/png");
    reply.body = *picture;
    return reply;
}

} // namespace fakeserver
