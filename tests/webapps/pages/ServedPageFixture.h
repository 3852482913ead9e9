#pragma once

#include "PageTestSupport.h"

#include "model/CurrentUser.h"
#include "tests/fakeserver/FakeSyncServer.h"

namespace pagetest {

// The real pages from the fake sync server, with ann@example.com signed in there and online, and
// Bob Jones as the server's other user.
class ServedPageFixture : public PageFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // The pages ask the server for comments with the session alone, without the client's headers.
        server.setRequireClientHeaders(false);
        server.setUser({{"email", "bob@example.com"}, {"full_name", "Bob Jones"}});
        serverAddress = server.baseUrl().toString();
        useStubPages = false;
        PageFixture::SetUp();

        User me;
        me.email = me.username = kMe;
        me.fullName = QStringLiteral("Ann Smith");
        account->currentUser()->setMe(me);
        rest->setSessionCookie(server.createSession(kMe));
        rest->setCollaborationEnabled(true);
        rest->setIsOnline(true);
    }

    fakeserver::FakeSyncServer server;
};

} // namespace pagetest
