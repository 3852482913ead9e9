#pragma once

#include "tests/fakeserver/FakeServerState.h"
#include "tests/fakeserver/ResourceHandler.h"

namespace fakeserver {

// The sign-in pages, outside the REST API and without session or client-header checks:
// - GET "/isloggedindesktop" (and any path that starts with it): a small page when the request's
//   session is valid, else 302 to "/desktoplogin" with the same query.
// - GET "/desktoplogin": the sign-in page. It has three pairs of fields "id_username<n>" and
//   "id_password<n>" (n = 1, 2, 3) and the functions window.setEmail(text) and
//   window.setPassword(text), which fill the first pair, and window.login(), which posts the first
//   pair with a user name (fields "username" and "password", form-encoded) to "/desktoplogin" and,
//   when that succeeds, moves the page with a script to "/isloggedindesktop".
// - POST "/desktoplogin": checks the password against FakeServerState::passwords; success opens a
//   session, sets it as the "sessionid" cookie and answers 200, a wrong pair answers 403.
class SignInPagesHandler : public ResourceHandler
{
public:
    explicit SignInPagesHandler(FakeServerState& state);

    std::optional<FakeReply> handle(const FakeRequest& request, const QStringList& segments) override;

    static const QString kSignedInPath; // "/isloggedindesktop"
    static const QString kSignInPath;   // "/desktoplogin"

private:
    FakeReply signInPage() const;
    FakeReply signIn(const FakeRequest& request);

    FakeServerState& m_state;
};

} // namespace fakeserver
