#pragma once

#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// POST "push_token/" registers a device's push token {"token", "device_type", "bundle_identifier",
// "time_zone"}: 201 with the record; 400 without a token. The request log keeps what was sent.
class PushTokenHandler : public ResourceHandler
{
public:
    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;
};

} // namespace fakeserver
