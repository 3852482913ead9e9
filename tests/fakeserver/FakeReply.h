#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace fakeserver {

// What the fake server answers to one request.
struct FakeReply
{
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    // The handler took the connection over (for example a websocket upgrade): nothing is written.
    bool silent = false;
    // Further header lines ("Set-Cookie", "Location", "Content-Disposition", ...).
    QList<QPair<QByteArray, QByteArray>> headers;

    static FakeReply json(int status, const QJsonObject& object);
    static FakeReply json(int status, const QJsonDocument& document);
    // {"error": message}, the form every refusal of the fake takes.
    static FakeReply error(int status, const QString& message);
    static FakeReply empty(int status);
    static FakeReply takenOver();

    // The reply as HTTP/1.1 bytes, ready for the socket.
    QByteArray toHttp() const;
};

} // namespace fakeserver
