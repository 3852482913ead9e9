/*
 * Shows the server's reports page in a widget, feeds it the listed projects with their items and
 * the collaborators, and prints what it displays. After a load the user is handed over first and
 * the data follows. Later refreshes send data again only when the set of listed project IDs
 * differs from m_loadedProjects, which is written on delivery and emptied before a load. Values
 * are copied on the main thread and turned into a script in the background.
 */
#include "webapps/ReportsViewController.h"

#include "collaboration/CollaborationManager.h"
#include "exchange/PrintHost.h"
#include "exchange/WebViewForPrinting.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/AlertPresenter.h"
#include "sync/AccountManager.h"
#include "webapps/EmbeddedAppDataSource.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/EmbeddedPageWindow.h"
#include "webapps/JavaScriptCall.h"
#include "webapps/PageBuildQueue.h"
#include "webapps/PageLinks.h"

#include <QHBoxLayout>
#include <QToolButton>

ReportsViewController::ReportsViewController(const EmbeddedPageServices& services, QWidget* parent)
    : HostedPageController(services, {WebPage::Reports, QStringLiteral("/reports/realtime/?realtime=1"), {}}, parent)
{
    setObjectName(QStringLiteral("reportsView"));
    setAccessibleName(QStringLiteral("Reports"));

    // Above the page: the reports on the server's own site, in the user's browser.
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("reportsCommands"));
    auto* commands = new QHBoxLayout(row);
    commands->setContentsMargins(6, 4, 6, 4);
    commands->addStretch(1);
    auto* openInBrowser = new QToolButton(row);
    openInBrowser->setObjectName(QStringLiteral("reportsOpenInBrowserButton"));
    openInBrowser->setText(QStringLiteral("Open in Browser"));
    openInBrowser->setToolTip(QStringLiteral("Open the reports in the web browser"));
    openInBrowser->setAccessibleName(QStringLiteral("Open the reports in the web browser"));
    openInBrowser->setFocusPolicy(Qt::StrongFocus);
    connect(openInBrowser, &QToolButton::clicked, this, &ReportsViewController::openReportWebPage);
    commands->addWidget(openInBrowser);
    // The cast relies on the base class having installed a box layout. Index 0 puts the row above
    // whatever that layout already holds.
    static_cast<QBoxLayout*>(layout())->insertWidget(0, row);

    // Called from this body because virtual calls made during the base constructor would not yet
    // reach overrides of this class such as willLoadPage.
    releaseAndCreateWebView();
}

QUrl ReportsViewController::reportsPageUrl() const
{
    return QUrl(PageLinks::serverAddress() + QStringLiteral("/reports"));
}

void ReportsViewController::refreshReports(bool force)
{
    // The tests run left to right, so a page that is hidden or still loading is not restarted,
    // even with force set. After a restart nothing is sent here, because the new load brings its
    // own delivery.
    if (!isPageVisible() || isLoading() || restartIfNeeded(force))
        return;
    if (isPagePresent())
        refreshForProjects();
}

// Both paths must end in next(), since the data delivery hangs on it.
void ReportsViewController::handOverUser(std::function<void()> next)
{
    const std::optional<User> user = services().account ? services().account->signedInUser() : std::nullopt;
    // A user without user name has nothing to hand over; the page still gets its data.
    if (!user || user->username.isEmpty()) {
        next();
        return;
    }
    // next runs from the call's callback, so the data follows only after the page has answered.
    // The result itself is ignored.
    webView()->call(JavaScriptCall(QStringLiteral("document.loadMe")).argJSON(EmbeddedAppDataSource::userToJSONString(*user)),
                    [next](const QVariant&) { next(); });
}

void ReportsViewController::refreshForProjects()
{
    // Drops builds that have not started. They are either outdated or about to be built again
    // below, because m_loadedProjects changes only on delivery.
    queue().cancelWaiting();
    ObjectContext* moc = context();
    if (!moc)
        return;
    const QList<TODOList*> listed = services().window->listedProjects();
    QSet<QString> projectIDs;
    for (const TODOList* project : listed)
        projectIDs.insert(project->objectID().toString());
    // Order does not matter: with {A, B} loaded, a list of B, A sends nothing, while A, B, C sends
    // the data of all three projects, not just C. Deleted projects still in the list count here,
    // although their data is left out below.
    if (projectIDs == m_loadedProjects)
        return;

    // Copied on the main thread; the JSON and the avatars' pictures are made off it.
    QList<TODOList*> projects;
    QList<TODOItem*> items;
    for (TODOList* project : listed) {
        if (project->isDeleted())
            continue;
        projects.append(project);
        // States 0 and 1 go to the page; items of state 2 and above stay out.
        for (TODOItem* item : project->contains())
            if (item->state() < 2)
                items.append(item);
    }
    const QList<User> users = services().collaboration ? services().collaboration->getCachedCollaborators() : QList<User>();
    const auto projectCopies = EmbeddedAppDataSource::copyProjects(projects);
    const auto itemCopies = EmbeddedAppDataSource::copyItems(items);
    const auto avatars = EmbeddedAppDataSource::avatarImages(users, moc);
    // The first function captures only copies and not this, so it can run away from the main
    // thread without touching live objects. The second records the set that was sent, not the one
    // listed by the time it runs.
    deliverInBackground(
        [projectCopies, itemCopies, users, avatars] {
            return JavaScriptCall(QStringLiteral("document.loadProjects"))
                .argJSON(EmbeddedAppDataSource::serializeProjectsAsJSON(projectCopies))
                .argJSON(EmbeddedAppDataSource::serializeItemsAsJSON(itemCopies))
                .argJSON(EmbeddedAppDataSource::usersToJSONString(users, avatars))
                .checkedScript();
        },
        [this, projectIDs] { m_loadedProjects = projectIDs; });
}

void ReportsViewController::printReport()
{
    if (!webView())
        return;
    // Takes the document as it stands after the page's scripts have changed it, so the print
    // matches the screen. The answer comes later through the callback, and an invalid value ends
    // the job without printing.
    webView()->evaluate(QStringLiteral("document.documentElement.outerHTML.toString()"), [this](const QVariant& html) {
        if (!html.isValid())
            return;
        PrintHost& host = services().window->printHost();
        auto* printing = new WebViewForPrinting();
        printing->setPrintHost(&host);
        printing->setPrintInfo(host.printInfo());
        printing->setTitle(QStringLiteral("Report"));
        // The HTML is loaded from a string, so relative links to styles and pictures need the
        // server address to resolve.
        printing->setBaseURL(QUrl(PageLinks::serverAddress()));
        printing->setDataHTML(html.toString());
        printing->printDataHTML();
    });
}

void ReportsViewController::openReportWebPage()
{
    // The browser is tried first in every case; the alert appears only when that fails and an
    // alert presenter exists.
    if (services().window->openExternalURL(reportsPageUrl()) || !services().alerts)
        return;
    services().alerts->runModal(
        {Alert::Style::Warning, QString(),
         QStringLiteral("We couldn't open the URL. Please make sure you're signed in, and with internet connectivity."),
         {}, {}, {}});
}
