/*
 * Runs the life of a project invitation on the shared state. A POST checks the body and the
 * sender's membership, then records a request; a PUT moves a request from init to accepted or
 * rejected. Membership lives in the collaboration owners, not in the request: a removal changes it
 * during the POST, an invitation only once it is accepted. Reading and listing go through the
 * collection replies, after list has applied the filters to a copy.
 */
#include "tests/fakeserver/SharingRequestHandler.h"

#include <QUuid>

namespace fakeserver {

namespace {

const QString kStatus = QStringLiteral("status");
const QString kProject = QStringLiteral("project");
const QString kTargetUser = QStringLiteral("target_user");
const QString kTargetUsername = QStringLiteral("target_username");

// Splits a URI such as /api/v1/project/12/ into api, v1, project and 12, and parses the last part.
// Another number of parts, or another word in the first or third place, gives nullopt; the version
// part is not compared.
std::optional<qint64> projectIdFromUri(const QString& uri)
{
    const QStringList parts = uri.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 4 || parts.at(0) != QLatin1String("api") || parts.at(2) != QLatin1String("project"))
        return std::nullopt;
    return CollectionReplies::idFromSegment(parts.at(3));
}

} // namespace

std::optional<FakeReply> SharingRequestHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    // QStringList::value gives an empty string when the list is empty, so this test needs no size
    // check first.
    if (segments.value(0) != QLatin1String("sharing_request"))
        return std::nullopt;
    if (segments.size() == 1) {
        if (request.method == "GET")
            return list(request);
        if (request.method == "POST")
            return post(request);
        return FakeReply::error(405, QStringLiteral("sharing_request/ takes GET and POST"));
    }
    // Index 1 exists here: the first segment matched and the one-segment case has returned.
    const std::optional<qint64> id = CollectionReplies::idFromSegment(segments.at(1));
    if (segments.size() != 2 || !id)
        return FakeReply::error(404, QStringLiteral("no such sharing request resource"));
    if (request.method == "GET")
        return m_replies.read(*id);
    if (request.method == "PUT")
        return answer(request, *id);
    return FakeReply::error(405, QStringLiteral("sharing_request/<id> takes GET and PUT"));
}

FakeReply SharingRequestHandler::list(const FakeRequest& request) const
{
    QList<QJsonObject> requests = m_state.sharingRequests.objects();
    const QString status = request.queryValue(kStatus);
    const QString target = request.queryValue(kTargetUser);
    const QString project = request.queryValue(kProject);
    const QString targetIsNull = request.queryValue(QStringLiteral("target_user__isnull"));
    // A request stays only if it passes all filters given; a parameter that is missing or empty
    // filters nothing. The list is a local copy, so the stored requests are untouched.
    requests.removeIf([&](const QJsonObject& sharing) {
        if (!status.isEmpty() && sharing.value(kStatus).toString() != status)
            return true;
        const QString targetUri = sharing.value(kTargetUser).toString();
        if (!target.isEmpty() && targetUri != QStringLiteral("/api/v1/user/%1/").arg(target))
            return true;
        // This compares an optional with a number, and nullopt differs from every number, so a
        // request whose project URI cannot be parsed is dropped whenever a project filter is
        // given.
        if (!project.isEmpty() && projectIdFromUri(sharing.value(kProject).toString()) != project.toLongLong())
            return true;
        if (targetIsNull == QLatin1String("false") && targetUri.isEmpty())
            return true;
        if (targetIsNull == QLatin1String("true") && !targetUri.isEmpty())
            return true;
        return false;
    });
    // The list reply knows no "__isnull" filter: it was applied here.
    FakeRequest page = request;
    page.query.removeAllQueryItems(QStringLiteral("target_user__isnull"));
    return m_replies.list(page, requests);
}

FakeReply SharingRequestHandler::post(const FakeRequest& request)
{
    const QJsonObject body = request.json().object();
    const QString targetEmail = body.value(kTargetUsername).toString();
    const std::optional<qint64> projectId = projectIdFromUri(body.value(kProject).toString());
    // A URI that cannot be parsed and a project that does not exist both end as nullopt here, and
    // so share the 400 below.
    const std::optional<QJsonObject> project = projectId ? m_state.projects.find(*projectId) : std::nullopt;
    const QString status = body.value(kStatus).toString();
    if (!targetEmail.contains(QLatin1Char('@')) || !project
        || (status != QLatin1String("init") && status != QLatin1String("remove")))
        return FakeReply::error(400, QStringLiteral("a sharing request needs target_username, a known project and "
                                                    "the status init or remove"));
    QStringList owners =
        m_state.collaboration.ownersOf(*projectId, project->value(QStringLiteral("creator_username")).toString());
    if (!owners.contains(request.sessionEmail))
        return FakeReply::error(403, QStringLiteral("only members of the project share it"));

    // A removal takes effect at once, but is still recorded below as a request. Its status is
    // remove rather than init, so answer can never accept or reject it afterwards.
    if (status == QLatin1String("remove")) {
        owners.removeAll(targetEmail);
        m_state.collaboration.owners.insert(*projectId, owners);
    }
    const QJsonObject source = m_state.sessions.user(request.sessionEmail);
    const QJsonObject target = m_state.sessions.user(targetEmail);
    QJsonObject sharing{{kProject, body.value(kProject)},
                        {QStringLiteral("project_name"), project->value(QStringLiteral("name"))},
                        {QStringLiteral("source_user"), source.value(QStringLiteral("resource_uri"))},
                        {QStringLiteral("source_username"), request.sessionEmail},
                        {kTargetUsername, targetEmail},
                        {kStatus, status},
                        {QStringLiteral("random_hash"), QUuid::createUuid().toString(QUuid::Id128)},
                        {QStringLiteral("message"), body.value(QStringLiteral("message")).toString()}};
    // An address without an account leaves target_user out. Such an invitation is what the list
    // returns for target_user__isnull=true.
    if (!target.isEmpty())
        sharing.insert(kTargetUser, target.value(QStringLiteral("resource_uri")));
    return FakeReply::json(201, m_state.sharingRequests.create(sharing, request.sessionEmail));
}

FakeReply SharingRequestHandler::answer(const FakeRequest& request, qint64 id)
{
    const std::optional<QJsonObject> sharing = m_state.sharingRequests.find(id);
    if (!sharing)
        return FakeReply::error(404, QStringLiteral("no sharing request %1").arg(id));
    const QString status = request.json().object().value(kStatus).toString();
    if (status != QLatin1String("accepted") && status != QLatin1String("rejected"))
        return FakeReply::error(400, QStringLiteral("a sharing request is answered with accepted or rejected"));
    const QString targetEmail = sharing->value(kTargetUsername).toString();
    // The person who invited may withdraw the invitation, which refuses it.
    const bool withdrawal = status == QLatin1String("rejected")
                            && request.sessionEmail == sharing->value(QStringLiteral("source_username")).toString();
    // Permission is checked before the state, so an outsider gets 403 even for an invitation that
    // was answered already. The inviter passes only with rejected; accepting takes the invited
    // person's own session.
    if (request.sessionEmail != targetEmail && !withdrawal)
        return FakeReply::error(403, QStringLiteral("only the invited person answers an invitation"));
    if (sharing->value(kStatus).toString() != QLatin1String("init"))
        return FakeReply::error(409, QStringLiteral("the invitation was answered already"));
    // A rejection skips this block and changes nothing but the status.
    if (status == QLatin1String("accepted")) {
        const qint64 projectId = projectIdFromUri(sharing->value(kProject).toString()).value_or(0);
        const std::optional<QJsonObject> project = m_state.projects.find(projectId);
        QStringList owners = m_state.collaboration.ownersOf(
            projectId, project ? project->value(QStringLiteral("creator_username")).toString() : QString());
        // Someone who is already a member is not listed twice. The insert below replaces the
        // project's whole list, which is why it starts from the current owners.
        if (!owners.contains(targetEmail))
            owners.append(targetEmail);
        m_state.collaboration.owners.insert(projectId, owners);
    }
    // The result is dereferenced unchecked, which relies on the find above having found this id.
    return FakeReply::json(200, *m_state.sharingRequests.edit(id, {{kStatus, status}}));
}

} // namespace fakeserver
