#pragma once

#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// GET "/qx_tracking/?email=...&qx_platform=...&qx_version=...&address=...", the usage ping, outside
// the REST API (no session or client headers asked for): 200 with an empty body.
class UsagePingHandler : public ResourceHandler
{
public:
    static inline const QString kPath = QStringLiteral("/qx_tracking/");
    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;
};

} // namespace fakeserver
