/*
 * Serves the browser side of signing in and turns a correct password into a session. The signed-in
 * path redirects to the sign-in page while there is no session; that page's script posts the form
 * back here, the reply sets the session cookie, and the script then returns to the signed-in path,
 * which now shows the account. Paths are matched on the request itself, not on the segments, and
 * unrelated ones give nullopt.
 */
#include "tests/fakeserver/SignInPagesHandler.h"

#include <QUrl>
#include <QUrlQuery>

namespace fakeserver {

const QString SignInPagesHandler::kSignedInPath = QStringLiteral("/isloggedindesktop");
const QString SignInPagesHandler::kSignInPath = QStringLiteral("/desktoplogin");

namespace {

FakeReply htmlPage(int status, const QByteArray& html)
{
    FakeReply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = html;
    return reply;
}

// The submit handler returns false, so the browser does not send the form itself and the script's
// fetch is the only request. login posts the first pair with a user name and returns straight
// away; a later pair is used only when those before it have no name. The reply arrives
// asynchronously, and only a successful one leaves the page.
const char kSignInHtml[] = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Sign in</title></head>
<body>
<form id="signin" onsubmit="window.login(); return false;">
  <p><input type="text" id="id_username1"> <input type="password" id="id_password1"></p>
  <p><input type="text" id="id_username2"> <input type="password" id="id_password2"></p>
  <p><input type="text" id="id_username3"> <input type="password" id="id_password3"></p>
  <button type="submit" id="submit">Sign in</button>
</form>
<p id="message"></p>
<script>
window.setEmail = function (email) { document.getElementById('id_username1').value = email; };
window.setPassword = function (password) { document.getElementById('id_password1').value = password; };
window.login = function () {
  for (var i = 1; i <= 3; ++i) {
    var username = document.getElementById('id_username' + i).value;
    if (!username)
      continue;
    var body = new URLSearchParams();
    body.append('username', username);
    body.append('password', document.getElementById('id_password' + i).value);
    fetch('/desktoplogin', {method: 'POST', body: body, credentials: 'same-origin'}).then(function (reply) {
      if (reply.ok)
        window.location.href = '/isloggedindesktop';
      else
        document.getElementById('message').textContent = 'Wrong e-mail or password';
    });
    return;
  }
};
</script>
</body></html>
)html";

} // namespace

SignInPagesHandler::SignInPagesHandler(FakeServerState& state) : m_state(state) {}

std::optional<FakeReply> SignInPagesHandler::handle(const FakeRequest& request, const QStringList& segments)
{
    Q_UNUSED(segments);
    if (request.path.startsWith(kSignedInPath)) {
        if (request.method != "GET")
            return FakeReply::error(405, QStringLiteral("GET only"));
        // An empty session e-mail means the request carries no valid session. The address is
        // escaped because it goes into HTML text.
        if (!request.sessionEmail.isEmpty())
            return htmlPage(200, "<!DOCTYPE html><html><body><p id=\"signed-in\">Signed in as "
                                     + request.sessionEmail.toHtmlEscaped().toUtf8() + "</p></body></html>");
        // The query is carried over to the redirect target, so parameters given to the first
        // address are still there on the sign-in page.
        QUrl target(kSignInPath);
        target.setQuery(request.query);
        FakeReply reply = FakeReply::empty(302);
        reply.headers.append({"Location", target.toEncoded()});
        return reply;
    }
    if (request.path != kSignInPath)
        return std::nullopt;
    if (request.method == "GET")
        return signInPage();
    if (request.method == "POST")
        return signIn(request);
    return FakeReply::error(405, QStringLiteral("GET or POST only"));
}

FakeReply SignInPagesHandler::signInPage() const
{
    return htmlPage(200, kSignInHtml);
}

FakeReply SignInPagesHandler::signIn(const FakeRequest& request)
{
    // Form encoding writes a blank as "+".
    const QUrlQuery form(QString::fromUtf8(request.body).replace(QLatin1Char('+'), QStringLiteral("%20")));
    // A real plus sign arrives as %2B, which the replacement above does not touch, so a%2Bb+c is
    // read as a+b c. Full decoding is needed to turn the percent codes back into characters.
    const QString email = form.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded);
    const QString password = form.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded);
    const auto known = m_state.passwords.constFind(email);
    // An unknown address and a wrong password get the same answer.
    if (email.isEmpty() || known == m_state.passwords.constEnd() || known.value() != password)
        return FakeReply::error(403, QStringLiteral("wrong e-mail or password"));
    const QString session = m_state.sessions.createSession(email);
    FakeReply reply = FakeReply::json(200, QJsonObject{{QStringLiteral("email"), email}});
    // Path=/ makes the browser send the cookie with requests for every path of this host, and
    // HttpOnly hides it from page scripts. The session id consists of hex digits, so the Latin-1
    // conversion loses nothing.
    reply.headers.append({"Set-Cookie", "sessionid=" + session.toLatin1() + "; Path=/; HttpOnly"});
    return reply;
}

} // namespace fakeserver
