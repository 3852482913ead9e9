/*
 * Answers the registration of a push token by echoing the body's JSON object and stores nothing,
 * so a repeated token gets the same reply; a longer path such as "push_token/5/" is left to other
 * handlers.
 */
#include "tests/fakeserver/PushTokenHandler.h"

namespace fakeserver {

std::optional<FakeReply> PushTokenHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    if (segments != QStringList{QStringLiteral("push_token")})
        return std::nullopt;
    if (request.method != "POST")
        return FakeReply::error(405, QStringLiteral("push_token/ takes POST"));
    const QJsonObject body = request.json().object();
    if (body.value(QStringLiteral("token")).toString().isEmpty())
        return FakeReply::error(400, QStringLiteral("\"token\" is missing"));
    return FakeReply::json(201, body);
}

} // namespace fakeserver
