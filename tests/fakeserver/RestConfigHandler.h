#pragma once

#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// GET "rest_config/": a list reply whose one object is the server configuration
// {"requested_time": server clock, "is_online", "item_polling_interval", "project_polling_interval",
// "collaboration_enabled"} (FakeRestConfig).
class RestConfigHandler : public ResourceHandler
{
public:
    explicit RestConfigHandler(FakeServerState& state);

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

private:
    FakeServerState& m_state;
};

} // namespace fakeserver
