#include "webapps/EmbeddedPageView.h"

#include "webapps/JavaScriptCall.h"

#include <QCoreApplication>
#include <QNetworkCookie>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Kept in memory only: the pages store nothing on disk, and every run starts without cookies.
WebProfile* pagesProfile(WebEngine& engine)
{
    static WebProfile* profile = engine.createProfile(QCoreApplication::instance());
    return profile;
}

} // namespace

// The object the pages reach as "pageHost". Each method is one message name.
class EmbeddedPageView::HostObject : public QObject
{
    Q_OBJECT
public:
    explicit HostObject(EmbeddedPageView* view) : QObject(view), m_view(view) {}

    Q_INVOKABLE void getModifiedItems(const QString& body) { m_view->deliver(QStringLiteral("getModifiedItems"), body); }
    Q_INVOKABLE void setAccountData(const QString& body) { m_view->deliver(QStringLiteral("setAccountData"), body); }
    Q_INVOKABLE void print(const QString& body) { m_view->deliver(QStringLiteral("print"), body); }
    Q_INVOKABLE void printGantt(const QString& body) { m_view->deliver(QStringLiteral("printGantt"), body); }
    Q_INVOKABLE void setDocumentHeight(const QString& body) { m_view->deliver(QStringLiteral("setDocumentHeight"), body); }
    Q_INVOKABLE void gotoObject(const QString& body) { m_view->deliver(QStringLiteral("gotoObject"), body); }

private:
    EmbeddedPageView* m_view;
};

EmbeddedPageView::EmbeddedPageView(const QStringList& messageNames, QWidget* parent)
    : QWidget(parent), m_messageNames(messageNames)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QString error;
    WebEngine* engine = WebEngine::shared(&error);
    if (!engine) {
        m_pageWidget = makeWebPageUnavailableNotice(QStringLiteral("This page"), error, this);
        layout->addWidget(m_pageWidget);
        return;
    }
    m_view = engine->createView(pagesProfile(*engine), this);
    m_pageWidget = m_view->widget();
    layout->addWidget(m_pageWidget);
    setFocusProxy(m_pageWidget);
    m_view->addChannelObject(QStringLiteral("pageHost"), new HostObject(this));
    m_view->setNavigationHandler(
        [this](const QUrl& url, WebNavigationType type, bool mainFrame) { return acceptNavigation(url, type, mainFrame); });
    m_view->setNewWindowHandler([this](const QUrl& url) { Q_EMIT newWindowRequested(url); });
    m_view->setLoadHandler([this](const WebLoadChange& change) { loadChanged(change); });
}

EmbeddedPageView::~EmbeddedPageView()
{
    // The page goes before the view's other parts, so that no callback reaches them.
    m_closing = true;
    delete m_view;
}

void EmbeddedPageView::loadChanged(const WebLoadChange& change)
{
    // Refused navigations report themselves as stopped loads; only the outcome of our own load
    // counts.
    if (!m_loading)
        return;
    const bool toldWithoutError = change.status == WebLoadChange::Status::Stopped
        || (change.status == WebLoadChange::Status::Failed && change.errorCode == 0);
    if (change.status == WebLoadChange::Status::Succeeded) {
        finishLoad(m_view->url() == m_baseUrl);
    } else if (toldWithoutError) {
        // The web engine keeps one load state per page. A navigation the page was refused (a
        // reload from its script) winds down after the refusal, and now and then inside our
        // load: ours is then told stopped, or failed without an error, and its own end is never
        // told. The page itself says when our document is there.
        askWhetherLoaded(m_loadNumber, kLoadQuestions);
    } else if (change.status == WebLoadChange::Status::Failed) {
        qWarning("An embedded page failed to load: %s", qUtf8Printable(change.errorString));
        finishLoad(false);
    }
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
    m_view->runJavaScript(question, WebScriptWorld::Program, [alive, load, questionsLeft](const QVariant& answer) {
        if (!alive || alive->m_closing || !alive->m_loading || load != alive->m_loadNumber)
            return;
        if (answer.toBool()) {
            alive->finishLoad(alive->m_view->url() == alive->m_baseUrl);
        } else if (questionsLeft <= 1) {
            qWarning("An embedded page did not load");
            alive->finishLoad(false);
        } else {
            QTimer::singleShot(kLoadQuestionInterval, alive,
                               [alive, load, questionsLeft] { alive->askWhetherLoaded(load, questionsLeft - 1); });
        }
    });
}

void EmbeddedPageView::loadPage(const QString& html, const QUrl& baseUrl, bool takesMessages)
{
    m_baseUrl = baseUrl;
    m_takesMessages = takesMessages;
    m_loaded = false;
    ++m_loadNumber;
    if (!m_view) {
        // Told later, as a load is.
        QTimer::singleShot(0, this, [this] { Q_EMIT pageLoadFinished(false); });
        return;
    }
    m_loading = true;
    m_view->setDocumentScript(QStringLiteral("quexelLoad"), QStringLiteral("var quexelLoad = %1;").arg(m_loadNumber),
                              WebScriptWorld::Program);
    m_view->setHtml(html, baseUrl);
}

bool EmbeddedPageView::isShowingLoadedPage() const
{
    return m_loaded && m_view && m_view->url() == m_baseUrl;
}

void EmbeddedPageView::evaluate(const QString& script, std::function<void(const QVariant&)> done)
{
    if (!m_view)
        return;
    if (!done) {
        m_view->runJavaScript(script, WebScriptWorld::Page);
        return;
    }
    QPointer<EmbeddedPageView> alive(this);
    m_view->runJavaScript(script, WebScriptWorld::Page, [alive, done = std::move(done)](const QVariant& value) {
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

void EmbeddedPageView::printToPdf(const QString& path, const QPageLayout& layout)
{
    if (!m_view)
        return;
    m_view->printToPdf(path, layout, [this, path](bool written) { Q_EMIT pdfPrintingFinished(path, written); });
}

void EmbeddedPageView::setCookie(const QByteArray& name, const QByteArray& value, const QUrl& origin)
{
    WebEngine* engine = WebEngine::shared();
    if (!engine)
        return;
    QNetworkCookie cookie(name, value);
    cookie.setDomain(origin.host());
    cookie.setPath(QStringLiteral("/"));
    cookie.setHttpOnly(true);
    pagesProfile(*engine)->setCookie(cookie, origin);
}

bool EmbeddedPageView::acceptNavigation(const QUrl& url, WebNavigationType type, bool mainFrame)
{
    // Only the program types addresses: that is loadPage.
    if (type == WebNavigationType::Typed && mainFrame && m_loading)
        return true;
    // The page's own address is where a reload from its script goes (as a redirect): fetched, it
    // would replace the page with the server's; it counts as a reload.
    if (url == m_baseUrl)
        type = WebNavigationType::Reload;
    return m_policy ? m_policy(url, type) : false;
}

void EmbeddedPageView::deliver(const QString& name, const QString& body)
{
    if (!m_takesMessages || !m_messageNames.contains(name) || !isShowingLoadedPage())
        return;
    Q_EMIT scriptMessage(name, body);
}

#include "EmbeddedPageView.moc"
