/*
 * Keeps a list of armed rules and hands out those that fit each request. The public arming methods
 * all go through arm(), which stores either a reply rule or a server change together with its
 * pattern and count. take() collects what applies to one request into a Plan and uses up the
 * counts; carrying out the plan is left to its caller.
 */
#include "tests/fakeserver/FailureInjector.h"

#include <QJsonObject>

namespace fakeserver {

// Callers give either a rule or a change, never both: take() tells them apart by whether the rule
// is set, and would ignore a change stored beside a rule. A count of zero or less arms nothing.
void FailureInjector::arm(const QByteArray& method, const QString& pathGlob, int count, std::optional<Rule> rule,
                          std::function<void()> change)
{
    if (count <= 0)
        return;
    m_armed.append(Armed{RequestPattern(method, pathGlob), count, std::move(rule), std::move(change)});
}

void FailureInjector::failNext(const QByteArray& method, const QString& pathGlob, int status, int count)
{
    replyNext(method, pathGlob, status,
              QJsonDocument(QJsonObject{{QStringLiteral("error"), QStringLiteral("injected failure")}}), count);
}

void FailureInjector::replyNext(const QByteArray& method, const QString& pathGlob, int status,
                                const QJsonDocument& body, int count)
{
    arm(method, pathGlob, count, Rule{Kind::Reply, status, body, {}}, {});
}

void FailureInjector::delayNext(const QByteArray& method, const QString& pathGlob, std::chrono::milliseconds delay,
                                int count)
{
    // Status 0 and the empty body are mere fillers, as a delayed request keeps its own reply.
    arm(method, pathGlob, count, Rule{Kind::Delay, 0, {}, delay}, {});
}

void FailureInjector::delayReplyNext(const QByteArray& method, const QString& pathGlob,
                                     std::chrono::milliseconds delay, int count)
{
    arm(method, pathGlob, count, Rule{Kind::DelayReply, 0, {}, delay}, {});
}

void FailureInjector::dropNext(const QByteArray& method, const QString& pathGlob, int count)
{
    arm(method, pathGlob, count, Rule{Kind::Drop, 0, {}, {}}, {});
}

void FailureInjector::dropNextAfterApplying(const QByteArray& method, const QString& pathGlob, int count)
{
    arm(method, pathGlob, count, Rule{Kind::DropAfterApply, 0, {}, {}}, {});
}

void FailureInjector::failNextAfterApplying(const QByteArray& method, const QString& pathGlob, int status, int count)
{
    arm(method, pathGlob, count,
        Rule{Kind::ReplyAfterApply, status,
             QJsonDocument(QJsonObject{{QStringLiteral("error"), QStringLiteral("injected failure")}}), {}},
        {});
}

void FailureInjector::changeBeforeNext(const QByteArray& method, const QString& pathGlob,
                                       std::function<void()> change, int count)
{
    // The nullopt rule is what marks this entry as a server change.
    arm(method, pathGlob, count, std::nullopt, std::move(change));
}

// Walks the rules in arming order. With failNext() and then delayNext() armed once each for the
// same path, the first request fails and the second is delayed. A changeBeforeNext() armed after
// them still joins the first request's plan.
FailureInjector::Plan FailureInjector::take(const QByteArray& method, const QString& path)
{
    Plan plan;
    for (Armed& armed : m_armed) {
        if (armed.remaining <= 0 || !armed.pattern.matches(method, path))
            continue;
        if (armed.rule) {
            // Skips the decrement below, so the passed-over rule keeps its full count.
            if (plan.rule)
                continue; // one reply rule per request; the next request gets this one
            plan.rule = armed.rule;
        } else {
            // Copied, not moved, because the entry may have to serve further requests.
            plan.serverChanges.push_back(armed.change);
        }
        --armed.remaining;
    }
    // Removal waits until the loop is over, as it would disturb the iteration.
    m_armed.removeIf([](const Armed& armed) { return armed.remaining <= 0; });
    return plan;
}

int FailureInjector::pendingCount() const
{
    // Counts uses, not entries: rules armed for 3 requests and for 1 give 4.
    int pending = 0;
    for (const Armed& armed : m_armed)
        pending += armed.remaining;
    return pending;
}

void FailureInjector::clear()
{
    m_armed.clear();
}

} // namespace fakeserver
