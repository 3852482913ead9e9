#pragma once

#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// "tag/", the action resource of item and project tags: POST {"object": "/api/v1/item/<id>/" or
// "/api/v1/project/<id>/", "action": "add" | "remove", "name": "<name>"} or {"object", "action":
// "set", "names": [...]}. The object's "tags" become [{"name": ...}, ...] (names lower-cased, each
// once), and its "timestamp" the server clock, so that other devices poll the change; its version
// stays, so that an upload of the object that follows is not taken for a stale one. 200 {} on
// success; 400 for a malformed body, 404 for an unknown object.
class TagActionHandler : public ResourceHandler
{
public:
    explicit TagActionHandler(FakeServerState& state);

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

private:
    FakeServerState& m_state;
};

} // namespace fakeserver
