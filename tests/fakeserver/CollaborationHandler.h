#pragma once

#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// The people resources, all GET list replies of user records (FakeCollaboration):
// - "me/collaborators/": the session user's collaborators, each with "teammate";
// - "project/<id>/owners/": the members of a project (404 for an unknown project);
// - "item/<id>/follow/", "unfollow/": the session user starts or stops following; "invite/" and
//   "uninvite/" do it for the user named by "userid" or else "useremail" (400 without either,
//   404 for an unknown user); "followers/" only reads. Each answers the item's followers
//   (404 for an unknown item).
class CollaborationHandler : public ResourceHandler
{
public:
    explicit CollaborationHandler(FakeServerState& state) : m_state(state) {}

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

private:
    FakeReply users(const FakeRequest& request, const QStringList& emails, const QString& account = QString()) const;
    FakeReply followers(const FakeRequest& request, qint64 itemId, const QString& action);

    FakeServerState& m_state;
};

} // namespace fakeserver
