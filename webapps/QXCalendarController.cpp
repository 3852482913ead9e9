/*
 * Shows the document's dated items in a calendar page and keeps the page and the store in step. A
 * load goes through restart(), pageDidLoad() and the page's scripts to refresh(), which draws
 * everything from a script built in the background. Later store changes reach inspectChanges(),
 * which either redraws or sends single items, judged against m_tracking, the record of what the
 * page was given. Edits made in the page arrive as script messages, are applied to the store and
 * go back through the same item update. m_isLoading holds refreshes off while a load is under way.
 */
#include "webapps/QXCalendarController.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandleLists.h"
#include "platform/ScheduledTimer.h"
#include "platform/widgets/AlertPresenter.h"
#include "sync/AccountManager.h"
#include "webapps/EmbeddedAppDataSource.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/EmbeddedPageWindow.h"
#include "webapps/JavaScriptCall.h"
#include "webapps/PageBuildQueue.h"
#include "webapps/PageFrame.h"
#include "webapps/PageLinks.h"

#include <QJsonDocument>
#include <QPageLayout>
#include <QPageSize>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QUrl calendarBaseUrl()
{
    // The HTML comes from the program's resources; this address serves as its base, against which
    // relative links resolve.
    return QUrl(PageLinks::serverAddress() + QStringLiteral("/qxcalendar/?embedded=1&platform=mac&print=1&standalone"));
}

void record(const QString& event, const QString& key, const QString& value)
{
    Analytics::recordEvent(event, {{key, value}});
}

} // namespace

QString QXCalendarController::viewName(View view)
{
    switch (view) {
    case View::ProjectsMenu:
        return QStringLiteral("projectsMenu");
    case View::Prev:
        return QStringLiteral("prev");
    case View::Next:
        return QStringLiteral("next");
    case View::Month:
        return QStringLiteral("month");
    case View::Week:
        return QStringLiteral("week");
    case View::Day:
        return QStringLiteral("day");
    case View::Today:
        return QStringLiteral("today");
    }
    // A value without a case above gets an empty name, which switchToView() takes as nothing to
    // send.
    return {};
}

// The queue is a child object and is destroyed with the controller, so no finished build calls
// back into a controller that is gone. No web view exists yet; releaseAndCreateWebViewOnView()
// makes it and starts the first load.
QXCalendarController::QXCalendarController(const EmbeddedPageServices& services, QObject* parent)
    : QObject(parent),
      m_services(services),
      m_queue(new PageBuildQueue(this)),
      m_releaseTimer(std::make_unique<ScheduledTimer>(*services.scheduler, this, [this] { fireReleaseTimer(); })),
      m_itemsPredicate(Utils::filterForItemsThatHaveDueDate())
{
    if (ObjectContext* moc = context())
        connect(moc, &ObjectContext::objectsDidChange, this, &QXCalendarController::inspectChanges);
}

// Destroying the unique_ptr needs ScheduledTimer as a complete type, which it is here.
QXCalendarController::~QXCalendarController() = default;

ObjectContext* QXCalendarController::context() const
{
    return m_services.document ? m_services.document->managedObjectContext() : nullptr;
}

void QXCalendarController::releaseAndCreateWebViewOnView(QWidget* container)
{
    // Deleting the old view also ends its connections to this controller. On the first call the
    // pointer is null and the delete does nothing.
    delete m_webView;
    // These names must match the ones scriptMessage() tells apart; a name it does not know is
    // dropped there.
    m_webView = new EmbeddedPageView({QStringLiteral("print"), QStringLiteral("getModifiedItems"),
                                      QStringLiteral("setAccountData")},
                                     container);
    m_webView->setObjectName(QStringLiteral("calendarWebView"));
    m_webView->setAccessibleName(QStringLiteral("Calendar"));
    // A widget can have only one layout, so a container that already has one, such as PageFrame's,
    // keeps it.
    if (!container->layout()) {
        auto* layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    container->layout()->addWidget(m_webView);
    m_webView->setNavigationPolicy(
        [this](const QUrl& url, WebNavigationType type) { return decideNavigation(url, type); });
    connect(m_webView, &EmbeddedPageView::pageLoadFinished, this, &QXCalendarController::pageDidLoad);
    connect(m_webView, &EmbeddedPageView::scriptMessage, this, &QXCalendarController::scriptMessage);
    connect(m_webView, &EmbeddedPageView::newWindowRequested, this,
            [this](const QUrl& url) { PageFrame::selectItemOfNewWindow(url, *m_services.window); });
    connect(m_webView, &EmbeddedPageView::pdfPrintingFinished, this, [this](const QString& path, bool ok) {
        // Cleared on success and failure alike, or printCalendar() would refuse every later print.
        m_printing = false;
        if (!ok && m_services.alerts)
            m_services.alerts->runModal({Alert::Style::Warning, QStringLiteral("The calendar could not be saved"),
                                         QStringLiteral("The PDF file \"%1\" could not be written.").arg(path),
                                         {}, {}, {}});
    });
    // The load starts last, when the signals that report its end are already connected.
    restart();
}

void QXCalendarController::restart()
{
    if (!m_webView)
        return;
    record(QStringLiteral("Select View"), QStringLiteral("Mode"), QStringLiteral("Calendar Catch All"));
    const QString html = WebPageFiles::read(m_services.pageFiles(WebPage::Calendar).html);
    // Checked before the progress line and m_isLoading are switched on, since without a load
    // nothing would switch them off again.
    if (html.isEmpty()) {
        qWarning("The calendar page is missing from the program's resources");
        return;
    }
    setProgress(true);
    m_isLoading = true;
    m_webView->loadPage(html, calendarBaseUrl());
}

void QXCalendarController::pageDidLoad(bool ok)
{
    if (!ok) {
        // The next refresh loads the page again.
        m_isLoading = false;
        setProgress(false);
        return;
    }
    // Loading lasts until the scripts have been evaluated, not just until the page file is in. A
    // refresh asked for earlier returns at once, and the one here makes up for it. m_isLoading has
    // to be cleared first, or this refresh would return as well.
    m_webView->evaluateInOrder(PageFrame::readScripts(m_services, WebPage::Calendar), [this] {
        m_isLoading = false;
        setProgress(false);
        refresh();
    });
}

void QXCalendarController::setProgress(bool on)
{
    if (m_delegate)
        m_delegate->enableProgressIndicator(on);
}

bool QXCalendarController::isVisible() const
{
    // Without a delegate the calendar counts as hidden.
    return m_delegate && m_delegate->isCalendarVisible();
}

void QXCalendarController::setProjects(const QList<TODOList*>& projects)
{
    // Only the handles are stored; the page shows the new projects with the next refresh().
    m_projects = handlesTo(projects);
}

void QXCalendarController::setItemsPredicate(const Predicate& filter)
{
    // The due date is required whatever the filter says, and a null filter leaves it as the only
    // condition.
    m_itemsPredicate =
        filter.isNull() ? Utils::filterForItemsThatHaveDueDate() : Utils::filterForItemsThatHaveDueDate() && filter;
}

void QXCalendarController::refresh()
{
    if (!m_webView || m_isLoading)
        return;
    // After a failed load, for example, there is no page to draw in. The load started here ends
    // with a refresh of its own.
    if (!m_webView->isShowingLoadedPage()) {
        restart();
        return;
    }
    m_queue->cancelWaiting();
    if (!context())
        return;

    // On the main thread: what the page will show, copied out of the store.
    QList<TODOList*> shown;
    // Collected along with the copies, so that the record describes exactly the items in this
    // drawing.
    Tracking tracking;
    EmbeddedAppDataSource::ItemsByProjectID itemsByID;
    for (TODOList* project : std::as_const(m_projects)) {
        if (project->isDeleted())
            continue;
        shown.append(project);
        tracking.projects.insert(project);
        QList<TODOItem*> items;
        for (TODOItem* item : project->contains())
            if (m_itemsPredicate.evaluate(*item)) {
                items.append(item);
                // The URI is kept as text because an item's URI changes with its first save;
                // updateOrDeleteModifiedItems() compares the two.
                tracking.items.insert(item, item->objectID().toString());
                tracking.projectOf.insert(item, project);
            }
        // A project without matching items is still passed on, with an empty list; only deleted
        // projects are left out.
        itemsByID.append({project->id_(), EmbeddedAppDataSource::copyItems(items)});
    }
    const QList<EmbeddedAppDataSource::PageObject> projects = EmbeddedAppDataSource::copyProjects(shown);

    setProgress(true);
    // Result is named because the compiler cannot deduce it from a lambda. The first lambda runs
    // on the background thread and captures copies only; the second runs on the main thread and
    // may use the controller.
    m_queue->add<QString>(
        [projects, itemsByID] {
            return JavaScriptCall(QStringLiteral("drawItems"))
                .argJSON(EmbeddedAppDataSource::serializeItemsByProjectIDAsJSON(itemsByID))
                .argJSON(EmbeddedAppDataSource::serializeProjectsAsJSON(projects))
                .script();
        },
        [this, tracking](QString script) {
            // A load that began meanwhile ends with a drawing of its own.
            if (!m_webView || m_isLoading)
                return;
            // The record is replaced only when its drawing is sent; until then changes are judged
            // against the drawing before it.
            m_tracking = tracking;
            m_webView->evaluate(script, [this](const QVariant&) { setProgress(false); });
        });
}

void QXCalendarController::inspectChanges(const ObjectChanges& changes)
{
    // Changes made while the calendar is hidden are neither sent nor recorded, so a calendar shown
    // again needs a refresh() to catch up.
    if (!isVisible())
        return;
    QList<TODOList*> projects;
    QList<TODOItem*> items;
    for (const QSet<ManagedObject*>* set : {&changes.inserted, &changes.updated, &changes.deleted})
        for (ManagedObject* object : *set) {
            // The sets mix objects of different entities, and the entity name decides which cast
            // is valid. Other entities are passed over.
            if (object->entity().name() == TODOList::entityName())
                projects.append(static_cast<TODOList*>(object));
            else if (object->entity().name() == TODOItem::entityName())
                items.append(static_cast<TODOItem*>(object));
        }
    // Projects go first: their refresh draws all the items anew, which makes single item updates
    // needless.
    if (updateOrDeleteModifiedProjects(projects))
        return;
    updateOrDeleteModifiedItems(items);
}

bool QXCalendarController::updateOrDeleteModifiedProjects(const QList<TODOList*>& projects)
{
    // One shown project that needs it is enough, since the refresh covers them all.
    for (TODOList* project : projects)
        if (m_projects.contains(project) && project->needToRefreshCalendar()) {
            refresh();
            return true;
        }
    return false;
}

bool QXCalendarController::updateOrDeleteModifiedItems(const QList<TODOItem*>& items)
{
    QList<TODOItem*> updates;
    QList<TODOItem*> deletions;
    for (TODOItem* item : items) {
        const QString uri = item->objectID().toString();
        const auto drawn = m_tracking.items.constFind(item);
        if (drawn != m_tracking.items.cend() && *drawn != uri) {
            // Drawn before its first save, the page knows the item by its earlier URI.
            refresh();
            // Updates and deletions gathered so far are dropped, as the full drawing includes
            // them.
            return true;
        }
        // A deleted item is not asked for its list; with a null project it counts as not shown and
        // is removed below if it was drawn.
        TODOList* project = item->isDeleted() ? nullptr : item->list();
        // Take an item drawn in project A. Moved to a shown project B it still counts as shown,
        // but projectOf says A, so it is sent as an update and recorded under B. Moved to a
        // project outside the calendar it no longer counts as shown and joins the deletions.
        const bool shows = project && m_tracking.projects.contains(project) && m_itemsPredicate.evaluate(*item);
        if (shows) {
            if (drawn == m_tracking.items.cend()) {
                // Inserting may invalidate `drawn`, which is not used again for this item.
                m_tracking.items.insert(item, uri);
                updates.append(item);
            } else if (m_tracking.projectOf.value(item).get() != project || item->needToRefreshCalendar()) {
                updates.append(item);
            }
            m_tracking.projectOf.insert(item, project);
        } else if (drawn != m_tracking.items.cend()) {
            // Gone from the calendar: no due date, trashed, filtered out, or moved to a project not shown.
            m_tracking.items.remove(item);
            // Both records must go together. An item that comes back later then counts as undrawn
            // and is sent again.
            m_tracking.projectOf.remove(item);
            deletions.append(item);
        }
    }
    if (!updates.isEmpty())
        updateItems(updates);
    if (!deletions.isEmpty())
        deleteItems(deletions);
    return !updates.isEmpty() || !deletions.isEmpty();
}

// New and changed items share this call, so the page's updateItems gets both kinds.
void QXCalendarController::updateItems(const QList<TODOItem*>& items)
{
    if (!m_webView)
        return;
    m_webView->call(JavaScriptCall(QStringLiteral("window.updateItems"))
                        .argJSON(EmbeddedAppDataSource::serializeItemsAsJSON(EmbeddedAppDataSource::copyItems(items))));
}

// These items need not be gone from the store: one that merely lost its due date is taken off the
// page the same way.
void QXCalendarController::deleteItems(const QList<TODOItem*>& items)
{
    if (!m_webView)
        return;
    record(QStringLiteral("Delete Item"), QStringLiteral("Origin"), QStringLiteral("Calendar"));
    m_webView->call(JavaScriptCall(QStringLiteral("window.deleteItems"))
                        .argJSON(EmbeddedAppDataSource::serializeItemsAsJSON(EmbeddedAppDataSource::copyItems(items))));
}

void QXCalendarController::switchToView(View view)
{
    const QString name = viewName(view);
    if (name.isEmpty() || !m_webView)
        return;
    record(QStringLiteral("Calendar Mode"), QStringLiteral("Mode"), name);
    m_webView->call(JavaScriptCall(QStringLiteral("window.topbuttons")).arg(name));
}

void QXCalendarController::createNewItemInQuadrant(int quadrant)
{
    if (!m_webView)
        return;
    // The window's add command that asks for it records the creation.
    m_webView->call(JavaScriptCall(QStringLiteral("window.createItem")).arg(quadrant));
    // The name is typed into the page's form next, wherever the keyboard was.
    m_webView->setFocus(Qt::ShortcutFocusReason);
}

void QXCalendarController::print()
{
    if (!m_webView)
        return;
    record(QStringLiteral("Print"), QStringLiteral("Origin"), QStringLiteral("Calendar"));
    // This only presses the page's button; the PDF is written by printCalendar() once the page
    // sends its "print" message.
    m_webView->call(JavaScriptCall(QStringLiteral("window.topbuttons")).arg(QStringLiteral("print")));
}

void QXCalendarController::scriptMessage(const QString& name, const QString& body)
{
    if (name == QLatin1String("getModifiedItems"))
        applyPageEdits(body);
    else if (name == QLatin1String("setAccountData"))
        sendAccountData();
    else if (name == QLatin1String("print"))
        printCalendar();
}

void QXCalendarController::applyPageEdits(const QString& body)
{
    const QJsonDocument edits = QJsonDocument::fromJson(body.toUtf8());
    // Text that is not valid JSON parses to a null document, so it ends here too and changes
    // nothing in the store.
    if (!edits.isArray())
        return;
    MyDocument* document = m_services.document;
    const QList<TODOItem*> changed = EmbeddedAppDataSource::processUpdatedItemsFromEmbeddedSource(
        edits.array(), context(), [document](TODOList* project) { return document->newItemForProject(project); });
    // The page gets the stored values of what it edited, and loses what left the calendar.
    updateOrDeleteModifiedItems(changed);
}

void QXCalendarController::sendAccountData()
{
    const std::optional<User> user = m_services.account ? m_services.account->signedInUser() : std::nullopt;
    // With nobody signed in, the page's request gets no call in return.
    if (!user || !m_webView)
        return;
    m_webView->call(JavaScriptCall(QStringLiteral("window.setAccountData")).argJSON(EmbeddedAppDataSource::userToJSONString(*user)));
}

void QXCalendarController::printCalendar()
{
    record(QStringLiteral("Print"), QStringLiteral("Origin"), QStringLiteral("Calendar"));
    // The web engine prints one document of a page at a time.
    if (m_printing || !m_webView)
        return;
    std::optional<QString> path = m_services.window->askSaveFile(QStringLiteral("Calendar"), QStringLiteral("pdf"));
    if (!path)
        return;
    // "Plan" becomes "Plan.pdf", while "Plan.PDF" stays as it is.
    if (!path->endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path->append(QStringLiteral(".pdf"));
    // Set only after a file has been chosen: a cancelled dialog has returned above, and the next
    // print is still accepted. pdfPrintingFinished clears it.
    m_printing = true;
    // The margins of 10 are in points, the default unit of QPageLayout.
    m_webView->printToPdf(*path, QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(10, 10, 10, 10)));
}

// Every path answers false, so no link replaces the calendar in its view. Item links are sorted
// out before PageLinks::follow(), which would turn those of the native API into program links
// instead of asking the page for its selection. The reload is put off to the event loop so that it
// does not start inside the view's own navigation callback.
bool QXCalendarController::decideNavigation(const QUrl& url, WebNavigationType type)
{
    if (type == WebNavigationType::Reload) {
        // A reload in the page would lose the page's script: the page file is loaded anew instead.
        QTimer::singleShot(0, this, &QXCalendarController::restart);
        return false;
    }
    // The page's item links ("/native/api/v1/item/..." and ".../itemidd/...") stand for its selection.
    if (url.toString().contains(QLatin1String("item")))
        selectItemOfPage();
    else
        PageLinks::follow(url, *m_services.window);
    return false;
}

void QXCalendarController::selectItemOfPage()
{
    // This runs from the view's navigation policy, so m_webView is set. The item is selected
    // later, when the page has answered.
    PageFrame::askSelectedItem(*m_webView, m_services.document,
                               [this](TODOItem* item) { m_services.window->selectItem(item); });
}

void QXCalendarController::triggerActionsWhenviewIsHidden(bool hidden)
{
    // Showing the calendar stops the countdown. Hiding it again while one is running does not
    // start it over, so repeated calls cannot push the release back.
    if (!hidden)
        m_releaseTimer->stop();
    else if (!m_releaseTimer->isActive())
        m_releaseTimer->start(std::chrono::seconds(kReleaseSeconds));
}

void QXCalendarController::fireReleaseTimer()
{
    // Visibility is asked again when the time is up, so a calendar in use is not reloaded. A
    // hidden one loads its page file anew and ends with a fresh drawing.
    if (!isVisible())
        restart();
}
