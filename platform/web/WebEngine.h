#pragma once

#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>

class QNetworkCookie;
class QObject;
class QPrinter;
class QWidget;

// The web engine is reached through a module of its own, opened when the program first shows or
// prints a web page: its libraries (the browser engine, its graphics and its helpers) are neither
// loaded nor relocated at a start of the program, and its graphics context is made only then. The
// module answers through these interfaces, which have no part in Qt's object system, so that it
// needs none of the program's code; the objects it hands out are Qt objects owned the Qt way.

enum class WebNavigationType { LinkClicked, Typed, FormSubmitted, BackForward, Reload, Redirect, Other };

// Where a script runs: the page's own world, or one of the program's that the page cannot see.
enum class WebScriptWorld { Page, Program };

// A command of the Edit menu that goes to the page with the keys, on its own text.
enum class WebEditCommand { Undo, Redo };

// A change in a view's loading. An error code of 0 with Failed is a load ended without an error.
struct WebLoadChange
{
    enum class Status { Started, Stopped, Succeeded, Failed };
    Status status = Status::Started;
    int errorCode = 0;
    QString errorString;
};

// A request of a profile's pages, as the profile's request filter sees it.
struct WebRequest
{
    QUrl url;
    QByteArray method;
    bool mainFrame = false;
    WebNavigationType navigationType = WebNavigationType::Other;
};

// Cookies and settings shared by views. Every profile is kept in memory only: nothing of its pages
// reaches the disk. A profile belongs to the object it was made for and must outlive its views.
class WebProfile
{
public:
    virtual ~WebProfile() = default;

    virtual void setCookie(const QNetworkCookie& cookie, const QUrl& origin) = 0;
    virtual void deleteAllCookies() = 0;
    // Called on the main thread with each cookie the profile takes, from a page or from setCookie.
    virtual void setCookieAddedHandler(std::function<void(const QNetworkCookie&)> added) = 0;
    virtual void setLoadsPageIcons(bool loads) = 0;
    // Called on the engine's network thread for each request of the profile's pages; true refuses
    // the request. It must not touch the program's objects.
    virtual void setRequestFilter(std::function<bool(const WebRequest&)> refuses) = 0;
    // True for every profile the engine makes; says that nothing of it is written to disk.
    virtual bool isOffTheRecord() const = 0;
};

// One page in a widget. The view belongs to its widget: deleting the widget (or its parent)
// deletes the view. Handlers are called on the main thread, never once the view is gone.
class WebView
{
public:
    virtual ~WebView() = default;

    virtual QWidget* widget() = 0;
    virtual WebProfile* profile() const = 0;

    virtual void load(const QUrl& url) = 0;
    // The page text with the address its relative links resolve against.
    virtual void setHtml(const QString& html, const QUrl& baseUrl) = 0;
    virtual void stop() = 0;
    virtual QUrl url() const = 0;
    virtual QUrl requestedUrl() const = 0;
    virtual bool isLoading() const = 0;

    // The page takes the command as its own keys for it would give it: in the field being typed
    // into, nothing where nothing can be taken back.
    virtual void triggerEditCommand(WebEditCommand command) = 0;

    // `done` gets the script's value (invalid when it threw); a view being deleted answers the
    // scripts still running with invalid values.
    virtual void runJavaScript(const QString& script, WebScriptWorld world,
                               std::function<void(const QVariant&)> done = {}) = 0;
    // A script run in the main frame as each document is made, before the page's own scripts; one
    // set under the same name before is replaced.
    virtual void setDocumentScript(const QString& name, const QString& source, WebScriptWorld world) = 0;
    // Makes the object reachable from the page's main frame as `name` over Qt's web channel, whose
    // client the view puts into every document of the page's world.
    virtual void addChannelObject(const QString& name, QObject* object) = 0;

    // True lets the navigation go on. Without a handler every navigation goes on.
    using NavigationHandler = std::function<bool(const QUrl& url, WebNavigationType type, bool mainFrame)>;
    virtual void setNavigationHandler(NavigationHandler handler) = 0;
    // A page asked for a new window on the address; none is ever made.
    virtual void setNewWindowHandler(std::function<void(const QUrl& url)> handler) = 0;
    virtual void setLoadHandler(std::function<void(const WebLoadChange& change)> handler) = 0;

    // Only one print of any view may run at a time.
    virtual void printToPdf(const QString& path, const QPageLayout& layout, std::function<void(bool written)> done) = 0;
    virtual void printToPdf(const QPageLayout& layout, std::function<void(const QByteArray& pdf)> done) = 0;
    virtual void print(QPrinter* printer, std::function<void(bool printed)> done) = 0;
};

class WebEngine
{
public:
    virtual ~WebEngine() = default;

    // A profile that belongs to `owner`.
    virtual WebProfile* createProfile(QObject* owner) = 0;
    // A view of a page in the profile, a child of `parent` when given.
    virtual WebView* createView(WebProfile* profile, QWidget* parent) = 0;
    // The view of this engine whose widget `widget` is, or nothing.
    virtual WebView* viewOf(QWidget* widget) = 0;

    // The engine of the program's module, opened at the first call; nothing, with the reason
    // (which is logged), when the module is missing or broken. Main thread only.
    static WebEngine* shared(QString* error = nullptr);
    // The engine of the module at `path`; nothing, with the reason, when it is missing or not one.
    static WebEngine* open(const QString& path, QString* error);
    // The view whose widget is `widget` or holds it (the part of a page that has the keys), or
    // nothing. Without an engine opened there is no view, and none is opened to ask.
    static WebView* viewHolding(QWidget* widget);
};

// The module's one exported function: the engine, or nothing with the reason in `error`.
using OpenWebEngineModule = WebEngine* (*)(QString* error);
inline constexpr char kOpenWebEngineModule[] = "quexel_open_web_engine";

// Where the module is for a program that runs from `programFolder`: in lib/quexel beside the bin
// folder of an installed program; for a program run from the build tree that made the module,
// where that build put it. Empty when neither holds: an installed program loads no module from
// outside its installation.
QString webEngineModulePath(const QString& programFolder);

// What stands where a web page would be when the engine cannot be opened: "<what> cannot be shown."
// with the reason below it.
QWidget* makeWebPageUnavailableNotice(const QString& what, const QString& reason, QWidget* parent);
