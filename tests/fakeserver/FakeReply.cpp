/*
 * Builds the replies of the fake server and turns them into bytes for the socket. Both JSON forms
 * and the error form end in the document overload of json, while toHttp writes status line,
 * headers and body in one piece.
 */
#include "tests/fakeserver/FakeReply.h"

namespace fakeserver {

namespace {

// A code outside the list still gets a phrase, so a test may use any number.
QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 302: return "Found";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 413: return "Request Entity Too Large";
    case 409: return "Conflict";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "Status";
    }
}

} // namespace

FakeReply FakeReply::json(int status, const QJsonObject& object)
{
    return json(status, QJsonDocument(object));
}

FakeReply FakeReply::json(int status, const QJsonDocument& document)
{
    FakeReply reply;
    reply.status = status;
    reply.contentType = "application/json";
    reply.body = document.toJson(QJsonDocument::Compact);
    return reply;
}

FakeReply FakeReply::error(int status, const QString& message)
{
    return json(status, QJsonObject{{QStringLiteral("error"), message}});
}

FakeReply FakeReply::empty(int status)
{
    FakeReply reply;
    reply.status = status;
    return reply;
}

// The status stays at its default of 200 but means nothing here: FakeSyncServer::respond looks at
// silent first and then neither writes nor records it.
FakeReply FakeReply::takenOver()
{
    FakeReply reply;
    reply.silent = true;
    return reply;
}

QByteArray FakeReply::toHttp() const
{
    QByteArray http = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        http += "Content-Type: " + contentType + "\r\n";
    for (const auto& [name, value] : headers)
        http += name + ": " + value + "\r\n";
    // Counts the bytes of the body and is written as 0 for an empty one, so the client knows where
    // the reply ends.
    http += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    http += body;
    return http;
}

} // namespace fakeserver
