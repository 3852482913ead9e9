#pragma once

#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// The signed-in user of the session:
// - GET "me" answers the user record (SessionRegistry);
// - PUT "me/<id>/" with the user's own id replaces the record's keys with the body's, keeping "id",
//   "email", "resource_uri" and "user_profile", and answers the record;
// - PUT "user_profile/<id>/" with the user's profile id replaces the profile with the body (keeping
//   its "id") and answers the profile.
// Another user's id gives 404.
class AccountHandler : public ResourceHandler
{
public:
    explicit AccountHandler(FakeServerState& state);

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

private:
    FakeReply updateUser(const FakeRequest& request, QJsonObject user) const;
    FakeReply updateProfile(const FakeRequest& request, QJsonObject user) const;

    FakeServerState& m_state;
};

} // namespace fakeserver
