#pragma once

#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// The account's picture pages that the program opens in its browser window, on the server's root
// and without session or client-header checks: GET "/avatar/change/" and "/avatar/delete/" answer a
// small page each. What the person does there (an upload, a deletion) a test does to
// state().collaboration.avatars itself.
class AvatarPagesHandler : public ResourceHandler
{
public:
    static const QString kChangePath; // "/avatar/change/"
    static const QString kDeletePath; // "/avatar/delete/"

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;
};

} // namespace fakeserver
