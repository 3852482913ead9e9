#pragma once

#include "platform/web/WebEngine.h"

#include <QDialog>
#include <QUrl>

#include <functional>

class AlertPresenter;
class QProgressBar;
class QPushButton;

// A small window for the sync server's account pages (account and team, collaborators, password,
// e-mail preferences, avatar). It shows them in the sign-in sheet's web profile, which holds the
// session and keeps nothing on disk. A page that changed the user's avatar or collaborators tells
// the program, which loads them again; the page shown stays loaded between showings.
class WebBrowserWindowController : public QDialog
{
    Q_OBJECT
public:
    // What the account pages change: the signed-in user's cached avatar, the collaborators.
    struct AccountData
    {
        std::function<void()> removeCachedAvatarForMe;
        std::function<void()> reloadCollaborators;
    };

    // The profile must outlive this window. Without one (no web engine) the window says why.
    WebBrowserWindowController(WebProfile* profile, AlertPresenter& alerts, QWidget* parent = nullptr);
    ~WebBrowserWindowController() override;

    void setAccountData(AccountData accountData) { m_accountData = std::move(accountData); }
    // How a page leaves for the user's browser (the desktop by default).
    void setOpener(std::function<bool(const QUrl&)> open) { m_open = std::move(open); }

    // Loads the address unless it is the one shown (then the page, and what was typed into it, stays).
    void startLoadingURL(const QUrl& url);
    // The page shown, in the user's browser; the window closes when that worked.
    void openCurrentURLInExternalBrowser();
    void closeSheet();
    // The window grows to at least this size, keeping its place.
    void setMinimumWidthAndHeight(int width, int height);
    // Tells the program what the page at this address may have changed.
    void updateWithURL(const QUrl& url);

    // None without the web engine.
    WebView* webView() const { return m_webView; }
    QProgressBar* indicatorView() const { return m_indicatorView; }

    void done(int result) override;

private:
    AlertPresenter& m_alerts;
    WebView* m_webView = nullptr; // a child widget of the window
    QProgressBar* m_indicatorView;
    AccountData m_accountData;
    std::function<bool(const QUrl&)> m_open;
};
