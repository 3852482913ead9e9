#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>

namespace fakeserver::test {

// What a request through TestClient ended with.
struct ClientReply
{
    int status = 0; // 0 when no HTTP reply arrived
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QJsonDocument json;
    bool finished = false;

    QJsonObject object() const { return json.object(); }
};

// A plain HTTP client for the fake server's own tests: sends the client headers and the session
// cookie the way the program's REST client does, and waits for each reply.
class TestClient
{
public:
    explicit TestClient(const QUrl& apiBase);

    void setSession(const QString& sessionId) { m_sessionId = sessionId; }
    void setSendsClientHeaders(bool sends) { m_sendsClientHeaders = sends; }
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    // `path` is relative to the API base ("item/12/").
    ClientReply get(const QString& path, const QUrlQuery& query = {});
    ClientReply post(const QString& path, const QJsonObject& body);
    ClientReply put(const QString& path, const QJsonObject& body);
    ClientReply remove(const QString& path);

private:
    ClientReply send(const QByteArray& method, const QString& path, const QUrlQuery& query, const QByteArray& body);

    QNetworkAccessManager m_network;
    QUrl m_apiBase;
    QString m_sessionId;
    bool m_sendsClientHeaders = true;
    std::chrono::milliseconds m_timeout{0};
};

} // namespace fakeserver::test
