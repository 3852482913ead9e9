/*
 * Feeds the analytics page with the signed-in user and then with one project's data. refresh()
 * copies everything the page needs out of the store on the calling thread, and the queue turns
 * those copies into a script in the background. The base class supplies the loading state and the
 * delivery, and calls back through the overridden hooks.
 */
#include "webapps/ProjectAnalyticsViewController.h"

#include "collaboration/CollaborationManager.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "sync/AccountManager.h"
#include "webapps/EmbeddedAppDataSource.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/EmbeddedPageWindow.h"
#include "webapps/JavaScriptCall.h"
#include "webapps/PageBuildQueue.h"
#include "webapps/PageFrame.h"

ProjectAnalyticsViewController::ProjectAnalyticsViewController(const EmbeddedPageServices& services, QWidget* parent)
    : HostedPageController(services,
                           {WebPage::ProjectAnalytics, QStringLiteral("/reports/projectanalytics/?embedded=1&platform=mac"), {}},
                           parent)
{
    setObjectName(QStringLiteral("projectAnalyticsView"));
    setAccessibleName(QStringLiteral("Project analytics"));
    releaseAndCreateWebView();
}

void ProjectAnalyticsViewController::setRepresentedObject(TODOList* project)
{
    if (project == m_project.get())
        return;
    m_project = project;
    // refresh() may return before it reaches its own cancelWaiting(), for instance while the page
    // is hidden, and builds of the former project would then stay queued.
    queue().cancelWaiting();
    refresh();
}

void ProjectAnalyticsViewController::handOverUser(std::function<void()> next)
{
    const std::optional<User> user = services().account ? services().account->signedInUser() : std::nullopt;
    // The chain goes on without a user too; with one, next() waits for the page's answer, so
    // document.loadMe comes before whatever follows.
    if (!user || user->username.isEmpty()) {
        next();
        return;
    }
    webView()->call(JavaScriptCall(QStringLiteral("document.loadMe")).argJSON(EmbeddedAppDataSource::usersToJSONString({*user})),
                    [next](const QVariant&) { next(); });
}

void ProjectAnalyticsViewController::refresh()
{
    // The order counts: restartIfNeeded(false) is asked only for a visible page that is not
    // loading, and a true answer ends this refresh.
    if (!isPageVisible() || isLoading() || restartIfNeeded(false) || !isPagePresent())
        return;
    queue().cancelWaiting();
    ObjectContext* moc = context();
    if (!moc || !m_project || m_project->isDeleted())
        return;
    QList<TODOItem*> items;
    for (TODOItem* item : m_project->contains())
        if (item->state() < 2)
            items.append(item);
    const QList<User> users = services().collaboration ? services().collaboration->getCachedCollaborators() : QList<User>();
    const auto projectCopies = EmbeddedAppDataSource::copyProjects({m_project});
    const auto itemCopies = EmbeddedAppDataSource::copyItems(items);
    const auto avatars = EmbeddedAppDataSource::avatarImages(users, moc);
    // The lambda holds copies only, so the background thread touches no store object.
    deliverInBackground([projectCopies, itemCopies, users, avatars] {
        return JavaScriptCall(QStringLiteral("document.loadProject"))
            .argJSON(EmbeddedAppDataSource::serializeProjectsAsJSON(projectCopies))
            .argJSON(EmbeddedAppDataSource::serializeItemsAsJSON(itemCopies))
            .argJSON(EmbeddedAppDataSource::usersToJSONString(users, avatars))
            .checkedScript();
    });
}

void ProjectAnalyticsViewController::newWindowRequested(const QUrl& url)
{
    PageFrame::selectItemOfNewWindow(url, *services().window);
}
