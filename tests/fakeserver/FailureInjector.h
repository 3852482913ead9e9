#pragma once

#include "tests/fakeserver/RequestPattern.h"

#include <QJsonDocument>
#include <QList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace fakeserver {

// Failures that tests arm for coming requests. Each rule applies to the next `count` requests that
// match its method and path (RequestPattern), then it is used up. Rules are tried in the order they
// were armed; a request takes at most one reply rule (status, delay, drop) but runs every server
// change armed for it.
class FailureInjector
{
public:
    enum class Kind { Reply, Delay, DelayReply, Drop, DropAfterApply, ReplyAfterApply };

    struct Rule
    {
        Kind kind = Kind::Reply;
        int status = 500;
        QJsonDocument body;
        std::chrono::milliseconds delay{0};
    };

    // What happens to one request.
    struct Plan
    {
        std::vector<std::function<void()>> serverChanges; // run before the request is handled
        std::optional<Rule> rule;
    };

    // Answer with an HTTP status and the body {"error": "injected failure"}.
    void failNext(const QByteArray& method, const QString& pathGlob, int status, int count = 1);
    // Answer with an HTTP status and the given body (any reply a test wants to craft).
    void replyNext(const QByteArray& method, const QString& pathGlob, int status, const QJsonDocument& body,
                   int count = 1);
    // Handle the request only after the delay (a slow server); a client that gave up by then gets
    // nothing, but the request still takes effect.
    void delayNext(const QByteArray& method, const QString& pathGlob, std::chrono::milliseconds delay,
                   int count = 1);
    // Handle the request at once but send its reply only after the delay (a reply slow on its way:
    // it tells the server's state from when the request arrived).
    void delayReplyNext(const QByteArray& method, const QString& pathGlob, std::chrono::milliseconds delay,
                        int count = 1);
    // Close the connection without a reply, before the request is handled (nothing changes on the
    // server) or after it (the change is made, the reply is lost). Qt's network access sends a request
    // again, once, when a connection it kept alive closes without a reply: arm two drops for the
    // client to see the failure.
    void dropNext(const QByteArray& method, const QString& pathGlob, int count = 1);
    void dropNextAfterApplying(const QByteArray& method, const QString& pathGlob, int count = 1);
    // Handle the request, then answer with an HTTP status and {"error": "injected failure"} (a server
    // that fails after it has stored the change).
    void failNextAfterApplying(const QByteArray& method, const QString& pathGlob, int status, int count = 1);
    // Run a change of the server's own data just before the next matching request is handled, for
    // example another device's edit landing between the client's GET and its PUT.
    void changeBeforeNext(const QByteArray& method, const QString& pathGlob, std::function<void()> change,
                          int count = 1);

    // Uses up the rules that apply to this request.
    Plan take(const QByteArray& method, const QString& path);
    // Armed rules that have not been used up.
    int pendingCount() const;
    void clear();

private:
    struct Armed
    {
        RequestPattern pattern;
        int remaining;
        std::optional<Rule> rule;        // a reply rule, or
        std::function<void()> change;    // a server change
    };

    void arm(const QByteArray& method, const QString& pathGlob, int count, std::optional<Rule> rule,
             std::function<void()> change);

    QList<Armed> m_armed;
};

} // namespace fakeserver
