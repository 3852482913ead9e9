/*
 * Fills a hosted page with a chart's projects and items and takes back what the user does there.
 * refreshGantt copies projects and items out of the store and lets the base class build and send
 * the embeddedStart call. The way back is scriptMessage, which applies edits to the store and then
 * refreshes, and followPageLink, which selects an item in the main window. Merge notifications
 * refresh the chart when they touch what it shows. A separate path downloads the chart's PDF, with
 * m_download naming the one reply still awaited.
 */
#include "webapps/GanttViewController.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/NotificationCenter.h"
#include "platform/widgets/AlertPresenter.h"
#include "sync/AccountManager.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/ProjectUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "webapps/EmbeddedAppDataSource.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/EmbeddedPageWindow.h"
#include "webapps/JavaScriptCall.h"
#include "webapps/PageBuildQueue.h"
#include "webapps/PageFrame.h"
#include "webapps/PageLinks.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QTimer>

#include <utility>

namespace {

// Scheme and host are compared without regard to case. A port that is not written counts as -1, so
// an address with :443 and the same one without it do not match.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0
        && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(-1) == b.port(-1);
}

// The name the save panel proposes: a plain base name, whatever the project is called.
QString proposedFileName(const TODOList* project)
{
    QString name = project ? QStringLiteral("Gantt_") + project->name() : QStringLiteral("Gantt");
    name = Utils::sanitizeFileNameString(name).trimmed();
    // Leading dots go because they would make the file hidden on Unix systems; a name with nothing
    // left falls back to Gantt.
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name.isEmpty() ? QStringLiteral("Gantt") : name;
}

} // namespace

GanttViewController::GanttViewController(const EmbeddedPageServices& services, QWidget* parent)
    : HostedPageController(services,
                           {WebPage::Gantt, QStringLiteral("/gantt2/?embedded=1&standalone=1&platform=mac"),
                            {QStringLiteral("printGantt"), QStringLiteral("getModifiedItems"), QStringLiteral("setAccountData")}},
                           parent)
{
    setObjectName(QStringLiteral("ganttView"));
    setAccessibleName(QStringLiteral("Gantt chart"));
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, kNotificationProjectUpdaterLooped, [this](const Notification& notice) { projectUpdater(notice); });
    center.addObserver(this, kNotificationItemUpdaterLooped, [this](const Notification& notice) { itemUpdater(notice); });
    // Comes after the naming, because the new view copies its accessible name from this widget. It
    // also starts the first page load or puts up the sign-in notice.
    releaseAndCreateWebView();
}

GanttViewController::~GanttViewController()
{
    // The abort makes the reply finish at once, so downloadFinished runs while the members are
    // still alive; the error it finds there ends it before the save panel.
    if (m_download)
        m_download->abort();
}

void GanttViewController::setRepresentedObject(TODOList* project)
{
    if (project == m_project.get())
        return;
    m_project = project;
    refreshGantt();
}

void GanttViewController::refreshGantt()
{
    // restartIfNeeded(false) gives true when it has put up the notice or turned to loading the
    // page, and a finished load comes back here through deliverData. It gives false when there is
    // no view, which isPagePresent then catches.
    if (!isPageVisible() || isLoading() || restartIfNeeded(false) || !isPagePresent())
        return;
    queue().cancelWaiting();
    if (!context())
        return;
    QList<TODOList*> projects;
    TODOList* single = nullptr;
    if (m_mode == ProjectMode && m_project && !m_project->isDeleted()) {
        projects = {m_project};
        single = m_project;
    } else if (m_mode == GlobalMode) {
        for (TODOList* project : services().window->listedProjects())
            if (!project->isDeleted())
                projects.append(project);
    }
    const auto projectCopies = EmbeddedAppDataSource::copyProjects(projects);
    const auto items =
        EmbeddedAppDataSource::copyItemsAndProjectsIdentifier(projects, services().window->userFilterPredicate());
    const std::optional<qint64> singleID = single ? std::optional<qint64>(single->id_()) : std::nullopt;
    deliverInBackground([projectCopies, items, singleID] {
        JavaScriptCall call(QStringLiteral("embeddedStart"));
        call.argJSON(EmbeddedAppDataSource::serializeProjectsAsJSON(projectCopies))
            .argJSON(EmbeddedAppDataSource::serializeItemsByProjectIDAsJSON(items));
        if (singleID)
            call.arg(*singleID);
        return call.checkedScript();
    });
}

void GanttViewController::createNewItemInQuadrant(int quadrant)
{
    if (!m_project || !m_project->hasValueAt(TODOList::id_Attribute) || !webView())
        return;
    webView()->call(JavaScriptCall(QStringLiteral("window.addNew")).arg(quadrant).arg(m_project->id_()));
    // The name is typed into the page's form next, wherever the keyboard was.
    webView()->setFocus(Qt::ShortcutFocusReason);
}

void GanttViewController::scriptMessage(const QString& name, const QString& body)
{
    if (name == QLatin1String("printGantt")) {
        const QString pdf = Utils::getQueryComponentWithName(QStringLiteral("url"), QUrl(body));
        if (!pdf.isEmpty())
            getPDFGantt(QUrl(pdf));
    } else if (name == QLatin1String("getModifiedItems")) {
        const QJsonDocument edits = QJsonDocument::fromJson(body.toUtf8());
        if (edits.isArray()) {
            MyDocument* document = services().document;
            EmbeddedAppDataSource::processUpdatedItemsFromEmbeddedSource(
                edits.array(), context(), [document](TODOList* project) { return document->newItemForProject(project); });
        }
        // The chart shows the store's state after the edits, also where an edit was refused.
        refreshGantt();
    } else if (name == QLatin1String("setAccountData")) {
        const std::optional<User> user = services().account ? services().account->signedInUser() : std::nullopt;
        if (user && webView())
            webView()->call(JavaScriptCall(QStringLiteral("window.setAccountData"))
                                .argJSON(EmbeddedAppDataSource::userToJSONString(*user)));
    }
}

void GanttViewController::getPDFGantt(const QUrl& url)
{
    // The address comes from the page: only the sync server's own PDF is fetched with the session.
    if (!url.isValid() || !sameOrigin(url, QUrl(PageLinks::serverAddress())) || !services().rest) {
        qWarning("The Gantt chart asked for a PDF from another address; it is not downloaded");
        return;
    }
    // Let go of the earlier download first: aborting it finishes it at once, and its answer must
    // find it no longer awaited.
    if (QNetworkReply* earlier = std::exchange(m_download, nullptr)) {
        earlier->abort();
        earlier->deleteLater();
    }
    m_download = services().rest->manager().networkAccess()->get(QNetworkRequest(url));
    QNetworkReply* reply = m_download;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { downloadFinished(reply); });
}

void GanttViewController::downloadFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    // A reply that a newer download has replaced ends here; only the awaited one may open the save
    // panel.
    if (reply != m_download)
        return;
    m_download = nullptr;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QString type = reply->header(QNetworkRequest::ContentTypeHeader).toString();
    const QByteArray bytes = reply->readAll();
    // A status of 200 is not enough: a sign-in page sent as text/html is refused by its type, and
    // a body that does not begin with %PDF by its first bytes. Without an HTTP answer the status
    // is 0, which is refused too.
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299
        || !type.startsWith(QLatin1String("application/pdf"), Qt::CaseInsensitive) || !bytes.startsWith("%PDF")) {
        qWarning("The Gantt chart's PDF could not be downloaded (status %d, %s)", status, qUtf8Printable(type));
        return;
    }
    std::optional<QString> path = services().window->askSaveFile(proposedFileName(m_project), QStringLiteral("pdf"));
    if (!path)
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed or
    // short write leaves an existing file as it was.
    QSaveFile file(*path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return;
    if (services().alerts)
        services().alerts->runModal({Alert::Style::Warning, QStringLiteral("The Gantt chart could not be saved"),
                                     QStringLiteral("The PDF file \"%1\" could not be written.").arg(*path), {}, {}, {}});
}

bool GanttViewController::followPageLink(const QUrl& url)
{
    // The chart opens an item through its item link; which one it was, the chart tells.
    if (!url.toString().contains(QLatin1String("item")))
        return false;
    PageFrame::askSelectedItem(*webView(), services().document, [this](TODOItem* item) { selectItem(item, true); });
    return true;
}

// The first try passes again as true and the second as false, which ends the retries. The handle
// is tested in between because the item may be deleted before the next turn.
void GanttViewController::selectItem(TODOItem* item, bool again)
{
    // The main window may be busy with another selection; it is asked once more a turn later.
    if (services().window->selectItem(item) || !again)
        return;
    QTimer::singleShot(0, this, [this, kept = ObjectHandle<TODOItem>(item)] {
        if (kept && !kept->isDeleted())
            selectItem(kept, false);
    });
}

// Runs through the whole list even when a refresh is already due, because the properties of the
// named projects have to be stored for the next comparison. If a merge names projects 7 and 9 and
// the chart shows 7, a change in 7 makes refresh true, and 9 is still recorded. The comparison
// comes before the insert, or a project would be compared with its own new state.
void GanttViewController::projectUpdater(const Notification& notification)
{
    bool refresh = false;
    for (const QString& uri : notification.userInfo.value(ProjectUpdaterLoopObjectIDsKey).toStringList()) {
        TODOList* project = TODOList::findWithObjectID(QUrl(uri), context());
        if (!project || !project->hasValueAt(TODOList::id_Attribute))
            continue;
        const auto known = m_projectProperties.constFind(project->id_());
        const std::optional<QVariantMap> last =
            known == m_projectProperties.cend() ? std::nullopt : std::optional<QVariantMap>(*known);
        if (!refresh && project->wasModifiedWithRespectTo(last)
            && ((m_mode == ProjectMode && project == m_project.get()) || m_mode == GlobalMode))
            refresh = true;
        m_projectProperties.insert(project->id_(), project->lastPropertiesToCheckIfItWasModified());
    }
    if (refresh)
        refreshGantt();
}

void GanttViewController::itemUpdater(const Notification& notification)
{
    const QStringList uris = notification.userInfo.value(ItemUpdaterLoopObjectIDsKey).toStringList();
    if (uris.isEmpty())
        return;
    if (m_mode == GlobalMode) {
        refreshGantt();
        return;
    }
    if (!m_project)
        return;
    for (const QString& uri : uris) {
        TODOItem* item = TODOItem::findWithObjectID(QUrl(uri), context());
        if (!item || item->list() != m_project.get())
            continue;
        // One version and one time are kept for the whole project chart, those of the item that
        // last asked for a refresh. With 12 and 100 stored, an item with version 12 and time 100
        // is passed over, while version 13, or version 12 with time 101, refreshes. The first such
        // item ends the loop, since one refresh copies the project's items afresh.
        if (item->versionID() != m_lastVersion || item->timestamp() > m_lastTimestamp) {
            m_lastVersion = item->versionID();
            m_lastTimestamp = item->timestamp();
            refreshGantt();
            return;
        }
    }
}
