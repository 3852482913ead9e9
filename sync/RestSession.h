#pragma once

#include "sync/SyncError.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;
class QNetworkCookieJar;
class QNetworkReply;
class QNetworkRequest;

// Query parameters of a GET, in order; names and values are plain text (they are percent-encoded
// when the address is built).
using QueryParameters = QList<QPair<QString, QString>>;

// The shared HTTP session on the sync server's REST API: one network access manager on the main
// thread, the default headers on every request, the cookies of the session, JSON bodies both ways.
// A reply with a status from 200 to 299 and a JSON body (or none) succeeds; any other status, a
// transport failure or a body that is not JSON fails. Callbacks run on the main thread.
class RestSession : public QObject
{
    Q_OBJECT
public:
    using Success = std::function<void(const QJsonDocument& reply)>;
    using Failure = std::function<void(const SyncError& error)>;

    explicit RestSession(QObject* parent = nullptr);
    ~RestSession() override;

    // The REST API base, ending in "/"; request paths are relative to it ("item/12/").
    void setBaseUrl(const QUrl& apiBase);
    QUrl baseUrl() const { return m_baseUrl; }
    // The address of a path with its query, every parameter percent-encoded.
    QUrl urlFor(const QString& path, const QueryParameters& parameters = {}) const;

    using Headers = QList<QPair<QByteArray, QByteArray>>;
    // The headers every request carries, asked for at each request: they name the signed-in user,
    // who may be read from the store after the session was set up, or change while it runs.
    void setDefaultHeaders(std::function<Headers()> headers);
    Headers defaultHeaders() const { return m_headers ? m_headers() : Headers(); }

    QNetworkCookieJar* cookieJar() const;

    QNetworkReply* GET(const QString& path, const QueryParameters& parameters, Success success, Failure failure);
    QNetworkReply* POST(const QString& path, const QJsonDocument& body, Success success, Failure failure);
    QNetworkReply* PUT(const QString& path, const QJsonDocument& body, Success success, Failure failure);
    QNetworkReply* DELETE(const QString& path, Success success, Failure failure);
    // The session's network access with its cookies, for the few requests outside the REST API.
    QNetworkAccessManager* networkAccess() const { return m_network; }

    // Aborts every request in flight and refuses new ones; used while the program quits.
    void invalidateAndCancel();
    // Takes new requests again after invalidateAndCancel(), for a store opened after the quit.
    void reopen() { m_invalidated = false; }
    int requestsInFlight() const { return int(m_inFlight.size()); }

Q_SIGNALS:
    // Every request that failed, before its failure callback runs: the reply's address and the error.
    void requestFailed(const QUrl& url, const SyncError& error);

private:
    QNetworkRequest requestFor(const QUrl& url, bool hasBody) const;
    QNetworkReply* track(QNetworkReply* reply, Success success, Failure failure);
    void finish(QNetworkReply* reply, const Success& success, const Failure& failure);

    QNetworkAccessManager* m_network = nullptr;
    QUrl m_baseUrl;
    std::function<Headers()> m_headers;
    QSet<QNetworkReply*> m_inFlight;
    bool m_invalidated = false;
};
