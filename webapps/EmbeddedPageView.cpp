#include "webapps/EmbeddedPageView.h"

#include "webapps/JavaScriptCall.h"
#include "webapps/pages/WebPageFiles.h"

#include <QCoreApplication>
#include <QNetworkCookie>
#include <QPointer>
#include <QTimer>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <memory>

namespace {

// Kept in memory only: the pages store nothing on disk, and every run starts without cookies.
QWebEngineProfile* pagesProfile()
{
    static QPointer<QWebEngineProfile> profile;
    if (!profile)
        profile = new QWebEngineProfile(QCoreApplication::instance());
    return profile;
}

} // namespace

class EmbeddedPageView::Page : public QWebEnginePage
{
public:
    explicit Page(EmbeddedPageView* view) : QWebEnginePage(pagesProfile(), view), m_view(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        // Only the program types addresses: that is loadPage.
        if (type == NavigationTypeTyped && isMainFrame && m_view->m_loading)
            return true;
        return m_view->acceptNavigation(url, type);
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    EmbeddedPageView* m_view;
};

// The object the pages reach as "pageHost". Each method is one message name.
class EmbeddedPageView::HostObject : public QObject
{
    Q_OBJECT
public:
    explicit HostObject(EmbeddedPageView* view) : m_view(view) {}

    Q_INVOKABLE void getModifiedItems(const QString& body) { m_view->deliver(QStringLiteral("getModifiedItems"), body); }
    Q_INVOKABLE void setAccountData(const QString& body) { m_view->deliver(QStringLiteral("setAccountData"), body); }
    Q_INVOKABLE void print(const QString& body) { m_view->deliver(QStringLiteral("print"), body); }
    Q_INVOKABLE void printGantt(const QString& body) { m_view->deliver(QStringLiteral("printGantt"), body); }
    Q_INVOKABLE void update(const QString& body) { m_view->deliver(QStringLiteral("update"), body); }
    Q_INVOKABLE void setDocumentHeight(const QString& body) { m_view->deliver(QStringLiteral("setDocumentHeight"), body); }
    Q_INVOKABLE void gotoObject(const QString& body) { m_view->deliver(QStringLiteral("gotoObject"), body); }

private:
    EmbeddedPageView* m_view;
};

EmbeddedPageView::EmbeddedPageView(const QStringList& messageNames, QWidget* parent)
    : QWebEngineView(parent), m_messageNames(messageNames)
{
    m_page = new Page(this);
    setPage(m_page);

    // Qt's channel client, in the main world of the main frame only, before the page's scripts.
    QWebEngineScript channelScript;
    channelScript.setName(QStringLiteral("qwebchannel"));
    channelScript.setSourceCode(WebPageFiles::read(QStringLiteral(":/qtwebchannel/qwebchannel.js")));
    channelScript.setInjectionPoint(QWebEngineScript::DocumentCreation);
    channelScript.setWorldId(QWebEngineScript::MainWorld);
    channelScript.setRunsOnSubFrames(false);
    m_page->scripts().insert(channelScript);
    auto* channel = new QWebChannel(this);
    auto* host = new HostObject(this);
    host->setParent(channel);
    channel->registerObject(QStringLiteral("pageHost"), host);
    m_page->setWebChannel(channel, QWebEngineScript::MainWorld);

    connect(m_page, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) { Q_EMIT newWindowRequested(request.requestedUrl()); });
    connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
        // Refused navigations report themselves as stopped loads; only the outcome of our own load
        // counts.
        if (!m_loading)
            return;
        const bool toldWithoutError = info.status() == QWebEngineLoadingInfo::LoadStoppedStatus
            || (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorCode() == 0);
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus) {
            finishLoad(m_page->url() == m_baseUrl);
        } else if (toldWithoutError) {
            // The web engine keeps one load state per page. A navigation the page was refused (a
            // reload from its script) winds down after the refusal, and now and then inside our
            // load: ours is then told stopped, or failed without an error, and its own end is never
            // told. The page itself says when our document is there.
            askWhetherLoaded(m_loadNumber, kLoadQuestions);
        } else if (info.status() == QWebEngineLoadingInfo::LoadFailedStatus) {
            qWarning("An embedded page failed to load: %s", qUtf8Printable(info.errorString()));
            finishLoad(false);
        }
    });
}

void EmbeddedPageView::finishLoad(bool loaded)
{
    m_loading = false;
    m_loaded = loaded;
    Q_EMIT pageLoadFinished(loaded);
}

void EmbeddedPageView::askWhetherLoaded(quint64 load, int questionsLeft)
{
    // Each of our loads marks its document in a world of the program's own that the page cannot see.
    const QString question = QStringLiteral("document.readyState === 'complete' && typeof quexelLoad !== 'undefined'"
                                            " && quexelLoad === %1")
                                 .arg(load);
    QPointer<EmbeddedPageView> alive(this);
    m_page->runJavaScript(question, QWebEngineScript::ApplicationWorld, [alive, load, questionsLeft](const QVariant& answer) {
        if (!alive || alive->m_closing || !alive->m_loading || load != alive->m_loadNumber)
            return;
        if (answer.toBool()) {
            alive->finishLoad(alive->m_page->url() == alive->m_baseUrl);
        } else if (questionsLeft <= 1) {
            qWarning("An embedded page did not load");
            alive->finishLoad(false);
        } else {
            QTimer::singleShot(kLoadQuestionInterval, alive,
                               [alive, load, questionsLeft] { alive->askWhetherLoaded(load, questionsLeft - 1); });
        }
    });
}

EmbeddedPageView::~EmbeddedPageView()
{
    // The page goes before the view's other parts, so that no callback reaches them. A page being
    // deleted still answers its pending scripts (with no value): those answers go nowhere either,
    // since whoever waits for them may be half torn down already.
    m_closing = true;
    setPage(nullptr);
    delete m_page;
}

void EmbeddedPageView::loadPage(const QString& html, const QUrl& baseUrl, bool takesMessages)
{
    m_baseUrl = baseUrl;
    m_takesMessages = takesMessages;
    m_loading = true;
    m_loaded = false;
    ++m_loadNumber;
    QWebEngineScriptCollection& scripts = m_page->scripts();
    for (const QWebEngineScript& old : scripts.find(QStringLiteral("quexelLoad")))
        scripts.remove(old);
    QWebEngineScript mark;
    mark.setName(QStringLiteral("quexelLoad"));
    mark.setSourceCode(QStringLiteral("var quexelLoad = %1;").arg(m_loadNumber));
    mark.setInjectionPoint(QWebEngineScript::DocumentCreation);
    mark.setWorldId(QWebEngineScript::ApplicationWorld);
    mark.setRunsOnSubFrames(false);
    scripts.insert(mark);
    m_page->setHtml(html, baseUrl);
}

bool EmbeddedPageView::isShowingLoadedPage() const
{
    return m_loaded && m_page->url() == m_baseUrl;
}

void EmbeddedPageView::evaluate(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!done) {
        m_page->runJavaScript(script, QWebEngineScript::MainWorld);
        return;
    }
    QPointer<EmbeddedPageView> alive(this);
    m_page->runJavaScript(script, QWebEngineScript::MainWorld, [alive, done = std::move(done)](const QVariant& value) {
        if (alive && !alive->m_closing)
            done(value);
    });
}

void EmbeddedPageView::call(const JavaScriptCall& call, std::function<void(const QVariant&)> done)
{
    evaluate(call.script(), std::move(done));
}

void EmbeddedPageView::evaluateInOrder(const QStringList& scripts, std::function<void()> done)
{
    if (scripts.isEmpty()) {
        if (done)
            done();
        return;
    }
    evaluate(scripts.first(), [this, rest = scripts.mid(1), done = std::move(done)](const QVariant&) mutable {
        evaluateInOrder(rest, std::move(done));
    });
}

void EmbeddedPageView::setCookie(const QByteArray& name, const QByteArray& value, const QUrl& origin)
{
    QNetworkCookie cookie(name, value);
    cookie.setDomain(origin.host());
    cookie.setPath(QStringLiteral("/"));
    cookie.setHttpOnly(true);
    pagesProfile()->cookieStore()->setCookie(cookie, origin);
}

bool EmbeddedPageView::acceptNavigation(const QUrl& url, QWebEnginePage::NavigationType type)
{
    // The page's own address is where a reload from its script goes (as a redirect): fetched, it
    // would replace the page with the server's; it counts as a reload.
    if (url == m_baseUrl)
        type = QWebEnginePage::NavigationTypeReload;
    return m_policy ? m_policy(url, type) : false;
}

void EmbeddedPageView::deliver(const QString& name, const QString& body)
{
    if (!m_takesMessages || !m_messageNames.contains(name) || !isShowingLoadedPage())
        return;
    Q_EMIT scriptMessage(name, body);
}

#include "EmbeddedPageView.moc"
