#pragma once

#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// GET "/avatar/<e-mail>/" on the server's root: the person's picture as image/png from
// state().collaboration.avatars; 404 for a person without one, and for an address whose e-mail
// does not travel as one path segment.
class AvatarHandler : public ResourceHandler
{
public:
    static const QString kPath; // "/avatar/"

    explicit AvatarHandler(FakeServerState& state) : m_state(state) {}

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

private:
    FakeServerState& m_state;
};

} // namespace fakeserver
