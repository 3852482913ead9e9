#pragma once

#include "collaboration/MainWindowSelection.h"
#include "platform/FetchRequest.h"
#include "platform/ObjectHandle.h"
#include "sync/QXRestManagerDelegate.h"
#include "sync/UndoRegistrationSwitch.h"
#include "ui/main/ChoicesTableViewDelegate.h"
#include "ui/main/MainWindowParts.h"
#include "ui/main/MainWindowState.h"
#include "ui/main/NavigationTarget.h"
#include "ui/main/OnboardingContainer.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AccountManager;
class AlertPresenter;
struct Alert;
class ArrayController;
class AttentionNeededArrayController;
class ChoicesTableViewController;
class ContextEditMarking;
class ClickableTextField;
class DockTile;
class EncouragementTextField;
class ListTag;
class MainSplitView;
class MainWindowItemCommands;
class MyDocument;
class NavigationController;
class ObjectContext;
class PrintDialogController;
class QComboBox;
class QDialog;
class QLabel;
class QMenu;
class QProgressBar;
class QStackedLayout;
class QTabBar;
class QToolButton;
class PanelSegmentedControl;
class QXSearchField;
class QVariantAnimation;
class QXRestManager;
class ScheduledTimer;
class Scheduler;
class TODOItem;
class KeysTakenBySync;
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
// ...Panels.cpp (split view, panels and feeds), ...State.cpp (panel flags, counts, links),
// ...Views.cpp (the centre's views and the keyboard focus), ...Selection.cpp (finding and
// selecting projects and items, cloning) and ...Filters.cpp (the item filter and orders on the
// lists).
//
// It is the navigation history's target, the choices panel's delegate, what collaboration's
// windows and notifications show things through, and the window the welcome tutorial frames.
class MainWindowController : public QMainWindow,
                             public QXRestManagerDelegate,
                             public ChoicesTableViewDelegate,
                             public NavigationTarget,
                             public MainWindowSelection,
                             public MainWindowState,
                             public OnboardingContainer,
                             public UndoRegistrationSwitch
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
        // Brings the program's window forward, also from the status area (a link, a notification).
        std::function<void()> showApplication;
        // Opens a web page in the desktop's browser.
        std::function<void(const QUrl& url)> openUrl;
        // The attention-needed window.
        std::function<void()> showAttentionNeeded;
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

    // The switch the REST client's merge bracket uses from the window's start on: edit marking
    // follows undo registration.
    void enableUndoRegistration() override;
    void disableUndoRegistration() override;
    bool isMarkingEdits() const;
    // Undo and redo of the user's edits (merges register nothing, so they are never undone); the
    // text being typed or the page that has the keys goes first (see UndoTarget).
    void undo();
    void redo();
    // Re-sorts the lists after the updater loops merged; while an edit is under way they wait
    // for its end (catchUpAfterEditing).
    void projectUpdaterLooped();
    void itemUpdaterLooped();
    void catchUpAfterEditing();
    // Re-apply the order and filter to the lists' present contents: the item lists, the project
    // list, or both.
    void rearrangeProjectControllers();
    void rearrangeItemControllers();
    void rearrangeAllControllers();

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
    std::function<void(bool)> takeOnDidSync() { return std::exchange(m_onDidSync, {}); }
    // A full sync ends the editing in the window: the keys leave the widget that has them, so that
    // a field's last keystrokes are in the store before the sync reads it. The sync's end gives them
    // back to that widget or, when the sync removed the project its view showed, to the project
    // list, as after a deletion from elsewhere. The sheet of the sync keeps the window from taking
    // keys meanwhile; before it comes, a click or key of the person's in the window keeps the keys
    // where the person put them (KeysTakenBySync).
    void takeKeysForSync();
    void giveBackKeysTakenBySync();
    void redisplayLoginStatusButton();
    void updateIconBadge();
    // The reconnection banner (QXRestManagerDelegate).
    void qxRestManagerWillTryReconnecting(QXRestManager& manager, unsigned seconds) override;
    void qxRestManagerDidStartReconnection(QXRestManager& manager, unsigned attempts) override;
    void qxRestManagerDidSuccessReconnection(QXRestManager& manager) override;
    void qxRestManagerDidFailReconnection(QXRestManager& manager, unsigned attempts,
                                          const std::optional<SyncError>& error) override;
    bool isShowingSharedAlert() const;

    // ---- Panels, split view and feeds (MainWindowControllerPanels.cpp) ----

    // Widths a panel opens at.
    static constexpr int kOpenProjectsWidth = 176;
    static constexpr int kOpenDetailWidth = 250;
    static constexpr int kOpenFeedWidth = 225;
    // Feed modes.
    enum FeedMode { KeepFeedMode = -1, TeamFeed = 0, ProjectFeed = 1, FollowedItemsFeed = 2 };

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
    // Each opens its panel when it is collapsed and closes it otherwise, and keeps its real state.
    void toggleProjectsPanel();
    void toggleShowDetail();
    void toggleFeed();
    // Closes the feed panel when the stored flag says it is shown.
    void closeFeed();
    // Open the feed panel when needed and show the feed of everybody, of the selected project or
    // of the followed items.
    void showTeamFeed();
    void showProjectFeed();
    void showFollowedItemsFeed();
    // Fills the feed panel for the selected project; KeepFeedMode keeps the feed's mode.
    void showFeed(int mode);
    bool isPaneCollapsed(int paneIndex) const;
    double paneWidth(int paneIndex) const;
    void saveSplitWidths();
    void updateSplitViewState();
    void configViews();
    void setQuadrantRowHeight(double height);
    void updateAddMenus();
    MainSplitView* splitView() const { return m_splitView; }

    // ---- Panel flags, counts, links (MainWindowControllerState.cpp) ----

    bool isShowingProjects() const;
    void setShowingProjects(bool showing);
    bool isShowingDetail() const;
    void setShowingDetail(bool showing);
    bool isShowingFeed() const;
    void setShowingFeed(bool showing);
    bool isQXTeam() const { return m_isQXTeam; }

    int activeQuadrant() const override { return m_activeQuadrant; }
    // 0-3 makes that quadrant active (focus, detail panel); anything else clears the detail panel.
    void setActiveQuadrant(int quadrant);
    // Shown in place of the quadrants while the text is not empty (the project list fetching the
    // selected project's items, or telling why it could not).
    void setNoQuadrantsMessageLabel(const QString& text);
    QString fetchingMessage() const { return m_fetchingMessage; }
    void setIsShowingArchived(bool showing) { m_isShowingArchived = showing; }
    bool isShowingArchived() const override { return m_isShowingArchived; }

    struct OpenItemCounts
    {
        qint64 open = 0;
        qint32 overdue = 0;
    };
    // Open items (state 0) of the live projects, and of those the overdue ones (with collaboration
    // on and a user signed in, only theirs); the inbox does not count. One walk over the items.
    OpenItemCounts countOpenItems() const;
    qint64 totalNumberOfLists() const;
    // The line under the project list with the three counts above, drawn anew a moment after the
    // store changed.
    void updateProjectCounts();
    // Whether a link can be made: the object is on the server. Otherwise an alert says why and ends
    // with `retry`, what to try again ("Then try again." when empty).
    bool checkProjectIsLinkable(TODOList* project, const QString& retry = {});
    bool checkItemIsLinkable(TODOItem* item);
    bool shouldDownloadHelpList() const override;
    void setTutorialWindow(QWidget* window) { m_onboardingWindow = window; }
    QWidget* onboardingWindow() override { return this; }
    // Loads the invitations again and shows them next to `sender` (the invitations strip when none),
    // saying so when there are none only for a sender (the menu command).
    void checkForSharingRequests(QWidget* sender = nullptr);
    // The 60 s check: shows new invitations only, never an empty list.
    void checkForSharingRequestsForTimer();
    // The members of the selected project, again (after a reconnection).
    void reloadCollaboratorsForCurrentProject();
    PrintDialogController* getPrintDialogController();

    // ---- The centre's views and the keyboard focus (MainWindowControllerViews.cpp) ----

    qint64 viewType() const { return m_viewType; }
    void setViewType(qint64 type) { m_viewType = type; }
    qint64 totalViewType() const { return m_totalViewType; }
    void setTotalViewType(qint64 type) { m_totalViewType = type; }
    // Shows centre view 0-5 and then takes it as the view type; any other number is only taken.
    void showView(int viewType) override;
    // Shows the centre view of the current view type again (after the selected project changed).
    void updateView();
    // Each does nothing while its view is shown already.
    void showInbox();
    void showMasterList();
    void showReports();
    void showGlobalGantt();
    void showGlobalCalendar();
    // The selected project's view, in the project view mode last chosen.
    void showTotalView();
    void updateTotalViewType();
    // Shows project view mode 0-3 and then takes it as the mode; any other number is only taken.
    void showTotalViewType(int type);
    void showQuadrants();
    void showGantt();
    void showCalendar();
    void showAnalytics();
    bool isShowingInbox() const;
    bool isShowingMasterList() const;
    bool isShowingReports() const;
    bool isShowingGlobalGantt() const;
    bool isShowingGlobalCalendar() const;
    bool isShowingTotalView() const;
    bool isShowingQuadrants() const;
    bool isShowingGantt() const;
    bool isShowingCalendar() const;
    bool isShowingAnalytics() const;
    // No view of the choices list is chosen.
    bool projectsTableIsActive() const;
    // The keyboard focus into the centre's list, into a quadrant, onto the project list.
    void enableCenter() override;
    // Quadrant 0-3's table takes the focus and becomes the active quadrant, the other three lose
    // their selection, and the rows join its selection (or replace it), the first scrolled into view.
    void enableQuadrant(int quadrant, const QList<int>& rows, bool extendingSelection = true);
    void enableProjectView() override;
    // The choices list takes the focus, choosing `row` when it has no chosen row.
    void enableToolbarChoicesWithViewType(int row);
    // Gives the quadrant nine tenths of each dimension.
    void maximizeQuadrant(int quadrant);
    // The first quadrant with a selection shows its first selected row.
    void scrollSelectedRowToVisible();

    // ---- Projects and items: finding, selecting, cloning (MainWindowControllerSelection.cpp) ----

    QList<TODOList*> getAllProjects() const override;
    // A project's items but the deleted ones, by index, highest first.
    QList<TODOItem*> getAllTODOItemsForTODOList(TODOList* project) const;
    // The inbox's items, in the store's order.
    QList<TODOItem*> getAllTODOItemsInInbox() const;
    TODOList* getSelectedProject() const;
    // What the shared views and value transformers read of the window (MainWindowState).
    TODOList* selectedProject() const override { return getSelectedProject(); }
    bool isFiltering() const override;
    QList<TODOList*> arrangedProjects() const override;
    // Selects the project in the project list and, when asked, shows the project view; the row,
    // or ProjectListView::kNotFound.
    qint64 selectProject(TODOList* project) override { return selectProject(project, true); }
    qint64 selectProject(TODOList* project, bool showingTotalView);
    // Selects the project with that server id; one the store lacks is fetched from the sync server
    // with its items and selected when it arrives. True only when it was selected at once.
    void selectProjectWithID(qint64 projectID) override { selectProjectWithID(projectID, true); }
    bool selectProjectWithID(qint64 projectID, bool showingTotalView);
    void markProject(TODOList* project, int state);
    // A copy of the project made to be sent as new, with its items or without.
    TODOList* cloneList(TODOList* project, bool withItems);

    // Selects the item in its project's quadrant or in the inbox; with `allowingChangingFilters`,
    // clears the filters that hide it. None: clears the quadrants' selections.
    bool selectItem(TODOItem* item, bool allowingChangingFilters);
    bool selectItem(TODOItem* item) override { return selectItem(item, true); }
    // Selects the item with that server id, fetching it when the store lacks it; a refused fetch
    // opens its web page when asked to. True only when it was selected at once.
    bool selectItemWithServerID(qint64 serverID, bool openingWebURLIfNeeded);
    void selectItemWithServerID(qint64 serverID) override { selectItemWithServerID(serverID, true); }
    // The quadrant 0-3 whose list it is, or -1.
    int quadrantForController(const ArrayController* controller) const;
    // The item list of quadrant 0-3, and the active list (quadrant, inbox or master list).
    ArrayController* controllerForQuadrant(int quadrant) const;
    ArrayController* controllerForSelection() const;
    TODOItem* getSelectedItem() const;
    // Opens the menu of every collaborator at `sender`; clicks seen by several views open one.
    void showCollaborators(QWidget* sender);

    // What collaboration asks of the window (MainWindowSelection).
    void showAttentionNeeded() override;
    void downloadHelpList() override;
    void acceptSharingRequestWithIdentifier(qint64 identifier) override;
    TODOItem* shownItem() const override;

    // ---- Item filter and orders on the lists (MainWindowControllerFilters.cpp) ----

    QList<SortDescriptor> sortDescriptors() const;
    // Applies the filter to the quadrants and the inbox count, and has the other views follow it.
    void updateFilters();
    void updateSortDescriptor();
    // Each quadrant lists its open and completed items, without the user's filter.
    void changeFiltersToNormal();
    // Drops the user's filter from the quadrants at once, and clears the filter and the project
    // list's tag filter.
    void clearFilters();
    void resetAllFilters();
    void showUnfinishedItemsOnly();
    void showFinishedItemsOnly();
    // Opens the filter at the search field.
    void gotoFindField();
    // Pops up the sender's menu in the small menu font.
    void showProjectResetFilterQuick(QWidget* sender);
    void filterAnyTags(const QList<ListTag*>& tags);
    void updateProjectsSortDescriptor();
    // The inbox's items: those of no project, neither trashed nor deleted.
    static FetchRequest inboxFetchRequest();
    // Fetches the inbox from just after the window's first paint on, for its count.
    ArrayController& inboxArrayController() const { return *m_inboxArrayController; }

    // The window's parts, as handed in or their stand-ins.
    ProjectListView& projectList() const { return *m_projectList; }
    ChoicesTableViewController& choicesTableViewController() const { return *m_choices; }
    NavigationController& navigationController() const { return *m_navigation; }
    // The item editor, made at its first use (the first selected item it shows, or a command that
    // needs it): a window that starts with no item selected is drawn without it.
    ItemPanel& itemPanel();
    ProjectInspector& projectInspector() const { return *m_projectInspector; }
    FeedPanel& feedPanel() const { return *m_feed; }
    SharingRequestsPanel& sharingRequests() const { return *m_sharingRequests; }
    // The strip above the project list that shows while projects wait to be accepted.
    ClickableTextField& pendingRequestsStrip() const { return *m_sharedAlertView; }
    ItemFilter& itemFilter() const { return *m_itemFilter; }
    QuadrantsView& quadrantsView() const { return *m_quadrants; }
    // The view of a centre slot, made at its first use (its first show, or a command that needs it):
    // the start makes only the view it shows. None before the start.
    CentreView* centreView(CentreSlot slot);
    // The view of a centre slot if it has been made; a view made later reads what it shows then.
    CentreView* madeCentreView(CentreSlot slot) const { return m_centreViews[std::size_t(slot)]; }
    CalendarSync* calendarSync() const { return m_calendarSync; }
    QXSearchField* searchField() const { return m_searchField; }
    // The item commands (adding, completing, trashing, moving, copying and pasting items).
    MainWindowItemCommands& itemCommands() const { return *m_itemCommands; }

    // ---- Item commands of the menus (MainWindowControllerItems.cpp) ----

    // The Edit menu's Cut, Copy, Paste and Delete: a text field with the focus edits its text; a
    // quadrant table with the focus has its items copied, cut, pasted or trashed.
    void cut();
    void copy();
    void paste();
    void deleteSelection();
    // The Add Item command: an inbox item typed in place while the inbox shows; otherwise a new
    // item in the active quadrant: made by the page while the project's calendar or Gantt chart
    // shows, typed in place in the quadrant's table while the quadrants show.
    void addTODOItem();
    // The add shortcuts of each quadrant, whichever quadrant is active; the project's calendar and
    // Gantt chart make the item on their page.
    void addTODOItemUsingShortcutsToQuadrant(int quadrant);
    // The Add Screenshot command: a screen capture becomes an item of the inbox or of the active
    // quadrant (a team feature, as the picture is uploaded).
    void addScreenshot();
    // The Add Files command: each file the user chooses becomes an item of the inbox or of the
    // active quadrant.
    void addFile();
    // The same for a given quadrant, whichever quadrant is active.
    void addFileToQuadrant(int quadrant);
    void addScreenshotToQuadrant(int quadrant);
    // The comment input of the shown item's conversation takes the keyboard focus.
    void gotoCommentInput();
    // Opens the title of the active quadrant's selected item for typing; nothing outside the
    // quadrants or without a selected item.
    void editSelectedRow();
    // Prints the reports or a calendar when one of them shows; false for the other views, whose
    // printouts are the print commands' own.
    bool printShownPage();

    // ---- Calendar sync settings (MainWindowControllerCalendar.cpp) ----

    // Asks for access to the desktop's calendars, then shows the calendar sync settings of the
    // project (none: the inbox) as a sheet. Where calendar sync is unavailable an alert says why.
    void iCalSettingsWithProject(TODOList* project);
    // The sheet that holds the settings; none while calendar sync is unavailable.
    QDialog* calendarSettingsWindow() const { return m_calendarSettingsWindow; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindowController(const Services& services, const MainWindowParts& parts);

    // MainWindowController.cpp
    void buildLayout();
    void buildMenus();
    void makeParts();
    void makeItemPanel();
    // The team's commands and panel button show only while the server offers collaboration.
    void updateTeamCommands();
    void restoreWindowGeometry();
    // MainWindowControllerItems.cpp
    void buildItemMenus();
    bool quadrantsHaveFocus() const;
    // A command that opens a field of this window for typing takes the keyboard to it, also when it
    // was chosen while another window of the program had the keyboard (the tutorial beside it).
    void takeKeyboardForTyping();
    void saveWindowGeometry();
    // MainWindowControllerStartup.cpp
    // The inbox's items fetched for the count beside "Inbox" in the choices and on the panel switcher.
    void fetchInboxCount();
    void addMyProjectIfFirstStart();
    void observeRestClient();
    void observeUpdaterLoops();
    // MainWindowControllerEditMarking.cpp
    void rearrangeIfNeeded(const ObjectChanges& changes);
    // MainWindowControllerViews.cpp
    void buildTotalView();
    bool isShowingSlot(CentreSlot slot) const;
    void showGlobalView(CentreSlot slot);
    void showProjectSubView(CentreSlot slot);
    void representController(ArrayController* controller);
    // MainWindowControllerSelection.cpp
    qint64 selectProjectLettingItemFilterGo(TODOList* project, bool showingTotalView);
    // A project the window showed that is gone: deleted, marked in a state other than 0, or removed
    // from the store outright (a merge leaves no object to mark).
    static bool hasGone(const ObjectHandle<TODOList>& project);
    bool selectItemInQuadrant(TODOItem* item);
    void runItemFetchedSelection(const ObjectHandle<TODOItem>& item, const Alert& notFound);
    // MainWindowControllerStatus.cpp
    // The common end of a full sync that failed or was cancelled: the reason goes into the crash
    // breadcrumbs, the user is signed out and the window uncovered. Returns the wait for the sync's
    // end, taken so that it runs once.
    std::function<void(bool)> endUnfinishedSync(const QString& reason);
    void showReconnectionBanner();
    void hideReconnectionBanner();
    void layoutMainView();
    void animateBanner(double from, double to, bool removeWhenDone);
    void updateSharedAlert();
    void projectSelectionChanged();
    void giveProjectListTheKeysOfDeletedProject();
    // The start has chosen its project: the quadrants show it.
    void showStartProject();
    // MainWindowControllerCalendar.cpp
    void makeCalendarSettingsWindow();
    // MainWindowControllerPanels.cpp
    void setPaneWidths(int projects, int detail, int feed);
    void showDetailViewForSelection();
    void showOpenProjectsButton();
    void hideOpenProjectsButton();
    void animateOpenProjectsButton(double to, bool removeWhenDone);

    Services m_services;
    MainWindowParts m_parts;

    // Layout.
    QWidget* m_contentView = nullptr;
    MainSplitView* m_splitView = nullptr;
    QWidget* m_projectsView = nullptr;
    ClickableTextField* m_sharedAlertView = nullptr;
    PanelSegmentedControl* m_panelSwitcher = nullptr;
    QList<QAction*> m_teamActions;
    QWidget* m_mainView = nullptr;          // the centre pane: the container and the banner
    QWidget* m_mainContainerView = nullptr; // the centre area
    QStackedLayout* m_centreLayout = nullptr; // the global views, then the project view
    QWidget* m_totalView = nullptr;           // the project view: its modes and their views
    QTabBar* m_totalViewSegmentedControl = nullptr;
    QToolButton* m_addItemPopUpButton = nullptr;
    QWidget* m_totalContainerView = nullptr;
    QStackedLayout* m_totalContainerLayout = nullptr;
    QToolButton* m_openProjectsButton = nullptr;
    QPointer<QVariantAnimation> m_openProjectsAnimation;
    double m_openProjectsOffset = 0; // how far the open-projects button has come in
    bool m_openProjectsButtonShown = false;
    QXSearchField* m_searchField = nullptr;
    QToolButton* m_backButton = nullptr;
    QToolButton* m_forwardButton = nullptr;
    QWidget* m_detailView = nullptr;
    QStackedLayout* m_detailLayout = nullptr;
    QWidget* m_feedView = nullptr;
    QWidget* m_statusView = nullptr;
    QLabel* m_statusBar = nullptr;
    QLabel* m_projectCounts = nullptr;
    QLabel* m_noQuadrantsMessage = nullptr;
    QWidget* m_filterControls = nullptr;
    QComboBox* m_sortPopUp = nullptr;
    QComboBox* m_itemFilterPopUp = nullptr;
    QComboBox* m_timeFilterPopUp = nullptr;
    QComboBox* m_delegatedToPopUp = nullptr;
    QToolButton* m_loginStatusButton = nullptr;
    QWidget* m_grayOverlay = nullptr;
    QProgressBar* m_middleProgressIndicator = nullptr;
    QLabel* m_middleSyncingBackgroundImage = nullptr;
    EncouragementTextField* m_middleTextField = nullptr;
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
    QMenu* m_itemMenu = nullptr;
    QAction* m_undoAction = nullptr;
    QAction* m_redoAction = nullptr;
    QAction* m_addItemMenu = nullptr;
    QAction* m_addFileMenu = nullptr;
    QAction* m_addScreenshotMenu = nullptr;

    // Parts.
    ProjectListView* m_projectList = nullptr;
    ChoicesTableViewController* m_choices = nullptr;
    NavigationController* m_navigation = nullptr;
    ItemPanel* m_itemPanel = nullptr;
    ProjectInspector* m_projectInspector = nullptr;
    FeedPanel* m_feed = nullptr;
    SharingRequestsPanel* m_sharingRequests = nullptr;
    ItemFilter* m_itemFilter = nullptr;
    QuadrantsView* m_quadrants = nullptr;
    MainWindowItemCommands* m_itemCommands = nullptr;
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
    // The start selects the project list's first row on its way to the last project: the quadrants
    // are handed only the project the start ends on, so that no other project is arranged.
    bool m_choosingStartProject = false;
    bool m_countedAfterFirstPaint = false;
    QString m_fetchingMessage;
    std::function<void(bool)> m_onDidSync;
    int m_syncFailureCount = 0;
    ObjectHandle<TODOList> m_lastSeenProject; // the project whose view the selection last showed
    KeysTakenBySync* m_keysTakenBySync = nullptr;
    bool m_collaboratorsMenuPending = false;
    std::unique_ptr<ScheduledTimer> m_clearStatusTimer;
    std::unique_ptr<ScheduledTimer> m_projectCountsTimer;
    std::unique_ptr<ScheduledTimer> m_sharingRequestsTimer;
    std::unique_ptr<ScheduledTimer> m_helpListTimer;
    QMetaObject::Connection m_statusMessageWatch;
    QMetaObject::Connection m_onlineWatch;
    QMetaObject::Connection m_editingHoldWatch;
    // Merges or edits arrived while an edit held the lists still: they re-sort when it ends.
    bool m_itemListsBehind = false;
    bool m_projectListsBehind = false;

    // Split view: minimum widths by pane and panes by priority (0 is served first).
    QHash<int, double> m_lengthsByViewIndex;
    QHash<int, int> m_viewIndicesByPriority;
    bool m_applyingLayout = false;
};
