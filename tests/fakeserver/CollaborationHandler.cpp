/*
 * Answers lists of people: a user's collaborators, a project's owners and an item's followers.
 * handle() recognises the path, refuses methods other than GET, checks that the project or item
 * exists and gathers e-mails from the shared collaboration state. All three routes end in users(),
 * which turns e-mails into user records and builds the list reply. Although they are GETs, the
 * follow and invite actions change the stored followers before the list is built.
 */
#include "tests/fakeserver/CollaborationHandler.h"

#include "tests/fakeserver/CollectionReplies.h"
#include "tests/fakeserver/ListReply.h"

namespace fakeserver {

namespace {

const QStringList kFollowActions{QStringLiteral("follow"), QStringLiteral("unfollow"), QStringLiteral("invite"),
                                 QStringLiteral("uninvite"), QStringLiteral("followers")};

} // namespace

std::optional<FakeReply> CollaborationHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    const bool collaborators = segments == QStringList{QStringLiteral("me"), QStringLiteral("collaborators")};
    const bool owners = segments.size() == 3 && segments.at(0) == QLatin1String("project")
        && segments.at(2) == QLatin1String("owners");
    const bool following = segments.size() == 3 && segments.at(0) == QLatin1String("item")
        && kFollowActions.contains(segments.at(2));
    if (!collaborators && !owners && !following)
        return std::nullopt;
    // Checked before the ids, so a POST for an unknown project gives 405, not 404.
    if (request.method != "GET")
        return FakeReply::error(405, QStringLiteral("%1 takes GET").arg(segments.join(QLatin1Char('/'))));

    if (collaborators)
        return users(request, m_state.collaboration.collaborators.value(request.sessionEmail), request.sessionEmail);
    const std::optional<qint64> id = CollectionReplies::idFromSegment(segments.at(1));
    if (owners) {
        const std::optional<QJsonObject> project = id ? m_state.projects.find(*id) : std::nullopt;
        if (!project)
            return FakeReply::error(404, QStringLiteral("no project %1").arg(segments.at(1)));
        return users(request,
                     m_state.collaboration.ownersOf(*id, project->value(QStringLiteral("creator_username")).toString()));
    }
    if (!id || !m_state.items.find(*id))
        return FakeReply::error(404, QStringLiteral("no item %1").arg(segments.at(1)));
    return followers(request, *id, segments.at(2));
}

FakeReply CollaborationHandler::followers(const FakeRequest& request, qint64 itemId, const QString& action)
{
    // A reference into the stored map, so the edits below take effect at once. operator[] also
    // creates an empty list for an item that had none, even when the action is just "followers".
    QStringList& followers = m_state.collaboration.followers[itemId];
    QString email = request.sessionEmail;
    if (action == QLatin1String("invite") || action == QLatin1String("uninvite")) {
        const QString userId = request.queryValue(QStringLiteral("userid"));
        const QString userEmail = request.queryValue(QStringLiteral("useremail"));
        if (userId.isEmpty() && userEmail.isEmpty())
            return FakeReply::error(400, QStringLiteral("%1 needs \"userid\" or \"useremail\"").arg(action));
        // "userid" wins when both are given. Text that is not a number converts to 0 and is looked
        // up as that id.
        const QJsonObject user = userId.isEmpty() ? m_state.sessions.user(userEmail)
                                                  : m_state.sessions.userWithId(userId.toLongLong());
        if (user.isEmpty())
            return FakeReply::error(404, QStringLiteral("no such user"));
        email = user.value(QStringLiteral("email")).toString();
    }
    // Following twice leaves one entry: for an e-mail already present this condition fails, and
    // the branch below does not match the action either. Unfollowing someone who is not in the
    // list changes nothing.
    if ((action == QLatin1String("follow") || action == QLatin1String("invite")) && !followers.contains(email))
        followers.append(email);
    else if (action == QLatin1String("unfollow") || action == QLatin1String("uninvite"))
        followers.removeAll(email);
    return users(request, followers);
}

FakeReply CollaborationHandler::users(const FakeRequest& request, const QStringList& emails,
                                      const QString& account) const
{
    QList<QJsonObject> records;
    for (const QString& email : emails) {
        QJsonObject user = m_state.sessions.user(email);
        // An e-mail without a user record still appears in the list, with the e-mail doubling as
        // the username.
        if (user.isEmpty())
            user = QJsonObject{{QStringLiteral("email"), email}, {QStringLiteral("username"), email}};
        // "teammate" is set only when an account is passed, as the collaborators route does;
        // owners and followers go without it.
        if (!account.isEmpty())
            user.insert(QStringLiteral("teammate"), m_state.collaboration.teammates.value(account).contains(email));
        records.append(user);
    }
    return ListReply::build(request, records, {QString(), m_state.clock.now(), m_state.maxPageSize});
}

} // namespace fakeserver
