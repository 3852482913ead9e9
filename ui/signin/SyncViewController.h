#pragma once

#include "model/Utils.h"
#include "platform/web/WebEngine.h"
#include "sync/FullSyncRunner.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>

class AccountManager;
class Keychain;
class QNetworkCookie;
class QProgressBar;
class QXRestManager;
class Scheduler;
class SessionKeeper;

// The sign-in sheet: the sync server's own sign-in pages in a web view. With the account's e-mail
// known and its password in the keychain it fills and submits the server's form by itself and shows
// itself only when that fails. It reads the credentials back from the page before the page leaves,
// keeps the password in the keychain, makes the e-mail the signed-in account and, once the server
// shows that the session is signed in, starts the full sync. Sign-out lives here too.
//
// Credentials go to a page, are read from a page, and a full sync starts, only while the page is
// on the sync server (same scheme, host and port). The web view keeps no cookies on disk: the
// session cookie is shared with the REST client and kept in the keychain.
class SyncViewController : public QDialog, public SyncControllerDelegate
{
    Q_OBJECT
public:
    // What the sheet reaches of its owner (the main window) and of the parts beside it. Every
    // outcome callback is optional and is called later on the main thread, never from inside the
    // call that causes it.
    struct Owner
    {
        std::function<void(const QString&)> syncSucceededWithMessage;
        std::function<void(const QString&)> syncFailedWithError;
        std::function<void(const QString&)> syncCancelledWithMessage;
        std::function<void()> loginSucceeded;

        std::function<void(const QString&)> setStatusBarMessage;
        std::function<void()> beginModalSync; // presents the sheet; shown window-modal when absent
        std::function<void()> showGrayOverlay;
        std::function<void()> clearFilters;
        std::function<void()> syncWindow;     // ends item editing, then sync(); sync() when absent
        std::function<void()> removeAllNotifications;
    };

    static const QString kShowedLoggedInScreenKey; // "_showedLoggedInScreen"

    SyncViewController(QXRestManager& restManager, AccountManager& accountManager, Keychain& keychain,
                       SessionKeeper& sessionKeeper, QWidget* parent = nullptr);
    ~SyncViewController() override;

    void setOwner(Owner owner) { m_owner = std::move(owner); }
    void setFullSync(FullSyncRunner* fullSync);
    void setAlertPresenter(Utils::AlertPresenter presenter) { m_alertPresenter = std::move(presenter); }
    // Times the wait for the server's answer to the kept password (Qt's timers by default).
    void setScheduler(Scheduler& scheduler) { m_scheduler = &scheduler; }

    // How long the page may take to move on after the kept password was submitted before the
    // sheet shows it: a page still asking for the password has refused it.
    static constexpr std::chrono::seconds kKeptPasswordAnswerTime{5};

    // ---- Commands ----

    void sync();
    // Signs out: the keychain password and the kept session, the REST client's session, the account.
    // `signedOut` runs once the keychain has answered (the program may end after it).
    void logout(bool login = true, std::function<void()> signedOut = {});
    bool uploadToServer(QObject* sender);
    void openSheet();
    void closeSheet();
    void cancelSync();
    void cancelOperation();
    void showLoggedInScreen();

    // ---- Account and keychain ----

    QString getCurrentUsername() const;
    void getPasswordForUsername(const QString& email, std::function<void(const QString& password)> done);
    void setPassword(const QString& password, const QString& email, std::function<void(bool saved)> done = {});
    void deletePasswordForUsername(const QString& email, std::function<void(bool deleted)> done = {});
    void fillOutLogin();
    void saveUserEmailPassword();
    QString email() const { return m_email; }
    QString password() const { return m_password; }

    // ---- Outcomes ----

    void syncSucceededWithMessage(const QString& message) override;
    void syncFailedWithMessage(const QString& message) override;
    // Nothing to sign out for: the store's own alert and the status line tell why the save failed.
    void syncNotSavedWithMessage(const QString& message) override { syncCancelledWithMessage(message); }
    void syncCancelledWithMessage(const QString& message);
    void loginSucceeded();

    // The address of the first sign-in request: the sync server's "/isloggedindesktop" with the
    // client's values (QueryEncoding).
    QUrl signInURL() const;
    // The sync server of the sign-in under way (the setting when none runs), and whether an address
    // is on it (scheme, host and port).
    QUrl serverURL() const;
    bool isSyncServerURL(const QUrl& url) const;

    // The sheet's page; none before the sheet is first used, or without the web engine.
    WebView* webView() const { return m_view; }
    WebProfile* profile() const { return m_profile; }
    // The sheet's profile, made when missing, holding the REST client's session: the account pages
    // of the server open in it signed in. None without the web engine.
    WebProfile* webProfile();

    void reject() override; // the Escape key

private:
    void loadView();
    // The page asks to move to the address with this navigation type; false refuses it.
    bool navigationRequested(const QUrl& url, WebNavigationType navigationType, bool isMainFrame);
    void pageFinished(bool ok);
    bool fillForm();
    // Fills the page with the e-mail and, when known, the password, then submits it; false when the
    // password was missing.
    bool runFill();
    void submitForm(bool withKeptPassword);
    // The server did not take the kept password: the sheet shows its page and the status line says why.
    void keptPasswordRefused();
    void captureCredentialsThenLoad(const QUrl& target);
    void sessionCookieAdded(const QNetworkCookie& cookie);
    void putSessionIntoProfile();
    void keepSession();
    void setStatus(const QString& text);
    void tellOwner(std::function<void()> call);
    void showAlert(const Utils::Alert& alert);
    void startIndicator(bool running);

    QXRestManager& m_restManager;
    AccountManager& m_accountManager;
    Keychain& m_keychain;
    SessionKeeper& m_sessionKeeper;
    FullSyncRunner* m_fullSync = nullptr;
    Owner m_owner;
    Utils::AlertPresenter m_alertPresenter;
    Scheduler* m_scheduler;

    WebProfile* m_profile = nullptr;
    WebView* m_view = nullptr; // a child widget of the sheet
    QProgressBar* m_indicator = nullptr;
    bool m_viewLoaded = false;
    bool m_closing = false;

    QString m_email;
    QString m_password;
    bool m_passwordPending = false;   // the keychain has not answered yet
    bool m_fillWhenPasswordArrives = false;
    bool m_keptPasswordSubmitted = false; // since this sign-in began; never submitted twice
    QUrl m_allowedLoad;               // a load the sheet itself makes after reading the credentials
    QString m_sessionCookie;
    QUrl m_serverURL;
};
