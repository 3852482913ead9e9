#pragma once

#include "platform/FetchRequest.h"
#include "ui/main/MainWindowParts.h"
#include "sync/QXRestManagerDelegate.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class AccountManager;
class AlertPresenter;
class ArrayController;
class AttentionNeededArrayController;
class ContextEditMarking;
class DockTile;
class ListTag;
class MainSplitView;
class MyDocument;
class ObjectContext;
class PrintDialogController;
class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedLayout;
class QToolButton;
class QVariantAnimation;
class QXRestManager;
class ScheduledTimer;
class Scheduler;
class TODOItem;
class TODOList;
class UserDefaults;
struct ObjectChanges;

// The program's one main window: the project panel, the centre, the detail panel and the feed
// panel side by side in a split view, the status view below them, a grey overlay for long work and
// a banner while the connection to the sync server is lost. It turns the user's changes of the
// store into edits for the sync engine (edit marking on exactly while undo registration is on),
// reports what the sync engine does, and keeps its layout, view and project across restarts.
//
// The window's parts that live in higher folders come in through MainWindowParts; until a part is
// handed in, a stand-in takes its place. Its implementation is split by concern:
// MainWindowController.cpp (creation, menus, parts, window geometry), ...Startup.cpp (the start
// sequence, the last view and project, teardown), ...EditMarking.cpp (undo registration, edit
// marking, re-sorting), ...Status.cpp (status text, overlay, banner, sync outcomes, badge),
// ...Panels.cpp (split view and panels) and ...State.cpp (selection, views, counts, links).
class MainWindowController : public QMainWindow, public QXRestManagerDelegate
{
    Q_OBJECT
public:
    // What the window works with. The program passes its shared instances; tests their own.
    struct Services
    {
        MyDocument* document = nullptr;
        QXRestManager* rest = nullptr;
        AccountManager* account = nullptr;
        UserDefaults* defaults = nullptr;
        AlertPresenter* alerts = nullptr;
        Scheduler* scheduler = nullptr;
        // The attention-needed list whose count is the badge; none without collaboration.
        AttentionNeededArrayController* attentionNeeded = nullptr;
        DockTile* dockTile = nullptr;
        // Whether team features may be shown ("CollaborationCap").
        std::function<bool()> hasCollaboration;
        // The program is on its way out: the window may close, texts are not cleared.
        std::function<bool()> terminating;
        // The quit command: terminate, keep running in the status area, or ask.
        std::function<void()> askTerminate;
        // A link that arrived before the window started; opening it replaces the restored state.
        std::function<bool()> hasPendingLink;
        std::function<void()> openPendingLink;
        // Signs out of the account record after a failed full sync, and resets the local data.
        std::function<void()> resetDataModelAndForceRestart;
        // The help-project offer, every 20 s after a successful full sync until it has asked.
        std::function<bool()> askFirstDownloadHelpList; // true once it has asked (now or before)
        // The welcome tutorial, opened after a full sync when the user wants it at start.
        std::function<void()> runBasicTutorialIfFirstTime;
        QString supportEmail = QStringLiteral("support@quexel.app");
    };

    // User defaults of the window.
    static const QString kViewSelected;               // "kViewSelected"
    static const QString kTotalViewSelected;          // "kTotalViewSelected"
    static const QString kAddedMyProject;             // "kAddedMyProject"
    static const QString kShowingProjects;            // "kShowingProjects"
    static const QString kShowingDetail;              // "kShowingDetail"
    static const QString kShowingFeed;                // "kShowingFeed"
    static const QString kHidingAvatarsInItems;       // "kHidingAvatarsInItems"
    static const QString kHidingItemIcons;            // "kHidingItemIcons"
    static const QString kLastSelectedProjectObjectURI; // "_lastSelectedProjectObjectURI"
    static const QString kPercentagesViewsOfSplitViews; // "kPercentagesViewsOfSplitViews"
    static const QString kMainWindowGeometry;         // "MainWindowGeometry"

    // Centre views (`viewType`) and project view modes (`totalViewType`).
    enum ViewType { InboxView = 0, MasterListView = 1, ReportsView = 2, GlobalGanttView = 3, GlobalCalendarView = 4, ProjectView = 5 };
    enum TotalViewType { QuadrantsMode = 0, GanttMode = 1, CalendarMode = 2, AnalyticsMode = 3 };
    // The split view's panes, left to right.
    enum Pane { ProjectsPane = 0, CentrePane = 1, DetailPane = 2, FeedPane = 3 };
    static constexpr int kPaneCount = 4;
    static constexpr int kStatusClearSeconds = 15;
    static constexpr int kSharingRequestsCheckSeconds = 60;

    static MainWindowController* sharedInstance();
    // Makes the one main window and runs its start (windowDidLoad). Main thread, once the store is open.
    static MainWindowController* create(const Services& services, const MainWindowParts& parts = {});
    ~MainWindowController() override;

    const Services& services() const { return m_services; }
    MyDocument* myDocument() const { return m_services.document; }
    ObjectContext* managedObjectContext() const;

    // ---- Start-up and shutdown (MainWindowControllerStartup.cpp) ----

    void windowDidLoad();
    // Shows the last centre view and, in the project view, selects the last project.
    void loadInitialConfiguration();
    // Keeps the selected project (and the project tag filter) for the next start.
    void saveInitialConfiguration();
    // Stops the timers and observations (at quit and at a reset); runs once.
    void stopObserving();
    // The window is closing or the program quitting: keeps its frame and the last view and project.
    void windowWillClose();

    // ---- Menus: the shell adds its commands ----

    // The application menu ("Quexel"), the Edit, View and Account menus.
    QMenu* applicationMenu() const { return m_applicationMenu; }
    QMenu* editMenu() const { return m_editMenu; }
    QMenu* viewMenu() const { return m_viewMenu; }
    QMenu* accountMenu() const { return m_accountMenu; }
    // Puts a widget at the right end of the status view (a button the shell offers).
    void addStatusViewWidget(QWidget* widget);

    // ---- Edit marking (MainWindowControllerEditMarking.cpp) ----

    // The switch the merge bracket and cut use: edit marking follows undo registration.
    void enableUndoRegistration();
    void disableUndoRegistration();
    bool isMarkingEdits() const;
    // Undo and redo of the user's edits (merges register nothing, so they are never undone).
    void undo();
    void redo();
    // Re-sorts the lists after the updater loops merged, unless an edit is under way.
    void projectUpdaterLooped();
    void itemUpdaterLooped();
    void rearrangeProjectControllers();
    void rearrangeItemControllers();

    // ---- Status text, overlay, banner, sync outcomes (MainWindowControllerStatus.cpp) ----

    // Shows the text for 15 s after the last message; dropped while the window is not visible.
    void setStatusBarMessage(const QString& message);
    void clearStatusBarMessage();
    QString statusBarMessage() const;
    void showGrayOverlayNoSyncing();
    void showGrayOverlayWithCustomMessage(const QString& message, bool withProgressIndicator);
    void showGrayOverlay();
    void hideGrayOverlay();
    bool isShowingGrayOverlay() const;
    void syncSucceededWithMessage(const QString& message);
    void syncFailedWithError(const QString& error);
    void syncCancelledWithMessage(const QString& message);
    // Runs `completion` once after the next full sync: true after success, false otherwise.
    void setOnDidSync(std::function<void(bool)> completion) { m_onDidSync = std::move(completion); }
    bool hasOnDidSync() const { return bool(m_onDidSync); }
    void redisplayLoginStatusButton();
    void updateIconBadge();
    // The reconnection banner (QXRestManagerDelegate).
    void qxRestManagerWillTryReconnecting(QXRestManager& manager, unsigned seconds) override;
    void qxRestManagerDidStartReconnection(QXRestManager& manager, unsigned attempts) override;
    void qxRestManagerDidSuccessReconnection(QXRestManager& manager) override;
    void qxRestManagerDidFailReconnection(QXRestManager& manager, unsigned attempts,
                                          const std::optional<SyncError>& error) override;
    bool isShowingReconnectionBanner() const;
    QString reconnectionBannerText() const;
    bool isShowingSharedAlert() const;

    // ---- Panels and split view (MainWindowControllerPanels.cpp) ----

    // How a change of the split view's width is shared out: growth goes to the first shown pane
    // in priority order; shrinking takes each shown pane in that order down to its minimum. Returns
    // the new widths and sets `unabsorbed` to what no pane could take.
    static QList<double> shareOutWidth(const QList<double>& widths, const QList<bool>& collapsed,
                                       const QList<double>& minimums, const QList<int>& panesByPriority,
                                       double delta, double* unabsorbed);
    void setMinimumLength(double width, int paneIndex);
    void setPriority(int priority, int paneIndex);
    void configurePanelsButton();
    // Widens the window when the panes open after toggling `paneIndex` need more room.
    void adjustWindowSizeTogglingViewWithIndex(int paneIndex);
    void adjustWindowSizeMainView();
    void toggleProjectsPanel();
    void toggleShowDetail();
    void toggleFeed();
    bool isPaneCollapsed(int paneIndex) const;
    double paneWidth(int paneIndex) const;
    // Right edge of the last shown pane at or left of the index; 0 when there is none.
    double positionOfDividerAtIndex(int index) const;
    void saveSplitWidths();
    void updateSplitViewState();
    void configViews();
    void setQuadrantRowHeight(double height);
    void updateAddMenus();
    MainSplitView* splitView() const { return m_splitView; }

    // ---- Selection, views, counts and links (MainWindowControllerState.cpp) ----

    bool isShowingProjects() const;
    void setShowingProjects(bool showing);
    bool isShowingDetail() const;
    void setShowingDetail(bool showing);
    bool isShowingFeed() const;
    void setShowingFeed(bool showing);
    bool isHidingAvatarsInItems() const;
    bool isHidingItemIcons() const;
    bool isFullScreen() const;
    bool isQXTeam() const { return m_isQXTeam; }

    int activeQuadrant() const { return m_activeQuadrant; }
    // 0-3 makes that quadrant active (focus, detail panel); anything else clears the detail panel.
    void setActiveQuadrant(int quadrant);
    qint64 viewType() const { return m_viewType; }
    void setViewType(qint64 type) { m_viewType = type; }
    qint64 totalViewType() const { return m_totalViewType; }
    void setTotalViewType(qint64 type) { m_totalViewType = type; }
    // Switches the centre to view 0-5 and keeps the choice for the next start.
    void showView(int viewType);
    // Shows the centre view of the current view type again (after the selected project changed).
    void updateView();
    bool isShowingTotalView() const { return m_viewType == ProjectView; }
    bool isShowingInbox() const { return m_viewType == InboxView; }
    bool isShowingMasterList() const { return m_viewType == MasterListView; }
    CentreSlot shownCentreSlot() const;

    TODOList* getSelectedProject() const;
    // Selects the project in the project list and, when asked, shows the project view; the row,
    // or ProjectListView::kNotFound.
    qint64 selectProject(TODOList* project, bool showingTotalView = true);
    QList<TODOList*> getAllProjects() const;
    // The item list of quadrant 0-3, and the active list (quadrant, inbox or master list).
    ArrayController* controllerForQuadrant(int quadrant) const;
    ArrayController* controllerForSelection() const;
    ArrayController& inboxArrayController() const { return *m_inboxArrayController; }
    QList<SortDescriptor> sortDescriptors() const;
    void updateFilters();
    void updateSortDescriptor();
    void filterAnyTags(const QList<ListTag*>& tags);
    void updateProjectsSortDescriptor();
    void setNoQuadrantsMessageLabel(const QString& text) { m_fetchingMessage = text; }
    QString fetchingMessage() const { return m_fetchingMessage; }
    void setIsShowingArchived(bool showing) { m_isShowingArchived = showing; }
    bool isShowingArchived() const { return m_isShowingArchived; }

    // Open items (state 0) of the live projects; the inbox does not count.
    qint64 totalNumberOfItems() const;
    qint64 totalNumberOfLists() const;
    qint32 countOverdueItems() const;
    // Open overdue items of the project; with collaboration on and a user signed in, only theirs.
    qint32 countOverdueItemsInProject(TODOList* project) const;
    // Whether a link can be made: the object is on the server. Otherwise an alert says why.
    bool checkProjectIsLinkable(TODOList* project);
    bool checkItemIsLinkable(TODOItem* item);
    bool shouldDownloadHelpList() const;
    void setTutorialWindow(QWidget* window) { m_onboardingWindow = window; }
    // Shows new invitations only (the 60 s check).
    void checkForSharingRequests();
    PrintDialogController* getPrintDialogController();

    // The window's parts, as handed in or their stand-ins.
    ProjectListView& projectList() const { return *m_projectList; }
    ChoicesPanel& choicesPanel() const { return *m_choices; }
    ItemPanel& itemPanel() const { return *m_itemPanel; }
    ProjectInspector& projectInspector() const { return *m_projectInspector; }
    FeedPanel& feedPanel() const { return *m_feed; }
    SharingRequestsPanel& sharingRequests() const { return *m_sharingRequests; }
    ItemFilter& itemFilter() const { return *m_itemFilter; }
    QuadrantsView& quadrantsView() const { return *m_quadrants; }
    CentreView* centreView(CentreSlot slot) const { return m_centreViews[std::size_t(slot)]; }
    CalendarSync* calendarSync() const { return m_calendarSync; }

    // ---- Calendar sync settings (MainWindowControllerCalendar.cpp) ----

    // Asks for access to the desktop's calendars, then shows the calendar sync settings of the
    // project (none: the inbox) as a sheet. Where calendar sync is unavailable an alert says why.
    void iCalSettingsWithProject(TODOList* project);
    // The sheet that holds the settings; none while calendar sync is unavailable.
    QDialog* calendarSettingsWindow() const { return m_calendarSettingsWindow; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindowController(const Services& services, const MainWindowParts& parts);

    // MainWindowController.cpp
    void buildLayout();
    void buildMenus();
    void makeParts();
    void restoreWindowGeometry();
    void saveWindowGeometry();
    // MainWindowControllerStartup.cpp
    void addMyProjectIfFirstStart();
    void observeRestClient();
    void observeUpdaterLoops();
    // MainWindowControllerEditMarking.cpp
    void rearrangeIfNeeded(const ObjectChanges& changes);
    // MainWindowControllerStatus.cpp
    void showReconnectionBanner();
    void hideReconnectionBanner();
    void layoutMainView();
    void animateBanner(double from, double to, bool removeWhenDone);
    void updateSharedAlert();
    void projectSelectionChanged();
    // MainWindowControllerCalendar.cpp
    void makeCalendarSettingsWindow();
    // MainWindowControllerPanels.cpp
    void setPaneShown(int paneIndex, bool shown);
    void showDetailViewForSelection();

    Services m_services;
    MainWindowParts m_parts;

    // Layout.
    QWidget* m_contentView = nullptr;
    MainSplitView* m_splitView = nullptr;
    QWidget* m_projectsView = nullptr;
    QWidget* m_sharedAlertView = nullptr;
    QWidget* m_mainView = nullptr;          // the centre pane: the container and the banner
    QWidget* m_mainContainerView = nullptr; // the centre area
    QStackedLayout* m_centreLayout = nullptr;
    QWidget* m_detailView = nullptr;
    QStackedLayout* m_detailLayout = nullptr;
    QWidget* m_feedView = nullptr;
    QWidget* m_statusView = nullptr;
    QLabel* m_statusBar = nullptr;
    QWidget* m_filterControls = nullptr;
    QComboBox* m_sortPopUp = nullptr;
    QComboBox* m_itemFilterPopUp = nullptr;
    QComboBox* m_timeFilterPopUp = nullptr;
    QComboBox* m_delegatedToPopUp = nullptr;
    QToolButton* m_loginStatusButton = nullptr;
    QWidget* m_grayOverlay = nullptr;
    QProgressBar* m_middleProgressIndicator = nullptr;
    QLabel* m_middleSyncingBackgroundImage = nullptr;
    QLabel* m_middleTextField = nullptr;
    QWidget* m_bannerContainerView = nullptr;
    QLabel* m_bannerTextField = nullptr;
    QPointer<QVariantAnimation> m_bannerAnimation;
    double m_bannerOffset = 0; // how far the banner has come down, 0 to its height
    bool m_bannerInTree = false;

    // Menus.
    QMenu* m_applicationMenu = nullptr;
    QMenu* m_editMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_accountMenu = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QAction* m_addItemMenu = nullptr;
    QAction* m_addFileMenu = nullptr;
    QAction* m_addScreenshotMenu = nullptr;

    // Parts.
    ProjectListView* m_projectList = nullptr;
    ChoicesPanel* m_choices = nullptr;
    ItemPanel* m_itemPanel = nullptr;
    ProjectInspector* m_projectInspector = nullptr;
    FeedPanel* m_feed = nullptr;
    SharingRequestsPanel* m_sharingRequests = nullptr;
    ItemFilter* m_itemFilter = nullptr;
    QuadrantsView* m_quadrants = nullptr;
    std::array<CentreView*, kCentreSlotCount> m_centreViews{};
    CalendarSync* m_calendarSync = nullptr;
    QDialog* m_calendarSettingsWindow = nullptr;
    ArrayController* m_inboxArrayController = nullptr;
    ArrayController* m_representedController = nullptr;
    PrintDialogController* m_printDialogController = nullptr;
    QPointer<QWidget> m_onboardingWindow;

    // Edit marking.
    ContextEditMarking* m_editMarking = nullptr;

    // State.
    int m_activeQuadrant = 0;
    qint64 m_viewType = ProjectView;
    qint64 m_totalViewType = QuadrantsMode;
    bool m_isQXTeam = false;
    bool m_isShowingArchived = false;
    bool m_observersRemoved = false;
    bool m_started = false;
    QString m_fetchingMessage;
    std::function<void(bool)> m_onDidSync;
    int m_syncFailureCount = 0;
    std::unique_ptr<ScheduledTimer> m_clearStatusTimer;
    std::unique_ptr<ScheduledTimer> m_sharingRequestsTimer;
    std::unique_ptr<ScheduledTimer> m_helpListTimer;
    QMetaObject::Connection m_statusMessageWatch;
    QMetaObject::Connection m_onlineWatch;

    // Split view: minimum widths by pane and panes by priority (0 is served first).
    QHash<int, double> m_lengthsByViewIndex;
    QHash<int, int> m_viewIndicesByPriority;
    bool m_applyingLayout = false;
};
