#pragma once

#include "ui/main/MainWindowParts.h"
#include "ui/main/WindowPrintHost.h"
#include "webapps/EmbeddedPageServices.h"
#include "webapps/EmbeddedPageWindow.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class CalendarViewController;
class FeedPanel;
class GanttViewController;
class ItemConversation;
class MainWindowController;
class ProjectAnalyticsViewController;
class ReportsViewController;

// The embedded pages of the main window and what they ask of it. One per window, a child of it:
// it answers the pages for the window (the listed projects and the item filter, selections, links,
// uploads to the shown item, the save panel and printing) and makes the page controllers the
// window shows. A page's web engine starts only when its view is first shown, so a window whose
// pages stay closed costs no browser process. The calendar and the Gantt chart have one controller
// each, which moves between the view of all projects and the project's view as the window switches.
class MainWindowPages : public QObject, public EmbeddedPageWindow
{
    Q_OBJECT
public:
    // What the pages reach outside the window: the program's link routing and the desktop's
    // browser (the desktop's own unless a test gives others).
    struct Links
    {
        std::function<void(const QUrl& url)> openProgramLink;
        std::function<bool(const QUrl& url)> openExternalURL;
    };

    // The window's pages, made on first use with these links.
    static MainWindowPages& of(MainWindowController& window, const Links& links = {});
    ~MainWindowPages() override;

    const EmbeddedPageServices& services() const { return m_services; }
    MainWindowController& window() const { return m_window; }

    // The shared page controllers, made on first use.
    CalendarViewController& calendar();
    GanttViewController& gantt();
    ReportsViewController& reports();
    ProjectAnalyticsViewController& analytics();
    // Whether a controller was made yet (tests; a window whose pages stay closed makes none).
    bool hasCalendar() const;
    bool hasGantt() const;

    // EmbeddedPageWindow
    QList<TODOList*> listedProjects() const override;
    Predicate userFilterPredicate() const override;
    bool selectItem(TODOItem* item) override;
    void selectItemWithServerID(qint64 serverID) override;
    void selectProjectWithID(qint64 projectID) override;
    void bringToFront() override;
    void openProgramLink(const QUrl& url) override;
    bool openExternalURL(const QUrl& url) override;
    void openItemFile(ItemFile* file) override;
    void uploadFile() override;
    void uploadScreenshot() override;
    void uploadFileURL(const QUrl& file) override;
    std::optional<QString> askSaveFile(const QString& proposedName, const QString& fileType) override;
    PrintHost& printHost() override { return m_printHost; }

private:
    MainWindowPages(MainWindowController& window, const Links& links);

    MainWindowController& m_window;
    Links m_links;
    EmbeddedPageServices m_services;
    WindowPrintHost m_printHost;
    QPointer<CalendarViewController> m_calendar;
    QPointer<GanttViewController> m_gantt;
    QPointer<ReportsViewController> m_reports;
    QPointer<ProjectAnalyticsViewController> m_analytics;
};

// The window's centre view of an embedded page for the slot (the calendar, the Gantt chart and the
// analytics of a project, the calendar and the Gantt chart of all projects, the reports); none for
// the other slots.
CentreView* pageCentreView(MainWindowController& window, CentreSlot slot, const MainWindowPages::Links& links = {});
// The pages' commands in the window's menus (the View menu's command that opens the reports in the
// browser while they show), there from the window's start on although each page's view is made at
// its first use.
void addPageCommands(MainWindowController& window, const MainWindowPages::Links& links = {});
// The window's activity feed.
FeedPanel* pageFeedPanel(MainWindowController& window, const MainWindowPages::Links& links = {});
// An item conversation for the window's detail panel.
ItemConversation* newItemConversation(MainWindowController& window, const MainWindowPages::Links& links = {});
