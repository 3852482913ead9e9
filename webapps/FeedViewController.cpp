/*
 * Shows comments in a web page and decides when the page is told to fetch its list again. Merges,
 * user and mode changes and the widget coming into view lead to refreshComments, directly or
 * through m_needsToRefresh, which a repeating timer and the show and resize events read. When the
 * view holds no page, refreshComments starts loadPage; pageDidLoad then runs the page's scripts
 * and comes back to it. m_loading blocks refreshes in between, and m_loadingScript holds a call
 * that the page has not answered yet.
 */
#include "webapps/FeedViewController.h"

#include "model/CurrentUser.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/NotificationCenter.h"
#include "platform/ScheduledTimer.h"
#include "platform/UserDefaults.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/ProjectUpdaterLoop.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/EmbeddedPageWindow.h"
#include "webapps/JavaScriptCall.h"
#include "webapps/PageFrame.h"
#include "webapps/PageLinks.h"

#include <QTimer>
#include <QVBoxLayout>

const QString FeedViewController::kFeedModeKey = QStringLiteral("_feedMode");

namespace {

// The order matches the modes, because refreshComments uses the mode as the index. Entry 1 needs
// the project's id filled in: id 42 gives /api/v1/project/42/comments/?format=json&nohtml=1.
const QStringList& feedApiEntries()
{
    static const QStringList entries{QStringLiteral("/api/v1/comment/?format=json&nohtml=1"),
                                     QStringLiteral("/api/v1/project/%1/comments/?format=json&nohtml=1"),
                                     QStringLiteral("/api/v1/comment/?format=json&nohtml=1&following=1")};
    return entries;
}

} // namespace

FeedViewController::FeedViewController(const EmbeddedPageServices& services, QWidget* parent)
    : QWidget(parent), m_services(services)
{
    setObjectName(QStringLiteral("feedView"));
    setAccessibleName(QStringLiteral("Activity feed"));
    PageFrame::paintWhite(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* container = PageFrame::addWebViewContainer(*this, *layout, 0);
    m_webView = new EmbeddedPageView({QStringLiteral("gotoObject")}, container);
    m_webView->setObjectName(QStringLiteral("feedWebView"));
    m_webView->setAccessibleName(QStringLiteral("Activity feed"));
    container->layout()->addWidget(m_webView);
    m_webView->setNavigationPolicy(
        [this](const QUrl& url, WebNavigationType type) { return decideNavigation(url, type); });
    connect(m_webView, &EmbeddedPageView::pageLoadFinished, this, &FeedViewController::pageDidLoad);
    connect(m_webView, &EmbeddedPageView::scriptMessage, this,
            [this](const QString&, const QString& body) { selectObject(QUrl(body)); });
    connect(m_webView, &EmbeddedPageView::newWindowRequested, this,
            [this](const QUrl& url) { PageLinks::follow(url, *m_services.window); });

    PageFrame::followCommentsReachability(m_services, *this, isOnline(), [this](bool online) {
        if (online)
            refreshComments();
    });
    NotificationCenter& center = NotificationCenter::defaultCenter();
    for (const QString& name : {kNotificationProjectUpdaterLooped, kNotificationItemUpdaterLooped,
                                kNotificationInboxUpdaterLooped})
        center.addObserver(this, name, [this](const Notification&) { m_needsToRefresh = true; });
    // The new user needs the page read again through readSessionPage, not just another list. The
    // flag stays set if that load fails, so a later timer tick tries again.
    center.addObserver(this, kNotificationCurrentUserChanged, [this](const Notification&) {
        m_needsToRefresh = true;
        loadPage();
    });

    const int stored = m_services.defaults ? int(m_services.defaults->integerValue(kFeedModeKey)) : 0;
    // m_mode starts at -1, so setMode sees a change whichever mode is passed and asks for the
    // first refresh. A stored number outside 0 to 2, such as 7, becomes 0. The widget is not shown
    // yet, so when online the request only sets m_needsToRefresh, and the page load waits until
    // the feed is seen.
    setMode(stored >= 0 && stored <= 2 ? stored : 0);

    // A burst of merges makes one refresh at the next tick.
    m_refreshTimer = std::make_unique<ScheduledTimer>(*m_services.scheduler, this, [this] {
        if (m_needsToRefresh)
            refreshComments();
    });
    m_refreshTimer->startRepeating(std::chrono::seconds(kRefreshSeconds));
}

FeedViewController::~FeedViewController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
}

QUrl FeedViewController::feedBaseUrl() const
{
    return QUrl(PageLinks::serverAddress() + QStringLiteral("/qxchat/feed"));
}

bool FeedViewController::isOnline() const
{
    return PageFrame::commentsReachable(m_services);
}

bool FeedViewController::isFeedVisible() const
{
    if (!isVisible())
        return false;
    // A collapsed pane keeps its widgets shown but gives them no room: the feed's rectangle, cut
    // by each of its parents in turn, is then empty. (The visible region would not do: the page
    // covers the whole feed, which leaves nothing of the feed itself to be seen.)
    QRect shown = rect();
    // Moves the rectangle into the parent's coordinates and cuts it there, up to the window. A
    // feed of 300 by 600 in a pane squeezed to width 0 is empty after the first cut; one that is
    // half cut off still counts as visible.
    for (const QWidget* child = this; !child->isWindow() && child->parentWidget(); child = child->parentWidget()) {
        shown = shown.translated(child->pos()).intersected(child->parentWidget()->rect());
        if (shown.isEmpty())
            return false;
    }
    return true;
}

void FeedViewController::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    catchUpWhenSeen();
}

void FeedViewController::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    catchUpWhenSeen();
}

// Turns a run of show and resize events, as when a splitter is dragged, into one check:
// m_catchUpQueued holds further ones back until the queued call has run.
void FeedViewController::catchUpWhenSeen()
{
    if (!m_needsToRefresh || m_catchUpQueued)
        return;
    // After the layout has placed the feed: only then does it know whether it can be seen.
    m_catchUpQueued = true;
    m_services.scheduler->callAfter(std::chrono::milliseconds(0), this, [this] {
        m_catchUpQueued = false;
        if (m_needsToRefresh && isFeedVisible())
            refreshComments();
    });
}

void FeedViewController::setMode(int mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    refreshComments();
    if (m_services.defaults)
        m_services.defaults->setValue(kFeedModeKey, mode);
}

void FeedViewController::setRepresentedObject(TODOList* project)
{
    if (project == m_project.get())
        return;
    m_project = project;
    // In the other modes the project is only remembered; a later switch to mode 1 reads it in
    // refreshComments.
    if (m_mode == 1)
        refreshComments();
}

void FeedViewController::loadPage()
{
    const QUrl base = feedBaseUrl();
    const QString html = PageFrame::readSessionPage(m_services, WebPage::Feed, base);
    if (html.isEmpty()) {
        qWarning("The feed page is missing from the program's resources");
        return;
    }
    m_loading = true;
    // A call sent to the page being replaced may go unanswered; forgetting it keeps it from
    // holding back the same call to the new page.
    m_loadingScript.clear();
    m_webView->loadPage(html, base);
}

void FeedViewController::pageDidLoad(bool ok)
{
    if (!ok) {
        // The next refresh loads the page again.
        m_loading = false;
        return;
    }
    // m_loading stays set until the scripts have run, since calls into the page have to wait for
    // them. A mode or project change made meanwhile is not lost: the refresh that follows reads
    // the current values.
    m_webView->evaluateInOrder(PageFrame::readScripts(m_services, WebPage::Feed), [this] {
        m_loading = false;
        refreshComments();
    });
}

void FeedViewController::refreshComments()
{
    // Returning here leaves m_needsToRefresh as it is, so a refresh that was wanted stays wanted
    // and the timer asks again.
    if (!isOnline() || m_loading)
        return;
    if (!isFeedVisible()) {
        // Nothing is asked of the server behind a collapsed pane; the feed catches up once seen.
        m_needsToRefresh = true;
        return;
    }
    if (!m_webView->isShowingLoadedPage()) {
        loadPage();
        return;
    }
    QString list;
    if (m_mode == 1) {
        // Without a project, or with one that has no valid id, the list stays empty and the page
        // is told to clear its conversation instead.
        if (m_project && m_project->isValidUniID())
            list = feedApiEntries().at(1).arg(m_project->id_());
    } else if (m_mode == 0 || m_mode == 2) {
        list = feedApiEntries().at(m_mode);
    }
    const QString script = list.isEmpty() ? JavaScriptCall(QStringLiteral("clearConversation")).script()
                                          : JavaScriptCall(QStringLiteral("reloadComments")).arg(list).script();
    // The same refresh still on its way is not sent twice; another list goes at once.
    if (script == m_loadingScript)
        return;
    m_loadingScript = script;
    m_needsToRefresh = false;
    m_webView->evaluate(script, [this](const QVariant&) { m_loadingScript.clear(); });
}

void FeedViewController::printFeed()
{
    PageFrame::printComments(*m_webView, *m_services.window, QUrl(PageLinks::serverAddress()));
}

void FeedViewController::selectObject(const QUrl& url)
{
    if (const std::optional<qint64> itemID = Utils::itemIDFromURL(url))
        m_services.window->selectItemWithServerID(*itemID);
    else if (const std::optional<qint64> projectID = Utils::projectIDFromURL(url))
        m_services.window->selectProjectWithID(*projectID);
}

// Answers false for each address: a link is opened from here, in the main window or through
// PageLinks, and the view keeps the feed page.
bool FeedViewController::decideNavigation(const QUrl& url, WebNavigationType type)
{
    if (type == WebNavigationType::Reload) {
        // A reload in the page would lose its scripts: the page file is loaded anew instead.
        QTimer::singleShot(0, this, &FeedViewController::loadPage);
        return false;
    }
    if (Utils::itemIDFromURL(url) || Utils::projectIDFromURL(url))
        selectObject(url);
    else
        PageLinks::follow(url, *m_services.window);
    return false;
}
