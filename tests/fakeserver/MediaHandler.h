#pragma once

#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// GET "/media/<name>": files the server hands out as they are (a team's logo), from
// state().media with their content type; no session or client headers needed. 404 for others.
class MediaHandler : public ResourceHandler
{
public:
    static const QString kPath; // "/media/"

    explicit MediaHandler(FakeServerState& state) : m_state(state) {}

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

private:
    FakeServerState& m_state;
};

} // namespace fakeserver
