#pragma once

#include "tests/fakeserver/FakeReply.h"
#include "tests/fakeserver/FakeRequest.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrlQuery>

#include <deque>
#include <functional>

namespace fakeserver {

class FakeSyncServer;

// One full-sync upload as the fake received it.
struct FullSyncUpload
{
    QUrlQuery query;              // the client parameters of the address
    QMap<QString, QString> form;  // uid, force, version, devicetype (percent-decoded)
    QString rawMessage;           // the "message" field exactly as sent
    QByteArray message;           // ... decoded from Base64; empty when it does not decode
    bool messageDecodes = false;
    QString sessionEmail;         // empty without a valid "sessionid" cookie
    QByteArray contentType;
    QByteArray userAgent;
};

// The full-sync endpoint "/sync/fullSyncV4/": a form POST (uid, message, force, version, devicetype)
// with the client parameters in the query. It records every upload and answers "<>\n" (success,
// nothing to merge) unless a test queued another reply (a reply code, the Base64 of a transfer
// message, or any status and body) or gave the answer's maker, which builds the reply to each
// upload when it arrives (the server's data set as it stands then). Without a valid session it
// answers "AccountDoesNotExist".
// Delays and dropped connections come from the server's failure injection ("/sync/fullSyncV4/*").
class FullSyncEndpoint
{
public:
    static const QString kPath; // "/sync/fullSyncV4"

    explicit FullSyncEndpoint(FakeSyncServer& server);

    const QList<FullSyncUpload>& uploads() const { return m_uploads; }
    // The body (and status) of the next reply; later uploads get the usual answer again.
    void replyNext(const QByteArray& body, int status = 200);
    // The body of every reply no queued one takes, made when the upload arrives; none: "<>\n".
    void answerWith(std::function<QByteArray()> makeBody) { m_answer = std::move(makeBody); }

    // Reads a form body: "+" and "%xx" are kept in the message and decoded in the other fields.
    static FullSyncUpload readUpload(const FakeRequest& request);

private:
    friend class FullSyncHandler;
    FakeReply answer(const FakeRequest& request);

    QList<FullSyncUpload> m_uploads;
    std::deque<FakeReply> m_replies;
    std::function<QByteArray()> m_answer;
};

} // namespace fakeserver
