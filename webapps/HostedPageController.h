#pragma once

#include "webapps/EmbeddedPageServices.h"
#include "webapps/EmbeddedPageView.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class ObjectContext;
class PageBuildQueue;
class ScheduledTimer;

// How the reports, project analytics and Gantt pages are hosted in the main window's centre. The
// page file is loaded with the sync server's matching page as base address; signed out, a sign-in
// notice takes its place. Once the page has loaded, its scripts are evaluated, the signed-in user is
// handed over (reports and analytics) and the data follow, built off the main thread. Links clicked
// in the page never navigate it. A change of user reloads the page, a change of the online state
// reloads it while it can be seen, and a page hidden for 600 s gives up its web view.
class HostedPageController : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kReleaseSeconds = 600;
    ~HostedPageController() override;

    EmbeddedPageView* webView() const { return m_webView; }
    // In a window, and neither it nor a container of it is hidden.
    bool isPageVisible() const;
    bool isLoading() const { return m_isLoading; }

    // Loads the page again whether it shows or not.
    void forceReload();
    // A new web view in place of the old one, then the restart step.
    void releaseAndCreateWebView();

protected:
    struct Page
    {
        WebPage page;
        QString basePath; // on the sync server, after its address
        QStringList messageNames;
    };

    HostedPageController(const EmbeddedPageServices& services, Page page, QWidget* parent);

    const EmbeddedPageServices& services() const { return m_services; }
    ObjectContext* context() const;
    PageBuildQueue& queue() const { return *m_queue; }
    QUrl baseUrl() const;
    // The restart step: shows the sign-in notice while nobody is signed in, else loads the page when
    // forced or when it does not show; true when a load began.
    bool restartIfNeeded(bool force);
    // The page shows in the web view.
    bool isPagePresent() const;
    // Builds a call off the main thread (the script of a JavaScriptCall's checkedScript) and
    // evaluates it in the page. `delivered` runs when the page took it: the function returned without
    // throwing, in the page as it was loaded when the build began.
    void deliverInBackground(std::function<QString()> buildScript, std::function<void()> delivered = {});
    void setProgress(bool on);

    // The page has loaded and its scripts have run: hand over the user (`next` runs afterwards, also
    // when there is no user name to hand over), then deliver the data.
    virtual void handOverUser(std::function<void()> next) { next(); }
    virtual void deliverData() = 0;
    // Before every load of the page.
    virtual void willLoadPage() {}
    // A link the page handles itself before the common rules; true when handled.
    virtual bool followPageLink(const QUrl& url)
    {
        Q_UNUSED(url);
        return false;
    }
    virtual void scriptMessage(const QString& name, const QString& body)
    {
        Q_UNUSED(name);
        Q_UNUSED(body);
    }
    virtual void newWindowRequested(const QUrl& url) { Q_UNUSED(url); }

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void loadPage();
    void showSignInNotice();
    void pageDidLoad(bool ok);
    bool decideNavigation(const QUrl& url, WebNavigationType type);

    EmbeddedPageServices m_services;
    Page m_page;
    QWidget* m_webViewContainer = nullptr;
    QWidget* m_progressIndicator = nullptr;
    QPointer<EmbeddedPageView> m_webView;
    PageBuildQueue* m_queue = nullptr;
    std::unique_ptr<ScheduledTimer> m_releaseTimer;
    bool m_isLoading = false;
    bool m_showsNotice = false;
    bool m_online = false;
    quint64 m_loadNumber = 0;
};
