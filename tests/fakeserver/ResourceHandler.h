#pragma once

#include "tests/fakeserver/FakeReply.h"
#include "tests/fakeserver/FakeRequest.h"

#include <QStringList>

#include <optional>

namespace fakeserver {

// One family of resources of the fake server (items, projects, the account, ...). The server hands
// each request to the handlers of the route whose prefix the path starts with, in the order they were
// added, until one answers.
class ResourceHandler
{
public:
    virtual ~ResourceHandler() = default;

    // `segments` is the path below the route's prefix split at "/" without empty parts
    // ("/api/v1/project/7/items/" under "/api/v1/" gives {"project", "7", "items"}).
    // Returns nullopt when the path is none of this handler's resources.
    virtual std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) = 0;
};

} // namespace fakeserver
