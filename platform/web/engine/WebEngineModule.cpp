// The module that holds the web engine (see platform/web/WebEngine.h): profiles and views of Qt's
// web engine behind the program's interfaces.
#include "platform/web/WebEngine.h"

#include <QFile>
#include <QNetworkCookie>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <type_traits>

namespace {

// A value outside the listed cases leaves the switch and reads as Other, just as
// NavigationTypeOther does.
WebNavigationType navigationType(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked: return WebNavigationType::LinkClicked;
    case QWebEnginePage::NavigationTypeTyped: return WebNavigationType::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted: return WebNavigationType::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward: return WebNavigationType::BackForward;
    case QWebEnginePage::NavigationTypeReload: return WebNavigationType::Reload;
    case QWebEnginePage::NavigationTypeRedirect: return WebNavigationType::Redirect;
    case QWebEnginePage::NavigationTypeOther: break;
    }
    return WebNavigationType::Other;
}

// The request interceptor has a navigation enum of its own. Both overloads end in the same
// WebNavigationType, so a request filter and a navigation handler can compare kinds alike.
WebNavigationType navigationType(QWebEngineUrlRequestInfo::NavigationType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::NavigationTypeLink: return WebNavigationType::LinkClicked;
    case QWebEngineUrlRequestInfo::NavigationTypeTyped: return WebNavigationType::Typed;
    case QWebEngineUrlRequestInfo::NavigationTypeFormSubmitted: return WebNavigationType::FormSubmitted;
    case QWebEngineUrlRequestInfo::NavigationTypeBackForward: return WebNavigationType::BackForward;
    case QWebEngineUrlRequestInfo::NavigationTypeReload: return WebNavigationType::Reload;
    case QWebEngineUrlRequestInfo::NavigationTypeRedirect: return WebNavigationType::Redirect;
    case QWebEngineUrlRequestInfo::NavigationTypeOther: break;
    }
    return WebNavigationType::Other;
}

// Scripts in the main world share globals with the page's own scripts. The application world sees
// the same document but keeps its variables apart, so the two cannot overwrite each other's names.
quint32 worldId(WebScriptWorld world)
{
    return world == WebScriptWorld::Page ? QWebEngineScript::MainWorld : QWebEngineScript::ApplicationWorld;
}

// Hands each request of a profile's pages to the profile's filter. Runs on the engine's network
// thread; the filter is set before the profile's first page.
class RequestFilter final : public QWebEngineUrlRequestInterceptor
{
public:
    RequestFilter(std::function<bool(const WebRequest&)> refuses, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_refuses(std::move(refuses))
    {
    }

    // The filter answers whether to refuse: true blocks the request, false leaves it as it was. An
    // image inside a page, for instance, arrives with mainFrame false.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        WebRequest request;
        request.url = info.requestUrl();
        request.method = info.requestMethod();
        request.mainFrame = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
        request.navigationType = navigationType(info.navigationType());
        if (m_refuses(request))
            info.block(true);
    }

private:
    // Called without a test for emptiness, because setRequestFilter() makes a RequestFilter only
    // from a function that is set. Being const, it is changed by installing another filter.
    const std::function<bool(const WebRequest&)> m_refuses;
};

// Made without a storage name: off the record, kept in memory only.
class EngineProfile final : public QWebEngineProfile, public WebProfile
{
public:
    explicit EngineProfile(QObject* owner) : QWebEngineProfile(owner)
    {
        // The handler is looked up for each cookie, so it can be set, replaced or cleared at any
        // time. Cookies that arrive while there is none are not reported later.
        connect(cookieStore(), &QWebEngineCookieStore::cookieAdded, this, [this](const QNetworkCookie& cookie) {
            if (m_cookieAdded)
                m_cookieAdded(cookie);
        });
    }

    void setCookie(const QNetworkCookie& cookie, const QUrl& origin) override { cookieStore()->setCookie(cookie, origin); }
    void deleteAllCookies() override { cookieStore()->deleteAllCookies(); }
    void setCookieAddedHandler(std::function<void(const QNetworkCookie&)> added) override
    {
        m_cookieAdded = std::move(added);
    }
    void setLoadsPageIcons(bool loads) override
    {
        settings()->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, loads);
    }
    void setRequestFilter(std::function<bool(const WebRequest&)> refuses) override
    {
        // An empty function takes the filter away. Qt does not own an interceptor it is given, so
        // the profile is made its parent and deletes it at its own end.
        setUrlRequestInterceptor(refuses ? new RequestFilter(std::move(refuses), this) : nullptr);
    }

    // Both base classes have this method. Without the class name the call would find this override
    // again and recurse without end.
    bool isOffTheRecord() const override { return QWebEngineProfile::isOffTheRecord(); }

private:
    std::function<void(const QNetworkCookie&)> m_cookieAdded;
};

class EnginePage final : public QWebEnginePage
{
public:
    EnginePage(EngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {}

    WebView::NavigationHandler navigationHandler;

protected:
    // Returning false drops the navigation before it loads. Frames inside the page ask here too,
    // with isMainFrame false; without a handler all are accepted.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        return navigationHandler ? navigationHandler(url, navigationType(type), isMainFrame) : true;
    }

    // No page is made for a window that a page asks for. The wish reaches the program through
    // newWindowRequested, of which EngineView passes on only the address.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// One object is both the Qt widget and the program's WebView, so widget() returns the object
// itself and Engine::viewOf() needs only a cast. Most calls go straight on to m_page, while the
// handlers kept here receive what the page signals back.
class EngineView final : public QWebEngineView, public WebView
{
public:
    EngineView(EngineProfile* profile, QWidget* parent) : QWebEngineView(parent), m_profile(profile)
    {
        m_page = new EnginePage(profile, this);
        setPage(m_page);
        connect(m_page, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
            if (m_newWindow)
                m_newWindow(request.requestedUrl());
        });
        connect(m_page, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) {
            if (m_closing || !m_loadChanged)
                return;
            WebLoadChange change;
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus: change.status = WebLoadChange::Status::Started; break;
            case QWebEngineLoadingInfo::LoadStoppedStatus: change.status = WebLoadChange::Status::Stopped; break;
            case QWebEngineLoadingInfo::LoadSucceededStatus: change.status = WebLoadChange::Status::Succeeded; break;
            case QWebEngineLoadingInfo::LoadFailedStatus: change.status = WebLoadChange::Status::Failed; break;
            }
            change.errorCode = info.errorCode();
            change.errorString = info.errorString();
            m_loadChanged(change);
        });
    }

    ~EngineView() override
    {
        // The page goes before the view's other parts, and its last answers to scripts reach no
        // handler: whoever waits for them may be half torn down already.
        m_closing = true;
        // Disconnecting ends the page's signals, but the callbacks given to runJavaScript() and to
        // the printToPdf() that yields bytes are no connections. They test m_closing instead,
        // which must therefore be set before the page is deleted.
        m_page->disconnect(this);
        setPage(nullptr);
        // The page is a child of this view. Deleting it here also takes it off the list of
        // children, so it is not deleted a second time.
        delete m_page;
    }

    QWidget* widget() override { return this; }
    WebProfile* profile() const override { return m_profile; }

    void load(const QUrl& url) override { m_page->load(url); }
    void setHtml(const QString& html, const QUrl& baseUrl) override { m_page->setHtml(html, baseUrl); }
    void stop() override { m_page->triggerAction(QWebEnginePage::Stop); }
    QUrl url() const override { return m_page->url(); }
    QUrl requestedUrl() const override { return m_page->requestedUrl(); }
    bool isLoading() const override { return m_page->isLoading(); }

    void triggerEditCommand(WebEditCommand command) override
    {
        // Whatever is not Undo is sent as Redo, so a further WebEditCommand value needs a case of
        // its own here.
        m_page->triggerAction(command == WebEditCommand::Undo ? QWebEnginePage::Undo : QWebEnginePage::Redo);
    }

    void runJavaScript(const QString& script, WebScriptWorld world, std::function<void(const QVariant&)> done) override
    {
        if (!done) {
            m_page->runJavaScript(script, worldId(world));
            return;
        }
        // The answer comes later, when the view may be gone. The pointer covers a destroyed view,
        // and m_closing one whose destructor is still running, when the pointer is not yet null.
        // In both cases `done` is dropped, so callers cannot count on it running.
        QPointer<EngineView> alive(this);
        m_page->runJavaScript(script, worldId(world), [alive, done = std::move(done)](const QVariant& value) {
            if (alive && !alive->m_closing)
                done(value);
        });
    }

    void setDocumentScript(const QString& name, const QString& source, WebScriptWorld world) override
    {
        QWebEngineScriptCollection& scripts = m_page->scripts();
        // A name stands for one script: setting "a" twice leaves only the second, even if the
        // first ran in another world. The loop goes over a list of copies, so removing from the
        // collection does not disturb it.
        for (const QWebEngineScript& old : scripts.find(name))
            scripts.remove(old);
        QWebEngineScript script;
        script.setName(name);
        script.setSourceCode(source);
        // Runs before the document's own scripts, when there is hardly any content to work on yet.
        // A document that is already loaded is not affected; the script first runs in the next
        // one.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(worldId(world));
        script.setRunsOnSubFrames(false);
        scripts.insert(script);
    }

    void addChannelObject(const QString& name, QObject* object) override
    {
        // The first object sets up the channel, later ones join it. The client script goes in
        // under the name "qwebchannel", so another document script of that name would replace it.
        if (!m_page->webChannel()) {
            QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
            client.open(QIODevice::ReadOnly);
            setDocumentScript(QStringLiteral("qwebchannel"), QString::fromUtf8(client.readAll()), WebScriptWorld::Page);
            // The channel must be in the same world as its client script, which needs the
            // transport object that Qt puts there.
            m_page->setWebChannel(new QWebChannel(this), QWebEngineScript::MainWorld);
        }
        // Objects are to be registered before the page's client connects, since a connected client
        // does not learn of later ones. The channel does not own them.
        m_page->webChannel()->registerObject(name, object);
    }

    void setNavigationHandler(NavigationHandler handler) override { m_page->navigationHandler = std::move(handler); }
    void setNewWindowHandler(std::function<void(const QUrl&)> handler) override { m_newWindow = std::move(handler); }
    void setLoadHandler(std::function<void(const WebLoadChange&)> handler) override
    {
        m_loadChanged = std::move(handler);
    }

    void printToPdf(const QString& path, const QPageLayout& layout, std::function<void(bool)> done) override
    {
        // Shared because the handler must disconnect itself, yet is built before connect() has
        // returned the connection.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(m_page, &QWebEnginePage::pdfPrintingFinished, this,
                              [this, connection, path, done = std::move(done)](const QString& written, bool ok) {
                                  // The signal belongs to the page, not to one call. With a.pdf
                                  // and b.pdf both being written, the end of a.pdf reaches both
                                  // handlers, and the one for b.pdf stays connected.
                                  if (written != path)
                                      return;
                                  disconnect(*connection);
                                  if (done && !m_closing)
                                      done(ok);
                              });
        m_page->printToPdf(path, layout);
    }

    void printToPdf(const QPageLayout& layout, std::function<void(const QByteArray&)> done) override
    {
        QPointer<EngineView> alive(this);
        m_page->printToPdf(
            [alive, done = std::move(done)](const QByteArray& pdf) {
                // Qt hands over an empty array when the printing failed, and `done` receives it as
                // it is.
                if (alive && !alive->m_closing && done)
                    done(pdf);
            },
            layout);
    }

    void print(QPrinter* printer, std::function<void(bool)> done) override
    {
        // printFinished carries only a flag, so the first one after this call ends the wait. The
        // printer must live until then.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(this, &QWebEngineView::printFinished, this, [this, connection, done = std::move(done)](bool ok) {
            disconnect(*connection);
            if (done && !m_closing)
                done(ok);
        });
        // The class name is needed: the print() of this class hides the one of QWebEngineView.
        QWebEngineView::print(printer);
    }

private:
    // Not owned. It must outlive the view, as Qt needs a profile to outlive its pages.
    EngineProfile* m_profile;
    EnginePage* m_page = nullptr;
    std::function<void(const QUrl&)> m_newWindow;
    std::function<void(const WebLoadChange&)> m_loadChanged;
    bool m_closing = false;
};

class Engine final : public WebEngine
{
public:
    WebProfile* createProfile(QObject* owner) override { return new EngineProfile(owner); }
    WebView* createView(WebProfile* profile, QWidget* parent) override
    {
        // The profile must come from createProfile(), as the cast does not check it. The cast also
        // moves the pointer, because WebProfile is the second base of EngineProfile.
        return new EngineView(static_cast<EngineProfile*>(profile), parent);
    }
    // Null for a widget that is not itself a view, such as one inside a view;
    // WebEngine::viewHolding() then tries its parent.
    WebView* viewOf(QWidget* widget) override { return dynamic_cast<EngineView*>(widget); }
};

} // namespace

// C linkage keeps the name unmangled, so that the loader can look it up as plain text.
extern "C" __attribute__((visibility("default"))) WebEngine* quexel_open_web_engine(QString* error)
{
    // The loader casts a bare address to this type, where a mismatch would go unnoticed until the
    // call. Here it stops the build.
    static_assert(std::is_same_v<decltype(&quexel_open_web_engine), OpenWebEngineModule>);
    Q_UNUSED(error);
    // One engine serves the whole process: opening the module again gives the same object, which
    // callers must not delete.
    static Engine engine;
    return &engine;
}
