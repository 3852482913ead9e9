/*
 * Runs the life of one embedded page: loading it, putting a sign-in notice in its place, handing
 * it data, and replacing its web view after it has been hidden for a while. restartIfNeeded
 * chooses between the notice, a load and leaving the page alone. A load goes from loadPage to
 * pageDidLoad, then through the page's scripts and handOverUser to deliverData, where a subclass
 * can send its content with deliverInBackground. m_loadNumber rises when a load or notice begins,
 * and callbacks compare it with the number they started with. The constructor makes no view; a
 * subclass calls releaseAndCreateWebView for that.
 */
#include "webapps/HostedPageController.h"

#include "model/CurrentUser.h"
#include "model/MyDocument.h"
#include "platform/NotificationCenter.h"
#include "platform/ScheduledTimer.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/EmbeddedPageWindow.h"
#include "webapps/PageBuildQueue.h"
#include "webapps/PageFrame.h"
#include "webapps/PageLinks.h"

#include <QFile>
#include <QTimer>
#include <QVBoxLayout>

#include <kainjow/mustache.hpp>

namespace {

// The sign-in notice that takes a page's place while nobody is signed in.
QString signInNoticeHTML()
{
    QFile file(QStringLiteral(":/quexel/webapps/embeddedAlert.mustache"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    kainjow::mustache::mustache renderer(file.readAll().toStdString());
    kainjow::mustache::data values;
    values.set("title", "Login Required");
    values.set("subtitle", "You need to sign in with Quexel account");
    return QString::fromStdString(renderer.render(values));
}

} // namespace

// The services must bring a scheduler, because the release timer takes a reference to it; the REST
// client, the account and the document may be null.
HostedPageController::HostedPageController(const EmbeddedPageServices& services, Page page, QWidget* parent)
    : QWidget(parent),
      m_services(services),
      m_page(std::move(page)),
      m_queue(new PageBuildQueue(this)),
      m_releaseTimer(std::make_unique<ScheduledTimer>(*services.scheduler, this, [this] {
          if (!isPageVisible())
              releaseAndCreateWebView();
      }))
{
    PageFrame::paintWhite(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_progressIndicator = PageFrame::addProgressLine(*this, *layout, QStringLiteral("Loading"));
    m_webViewContainer = PageFrame::addWebViewContainer(*this, *layout, 1);

    NotificationCenter::defaultCenter().addObserver(this, kNotificationCurrentUserChanged,
                                                    [this](const Notification&) { forceReload(); });
    if (QXRestManager* rest = m_services.rest) {
        m_online = rest->isOnline();
        connect(rest, &QXRestManager::isOnlineChanged, this, [this](bool online) {
            // A signal that repeats the known state is dropped. A hidden page only has the new
            // state recorded and is not reloaded.
            if (online == m_online)
                return;
            m_online = online;
            if (isPageVisible())
                forceReload();
        });
    }
}

HostedPageController::~HostedPageController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

ObjectContext* HostedPageController::context() const
{
    return m_services.document ? m_services.document->managedObjectContext() : nullptr;
}

QUrl HostedPageController::baseUrl() const
{
    return QUrl(PageLinks::serverAddress() + m_page.basePath);
}

bool HostedPageController::isPageVisible() const
{
    // A page without a parent widget counts as not visible, even when it is shown as a window.
    return parentWidget() && isVisible();
}

bool HostedPageController::isPagePresent() const
{
    // The notice is loaded into the same view, so m_showsNotice has to rule it out.
    return m_webView && !m_showsNotice && m_webView->isShowingLoadedPage();
}

void HostedPageController::setProgress(bool on)
{
    m_progressIndicator->setVisible(on);
}

void HostedPageController::releaseAndCreateWebView()
{
    delete m_webView;
    m_webView = new EmbeddedPageView(m_page.messageNames, m_webViewContainer);
    m_webView->setObjectName(QStringLiteral("pageWebView"));
    m_webView->setAccessibleName(accessibleName());
    m_webViewContainer->layout()->addWidget(m_webView);
    m_webView->setNavigationPolicy(
        [this](const QUrl& url, WebNavigationType type) { return decideNavigation(url, type); });
    connect(m_webView, &EmbeddedPageView::pageLoadFinished, this, &HostedPageController::pageDidLoad);
    connect(m_webView, &EmbeddedPageView::scriptMessage, this, &HostedPageController::scriptMessage);
    connect(m_webView, &EmbeddedPageView::newWindowRequested, this, &HostedPageController::newWindowRequested);
    // The deleted view can no longer report the end of its load; left set, the flag would make
    // refreshGantt keep returning early.
    m_isLoading = false;
    restartIfNeeded(false);
}

void HostedPageController::forceReload()
{
    restartIfNeeded(true);
}

// True tells the caller that there is no page to send data to yet. A missing account, no user and
// a user without an email count as signed out, and this is tested before force, so a forced reload
// shows the notice too.
bool HostedPageController::restartIfNeeded(bool force)
{
    if (!m_webView)
        return false;
    const std::optional<User> user = m_services.account ? m_services.account->signedInUser() : std::nullopt;
    if (!user || user->email.isEmpty()) {
        showSignInNotice();
        return true;
    }
    if (!force && isPagePresent())
        return false;
    willLoadPage();
    loadPage();
    return true;
}

void HostedPageController::loadPage()
{
    const QString html = WebPageFiles::read(m_services.pageFiles(m_page.page).html);
    if (html.isEmpty()) {
        qWarning("An embedded page is missing from the program's resources");
        return;
    }
    setProgress(true);
    // The flags and the new number are set before the view is asked to load, because pageDidLoad
    // reads them. If load 5 is still running its scripts when another begins, the number becomes 6
    // and the callback of 5 stops at its comparison.
    m_isLoading = true;
    m_showsNotice = false;
    ++m_loadNumber;
    m_queue->cancelWaiting();
    m_webView->loadPage(html, baseUrl());
}

void HostedPageController::showSignInNotice()
{
    setProgress(true);
    m_showsNotice = true;
    ++m_loadNumber;
    m_queue->cancelWaiting();
    m_webView->loadPage(signInNoticeHTML(), QUrl(QStringLiteral("about:alert")), false);
}

void HostedPageController::pageDidLoad(bool ok)
{
    if (m_showsNotice || !ok) {
        // A page that failed to load is loaded again by the next refresh.
        m_isLoading = false;
        setProgress(false);
        return;
    }
    const quint64 load = m_loadNumber;
    m_webView->evaluateInOrder(PageFrame::readScripts(m_services, m_page.page), [this, load] {
        if (load != m_loadNumber)
            return;
        // Cleared before deliverData, since refreshGantt returns at once while a load is running.
        m_isLoading = false;
        setProgress(false);
        handOverUser([this, load] {
            if (load == m_loadNumber)
                deliverData();
        });
    });
}

void HostedPageController::deliverInBackground(std::function<QString()> buildScript, std::function<void()> delivered)
{
    // The number is taken when the work is queued and compared twice: once the script is built,
    // and once the page has answered. The delivered callback runs only if that answer converts to
    // true.
    const quint64 load = m_loadNumber;
    setProgress(true);
    m_queue->add<QString>(std::move(buildScript), [this, load, delivered = std::move(delivered)](QString script) {
        if (load != m_loadNumber || !isPagePresent()) {
            setProgress(false);
            return;
        }
        m_webView->evaluate(script, [this, load, delivered](const QVariant& result) {
            setProgress(false);
            if (result.toBool() && load == m_loadNumber && delivered)
                delivered();
        });
    });
}

bool HostedPageController::decideNavigation(const QUrl& url, WebNavigationType type)
{
    if (type == WebNavigationType::Reload) {
        // A reload in the page would lose its scripts and data: the page is loaded anew instead.
        QTimer::singleShot(0, this, &HostedPageController::forceReload);
        return false;
    }
    if (!followPageLink(url))
        PageLinks::follow(url, *m_services.window);
    return false;
}

void HostedPageController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_releaseTimer->stop();
}

void HostedPageController::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A timer already running is left alone, so the time counts from the first hide event;
    // showEvent stops it, and the view then stays with its page.
    if (!m_releaseTimer->isActive())
        m_releaseTimer->start(std::chrono::seconds(kReleaseSeconds));
}
