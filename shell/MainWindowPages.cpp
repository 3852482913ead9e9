#include "shell/MainWindowPages.h"

#include "collaboration/CapManager.h"
#include "collaboration/CollaborationManager.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/DesktopLinks.h"
#include "platform/ObjectHandle.h"
#include "platform/widgets/MenuCommand.h"
#include "sync/FileManager.h"
#include "sync/QXRestManager.h"
#include "ui/main/CentreView.h"
#include "ui/main/FeedPanel.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/ItemConversation.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainSplitView.h"
#include "ui/main/MainWindowController.h"
#include "webapps/CalendarViewController.h"
#include "webapps/FeedViewController.h"
#include "webapps/GanttViewController.h"
#include "webapps/ItemChatViewController.h"
#include "webapps/ProjectAnalyticsViewController.h"
#include "webapps/ReportsViewController.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QMenu>
#include <QVBoxLayout>

#include <utility>

namespace {

// A centre slot's area; the page controller it shows is put in when the slot is shown, so that the
// one calendar and the one Gantt chart can move between the view of all projects and the project's.
QWidget* newSlotArea(const QString& objectName)
{
    auto* area = new QWidget;
    area->setObjectName(objectName);
    auto* layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return area;
}

template <class Page> Page& placeIn(QWidget* area, Page& page)
{
    if (page.parentWidget() != area) {
        area->layout()->addWidget(&page);
        page.show();
    }
    return page;
}

class SlotView : public CentreView
{
public:
    SlotView(MainWindowPages& pages, const QString& objectName)
        : CentreView(&pages), m_pages(pages), m_area(newSlotArea(objectName))
    {
    }
    ~SlotView() override { delete m_area; }
    QWidget* widget() override { return m_area; }

protected:
    // The window shows this slot (or will, once it is shown itself). A shared page moves only into
    // the slot that shows, so that a call for a hidden slot never takes it from the one in view.
    bool isShown() const { return m_area->isVisibleTo(m_area->window()); }

    MainWindowPages& m_pages;
    QPointer<QWidget> m_area;
};

// The calendar of all projects (every live project, whatever the project list's filters show) or of
// the selected project.
class CalendarSlot : public SlotView
{
public:
    CalendarSlot(MainWindowPages& pages, bool allProjects)
        : SlotView(pages, allProjects ? QStringLiteral("calendarArea") : QStringLiteral("projectCalendarArea")),
          m_allProjects(allProjects)
    {
    }

    void setProject(TODOList* project) override
    {
        if (m_allProjects || !isShown())
            return;
        calendar().setRepresentedObject(project ? QList<TODOList*>{project} : QList<TODOList*>{});
    }
    void viewShown() override
    {
        CalendarViewController& shown = calendar();
        if (!m_allProjects)
            return;
        shown.setRepresentedObject(m_pages.window().getAllProjects());
        shown.refresh();
    }
    void refresh() override
    {
        if (m_pages.hasCalendar() && m_pages.calendar().parentWidget() == m_area)
            m_pages.calendar().refresh();
    }
    void addNewItem(int quadrant) override { calendar().createNewItemInQuadrant(quadrant); }
    void print() override { calendar().print(); }

private:
    CalendarViewController& calendar() { return placeIn(m_area, m_pages.calendar()); }

    bool m_allProjects;
};

// The Gantt chart of the listed projects (global mode) or of the selected project (project mode).
class GanttSlot : public SlotView
{
public:
    GanttSlot(MainWindowPages& pages, bool allProjects)
        : SlotView(pages, allProjects ? QStringLiteral("ganttArea") : QStringLiteral("projectGanttArea")),
          m_allProjects(allProjects)
    {
    }

    void setProject(TODOList* project) override
    {
        if (m_allProjects || !isShown())
            return;
        GanttViewController& chart = gantt();
        chart.setMode(GanttViewController::ProjectMode);
        if (chart.representedObject() == project)
            chart.refresh();
        else
            chart.setRepresentedObject(project);
    }
    void viewShown() override
    {
        GanttViewController& chart = gantt();
        if (!m_allProjects)
            return;
        if (chart.mode() == GanttViewController::GlobalMode) {
            chart.refresh();
            return;
        }
        chart.setMode(GanttViewController::GlobalMode);
        if (chart.representedObject())
            chart.setRepresentedObject(nullptr);
        else
            chart.refresh();
    }
    void refresh() override
    {
        if (m_pages.hasGantt() && m_pages.gantt().parentWidget() == m_area)
            m_pages.gantt().refresh();
    }
    // The chart's printout is the page's own (it asks for the server's PDF).
    void addNewItem(int quadrant) override { gantt().createNewItemInQuadrant(quadrant); }

private:
    GanttViewController& gantt() { return placeIn(m_area, m_pages.gantt()); }

    bool m_allProjects;
};

class ReportsSlot : public SlotView
{
public:
    explicit ReportsSlot(MainWindowPages& pages) : SlotView(pages, QStringLiteral("reportsArea")) {}

    void viewShown() override
    {
        m_shown = true;
        placeIn(m_area, m_pages.reports()).refreshReports();
    }
    void print() override
    {
        if (m_shown)
            m_pages.reports().printReport();
    }

private:
    bool m_shown = false;
};

class AnalyticsSlot : public SlotView
{
public:
    explicit AnalyticsSlot(MainWindowPages& pages) : SlotView(pages, QStringLiteral("projectAnalyticsArea")) {}

    void setProject(TODOList* project) override { placeIn(m_area, m_pages.analytics()).setRepresentedObject(project); }
};

// The activity feed in the window's feed panel. Its page is made the first time the feed is asked
// for while the panel is open, so that a window whose feed panel stays closed starts no web engine
// for it. What was asked for while it was closed is done when it opens.
class FeedSlot : public FeedPanel
{
public:
    explicit FeedSlot(MainWindowPages& pages) : FeedPanel(&pages), m_pages(pages), m_area(newSlotArea(QStringLiteral("feedArea")))
    {
        m_area->installEventFilter(this);
    }
    ~FeedSlot() override { delete m_area; }

    QWidget* widget() override { return m_area; }
    void showFeed(int mode) override
    {
        if (mode != MainWindowController::KeepFeedMode)
            m_pendingMode = mode;
        m_pending = true;
        if (!m_watchingPanel) {
            // The window's split view is there once the window has been laid out.
            m_watchingPanel = true;
            connect(m_pages.window().splitView(), &MainSplitView::panesResized, this, [this] {
                if (m_pending && isOpen())
                    applyPending();
            });
        }
        if (isOpen())
            applyPending();
    }
    void setProject(TODOList* project) override
    {
        m_project = project;
        if (m_feed)
            m_feed->setRepresentedObject(project);
    }
    void print() override
    {
        if (m_feed)
            m_feed->printFeed();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_area && event->type() == QEvent::Show && m_pending && isOpen())
            applyPending();
        return false;
    }

private:
    bool isOpen() const
    {
        return m_area->isVisible() && !m_pages.window().isPaneCollapsed(MainWindowController::FeedPane);
    }

    void applyPending()
    {
        m_pending = false;
        if (!m_feed) {
            m_feed = new FeedViewController(m_pages.services());
            m_area->layout()->addWidget(m_feed);
        }
        m_feed->setRepresentedObject(m_project.get());
        if (m_pendingMode != MainWindowController::KeepFeedMode)
            m_feed->setMode(std::exchange(m_pendingMode, int(MainWindowController::KeepFeedMode)));
        m_feed->refreshComments();
    }

    MainWindowPages& m_pages;
    QPointer<QWidget> m_area;
    QPointer<FeedViewController> m_feed;
    ObjectHandle<TODOList> m_project;
    int m_pendingMode = MainWindowController::KeepFeedMode;
    bool m_pending = false;
    bool m_watchingPanel = false;
};

class PageConversation : public ItemConversation
{
public:
    explicit PageConversation(MainWindowPages& pages)
        : ItemConversation(&pages), m_chat(new ItemChatViewController(pages.services()))
    {
        connect(m_chat, &ItemChatViewController::representedObjectDidChange, this, &ItemConversation::itemDidChange);
    }
    ~PageConversation() override { delete m_chat; }

    QWidget* widget() override { return m_chat; }
    void setItem(TODOItem* item) override { m_chat->setRepresentedObject(item); }
    void gotoCommentInput() override { m_chat->gotoCommentInput(); }
    QWidget* commentInput() const override { return m_chat ? m_chat->commentInput() : nullptr; }
    void print() override { m_chat->printFeed(); }

private:
    QPointer<ItemChatViewController> m_chat;
};

} // namespace

MainWindowPages::MainWindowPages(MainWindowController& window, const Links& links)
    : QObject(&window), m_window(window), m_links(links), m_printHost(window)
{
    setObjectName(QStringLiteral("mainWindowPages"));
    if (!m_links.openProgramLink)
        m_links.openProgramLink = [](const QUrl&) {};
    if (!m_links.openExternalURL)
        m_links.openExternalURL = &DesktopLinks::open;
    QXRestManager* rest = window.services().rest;
    m_services.document = window.myDocument();
    m_services.rest = rest;
    m_services.account = window.services().account;
    m_services.collaboration = &CollaborationManager::sharedInstance();
    m_services.window = this;
    m_services.alerts = window.services().alerts;
    m_services.defaults = window.services().defaults;
    m_services.scheduler = window.services().scheduler;
}

MainWindowPages::~MainWindowPages() = default;

MainWindowPages& MainWindowPages::of(MainWindowController& window, const Links& links)
{
    if (auto* pages = window.findChild<MainWindowPages*>(QStringLiteral("mainWindowPages"), Qt::FindDirectChildrenOnly))
        return *pages;
    return *new MainWindowPages(window, links);
}

bool MainWindowPages::hasCalendar() const
{
    return m_calendar;
}

bool MainWindowPages::hasGantt() const
{
    return m_gantt;
}

CalendarViewController& MainWindowPages::calendar()
{
    if (!m_calendar)
        m_calendar = new CalendarViewController(m_services);
    return *m_calendar;
}

GanttViewController& MainWindowPages::gantt()
{
    if (!m_gantt)
        m_gantt = new GanttViewController(m_services);
    return *m_gantt;
}

ReportsViewController& MainWindowPages::reports()
{
    if (!m_reports)
        m_reports = new ReportsViewController(m_services);
    return *m_reports;
}

ProjectAnalyticsViewController& MainWindowPages::analytics()
{
    if (!m_analytics)
        m_analytics = new ProjectAnalyticsViewController(m_services);
    return *m_analytics;
}

// ---- What the pages ask of the window ----------------------------------------------------------------

QList<TODOList*> MainWindowPages::listedProjects() const
{
    return m_window.arrangedProjects();
}

Predicate MainWindowPages::userFilterPredicate() const
{
    return m_window.itemFilter().userFilterPredicate();
}

bool MainWindowPages::selectItem(TODOItem* item)
{
    return m_window.selectItem(item, false);
}

void MainWindowPages::selectItemWithServerID(qint64 serverID)
{
    m_window.selectItemWithServerID(serverID, true);
}

void MainWindowPages::selectProjectWithID(qint64 projectID)
{
    m_window.selectProjectWithID(projectID, true);
}

void MainWindowPages::bringToFront()
{
    if (m_window.services().showApplication)
        m_window.services().showApplication();
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
    QApplication::alert(&m_window);
}

void MainWindowPages::openProgramLink(const QUrl& url)
{
    m_links.openProgramLink(url);
}

bool MainWindowPages::openExternalURL(const QUrl& url)
{
    return m_links.openExternalURL(url);
}

void MainWindowPages::openItemFile(ItemFile* file)
{
    FileManager::shared().openFile(file);
}

// Uploads go to the item the detail panel shows, through its files panel.
void MainWindowPages::uploadFile()
{
    if (m_window.shownItem())
        m_window.itemPanel().uploadFile();
}

void MainWindowPages::uploadScreenshot()
{
    if (m_window.shownItem())
        m_window.itemPanel().uploadScreenshot();
}

void MainWindowPages::uploadFileURL(const QUrl& file)
{
    if (m_window.shownItem() && file.isLocalFile())
        m_window.itemPanel().uploadFileURL(file);
}

std::optional<QString> MainWindowPages::askSaveFile(const QString& proposedName, const QString& fileType)
{
    QFileDialog dialog(&m_window);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("%1 (*.%2)").arg(fileType.toUpper(), fileType));
    dialog.setDefaultSuffix(fileType);
    dialog.selectFile(proposedName + QLatin1Char('.') + fileType);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().constFirst();
}

// ---- The window's parts --------------------------------------------------------------------------------

CentreView* pageCentreView(MainWindowController& window, CentreSlot slot, const MainWindowPages::Links& links)
{
    MainWindowPages& pages = MainWindowPages::of(window, links);
    switch (slot) {
    case CentreSlot::GlobalCalendar: return new CalendarSlot(pages, true);
    case CentreSlot::ProjectCalendar: return new CalendarSlot(pages, false);
    case CentreSlot::GlobalGantt: return new GanttSlot(pages, true);
    case CentreSlot::ProjectGantt: return new GanttSlot(pages, false);
    case CentreSlot::Reports: return new ReportsSlot(pages);
    case CentreSlot::ProjectAnalytics: return new AnalyticsSlot(pages);
    case CentreSlot::Inbox:
    case CentreSlot::MasterList:
    case CentreSlot::ProjectQuadrants: break;
    }
    return nullptr;
}

void addPageCommands(MainWindowController& window, const MainWindowPages::Links& links)
{
    MainWindowPages& pages = MainWindowPages::of(window, links);
    // The View menu opens the server's reports page while the reports show: the window has shown
    // their view, which put their page in it.
    QMenu* view = window.viewMenu();
    view->addSeparator();
    QAction* open = addMenuCommand(view, QStringLiteral("Open Reports in Browser"), QStringLiteral("openReportsInBrowserAction"),
                                   &pages, [&pages] { pages.reports().openReportWebPage(); });
    open->setEnabled(false);
    QObject::connect(view, &QMenu::aboutToShow, open, [&window, open] { open->setEnabled(window.isShowingReports()); });
}

FeedPanel* pageFeedPanel(MainWindowController& window, const MainWindowPages::Links& links)
{
    return new FeedSlot(MainWindowPages::of(window, links));
}

ItemConversation* newItemConversation(MainWindowController& window, const MainWindowPages::Links& links)
{
    return new PageConversation(MainWindowPages::of(window, links));
}
