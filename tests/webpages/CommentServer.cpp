/*
 * Answers the comment routes from one in-memory JSON array, which add() and accepted posts fill
 * using a shared id counter. The constructor only registers the routes; start() has to succeed
 * before address() gives a usable URL, since the port is known only then. Each handler logs the
 * request first, then checks the cookie, and only then reads or changes the array, so refused
 * requests are in the log as well.
 */
#include "CommentServer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QNetworkCookie>

namespace webpagestest {

CommentServer::CommentServer()
{
    m_server.route(QStringLiteral("/api/v1/item/<arg>/comments/"), QHttpServerRequest::Method::Get,
                   [this](qint64 itemId, const QHttpServerRequest& request) {
                       log(request);
                       if (!authorised(request))
                           return QHttpServerResponse(QHttpServerResponder::StatusCode::Unauthorized);
                       QJsonArray own;
                       // Comments are matched by the item's whole resource path, not by number: 12
                       // becomes "/api/v1/item/12/", and a posted comment whose item is spelled
                       // otherwise shows up only in the full list.
                       const QString uri = QStringLiteral("/api/v1/item/%1/").arg(itemId);
                       for (const QJsonValue& comment : comments)
                           if (comment[QStringLiteral("item")].toString() == uri)
                               own.append(comment);
                       return listReply(own);
                   });
    m_server.route(QStringLiteral("/api/v1/comment/"), QHttpServerRequest::Method::Get,
                   [this](const QHttpServerRequest& request) {
                       log(request);
                       if (!authorised(request))
                           return QHttpServerResponse(QHttpServerResponder::StatusCode::Unauthorized);
                       return listReply(comments);
                   });
    m_server.route(QStringLiteral("/api/v1/comment/"), QHttpServerRequest::Method::Post,
                   [this](const QHttpServerRequest& request) {
                       log(request);
                       if (!authorised(request))
                           return QHttpServerResponse(QHttpServerResponder::StatusCode::Unauthorized);
                       // Counted after the cookie check, so a refused post uses up no failure. A
                       // failing post stores nothing and takes no id: with failingPosts at 2, two
                       // posts get 500 and the third is created.
                       if (failingPosts > 0) {
                           --failingPosts;
                           return QHttpServerResponse(QHttpServerResponder::StatusCode::InternalServerError);
                       }
                       const QJsonObject body = QJsonDocument::fromJson(request.body()).object();
                       // A body that is not a JSON object gives undefined values here, and
                       // inserting those leaves the keys out; the reply is still 201.
                       QJsonObject comment{{"id", m_nextId++}, {"text", body.value("text")}, {"item", body.value("item")},
                                           {"author_email", "ann@example.com"}, {"author_fullname", "Ann Smith"},
                                           {"timestamp", QDateTime::currentSecsSinceEpoch()}};
                       comments.append(comment);
                       return QHttpServerResponse(comment, QHttpServerResponder::StatusCode::Created);
                   });
}

bool CommentServer::start()
{
    // Without a port argument the system picks a free one; listen() returns 0 on failure.
    m_port = m_server.listen(QHostAddress::LocalHost);
    return m_port != 0;
}

QUrl CommentServer::address(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

QJsonObject CommentServer::add(qint64 itemId, const QString& text, qint64 secondsAgo)
{
    QJsonObject comment{{"id", m_nextId++}, {"text", text}, {"item", QStringLiteral("/api/v1/item/%1/").arg(itemId)},
                        {"item_name", QStringLiteral("Item %1").arg(itemId)}, {"project_name", "Home"},
                        {"author_email", "bob@example.com"}, {"author_fullname", "Bob Jones"},
                        {"timestamp", QDateTime::currentSecsSinceEpoch() - secondsAgo}};
    comments.append(comment);
    return comment;
}

QHttpServerResponse CommentServer::listReply(const QJsonArray& objects) const
{
    return QHttpServerResponse(QJsonObject{{"meta", QJsonObject{{"total_count", objects.size()}}}, {"objects", objects}});
}

bool CommentServer::authorised(const QHttpServerRequest& request) const
{
    // parseCookies() expects Set-Cookie lines, where a semicolon starts an attribute. On lines of
    // their own, the pairs of "a=1; sessionid=x" become two cookies; otherwise the second would be
    // taken for an attribute of the first.
    for (const QNetworkCookie& cookie : QNetworkCookie::parseCookies(request.value("Cookie").replace(';', '\n')))
        if (cookie.name() == "sessionid" && cookie.value() == kSession)
            return true;
    return false;
}

void CommentServer::log(const QHttpServerRequest& request)
{
    const QString method = request.method() == QHttpServerRequest::Method::Post ? QStringLiteral("POST") : QStringLiteral("GET");
    requests.append(method + QLatin1Char(' ') + request.url().path()
                    + (request.url().hasQuery() ? QLatin1Char('?') + request.url().query() : QString()));
}

} // namespace webpagestest
