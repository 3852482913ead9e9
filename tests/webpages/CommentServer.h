#pragma once

// The sync server's comment resources as the conversation and feed pages use them, on loopback:
// GET item/<id>/comments/, GET comment/ and POST comment/. Every request needs the session cookie.

#include <QHttpServer>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUrl>

namespace webpagestest {

class CommentServer
{
public:
    static constexpr const char* kSession = "session-of-ann";

    CommentServer();
    bool start();
    QUrl address(const QString& path) const;

    // A comment of the item with the given text, written `secondsAgo` before now by Bob.
    QJsonObject add(qint64 itemId, const QString& text, qint64 secondsAgo);

    QJsonArray comments;
    QStringList requests; // "GET /api/v1/..." in order, query included
    int failingPosts = 0; // posts answered 500 before the next one is taken

private:
    QHttpServerResponse listReply(const QJsonArray& objects) const;
    bool authorised(const QHttpServerRequest& request) const;
    void log(const QHttpServerRequest& request);

    QHttpServer m_server;
    quint16 m_port = 0;
    qint64 m_nextId = 501;
};

} // namespace webpagestest
