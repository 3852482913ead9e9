/*
 * Looks up a picture by the e-mail in the request's raw path and answers its stored bytes as a
 * PNG, or 404.
 */
#include "tests/fakeserver/AvatarHandler.h"

#include <QUrl>

namespace fakeserver {

const QString AvatarHandler::kPath = QStringLiteral("/avatar/");

std::optional<FakeReply> AvatarHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    Q_UNUSED(segments);
    if (request.method != "GET")
        return FakeReply::error(405, QStringLiteral("avatars are read with GET"));
    // The e-mail must arrive as one segment of the path as sent, whatever it holds once decoded.
    const QStringList sent = request.rawPath.mid(kPath.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Splitting before decoding keeps an encoded slash inside the segment: "/avatar/a%2Fb/" gives
    // "a/b", while "/avatar/a/b/" has two segments and gives no e-mail. The path must already
    // start with kPath, since mid() cuts by length alone.
    const QString email = sent.size() == 1 ? QUrl::fromPercentEncoding(sent.first().toUtf8()) : QString();
    const auto picture = m_state.collaboration.avatars.constFind(email);
    if (picture == m_state.collaboration.avatars.cend())
        return FakeReply::error(404, QStringLiteral("no avatar"));
    FakeReply reply;
    reply.status = 200;
    reply.contentType = QByteArrayLiteral("image/png");
    reply.body = *picture;
    return reply;
}

} // namespace fakeserver
