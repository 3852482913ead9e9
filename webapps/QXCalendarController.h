#pragma once

#include "platform/ObjectHandle.h"
#include "platform/Predicate.h"
#include "webapps/EmbeddedPageServices.h"
#include "webapps/EmbeddedPageView.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <memory>

class ObjectContext;
class PageBuildQueue;
class ScheduledTimer;
class TODOItem;
class TODOList;
class QWidget;
struct ObjectChanges;

// What the calendar page asks of the view that hosts it.
class QXCalendarControllerDelegate
{
public:
    virtual ~QXCalendarControllerDelegate() = default;
    // The calendar can be seen now.
    virtual bool isCalendarVisible() const = 0;
    virtual void enableProgressIndicator(bool on) = 0;
};

// Drives the calendar page: a month, week and day calendar of the items that have a due date. It
// loads the page, draws the shown projects' dated items, keeps the page current by pushing only the
// items that changed, applies the page's edits to the store, saves the calendar as a PDF file, and
// turns clicks on items and links into selections and link routing of the main window.
//
// A whole drawing is built off the main thread: the values are copied on the main thread, written
// as JSON by the page queue, and evaluated in the page on the main thread; a newer refresh drops the
// drawings not yet started, so the newest arrives last. Store changes reach the page only while the
// calendar can be seen; the next refresh draws what happened meanwhile.
class QXCalendarController : public QObject
{
    Q_OBJECT
public:
    // The page's view commands.
    enum class View { ProjectsMenu = 0, Prev = 1, Next = 2, Month = 3, Week = 4, Day = 5, Today = 6 };
    static QString viewName(View view);
    static constexpr int kReleaseSeconds = 600;

    explicit QXCalendarController(const EmbeddedPageServices& services, QObject* parent = nullptr);
    ~QXCalendarController() override;

    void setDelegate(QXCalendarControllerDelegate* delegate) { m_delegate = delegate; }
    // A new web view in the container, filling it; the page loads at once.
    void releaseAndCreateWebViewOnView(QWidget* container);
    EmbeddedPageView* webView() const { return m_webView; }

    // Loads the page anew; the load ends with a refresh.
    void restart();
    // Draws the shown projects' items anew (dropped while the page loads).
    void refresh();
    void setProjects(const QList<TODOList*>& projects);
    // The items drawn: those with a due date that pass the filter (a null one lets all through).
    void setItemsPredicate(const Predicate& filter);

    void updateItems(const QList<TODOItem*>& items);
    void deleteItems(const QList<TODOItem*>& items);
    void switchToView(View view);
    void createNewItemInQuadrant(int quadrant);
    // Asks the page to lay itself out for printing; it answers with "print".
    void print();

    // Hidden for 600 s, the page is loaded anew once (its memory goes back); shown, it stays.
    void triggerActionsWhenviewIsHidden(bool hidden);

    bool isLoading() const { return m_isLoading; }

private:
    // What the page shows, by object: the drawn projects, and each drawn item with the URI the page
    // knows it by and the project it is drawn in.
    struct Tracking
    {
        QSet<ObjectHandle<TODOList>> projects;
        QHash<ObjectHandle<TODOItem>, QString> items;
        QHash<ObjectHandle<TODOItem>, ObjectHandle<TODOList>> projectOf;
    };

    ObjectContext* context() const;
    void pageDidLoad(bool ok);
    void setProgress(bool on);
    bool isVisible() const;
    void scriptMessage(const QString& name, const QString& body);
    bool decideNavigation(const QUrl& url, WebNavigationType type);
    void selectItemOfPage();
    void inspectChanges(const ObjectChanges& changes);
    bool updateOrDeleteModifiedProjects(const QList<TODOList*>& projects);
    bool updateOrDeleteModifiedItems(const QList<TODOItem*>& items);
    void applyPageEdits(const QString& body);
    void sendAccountData();
    void printCalendar();
    void fireReleaseTimer();

    EmbeddedPageServices m_services;
    QXCalendarControllerDelegate* m_delegate = nullptr;
    QPointer<EmbeddedPageView> m_webView;
    PageBuildQueue* m_queue = nullptr;
    std::unique_ptr<ScheduledTimer> m_releaseTimer;
    QList<ObjectHandle<TODOList>> m_projects;
    Predicate m_itemsPredicate;
    Tracking m_tracking;
    bool m_isLoading = false;
    bool m_printing = false;
};
