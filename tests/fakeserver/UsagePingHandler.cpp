/*
 * Answers a bare GET with an empty 200, refuses other methods with 405, and gives nullopt when
 * path segments follow.
 */
#include "tests/fakeserver/UsagePingHandler.h"

namespace fakeserver {

std::optional<FakeReply> UsagePingHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    if (!segments.isEmpty())
        return std::nullopt;
    if (request.method != "GET")
        return FakeReply::error(405, QStringLiteral("the usage ping takes GET"));
    return FakeReply::empty(200);
}

} // namespace fakeserver
