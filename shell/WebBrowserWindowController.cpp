/*
 * Hosts a web view in a dialog and turns the addresses it visits into refresh callbacks for
 * account data. Each successful load passes its final address to updateWithURL, and closing a
 * visible window passes the current one again, so the callbacks must bear repeats. When the engine
 * or the profile is absent, m_webView stays null, a notice takes the page's place, and the methods
 * that need the view check for it first.
 */
#include "shell/WebBrowserWindowController.h"

#include "platform/DesktopLinks.h"
#include "platform/widgets/AlertPresenter.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

WebBrowserWindowController::WebBrowserWindowController(WebProfile* profile, AlertPresenter& alerts, QWidget* parent)
    : QDialog(parent), m_alerts(alerts), m_indicatorView(new QProgressBar(this)), m_open(DesktopLinks::open)
{
    setObjectName(QStringLiteral("webBrowserWindow"));
    setWindowTitle(QStringLiteral("Quexel"));
    resize(720, 560);
    QString error;
    WebEngine* engine = WebEngine::shared(&error);
    QWidget* page = nullptr;
    if (engine && profile) {
        m_webView = engine->createView(profile, this);
        page = m_webView->widget();
        page->setObjectName(QStringLiteral("webView"));
    } else {
        page = makeWebPageUnavailableNotice(QStringLiteral("This page"), error, this);
    }

    m_indicatorView->setObjectName(QStringLiteral("indicatorView"));
    m_indicatorView->setAccessibleName(QStringLiteral("Loading"));
    // A range of 0 to 1 is the idle bar; the load handler sets 0 to 0, which Qt draws as a busy
    // bar without a known end.
    m_indicatorView->setRange(0, 1);
    m_indicatorView->setTextVisible(false);
    m_indicatorView->setMaximumWidth(120);
    auto* external = new QPushButton(QStringLiteral("Open in Browser"), this);
    external->setObjectName(QStringLiteral("openInBrowserButton"));
    // Buttons in a QDialog are auto-default, so without this the Enter key could press the button.
    external->setAutoDefault(false);
    connect(external, &QPushButton::clicked, this, &WebBrowserWindowController::openCurrentURLInExternalBrowser);

    auto* bar = new QHBoxLayout;
    bar->addWidget(m_indicatorView);
    bar->addStretch();
    bar->addWidget(external);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 6);
    layout->addWidget(page, 1);
    layout->addLayout(bar);

    if (!m_webView)
        return;
    m_webView->setLoadHandler([this](const WebLoadChange& change) {
        if (change.status == WebLoadChange::Status::Started) {
            // Page addresses can carry keys (a password reset): only the server is logged.
            qInfo().noquote() << QStringLiteral("Loading a page of %1").arg(m_webView->requestedUrl().host());
            m_indicatorView->setRange(0, 0);
        } else if (change.status == WebLoadChange::Status::Succeeded) {
            updateWithURL(m_webView->url());
            m_indicatorView->setRange(0, 1);
        }
    });
}

WebBrowserWindowController::~WebBrowserWindowController()
{
    // The web engine wants the page gone before its profile.
    delete m_webView;
}

void WebBrowserWindowController::startLoadingURL(const QUrl& url)
{
    if (!m_webView)
        return;
    // Both sides are compared fully encoded, so a space and its %20 form count as the same
    // address, while another query or fragment counts as a new one.
    if (m_webView->url().toString(QUrl::FullyEncoded) == url.toString(QUrl::FullyEncoded))
        return;
    // Should the blank page report success, its path is "blank", which matches no case in
    // updateWithURL.
    m_webView->load(QUrl(QStringLiteral("about:blank")));
    m_webView->load(url);
}

void WebBrowserWindowController::openCurrentURLInExternalBrowser()
{
    // A missing view and an opener that returns false both fall through to the alert, and the
    // window stays open.
    if (m_webView && m_open(m_webView->url())) {
        closeSheet();
        return;
    }
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.informativeText =
        QStringLiteral("We couldn't open the url. Please make sure you're signed in, and with internet connectivity.");
    m_alerts.runModal(alert);
}

void WebBrowserWindowController::closeSheet()
{
    done(QDialog::Accepted);
}

void WebBrowserWindowController::setMinimumWidthAndHeight(int width, int height)
{
    // Each side is taken on its own and never shrinks: 720 by 560 asked for 800 by 500 becomes 800
    // by 560.
    resize(std::max(this->width(), width), std::max(this->height(), height));
}

// QDialog's accept, reject and close end up here, so the last page is reported whichever way the
// window goes. The visibility test must come before the base call, which hides the window; a
// repeated call on a hidden window reports nothing.
void WebBrowserWindowController::done(int result)
{
    // The page shown when the window closes may have changed something too.
    if (isVisible() && m_webView)
        updateWithURL(m_webView->url());
    QDialog::done(result);
}

void WebBrowserWindowController::updateWithURL(const QUrl& url)
{
    QString path = url.path();
    // Trailing slashes are cut so that "/avatar/change/" passes the exact comparison below; the
    // "/manage" paths are matched by prefix and so include their subpages.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/avatar/change") || path == QLatin1String("/avatar/delete")) {
        if (m_accountData.removeCachedAvatarForMe)
            m_accountData.removeCachedAvatarForMe();
    } else if (path.startsWith(QLatin1String("/manage/account")) || path.startsWith(QLatin1String("/manage/edit_collaborators"))) {
        if (m_accountData.reloadCollaborators)
            m_accountData.reloadCollaborators();
    }
}
