/*
 * Turns each form POST to the full-sync address into an upload record, stores it and then picks
 * one plain-text reply. A small handler, registered with the server by the constructor, turns away
 * sub-paths and other methods and passes the rest to the endpoint, which owns both the records and
 * the queue of prepared replies. Tests queue replies before the client syncs and read the records
 * afterwards.
 */
#include "tests/fakeserver/FullSyncEndpoint.h"

#include "tests/fakeserver/FakeSyncServer.h"

namespace fakeserver {

const QString FullSyncEndpoint::kPath = QStringLiteral("/sync/fullSyncV4");

class FullSyncHandler final : public ResourceHandler
{
public:
    explicit FullSyncHandler(FullSyncEndpoint& endpoint) : m_endpoint(endpoint) {}

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override
    {
        if (!segments.isEmpty())
            return std::nullopt;
        if (request.method != "POST")
            return FakeReply::error(405, QStringLiteral("the full sync takes POST"));
        return m_endpoint.answer(request);
    }

private:
    FullSyncEndpoint& m_endpoint;
};

namespace {

FakeReply textReply(int status, const QByteArray& body)
{
    FakeReply reply;
    reply.status = status;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = body;
    return reply;
}

} // namespace

FullSyncEndpoint::FullSyncEndpoint(FakeSyncServer& server)
{
    // The handler keeps a reference to this endpoint, so the endpoint must outlive every request
    // the server routes to it.
    server.addHandler(kPath, std::make_unique<FullSyncHandler>(*this), {false, false});
}

void FullSyncEndpoint::replyNext(const QByteArray& body, int status)
{
    m_replies.push_back(textReply(status, body));
}

FullSyncUpload FullSyncEndpoint::readUpload(const FakeRequest& request)
{
    FullSyncUpload upload;
    upload.query = request.query;
    upload.sessionEmail = request.sessionEmail;
    upload.contentType = request.header("Content-Type");
    upload.userAgent = request.header("User-Agent");
    for (const QByteArray& pair : request.body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        const QString key = QString::fromUtf8(equals < 0 ? pair : pair.left(equals));
        const QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        if (key == QLatin1String("message")) {
            upload.rawMessage = QString::fromLatin1(value);
            // "+" is a Base64 digit, so the value is decoded exactly as sent; an escaped "%2B"
            // makes the strict decoder fail.
            const auto decoded = QByteArray::fromBase64Encoding(value, QByteArray::AbortOnBase64DecodingErrors);
            upload.messageDecodes = bool(decoded);
            if (decoded)
                upload.message = *decoded;
        } else {
            QByteArray spaced = value;
            // Must precede percent-decoding: "a+b%2Bc" becomes "a b+c", while the other order
            // would turn the escaped plus into a space too.
            spaced.replace('+', ' ');
            upload.form.insert(key, QString::fromUtf8(QByteArray::fromPercentEncoding(spaced)));
        }
    }
    return upload;
}

FakeReply FullSyncEndpoint::answer(const FakeRequest& request)
{
    const FullSyncUpload upload = readUpload(request);
    // Recorded before the checks, so refused uploads show up as well.
    m_uploads.append(upload);
    if (upload.sessionEmail.isEmpty())
        return textReply(200, "AccountDoesNotExist");
    if (!upload.messageDecodes)
        return textReply(200, "Error");
    // Uploads refused above take nothing from the queue; the reply waits for the next accepted
    // one.
    if (!m_replies.empty()) {
        FakeReply reply = m_replies.front();
        m_replies.pop_front();
        return reply;
    }
    if (m_answer)
        return textReply(200, m_answer());
    return textReply(200, "<>\n");
}

} // namespace fakeserver
