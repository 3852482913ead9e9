/*
 * Serves the session user's own record and profile from the session registry. handle() picks the
 * resource, looks up the user by the request's session e-mail and checks that the id in the path
 * belongs to that user, then passes a copy of the record to one of the two update methods. Each
 * edits its copy, and nothing is stored until setUser() is called with the result.
 */
#include "tests/fakeserver/AccountHandler.h"

#include "tests/fakeserver/CollectionReplies.h"

namespace fakeserver {

namespace {

const QString kId = QStringLiteral("id");
const QString kProfile = QStringLiteral("user_profile");

} // namespace

AccountHandler::AccountHandler(FakeServerState& state) : m_state(state) {}

std::optional<FakeReply> AccountHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    const QString resource = segments.value(0);
    if (resource != QLatin1String("me") && resource != QLatin1String("user_profile"))
        return std::nullopt;
    const QJsonObject user = m_state.sessions.user(request.sessionEmail);

    if (segments == QStringList{QStringLiteral("me")}) {
        if (request.method != "GET")
            return FakeReply::error(405, QStringLiteral("me takes GET"));
        return FakeReply::json(200, user);
    }

    // value(1) gives an empty string when there is no second segment, and that is no id, so a bare
    // "user_profile" is declined with nullopt rather than answered with an error.
    const std::optional<qint64> id = CollectionReplies::idFromSegment(segments.value(1));
    if (segments.size() != 2 || !id)
        return std::nullopt;
    // A missing id reads as 0, which can't equal *id because idFromSegment() lets through only
    // positive numbers.
    const bool own = resource == QLatin1String("me")
        ? user.value(kId).toInteger() == *id
        : user.value(kProfile).toObject().value(kId).toInteger() == *id;
    if (!own)
        return FakeReply::error(404, QStringLiteral("no such %1 %2").arg(resource).arg(*id));
    if (request.method != "PUT")
        return FakeReply::error(405, QStringLiteral("%1/<id>/ takes PUT").arg(resource));
    return resource == QLatin1String("me") ? updateUser(request, user) : updateProfile(request, user);
}

FakeReply AccountHandler::updateUser(const FakeRequest& request, QJsonObject user) const
{
    const QJsonDocument body = request.json();
    if (!body.isObject())
        return FakeReply::error(400, QStringLiteral("the body must be a JSON object"));
    // Sent values for these keys are silently ignored, not refused. Keys absent from the body keep
    // their old values.
    static const QStringList kKept{kId, QStringLiteral("email"), QStringLiteral("resource_uri"), kProfile};
    const QJsonObject changes = body.object();
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (!kKept.contains(it.key()))
            user.insert(it.key(), it.value());
    }
    return FakeReply::json(200, m_state.sessions.setUser(user));
}

FakeReply AccountHandler::updateProfile(const FakeRequest& request, QJsonObject user) const
{
    const QJsonDocument body = request.json();
    if (!body.isObject())
        return FakeReply::error(400, QStringLiteral("the body must be a JSON object"));
    QJsonObject profile = body.object();
    // Inserted after the body is taken over, so an "id" sent by the client is overwritten by the
    // stored one.
    profile.insert(kId, user.value(kProfile).toObject().value(kId));
    user.insert(kProfile, profile);
    return FakeReply::json(200, m_state.sessions.setUser(user).value(kProfile).toObject());
}

} // namespace fakeserver
