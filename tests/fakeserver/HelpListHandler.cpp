/*
 * Checks the path, the method and the form field in turn, then replies with the help list held in
 * the shared state at that moment.
 */
#include "tests/fakeserver/HelpListHandler.h"

namespace fakeserver {

std::optional<FakeReply> HelpListHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    // The extra character leaves room for a trailing slash.
    if (!segments.isEmpty() || request.path.size() > kPath.size() + 1)
        return std::nullopt;
    if (request.method != "POST")
        return FakeReply::error(405, QStringLiteral("returnMacHelpList takes POST"));
    if (!request.body.split('&').contains("event=helplist"))
        return FakeReply::error(400, QStringLiteral("not a help list request"));
    FakeReply reply;
    reply.status = 200;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = m_state.helpList;
    return reply;
}

} // namespace fakeserver
