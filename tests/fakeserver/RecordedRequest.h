#pragma once

#include "tests/fakeserver/FakeRequest.h"

#include <QMap>
#include <QStringList>

namespace fakeserver {

// What the failure injection did to a request.
enum class Injection {
    None,          // served normally
    Reply,         // answered with an injected status and body
    Delay,         // served or answered after an injected delay
    Drop,          // connection closed without a reply, before the request was handled
    DropAfterApply, // the request was handled, then the connection closed without a reply
    ReplyAfterApply // the request was handled, then answered with an injected status and body
};

// One request in the fake server's log, with what became of it.
struct RecordedRequest
{
    int sequence = 0; // counts from 1 over the server's life
    FakeRequest request;
    // The client headers (qx_platform, qx_version, qx_os, qx_user, uid, tz_offset) that were present,
    // by name, and the names of those that were missing or empty.
    QMap<QString, QString> clientHeaders;
    QStringList missingClientHeaders;
    Injection injection = Injection::None;
    // HTTP status written back; 0 while no reply has been written (pending delay, dropped).
    int status = 0;

    const QByteArray& method() const { return request.method; }
    const QString& path() const { return request.path; }
    QString queryValue(const QString& key) const { return request.queryValue(key); }
    QJsonDocument json() const { return request.json(); }
};

} // namespace fakeserver
