#pragma once

#include "tests/fakeserver/CollectionReplies.h"
#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// Invitations to projects ("sharing_request/", ids from 4001, kept in state().sharingRequests):
// - GET "sharing_request/" lists them, narrowed by "status", "target_user" (a user id), "project"
//   (a project id) and "target_user__isnull" ("true" or "false");
// - POST "sharing_request/" {"target_username", "project": project URI, "status": "init" | "remove"}
//   by a member of the project (else 403): "init" invites (the server fills the source and target
//   users, the project's name and a random hash), "remove" takes the person out of the project;
//   400 for a body without an e-mail address, a known project or one of those statuses;
// - PUT "sharing_request/<id>" {"status": "accepted" | "rejected"} by the invited person only (else
//   403), of a pending invitation only (else 409); "accepted" makes the person a member.
class SharingRequestHandler : public ResourceHandler
{
public:
    explicit SharingRequestHandler(FakeServerState& state) : m_state(state), m_replies(state, state.sharingRequests) {}

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

private:
    FakeReply list(const FakeRequest& request) const;
    FakeReply post(const FakeRequest& request);
    FakeReply answer(const FakeRequest& request, qint64 id);

    FakeServerState& m_state;
    CollectionReplies m_replies;
};

} // namespace fakeserver
