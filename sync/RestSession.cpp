/*
 * Sends REST requests through one network manager and sorts their outcomes into success and
 * failure callbacks. The four verbs build a request with requestFor() and hand the reply to
 * track(), which records it in the in-flight set. When the reply finishes, its presence in that
 * set decides whether finish() may judge it and call back. Cancelling works by emptying the set,
 * so a base address and headers are needed before the first request, but no clean-up after it.
 */
#include "sync/RestSession.h"

#include "sync/QueryEncoding.h"

#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// A request that gets no reply in this time fails, so that no polling stream waits for ever.
constexpr int kTransferTimeoutMs = 60000;

SyncError networkError(QNetworkReply* reply, int status, const QByteArray& body)
{
    SyncError error;
    error.domain = SyncError::kNetworkDomain;
    error.code = int(reply->error());
    error.httpStatus = status;
    error.description = status > 0 ? QStringLiteral("HTTP %1 for %2").arg(status).arg(reply->url().path())
                                   : reply->errorString();
    QJsonParseError parse;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parse);
    if (parse.error == QJsonParseError::NoError)
        error.body = document;
    return error;
}

} // namespace

RestSession::RestSession(QObject* parent) : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    m_network->setCookieJar(new QNetworkCookieJar(m_network));
}

RestSession::~RestSession()
{
    invalidateAndCancel();
}

void RestSession::setBaseUrl(const QUrl& apiBase)
{
    m_baseUrl = apiBase;
    QString path = m_baseUrl.path();
    // QUrl::resolved() replaces whatever follows the last "/" of the base path, so a base path
    // "/api" would lose "api" without this slash.
    if (!path.endsWith(QLatin1Char('/')))
        m_baseUrl.setPath(path + QLatin1Char('/'));
}

QUrl RestSession::urlFor(const QString& path, const QueryParameters& parameters) const
{
    // A path starting with "/" would replace the base's whole path instead of extending it.
    QUrl url = m_baseUrl.resolved(QUrl(path));
    if (!parameters.isEmpty())
        url.setQuery(QueryEncoding::encodePairs(parameters), QUrl::StrictMode);
    // StrictMode above takes the query as already encoded, so the percent signs are not encoded
    // again.
    return url;
}

void RestSession::setDefaultHeaders(std::function<Headers()> headers)
{
    m_headers = std::move(headers);
}

QNetworkCookieJar* RestSession::cookieJar() const
{
    return m_network->cookieJar();
}

QNetworkRequest RestSession::requestFor(const QUrl& url, bool hasBody) const
{
    QNetworkRequest request(url);
    for (const auto& [name, value] : defaultHeaders())
        request.setRawHeader(name, value);
    // Set after the default headers, so it replaces a default of the same name.
    request.setRawHeader(QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json"));
    if (hasBody)
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(kTransferTimeoutMs);
    return request;
}

QNetworkReply* RestSession::GET(const QString& path, const QueryParameters& parameters, Success success,
                                Failure failure)
{
    // Callers must expect null here; neither callback runs for a refused request.
    if (m_invalidated)
        return nullptr;
    return track(m_network->get(requestFor(urlFor(path, parameters), false)), std::move(success),
                 std::move(failure));
}

QNetworkReply* RestSession::POST(const QString& path, const QJsonDocument& body, Success success, Failure failure)
{
    if (m_invalidated)
        return nullptr;
    return track(m_network->post(requestFor(urlFor(path), true), body.toJson(QJsonDocument::Compact)),
                 std::move(success), std::move(failure));
}

QNetworkReply* RestSession::PUT(const QString& path, const QJsonDocument& body, Success success, Failure failure)
{
    if (m_invalidated)
        return nullptr;
    return track(m_network->put(requestFor(urlFor(path), true), body.toJson(QJsonDocument::Compact)),
                 std::move(success), std::move(failure));
}

QNetworkReply* RestSession::DELETE(const QString& path, Success success, Failure failure)
{
    if (m_invalidated)
        return nullptr;
    return track(m_network->deleteResource(requestFor(urlFor(path), false)), std::move(success), std::move(failure));
}

QNetworkReply* RestSession::track(QNetworkReply* reply, Success success, Failure failure)
{
    // Inserted before the connection is made, because the handler treats a reply that is not in
    // the set as cancelled.
    m_inFlight.insert(reply);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, success = std::move(success), failure = std::move(failure)] {
                reply->deleteLater();
                // A cancelled request never answers, also after the session has been reopened: what
                // asked for it may be gone.
                if (m_inFlight.remove(reply))
                    finish(reply, success, failure);
            });
    return reply;
}

void RestSession::finish(QNetworkReply* reply, const Success& success, const Failure& failure)
{
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // 0 stands for a reply without an HTTP status, as after a failed connection; it lies below 200
    // and so takes the failure branch.
    const int status = statusAttribute.isValid() ? statusAttribute.toInt() : 0;
    const QByteArray body = reply->readAll();
    if (status < 200 || status > 299 || (reply->error() != QNetworkReply::NoError && status == 0)) {
        const SyncError error = networkError(reply, status, body);
        Q_EMIT requestFailed(reply->url(), error);
        if (failure)
            failure(error);
        return;
    }
    QJsonDocument document;
    // An empty or blank body, as a DELETE may bring, succeeds with a null document instead of
    // failing as bad JSON.
    if (!body.trimmed().isEmpty()) {
        QJsonParseError parse;
        document = QJsonDocument::fromJson(body, &parse);
        if (parse.error != QJsonParseError::NoError) {
            // The empty body keeps the unparsable text out of the error, and the description is
            // replaced because "HTTP 200 for ..." would not tell what went wrong.
            SyncError error = networkError(reply, status, QByteArray());
            error.description = QStringLiteral("The reply is not JSON: %1").arg(parse.errorString());
            Q_EMIT requestFailed(reply->url(), error);
            if (failure)
                failure(error);
            return;
        }
    }
    if (success)
        success(document);
}

void RestSession::invalidateAndCancel()
{
    m_invalidated = true;
    // abort() emits finished() at once, which runs the handler in track(). The set is therefore
    // emptied first, so that no callback runs, and the loop walks a copy that the handler cannot
    // change.
    const QSet<QNetworkReply*> replies = m_inFlight;
    m_inFlight.clear();
    for (QNetworkReply* reply : replies)
        reply->abort();
}
