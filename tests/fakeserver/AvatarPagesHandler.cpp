/*
 * Answers a fixed HTML page for changing or deleting the account picture, chosen by the start of
 * the request path; it reads and changes no server state.
 */
#include "tests/fakeserver/AvatarPagesHandler.h"

namespace fakeserver {

const QString AvatarPagesHandler::kChangePath = QStringLiteral("/avatar/change/");
const QString AvatarPagesHandler::kDeletePath = QStringLiteral("/avatar/delete/");

std::optional<FakeReply> AvatarPagesHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    // Further segments are declined before the method is looked at, so such a request gets nullopt
    // even when it is not a GET.
    if (!segments.isEmpty())
        return std::nullopt;
    if (request.method != "GET")
        return FakeReply::error(405, QStringLiteral("the picture pages are read with GET"));
    // A path that does not start with kChangePath gets the delete page, so this handler must be
    // reached through its two paths alone.
    const bool change = request.path.startsWith(kChangePath);
    FakeReply reply;
    reply.status = 200;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = change ? QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Your picture</title></head>"
                                            "<body><h1 id=\"title\">Change your picture</h1></body></html>")
                        : QByteArrayLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Your picture</title></head>"
                                            "<body><h1 id=\"title\">Delete your picture</h1></body></html>");
    return reply;
}

} // namespace fakeserver
