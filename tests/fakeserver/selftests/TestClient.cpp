/*
 * Turns each call into one HTTP request and blocks until the reply is in or ten seconds have
 * passed. The four public methods only choose the verb and the body; `send` adds headers, session
 * cookie and timeout, then gathers status, error and JSON into a ClientReply.
 */
#include "TestClient.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QNetworkRequest>

namespace fakeserver::test {

TestClient::TestClient(const QUrl& apiBase) : m_apiBase(apiBase) {}

ClientReply TestClient::get(const QString& path, const QUrlQuery& query)
{
    return send("GET", path, query, {});
}

ClientReply TestClient::post(const QString& path, const QJsonObject& body)
{
    return send("POST", path, {}, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

ClientReply TestClient::put(const QString& path, const QJsonObject& body)
{
    return send("PUT", path, {}, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

ClientReply TestClient::remove(const QString& path)
{
    return send("DELETE", path, {}, {});
}

ClientReply TestClient::send(const QByteArray& method, const QString& path, const QUrlQuery& query,
                             const QByteArray& body)
{
    // A relative path is appended to the base, which must end in a slash for that; a path starting
    // with "/" replaces the base's path.
    QUrl url = m_apiBase.resolved(QUrl(path));
    // An empty query must not be set, or it would wipe out one already contained in `path`.
    if (!query.isEmpty())
        url.setQuery(query);
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    if (m_sendsClientHeaders) {
        request.setRawHeader("qx_platform", "QuexelLinux");
        request.setRawHeader("qx_version", "2250");
        request.setRawHeader("qx_os", "Debian 12");
        request.setRawHeader("qx_user", "ann@example.com");
        request.setRawHeader("uid", "17");
        request.setRawHeader("tz_offset", "5.5");
    }
    if (!m_sessionId.isEmpty())
        request.setRawHeader("Cookie", "sessionid=" + m_sessionId.toUtf8());
    if (m_timeout.count() > 0)
        request.setTransferTimeout(int(m_timeout.count()));

    // The buffer is read while the request is sent, so it has to outlive this call's setup. The
    // reply takes ownership once it exists.
    QBuffer* data = new QBuffer;
    data->setData(body);
    QNetworkReply* reply = m_network.sendCustomRequest(request, method, data);
    data->setParent(reply);

    ClientReply result;
    QObject::connect(reply, &QNetworkReply::finished, [&result, reply] {
        result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        result.error = reply->error();
        if (reply->isOpen())
            result.json = QJsonDocument::fromJson(reply->readAll());
        result.finished = true;
    });
    testsupport::waitUntil([&result] { return result.finished; }, std::chrono::seconds(10));
    // The handler writes to the local `result`. After a timeout the reply may still finish later,
    // and without this it would write to a variable that is gone.
    reply->disconnect();
    reply->deleteLater();
    return result;
}

} // namespace fakeserver::test
