/*
 * Signs the user in through an embedded web page and then starts the full sync. sync() loads the
 * signed-in address out of sight, and pageFinished decides by the path reached: fill in the
 * sign-in form, open the sheet, or keep the session and upload. When the page itself moves to the
 * signed-in address, navigationRequested holds it back until the typed credentials have been read.
 * Keychain and script answers come through callbacks, which check that the sheet still exists.
 * Outcomes reach the owner through optional callbacks, run from the event loop.
 */
#include "ui/signin/SyncViewController.h"

#include "model/User.h"
#include "platform/Keychain.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "sync/AccountManager.h"
#include "sync/ClientParameters.h"
#include "sync/QXRestManager.h"
#include "sync/QueryEncoding.h"
#include "sync/SessionKeeper.h"
#include "platform/web/WebEngine.h"
#include "ui/signin/OtherPostNavigationBlocker.h"

#include <QDialogButtonBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QNetworkCookie>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcSignIn, "quexel.signin")

const QString SyncViewController::kShowedLoggedInScreenKey = QStringLiteral("_showedLoggedInScreen");

namespace {

const QString kSignedInPath = QStringLiteral("/isloggedindesktop");
const QString kSignInPath = QStringLiteral("/desktoplogin");
// Begins with kSignedInPath as well, so a test for this path has to come before a startsWith test
// for that one.
const QString kLoggedInScreenPath = QStringLiteral("/isloggedindesktopnodismiss");

// A text as a JavaScript string literal (JSON's string form), so that no value can end the string
// and run as script.
QString scriptLiteral(const QString& text)
{
    // The text goes through a one-element array whose brackets are then cut off: a"b becomes
    // ["a\"b"] and then "a\"b", quotes included.
    QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Defines and calls getUserData: the first pair of sign-in fields with a user name, or {}.
const char kCaptureScript[] = R"js((function getUserData() {
  for (var i = 1; i <= 3; ++i) {
    var user = document.getElementById('id_username' + i);
    if (user && user.value) {
      var password = document.getElementById('id_password' + i);
      return {username: user.value, password: password ? password.value : ''};
    }
  }
  return {};
})())js";

// The URL's explicit port, or else its scheme's usual one, so that an https address with :443 and
// one without compare equal. Other schemes without a port give -1.
int defaultPort(const QUrl& url)
{
    return url.port(url.scheme() == QLatin1String("https") ? 443 : url.scheme() == QLatin1String("http") ? 80 : -1);
}

} // namespace

// Keeps references to the managers, which must outlive the sheet. The web view and its profile are
// not made here but in loadView, on first need.
SyncViewController::SyncViewController(QXRestManager& restManager, AccountManager& accountManager, Keychain& keychain,
                                       SessionKeeper& sessionKeeper, QWidget* parent)
    : QDialog(parent), m_restManager(restManager), m_accountManager(accountManager), m_keychain(keychain),
      m_sessionKeeper(sessionKeeper), m_scheduler(&Scheduler::system())
{
    setWindowTitle(tr("Sign In"));
    resize(480, 600);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
}

SyncViewController::~SyncViewController()
{
    // Detached first, so that the runner cannot report to a sheet that is being destroyed.
    if (m_fullSync)
        m_fullSync->setDelegate(nullptr);
    // Going, the page answers the scripts still running with empty values: no failed fill.
    m_closing = true;
    // The profile goes with the sheet's children, after this: a cookie it stores while the page
    // goes must not reach the sheet.
    if (m_profile)
        m_profile->setCookieAddedHandler({});
    if (m_view) {
        m_view->stop();
        // The handlers capture a bare `this`, so they are emptied before the view is deleted.
        m_view->setLoadHandler({});
        m_view->setNavigationHandler({});
    }
    // The web engine wants the view and the page gone before their profile.
    delete m_view;
}

// May come before or after loadView: whichever runs second makes the sheet the runner's delegate.
void SyncViewController::setFullSync(FullSyncRunner* fullSync)
{
    m_fullSync = fullSync;
    if (m_viewLoaded && m_fullSync)
        m_fullSync->setDelegate(this);
}

// ---- View ----

void SyncViewController::loadView()
{
    if (m_viewLoaded)
        return;
    // The body runs once; a second pass would make another profile, view and layout. The kept
    // email and password are therefore also read only once, and later change only when credentials
    // are captured from the page.
    m_viewLoaded = true;
    fillOutLogin();
    if (m_fullSync)
        m_fullSync->setDelegate(this);

    // An off-the-record profile: nothing of the session reaches the disk in clear.
    QString error;
    // Without an engine, m_profile and m_view stay unset and a notice takes the page's place,
    // which is why other methods test both pointers.
    WebEngine* engine = WebEngine::shared(&error);
    QWidget* page = nullptr;
    if (engine) {
        // An off-the-record profile: nothing of the session reaches the disk in clear.
        m_profile = engine->createProfile(this);
        // The server is asked for its sign-in pages only, never for page icons.
        m_profile->setLoadsPageIcons(false);
        m_profile->setRequestFilter(&OtherPostNavigationBlocker::refuses);
        m_profile->setCookieAddedHandler([this](const QNetworkCookie& cookie) { sessionCookieAdded(cookie); });
        m_view = engine->createView(m_profile, this);
        m_view->setNavigationHandler([this](const QUrl& url, WebNavigationType type, bool mainFrame) {
            return navigationRequested(url, type, mainFrame);
        });
        // Only the end of a load is passed on; other status changes are ignored.
        m_view->setLoadHandler([this](const WebLoadChange& change) {
            if (change.status == WebLoadChange::Status::Succeeded)
                pageFinished(true);
            else if (change.status == WebLoadChange::Status::Failed)
                pageFinished(false);
        });
        page = m_view->widget();
    } else {
        page = makeWebPageUnavailableNotice(QStringLiteral("The sign-in page"), error, this);
    }
    m_indicator = new QProgressBar(this);
    // An empty range makes the bar show activity without a percentage.
    m_indicator->setRange(0, 0);
    m_indicator->setTextVisible(false);
    m_indicator->setVisible(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    // The Cancel button reports a cancelled sign-in to the owner, whereas reject(), which Escape
    // calls, only hides the sheet.
    connect(buttons, &QDialogButtonBox::rejected, this, &SyncViewController::cancelSync);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(page, 1);
    layout->addWidget(m_indicator);
    layout->addWidget(buttons);
}

// Starts reading the kept password for the signed-in user; with nobody signed in there is nothing
// to read. If the form is ready before the keychain answers, fillForm leaves
// m_fillWhenPasswordArrives for the callback to act on.
void SyncViewController::fillOutLogin()
{
    m_email = getCurrentUsername();
    qCDebug(lcSignIn) << "Loaded email =" << m_email;
    if (m_email.isEmpty())
        return;
    // Set before the request, so that the callback is what clears it, however soon it comes.
    m_passwordPending = true;
    QPointer<SyncViewController> self(this);
    getPasswordForUsername(m_email, [self](const QString& password) {
        if (!self)
            return;
        self->m_password = password;
        self->m_passwordPending = false;
        // The exchange takes the waiting request once. An empty password makes runFill return
        // false, and the sheet opens for the user to type it.
        if (std::exchange(self->m_fillWhenPasswordArrives, false) && !self->runFill())
            self->openSheet();
    });
}

// ---- Commands ----

void SyncViewController::sync()
{
    // An open sheet or a running full sync makes the command do nothing.
    if (isVisible())
        return;
    if (m_fullSync && m_fullSync->isSyncing())
        return;
    // Signed out, instant sync has stopped with the session: a request still on its way is no
    // reason to keep the sign-in page from the user.
    if (!getCurrentUsername().isEmpty() && m_restManager.syncingObjectsCount() >= 1) {
        showAlert({Utils::Alert::Style::Informational, QStringLiteral("Instant Sync"),
                   QStringLiteral("Instant sync is running now. Try syncing afterwards."), {QStringLiteral("Ok")}});
        return;
    }
    loadView();
    // A new attempt may try the kept password again, even if the last one was refused.
    m_keptPasswordSubmitted = false;
    // One sign-in talks to one server, whatever the setting becomes meanwhile.
    m_serverURL = Utils::syncServerURL();
    setStatus(QStringLiteral("Connecting to server..."));
    // The web view starts from the REST client's session, if it has one.
    putSessionIntoProfile();
    if (!m_view) {
        // The sheet shows why there is no sign-in page.
        openSheet();
        return;
    }
    startIndicator(true);
    // The sheet stays hidden during the load; pageFinished opens it only if the user is needed.
    m_view->load(signInURL());
}

// Puts the REST client's current session into the profile at each call. The profile belongs to the
// sheet, and is null when the web engine could not be had.
WebProfile* SyncViewController::webProfile()
{
    loadView();
    putSessionIntoProfile();
    return m_profile;
}

void SyncViewController::putSessionIntoProfile()
{
    // Without a session or a profile nothing is set, and cookies already in the profile stay.
    const QString session = m_restManager.currentSessionID();
    if (session.isEmpty() || !m_profile)
        return;
    QNetworkCookie cookie(QXRestManager::kSessionCookieName.toUtf8(), session.toUtf8());
    // The root path makes the cookie apply to every page of the server; HttpOnly keeps it out of
    // reach of page scripts.
    cookie.setPath(QStringLiteral("/"));
    cookie.setHttpOnly(true);
    m_profile->setCookie(cookie, serverURL());
}

QUrl SyncViewController::signInURL() const
{
    QUrl url = serverURL();
    QString path = url.path();
    // Avoids a double slash: a server path of "/app/" gives "/app/isloggedindesktop".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + kSignedInPath);
    const ClientParameters parameters = m_restManager.clientParameters();
    QList<QPair<QString, QString>> values{{QStringLiteral("qx_platform"), Utils::appType()},
                                          {QStringLiteral("qx_version"), parameters.version},
                                          {QStringLiteral("qx_os"), Utils::osVersion()}};
    const QString email = getCurrentUsername();
    if (!email.isEmpty()) {
        // The same email goes under both names, and neither is sent when nobody is signed in.
        values.append({QStringLiteral("qx_user"), email});
        values.append({QStringLiteral("username"), email});
    }
    // StrictMode has Qt take the encoded pairs as they are instead of trying to mend them.
    url.setQuery(QueryEncoding::encodePairs(values), QUrl::StrictMode);
    return url;
}

// The server fixed by sync() once there is a valid one, and the current setting until then.
QUrl SyncViewController::serverURL() const
{
    return m_serverURL.isValid() ? m_serverURL : Utils::syncServerURL();
}

// Compares scheme, host and effective port but not the path, so the caller checks that itself.
bool SyncViewController::isSyncServerURL(const QUrl& url) const
{
    const QUrl server = serverURL();
    return url.scheme().compare(server.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(server.host(), Qt::CaseInsensitive) == 0 && defaultPort(url) == defaultPort(server);
}

// False without a runner or when the runner returns false; pageFinished asks for the grey overlay
// only on true.
bool SyncViewController::uploadToServer(QObject* sender)
{
    setStatus(QStringLiteral("Please wait. Syncing may take some time..."));
    return m_fullSync && m_fullSync->uploadToServer(sender);
}

void SyncViewController::openSheet()
{
    // Remembers that the sheet has been opened, so that syncSucceededWithMessage does not bring up
    // the logged-in screen again.
    UserDefaults::standardUserDefaults().setValue(kShowedLoggedInScreenKey, true);
    if (m_owner.beginModalSync) {
        // An owner with this callback takes over the presentation, and the sheet does not show
        // itself.
        m_owner.beginModalSync();
        return;
    }
    // Window modality needs a parent to block; without one the whole application is blocked.
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    show();
    raise();
}

// Hides without destroying, so the page, the profile and its cookies remain for the next sign-in.
void SyncViewController::closeSheet()
{
    if (isVisible())
        hide();
}

void SyncViewController::cancelSync()
{
    closeSheet();
    syncCancelledWithMessage(QStringLiteral("Cancelled sign in "));
}

void SyncViewController::cancelOperation()
{
    closeSheet();
}

void SyncViewController::reject()
{
    cancelOperation();
}

void SyncViewController::showLoggedInScreen()
{
    loadView();
    QUrl url = serverURL();
    QString path = url.path();
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    url.setPath(path + kLoggedInScreenPath);
    // The sheet is not opened yet: pageFinished does that when this path has loaded. Without a
    // view it opens at once, to show the notice.
    if (m_view)
        m_view->load(url);
    else
        openSheet();
}

// Removes the kept password and session, clears the user and the cookies, and with `login` goes
// straight on to a new sign-in. That does not wait for the keychain, so `signedOut` may be called
// after the new sign-in has begun.
void SyncViewController::logout(bool login, std::function<void()> signedOut)
{
    // Read before the user is cleared below, since both removals need the email.
    const QString email = getCurrentUsername();
    if (!email.isEmpty()) {
        // Both removals answer later; the second to answer tells that the keychain is clean.
        auto keychainAnswers = std::make_shared<int>(0);
        // The count is shared because each removal gets its own copy of this lambda. Failures
        // count as answers too, so `signedOut` does not depend on success.
        auto answered = [keychainAnswers, signedOut] {
            if (++*keychainAnswers == 2 && signedOut)
                signedOut();
        };
        deletePasswordForUsername(email, [answered](bool) { answered(); });
        m_sessionKeeper.forget(email, answered);
    } else if (signedOut) {
        // With nothing to remove, the answer still comes from the event loop, after logout has
        // returned.
        QTimer::singleShot(0, this, signedOut);
    }
    if (m_owner.removeAllNotifications)
        m_owner.removeAllNotifications();
    if (m_fullSync)
        m_fullSync->clearIsFirstSync();
    m_restManager.stopAndClean();
    // Cleared along with the profile's cookies; otherwise keepSession could store the old session
    // under the next user.
    m_sessionCookie.clear();
    if (m_profile)
        m_profile->deleteAllCookies();
    m_accountManager.setUserWithEmail(QString());
    setStatus(QStringLiteral("Signed Out"));
    if (m_owner.clearFilters)
        m_owner.clearFilters();
    if (!login)
        return;
    if (m_owner.syncWindow)
        m_owner.syncWindow();
    else
        sync();
}

// ---- Keychain ----

QString SyncViewController::getCurrentUsername() const
{
    // An empty text means that nobody is signed in, and callers test for that.
    const std::optional<User> user = m_accountManager.signedInUser();
    return user ? user->email : QString();
}

void SyncViewController::getPasswordForUsername(const QString& email, std::function<void(const QString&)> done)
{
    m_keychain.read(email, [done = std::move(done)](const Keychain::Result& result) {
        // A missing entry is an ordinary answer and is not logged. The callback gets an empty
        // password for it, as for a real error.
        if (!result.ok() && result.status != Keychain::Status::NotFound)
            qCWarning(lcSignIn) << "Error accessing keychain:" << result.errorText;
        if (done)
            done(result.ok() ? result.secret : QString());
    });
}

void SyncViewController::setPassword(const QString& password, const QString& email, std::function<void(bool)> done)
{
    m_keychain.write(email, password, [email, done = std::move(done)](const Keychain::Result& result) {
        if (!result.ok()) {
            qCWarning(lcSignIn) << "Error accessing keychain:" << result.errorText;
            qCWarning(lcSignIn) << "ERROR: Failed to save password for user" << email;
        }
        if (done)
            done(result.ok());
    });
}

void SyncViewController::deletePasswordForUsername(const QString& email, std::function<void(bool)> done)
{
    m_keychain.remove(email, [done = std::move(done)](const Keychain::Result& result) {
        if (!result.ok() && result.status != Keychain::Status::NotFound)
            qCWarning(lcSignIn) << "Error accessing keychain:" << result.errorText;
        // Also false when there was no entry to remove.
        if (done)
            done(result.ok());
    });
}

// Pairs the two fields as they stand, so both must be set before the call.
void SyncViewController::saveUserEmailPassword()
{
    setPassword(m_password, m_email);
}

// ---- Pages ----

bool SyncViewController::navigationRequested(const QUrl& url, WebNavigationType navigationType, bool isMainFrame)
{
    // Returning true lets a navigation go on. Frames inside the page are not examined.
    if (!isMainFrame)
        return true;
    // The move that captureCredentialsThenLoad started itself passes here, once; without this it
    // would be held back and captured again without end.
    if (url == m_allowedLoad) {
        m_allowedLoad.clear();
        return true;
    }
    // The page moves itself to the signed-in address: its fields are read before it leaves. The web
    // engine reports a move made by the page's script as a link click.
    const bool pageInitiated =
        navigationType == WebNavigationType::Other || navigationType == WebNavigationType::LinkClicked;
    // Both the target and the page being left must be on the sync server, so the fields are read
    // only from a page of that server. The path test uses contains because the server's address
    // may have a path of its own in front.
    if (pageInitiated && url.toString().contains(kSignedInPath) && isSyncServerURL(url)
        && isSyncServerURL(m_view->url())) {
        captureCredentialsThenLoad(url);
        return false;
    }
    return true;
}

void SyncViewController::captureCredentialsThenLoad(const QUrl& target)
{
    // The page is leaving for the signed-in address, so the kept password no longer counts as
    // awaiting an answer.
    m_keptPasswordSubmitted = false;
    startIndicator(true);
    QPointer<SyncViewController> self(this);
    m_view->runJavaScript(QString::fromUtf8(kCaptureScript), WebScriptWorld::Page, [self, target](const QVariant& result) {
        if (!self || self->m_closing)
            return;
        const QVariantMap data = result.toMap();
        const QString username = data.value(QStringLiteral("username")).toString();
        const QString password = data.value(QStringLiteral("password")).toString();
        // With either value missing nothing is stored, but the held-back move still goes on below.
        if (!username.isEmpty() && !password.isEmpty()) {
            self->m_email = username;
            self->m_password = password;
            self->saveUserEmailPassword();
            // Has to come before keepSession, which files the cookie under the signed-in user's
            // name.
            self->m_accountManager.setUserWithEmail(username);
            self->keepSession();
        }
        // Set before the script runs, since the move it causes comes back through
        // navigationRequested.
        self->m_allowedLoad = target;
        // The page moves on by itself, as it meant to. A load started from here races the web
        // engine's winding-down of the refused move: now and then the new load is then reported
        // failed without an error and its end never told, and the full sync never starts.
        self->m_view->runJavaScript(
            QStringLiteral("window.location.href = %1;").arg(scriptLiteral(target.toString(QUrl::FullyEncoded))),
            WebScriptWorld::Page);
    });
}

void SyncViewController::pageFinished(bool ok)
{
    // A failed load ends the attempt as a cancellation: the sheet is hidden and the owner is told.
    if (!ok) {
        startIndicator(false);
        closeSheet();
        syncCancelledWithMessage(QStringLiteral("Cancelled"));
        return;
    }
    const QUrl url = m_view->url();
    const QString path = url.path();
    if (isSyncServerURL(url)) {
        if (path.startsWith(kSignInPath)) {
            // The sign-in page again after the kept password went: the server refused it, and
            // filling it in again would only go round in a circle out of the user's sight.
            if (m_keptPasswordSubmitted)
                keptPasswordRefused();
            else if (!fillForm())
                openSheet();
        } else if (path.endsWith(kLoggedInScreenPath)) {
            // Tested before the signed-in path, which is a prefix of this one; in the other order
            // this screen would start an upload instead of staying open.
            openSheet();
        } else if (path.startsWith(kSignedInPath)) {
            closeSheet();
            // The session is stored before the upload begins, under the user set when the
            // credentials were captured or signed in earlier.
            keepSession();
            if (uploadToServer(m_view->widget()) && m_owner.showGrayOverlay)
                m_owner.showGrayOverlay();
        } else if (path == QLatin1String("/")) {
            closeSheet();
            loginSucceeded();
        }
    }
    startIndicator(false);
}

// True means that the form is being dealt with and the sheet can stay hidden; false asks the
// caller to open it.
bool SyncViewController::fillForm()
{
    if (getCurrentUsername().isEmpty() || m_email.isEmpty())
        return false;
    // The keychain answers later: the form waits for it rather than going without the password.
    if (m_passwordPending) {
        // The callback in fillOutLogin sees this flag, then runs the fill and opens the sheet if
        // needed.
        m_fillWhenPasswordArrives = true;
        return true;
    }
    return runFill();
}

// Returns whether there was a password to fill in, before the script has answered. With an email
// alone it sets just that and returns false, so the caller opens the sheet; a script that fails
// later opens the sheet by itself.
bool SyncViewController::runFill()
{
    QString script = QStringLiteral("window.setEmail(%1);").arg(scriptLiteral(m_email));
    const bool complete = !m_password.isEmpty();
    if (complete)
        script += QStringLiteral("window.setPassword(%1);").arg(scriptLiteral(m_password));
    QPointer<SyncViewController> self(this);
    // The try block turns a missing or failing page function into false, so one test in the
    // callback covers it together with an empty result.
    m_view->runJavaScript(QStringLiteral("(function () { try { %1 return true; } catch (e) { return false; } })()").arg(script),
                          WebScriptWorld::Page, [self, complete](const QVariant& result) {
                              if (!self || self->m_closing)
                                  return;
                              if (result.toBool() != true) {
                                  qCWarning(lcSignIn) << "SyncViewController: Error filling email and password";
                                  self->openSheet();
                                  return;
                              }
                              self->submitForm(complete);
                          });
    return complete;
}

// Calls the page's own login function. After a kept password a refusal can show in two ways: the
// sign-in page loads again, which pageFinished sees, or the page stays put, which the delayed
// check below finds.
void SyncViewController::submitForm(bool withKeptPassword)
{
    QPointer<SyncViewController> self(this);
    m_view->runJavaScript(QStringLiteral("(function () { try { window.login(); return true; } catch (e) { return false; } })()"),
                          WebScriptWorld::Page, [self, withKeptPassword](const QVariant& result) {
                              if (!self || self->m_closing)
                                  return;
                              if (result.toBool() != true) {
                                  qCWarning(lcSignIn) << "SyncViewController: Error trying to log in";
                                  self->openSheet();
                                  return;
                              }
                              if (!withKeptPassword)
                                  return;
                              // A page that refuses a password may stay where it is and only say so.
                              self->m_keptPasswordSubmitted = true;
                              self->m_scheduler->callAfter(kKeptPasswordAnswerTime, self, [self] {
                                  // Nothing is said if the page has moved on, if the credentials
                                  // were captured meanwhile, or if the user already has the sheet
                                  // in view.
                                  if (self->m_keptPasswordSubmitted && !self->isVisible() && self->m_view
                                      && self->m_view->url().path().startsWith(kSignInPath))
                                      self->keptPasswordRefused();
                              });
                          });
}

// Leaves m_keptPasswordSubmitted set, so further loads of the sign-in page come here too instead
// of filling in the same password, until a new sync() or a capture clears it.
void SyncViewController::keptPasswordRefused()
{
    setStatus(QStringLiteral("The password kept for %1 did not sign you in. Please sign in.").arg(m_email));
    startIndicator(false);
    openSheet();
}

// ---- Session ----

void SyncViewController::sessionCookieAdded(const QNetworkCookie& cookie)
{
    if (cookie.name() != QXRestManager::kSessionCookieName.toUtf8())
        return;
    // A cookie for a whole domain has a leading dot: ".example.org" is compared as "example.org".
    // The rest must equal the server's host, so a parent domain does not match.
    const QString domain = cookie.domain().startsWith(QLatin1Char('.')) ? cookie.domain().mid(1) : cookie.domain();
    if (domain.compare(serverURL().host(), Qt::CaseInsensitive) != 0)
        return;
    m_sessionCookie = QString::fromUtf8(cookie.value());
    // The user may not be known yet when the cookie arrives, so it is kept without a name here and
    // again under the email by keepSession.
    m_sessionKeeper.keep(QString(), m_sessionCookie);
}

void SyncViewController::keepSession()
{
    if (!m_sessionCookie.isEmpty())
        m_sessionKeeper.keep(getCurrentUsername(), m_sessionCookie);
}

// ---- Outcomes ----

void SyncViewController::syncSucceededWithMessage(const QString& message)
{
    startIndicator(false);
    tellOwner([this, message] {
        if (m_owner.syncSucceededWithMessage)
            m_owner.syncSucceededWithMessage(message);
    });
    // Shows the logged-in screen only if the sheet has never been opened; opening it sets the key,
    // so this does not repeat with each sync.
    if (!UserDefaults::standardUserDefaults().boolValue(kShowedLoggedInScreenKey))
        showLoggedInScreen();
}

void SyncViewController::syncFailedWithMessage(const QString& message)
{
    clearFocus();
    startIndicator(false);
    // A failed sync signs the user out and starts a new sign-in. The owner's message is queued
    // after that and arrives once control is back in the event loop.
    logout(true);
    tellOwner([this, message] {
        if (m_owner.syncFailedWithError)
            m_owner.syncFailedWithError(message);
    });
}

void SyncViewController::syncCancelledWithMessage(const QString& message)
{
    clearFocus();
    startIndicator(false);
    tellOwner([this, message] {
        if (m_owner.syncCancelledWithMessage)
            m_owner.syncCancelledWithMessage(message);
    });
}

// Reached when the server lands on its root page: the owner is told of the login, and no upload is
// started here.
void SyncViewController::loginSucceeded()
{
    startIndicator(false);
    tellOwner([this] {
        if (m_owner.loginSucceeded)
            m_owner.loginSucceeded();
    });
}

// ---- Helpers ----

void SyncViewController::tellOwner(std::function<void()> call)
{
    // The caller finishes its own work before the owner reacts. With the sheet as context, the
    // call is dropped if the sheet is destroyed first.
    QTimer::singleShot(0, this, std::move(call));
}

void SyncViewController::setStatus(const QString& text)
{
    if (m_owner.setStatusBarMessage)
        m_owner.setStatusBarMessage(text);
}

void SyncViewController::showAlert(const Utils::Alert& alert)
{
    // A presenter that has been set replaces the default report, and gets the whole alert
    // including its buttons.
    if (m_alertPresenter)
        m_alertPresenter(alert);
    else
        Utils::reportError(alert.messageText, alert.informativeText);
}

void SyncViewController::startIndicator(bool running)
{
    // The bar exists only after loadView, while outcomes can be reported before that.
    if (m_indicator)
        m_indicator->setVisible(running);
}
