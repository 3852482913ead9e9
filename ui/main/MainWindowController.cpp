/*
 * Builds the program's one main window from parts handed in as factories and arranges them as a
 * toolbar, a split view of four panes, a status bar and menus. create() constructs the window,
 * which makes the parts, then the layout, then the menus, each step using objects of the one
 * before; windowDidLoad() follows once the window can be found through sharedInstance(). The item
 * panel and the centre's views besides the quadrants wait for their first use, with empty widgets
 * holding the places of those views. Children that lie over others outside a layout are sized by
 * the event filter. An accepted close saves the window's state and deletes the window, whose
 * destructor then unhooks it from services that may live on.
 */
#include "ui/main/MainWindowController.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "platform/ObjectContext.h"
#include "platform/ScheduledTimer.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/MenuBarEscape.h"
#include "sync/QXRestManager.h"
#include "collaboration/AttentionNeededArrayController.h"
#include "collaboration/CapManager.h"
#include "ui/main/AccessibleControls.h"
#include "ui/main/AttentionNeededCounterSegmentedCell.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/ClickableTextField.h"
#include "ui/main/ElidingLabel.h"
#include "ui/main/EncouragementTextField.h"
#include "ui/main/FeedPanel.h"
#include "ui/main/GrayedOutPopUpButton.h"
#include "ui/main/PanelSegmentedControl.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/KeysTakenBySync.h"
#include "ui/main/WrappingLabel.h"
#include "ui/main/MainSplitView.h"
#include "ui/main/MainWindowItemCommands.h"
#include "ui/main/ManualSortingSuggestion.h"
#include "ui/main/ProjectInspector.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/NavigationController.h"
#include "ui/main/QXSearchField.h"
#include "ui/main/QuadrantsView.h"
#include "ui/main/SharingRequestsPanel.h"
#include "ui/main/UndoTarget.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QStackedLayout>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A QPointer turns null by itself when the window is deleted, as it is after an accepted close, so
// sharedInstance() then returns null instead of a dangling pointer and create() can make a new
// window.
QPointer<MainWindowController> g_mainWindow;

constexpr QSize kDefaultWindowSize(1200, 760);
// Below this height the view list, the project list's controls and the item panel's fields no
// longer fit one above the other.
constexpr int kMinimumWindowHeight = 560;

// Takes a part of the window; the program always hands each in.
template <class Part, class Factory>
Part* makeRequiredPart(const Factory& factory, MainWindowController& window, const char* name)
{
    // A factory that was not set and one that returns null are treated alike: qFatal() ends the
    // program and names the part, so the callers use the result without a null check.
    Part* part = factory ? factory(window) : nullptr;
    if (!part)
        qFatal("The main window was made without its %s", name);
    // The window becomes the part's parent and so deletes it; the part must not be deleted by
    // whoever supplied the factory.
    part->setParent(&window);
    return part;
}

// The status bar's light grey ground inside a grey line, drawn here rather than by a style sheet:
// a style sheet would put every control of the bar under the style sheet engine, which costs each
// of them at every polish, size hint and paint. The line takes a pixel of each side, as a border
// would.
class StatusBarFrame : public QFrame
{
public:
    StatusBarFrame() { setContentsMargins(1, 1, 1, 1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(236, 236, 236));
        painter.setPen(QColor(204, 204, 204));
        // A one-pixel pen draws the right and bottom edges one pixel beyond the rectangle's size,
        // so the rectangle is made one smaller each way. In a bar of 800 by 30 pixels the line
        // then runs through columns 0 to 799 and rows 0 to 29; without the adjustment the right
        // and bottom edges would be cut off.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// Gives the parent a layout without margins in which the child takes the whole area, and returns
// the parent so that the call can be nested. The parent must not have a layout yet. A null child
// is accepted and leaves the parent empty.
QWidget* filling(QWidget* parent, QWidget* child, const QString& objectName)
{
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
    parent->setObjectName(objectName);
    return parent;
}

} // namespace

const QString MainWindowController::kViewSelected = QStringLiteral("kViewSelected");
const QString MainWindowController::kTotalViewSelected = QStringLiteral("kTotalViewSelected");
const QString MainWindowController::kAddedMyProject = QStringLiteral("kAddedMyProject");
const QString MainWindowController::kShowingProjects = QStringLiteral("kShowingProjects");
const QString MainWindowController::kShowingDetail = QStringLiteral("kShowingDetail");
const QString MainWindowController::kShowingFeed = QStringLiteral("kShowingFeed");
const QString MainWindowController::kHidingAvatarsInItems = QStringLiteral("kHidingAvatarsInItems");
const QString MainWindowController::kLastSelectedProjectObjectURI = QStringLiteral("_lastSelectedProjectObjectURI");
const QString MainWindowController::kPercentagesViewsOfSplitViews = QStringLiteral("kPercentagesViewsOfSplitViews");
// saveWindowGeometry() writes under this key and restoreWindowGeometry() reads it. With a changed
// text a frame saved earlier is no longer found, and the window opens at the default size.
const QString MainWindowController::kMainWindowGeometry = QStringLiteral("MainWindowGeometry");

MainWindowController* MainWindowController::sharedInstance()
{
    // Null before create() has constructed the window, which includes the time its parts are being
    // made, and again after the window is deleted.
    return g_mainWindow;
}

// Only the first call uses its arguments. While the window exists, later calls return it and
// ignore the services and parts they are given.
MainWindowController* MainWindowController::create(const Services& services, const MainWindowParts& parts)
{
    if (!g_mainWindow) {
        // The pointer is set before windowDidLoad() runs, so code reached from there already finds
        // the window through sharedInstance(). Loading from within the constructor would still see
        // null.
        g_mainWindow = new MainWindowController(services, parts);
        g_mainWindow->windowDidLoad();
    }
    return g_mainWindow;
}

MainWindowController::MainWindowController(const Services& services, const MainWindowParts& parts)
    : m_services(services), m_parts(parts)
{
    // These six services are required, and the assertion checks them in debug builds only. The
    // attention list and the callbacks hasCollaboration, terminating and askTerminate may be
    // absent; each is tested where it is used.
    Q_ASSERT(services.document && services.rest && services.account && services.defaults && services.alerts
             && services.scheduler);
    setWindowTitle(QStringLiteral("Quexel"));
    setObjectName(QStringLiteral("mainWindow"));
    AccessibleControls::install();
    // An accepted close deletes the window, so whatever has to be read from its widgets must be
    // saved in closeEvent() before the event is accepted.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumHeight(kMinimumWindowHeight);
    m_clearStatusTimer = std::make_unique<ScheduledTimer>(*services.scheduler, this, [this] { clearStatusBarMessage(); });
    m_projectCountsTimer = std::make_unique<ScheduledTimer>(*services.scheduler, this, [this] { updateProjectCounts(); });
    m_sharingRequestsTimer =
        std::make_unique<ScheduledTimer>(*services.scheduler, this, [this] { checkForSharingRequestsForTimer(); });
    m_keysTakenBySync = new KeysTakenBySync(*this);
    // Made before the parts, which connect to its clicks as they are made.
    m_sharedAlertView = new ClickableTextField(this);
    m_sharedAlertView->setText(QStringLiteral("You have pending invitations to projects."));
    m_sharedAlertView->setObjectName(QStringLiteral("sharedAlertView"));
    m_sharedAlertView->setAccessibleName(QStringLiteral("Pending Invitations"));
    m_sharedAlertView->setAutoFillBackground(true);
    {
        QPalette palette = m_sharedAlertView->palette();
        palette.setColor(QPalette::Window, Qt::red);
        palette.setColor(QPalette::WindowText, Qt::white);
        m_sharedAlertView->setPalette(palette);
        m_sharedAlertView->setMargin(6);
    }
    m_sharedAlertView->hide();
    // The order of these calls matters. The layout places the widgets of the parts, the menus
    // attach to the Add and account buttons made by the layout, and updateTeamCommands() needs the
    // team actions made with the menus. The geometry is restored once the toolbar and the central
    // widget are there.
    makeParts();
    buildLayout();
    buildMenus();
    restoreWindowGeometry();
    updateTeamCommands();
    CapManager::sharedInstance().whenCollaborationChanges(this, [this] {
        updateTeamCommands();
        // With the team's features, the overdue count is of the user's own items.
        updateProjectCounts();
    });
}

// Shows or hides what only a team can use: the feed commands of the View menu and the Team segment
// of the toolbar. It runs once at construction and again at each change of collaboration, so it
// sets both states rather than only switching things on. Without a hasCollaboration callback there
// is no team.
void MainWindowController::updateTeamCommands()
{
    const bool team = m_services.hasCollaboration && m_services.hasCollaboration();
    for (QAction* action : std::as_const(m_teamActions)) {
        action->setVisible(team);
        action->setEnabled(team);
    }
    // Segment 2 is Team, the third of the titles Inbox, Projects and Team given to the switcher in
    // buildLayout(); reordering those titles means changing this index too.
    if (m_panelSwitcher)
        m_panelSwitcher->segment(2)->setVisible(team);
}

MainWindowController::~MainWindowController()
{
    // Taken at the start, the status bar's pop-ups are given back to the filter before they go.
    if (m_itemFilter) {
        // The filter and the pop-ups are children of the window, and Qt deletes children only
        // after this body has run, so both sides still exist here.
        m_itemFilter->unsetSortWithPopUpButton(m_sortPopUp);
        m_itemFilter->unsetItemFilterWithPopUpButton(m_itemFilterPopUp);
        m_itemFilter->unsetTimeFilterWithPopUpButton(m_timeFilterPopUp);
    }
    // The context may outlive the window: nothing of it reaches a destroyed window.
    if (ObjectContext* context = managedObjectContext())
        disconnect(context, nullptr, this, nullptr);
    // The sync manager is not deleted here, so its delegate is cleared before the window goes. The
    // undo switch is cleared only when m_editMarking is set.
    if (m_services.rest) {
        m_services.rest->setDelegate(nullptr);
        if (m_editMarking)
            m_services.rest->setUndoRegistrationSwitch(nullptr);
    }
}

ObjectContext* MainWindowController::managedObjectContext() const
{
    // Null without a document, and the callers here that use the context themselves test for that.
    return m_services.document ? m_services.document->managedObjectContext() : nullptr;
}

void MainWindowController::makeParts()
{
    // Each required part stops the program when it is missing, so the code after makeParts() uses
    // these members unchecked. The quadrants and the project list have to exist before
    // buildLayout(), which places their widgets.
    m_projectList = makeRequiredPart<ProjectListView>(m_parts.projectList, *this, "project list");
    m_choices = new ChoicesTableViewController(this);
    m_choices->setDelegate(this);
    // Made before the layout and the menus: buildLayout() gives it the back and forward buttons,
    // and buildMenus() puts its two actions into the View menu.
    m_navigation = new NavigationController(managedObjectContext(), this, this);
    // The item panel and the centre's views besides the quadrants are made at their first use.
    if (!m_parts.itemPanel)
        qFatal("The main window was made without its item panel");
    // Only the factory is checked here, not what it makes. A missing one thus ends the program at
    // the start and not later, when the user first opens such a view.
    if (!m_parts.centreView)
        qFatal("The main window was made without its centre views");
    m_projectInspector = makeRequiredPart<ProjectInspector>(m_parts.projectInspector, *this, "project inspector");
    m_feed = makeRequiredPart<FeedPanel>(m_parts.feed, *this, "feed");
    m_sharingRequests = makeRequiredPart<SharingRequestsPanel>(m_parts.sharingRequests, *this, "sharing requests");
    m_itemFilter = makeRequiredPart<ItemFilter>(m_parts.itemFilter, *this, "item filter");
    m_quadrants = makeRequiredPart<QuadrantsView>(m_parts.quadrants, *this, "quadrants");
    // The quadrants are made at once, so they go straight into the table of centre views, under
    // the slot that the project view opens with.
    m_centreViews[std::size_t(CentreSlot::ProjectQuadrants)] = m_quadrants;
    m_itemCommands = new MainWindowItemCommands(*this);
    // Starred items come first only in a computed order: switched on in the manual order, the
    // user learns why nothing moved.
    connect(m_services.defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        // Reacts to switching the option on only; the key is compared first because the signal
        // reports changes of other defaults too.
        if (key == ItemFilter::kIsStarredItemsOnTop && m_services.defaults->boolValue(key))
            m_itemCommands->suggestion().helpForStarredItemsOnTop();
    });
    connect(m_quadrants, &QuadrantsView::itemRequested, m_itemCommands, &MainWindowItemCommands::carryOut);
    connect(m_quadrants, &QuadrantsView::titleEditingEnded, m_itemCommands, &MainWindowItemCommands::titleEditingEnded);

    // The inbox's items: no project, neither trashed nor deleted.
    m_inboxArrayController = new ArrayController(this);
    connect(m_projectList, &ProjectListView::selectionChanged, this, &MainWindowController::projectSelectionChanged);
}

// Makes the panel at the first call and returns the same one from then on. buildLayout() must have
// run before, because makeItemPanel() adds the widget to m_detailLayout, which does not exist
// while the parts are being made.
ItemPanel& MainWindowController::itemPanel()
{
    if (!m_itemPanel)
        makeItemPanel();
    return *m_itemPanel;
}

void MainWindowController::makeItemPanel()
{
    m_itemPanel = makeRequiredPart<ItemPanel>(m_parts.itemPanel, *this, "item panel");
    // The project inspector was added first, and a stacked layout keeps its current page when
    // another is added. Making the panel therefore does not show it; the page still has to be
    // switched.
    m_detailLayout->addWidget(m_itemPanel->widget());
    // The list the window has pointed the panel at so far; none once the window has stopped.
    if (m_representedController && !m_observersRemoved)
        m_itemPanel->setRepresentedController(m_representedController);
}

// Makes the window's widgets from the content view outward: the split view with its panes, the
// status bar, the overlay and last the toolbar. Widgets created without a parent get one when they
// are added to a layout, the splitter or the toolbar. It needs the parts from makeParts() and must
// run once, before buildMenus().
void MainWindowController::buildLayout()
{
    m_contentView = new QWidget(this);
    m_contentView->setObjectName(QStringLiteral("contentView"));
    m_contentView->setAutoFillBackground(true);
    auto* content = new QVBoxLayout(m_contentView);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);

    m_splitView = new MainSplitView(m_contentView);
    m_splitView->setObjectName(QStringLiteral("splitView"));
    content->addWidget(m_splitView, 1);

    // Left: the choices above the invitations strip and the project list.
    m_projectsView = new QWidget;
    m_projectsView->setObjectName(QStringLiteral("projectsView"));
    auto* projects = new QVBoxLayout(m_projectsView);
    projects->setContentsMargins(0, 0, 0, 0);
    projects->setSpacing(0);
    ChoicesTableView* choices = m_choices->tableView();
    // The height is fixed once, from the first row, so the table must have its rows by now. With
    // rows of 20 pixels and six of them, for instance, it would be 20 * 6 + 4 = 124 pixels.
    choices->setFixedHeight(choices->sizeHintForRow(0) * ChoicesTableViewController::kRowCount + 4);
    projects->addWidget(choices);
    auto* projectsTitle = new QLabel(QStringLiteral("Projects"));
    projectsTitle->setObjectName(QStringLiteral("projectsTitle"));
    projectsTitle->setContentsMargins(6, 10, 6, 4);
    projectsTitle->setForegroundRole(QPalette::PlaceholderText);
    projects->addWidget(projectsTitle);
    projects->addWidget(m_sharedAlertView);
    projects->addWidget(m_projectList->widget(), 1);
    m_projectCounts = new WrappingLabel;
    m_projectCounts->setObjectName(QStringLiteral("projectCounts"));
    m_projectCounts->setAccessibleName(QStringLiteral("Project counts"));
    m_projectCounts->setContentsMargins(6, 4, 6, 4);
    m_projectCounts->setForegroundRole(QPalette::PlaceholderText);
    // The Ignored policy keeps the width of the counts text out of the pane's width, so that a
    // long line wraps instead of holding the pane open.
    m_projectCounts->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    projects->addWidget(m_projectCounts);

    // Centre: the centre area and, while the connection is lost, the banner above it.
    m_mainView = new QWidget;
    m_mainView->setObjectName(QStringLiteral("mainView"));
    // The centre has no layout of its own: layoutMainView() places its children, and the event
    // filter calls it at each resize. Without the filter they would keep their old places when the
    // pane changes its width.
    m_mainView->installEventFilter(this);
    m_mainContainerView = new QWidget(m_mainView);
    m_mainContainerView->setObjectName(QStringLiteral("mainContainerView"));
    m_centreLayout = new QStackedLayout(m_mainContainerView);
    for (int slot = 0; slot < int(CentreSlot::ProjectQuadrants); ++slot)
        m_centreLayout->addWidget(new QWidget); // each replaced by its view at its first use
    buildTotalView();
    m_centreLayout->addWidget(m_totalView);
    // The first widget added to a stacked layout becomes its current page, which may be one of the
    // empty placeholders above, so the project view is chosen explicitly.
    m_centreLayout->setCurrentWidget(m_totalView);
    // While the project panel is closed, this button at the centre's left edge opens it.
    m_openProjectsButton = new QToolButton(m_mainView);
    m_openProjectsButton->setObjectName(QStringLiteral("openProjectsButton"));
    m_openProjectsButton->setAccessibleName(QStringLiteral("Open Projects"));
    m_openProjectsButton->setToolTip(QStringLiteral("Show the projects"));
    m_openProjectsButton->setArrowType(Qt::RightArrow);
    m_openProjectsButton->setAutoRaise(true);
    m_openProjectsButton->setFixedWidth(24);
    m_openProjectsButton->hide();
    connect(m_openProjectsButton, &QToolButton::clicked, this, &MainWindowController::toggleProjectsPanel);
    m_bannerContainerView = new QWidget(m_mainView);
    m_bannerContainerView->setObjectName(QStringLiteral("bannerContainerView"));
    m_bannerContainerView->setAutoFillBackground(true);
    {
        QPalette palette = m_bannerContainerView->palette();
        palette.setColor(QPalette::Window, QColor(255, 236, 179));
        m_bannerContainerView->setPalette(palette);
    }
    m_bannerTextField = new QLabel(m_bannerContainerView);
    m_bannerTextField->setObjectName(QStringLiteral("bannerTextField"));
    m_bannerTextField->setAlignment(Qt::AlignCenter);
    filling(m_bannerContainerView, m_bannerTextField, QStringLiteral("bannerContainerView"));
    // The height is taken once, while the label is still empty, and does not follow the text
    // later. A size hint of 16 pixels gives a banner of 16 + 12 = 28.
    m_bannerContainerView->setFixedHeight(m_bannerTextField->sizeHint().height() + 12);
    m_bannerContainerView->hide();

    // Right: the item editor or, while no item is selected, the project inspector; then the feed.
    m_detailView = new QWidget;
    m_detailView->setObjectName(QStringLiteral("detailView"));
    m_detailLayout = new QStackedLayout(m_detailView);
    m_detailLayout->addWidget(m_projectInspector->widget());
    m_feedView = filling(new QWidget, m_feed->widget(), QStringLiteral("feedView"));

    // The order of adding fixes the pane indexes of the split view: projects 0, centre 1, detail
    // 2, feed 3. Widths and collapsed panes are looked up by these indexes, so a new pane in
    // between would shift the ones after it.
    for (QWidget* pane : {m_projectsView, m_mainView, m_detailView, m_feedView})
        m_splitView->addWidget(pane);

    // Bottom: the account button, the status text and the filter's controls.
    m_statusView = new StatusBarFrame;
    m_statusView->setObjectName(QStringLiteral("statusView"));
    auto* status = new QHBoxLayout(m_statusView);
    status->setContentsMargins(6, 3, 6, 3);
    m_loginStatusButton = new QToolButton;
    m_loginStatusButton->setObjectName(QStringLiteral("loginStatusButton"));
    m_loginStatusButton->setAccessibleName(QStringLiteral("Account"));
    m_loginStatusButton->setPopupMode(QToolButton::InstantPopup);
    m_loginStatusButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_loginStatusButton->setAutoRaise(true);
    status->addWidget(m_loginStatusButton);
    // A message longer than the room beside the filter's menus ends in an ellipsis and shows whole
    // where it is pointed at: more lines would make the bar taller than its menus and take the height
    // from the lists above it.
    m_statusBar = new ElidingLabel;
    m_statusBar->setObjectName(QStringLiteral("statusBar"));
    m_statusBar->setAccessibleName(QStringLiteral("Status"));
    m_statusBar->setMinimumWidth(50);
    status->addWidget(m_statusBar, 1);
    m_filterControls = new QWidget;
    m_filterControls->setObjectName(QStringLiteral("filterControls"));
    auto* filters = new QHBoxLayout(m_filterControls);
    filters->setContentsMargins(0, 0, 0, 0);
    // The filter and order shown in the status bar read as secondary to the lists above them.
    const auto addPopUp = [filters](QComboBox*& popUp, const QString& name, const QString& accessibleName) {
        popUp = new GrayedOutPopUpButton;
        popUp->setObjectName(name);
        popUp->setAccessibleName(accessibleName);
        filters->addWidget(popUp);
    };
    // The pop-ups are only created here, empty; the item filter fills and binds them later. They
    // appear from left to right in the order of these calls.
    addPopUp(m_sortPopUp, QStringLiteral("sortPopUp"), QStringLiteral("Sort"));
    addPopUp(m_itemFilterPopUp, QStringLiteral("itemFilterPopUp"), QStringLiteral("Item filter"));
    addPopUp(m_timeFilterPopUp, QStringLiteral("timeFilterPopUp"), QStringLiteral("Time filter"));
    addPopUp(m_delegatedToPopUp, QStringLiteral("delegatedToPopUp"), QStringLiteral("Delegated to"));
    status->addWidget(m_filterControls);
    content->addWidget(m_statusView);

    // Over everything while a full sync or a long operation runs.
    m_grayOverlay = new QWidget(m_contentView);
    m_grayOverlay->setObjectName(QStringLiteral("grayOverlay"));
    m_grayOverlay->setAutoFillBackground(true);
    {
        QPalette palette = m_grayOverlay->palette();
        palette.setColor(QPalette::Window, QColor(200, 200, 200));
        m_grayOverlay->setPalette(palette);
    }
    auto* overlay = new QVBoxLayout(m_grayOverlay);
    overlay->addStretch();
    m_middleSyncingBackgroundImage = new QLabel;
    m_middleSyncingBackgroundImage->setAlignment(Qt::AlignCenter);
    m_middleSyncingBackgroundImage->setPixmap(QGuiApplication::windowIcon().pixmap(96, 96));
    overlay->addWidget(m_middleSyncingBackgroundImage);
    m_middleProgressIndicator = new QProgressBar;
    m_middleProgressIndicator->setObjectName(QStringLiteral("middleProgressIndicator"));
    // A progress bar with equal minimum and maximum of 0 shows a busy animation instead of a share
    // done.
    m_middleProgressIndicator->setRange(0, 0);
    m_middleProgressIndicator->setTextVisible(false);
    m_middleProgressIndicator->setMaximumWidth(240);
    overlay->addWidget(m_middleProgressIndicator, 0, Qt::AlignHCenter);
    m_middleTextField = new EncouragementTextField;
    m_middleTextField->setObjectName(QStringLiteral("middleTextField"));
    m_middleTextField->setMessagesFile(QStringLiteral("encouragementMessages"));
    overlay->addWidget(m_middleTextField);
    overlay->addStretch();
    m_grayOverlay->hide();
    m_contentView->installEventFilter(this);

    setCentralWidget(m_contentView);

    // Top: back and forward through the history, the attention-needed counter, the search field.
    auto* toolbar = new QToolBar(QStringLiteral("Toolbar"), this);
    toolbar->setObjectName(QStringLiteral("mainToolbar"));
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    // The main window's context menu offers a toggle for each toolbar; hiding this action keeps
    // the user from switching the toolbar off there.
    toolbar->toggleViewAction()->setVisible(false);
    m_backButton = new QToolButton;
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_forwardButton = new QToolButton;
    m_forwardButton->setObjectName(QStringLiteral("forwardButton"));
    m_navigation->setButtons(m_backButton, m_forwardButton);
    m_backButton->setArrowType(Qt::LeftArrow);
    m_backButton->setAccessibleName(QStringLiteral("Back"));
    m_forwardButton->setArrowType(Qt::RightArrow);
    m_forwardButton->setAccessibleName(QStringLiteral("Forward"));
    toolbar->addWidget(m_backButton);
    toolbar->addWidget(m_forwardButton);
    // The panels a click away, with red counts: the inbox's items and the team's invitations.
    m_panelSwitcher = new PanelSegmentedControl(
        {QStringLiteral("Inbox"), QStringLiteral("Projects"), QStringLiteral("Team")}, CapManager::sharedInstance());
    m_panelSwitcher->setAccessibleName(QStringLiteral("Panels"));
    // The indexes follow the titles above: 0 opens the inbox, 1 toggles the project panel, 2 shows
    // the team's feed.
    connect(m_panelSwitcher->segment(0), &QToolButton::clicked, this, &MainWindowController::showInbox);
    connect(m_panelSwitcher->segment(1), &QToolButton::clicked, this, &MainWindowController::toggleProjectsPanel);
    connect(m_panelSwitcher->segment(2), &QToolButton::clicked, this, &MainWindowController::showTeamFeed);
    toolbar->addWidget(m_panelSwitcher);
    if (m_services.attentionNeeded) {
        auto* attention = new AttentionNeededCounterSegmentedCell(m_services.attentionNeeded);
        attention->setObjectName(QStringLiteral("attentionNeededButton"));
        attention->setAccessibleName(QStringLiteral("Attention Needed"));
        attention->setToolTip(QStringLiteral("Items that need your attention"));
        connect(attention, &QToolButton::clicked, this, &MainWindowController::showAttentionNeeded);
        // A toolbar shows and hides its widgets through their actions.
        QAction* shown = toolbar->addWidget(attention);
        // counterChanged reports later changes only, so the visibility for the present count is
        // set by hand. A count of 0 hides the button, 1 or more shows it.
        shown->setVisible(attention->counter() > 0);
        connect(attention, &AttentionNeededCounterSegmentedCell::counterChanged, shown,
                [shown](qint64 counter) { shown->setVisible(counter > 0); });
    }
    auto* spacer = new QWidget;
    // The expanding spacer takes the spare width and so pushes the quick menus and the search
    // field to the right end of the toolbar.
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    // The filter's quick menus: a premade filter, the followed items, the order.
    const auto addQuickMenu = [this, toolbar](const QString& name, const QString& title, const QString& tip,
                                              std::function<void(ItemFilter*, QWidget*)> show) {
        auto* button = new QToolButton;
        button->setObjectName(name);
        button->setText(title);
        button->setAccessibleName(title);
        button->setToolTip(tip);
        // The argument show holds one of ItemFilter's member functions, called on the filter with
        // the button as sender, so that the menu pops up over that button. The filter is read at
        // the click, not when the button is made.
        connect(button, &QToolButton::clicked, this,
                [this, button, show = std::move(show)] { show(m_itemFilter, button); });
        toolbar->addWidget(button);
    };
    addQuickMenu(QStringLiteral("quickFilterButton"), QStringLiteral("Filter"), QStringLiteral("Premade filters"),
                 &ItemFilter::showAdvancedFilterQuickMenu);
    addQuickMenu(QStringLiteral("quickFollowedButton"), QStringLiteral("Followed"), QStringLiteral("Followed items"),
                 &ItemFilter::showInFilterQuickMenu);
    addQuickMenu(QStringLiteral("quickSortButton"), QStringLiteral("Sort"), QStringLiteral("Order of the items"),
                 &ItemFilter::showSortQuickMenu);
    m_searchField = new QXSearchField;
    m_searchField->setObjectName(QStringLiteral("searchField"));
    m_searchField->setAccessibleName(QStringLiteral("Search"));
    m_searchField->setPlaceholderText(QStringLiteral("Search"));
    m_searchField->setFixedWidth(240);
    connect(m_searchField, &QXSearchField::showIn, this, [this](QXSearchField* field) { m_itemFilter->showIn(field); });
    toolbar->addWidget(m_searchField);
    addToolBar(Qt::TopToolBarArea, toolbar);
}

// Builds the project view: a bar with the view tabs and the Add button above a stack of the views
// themselves. Of these only the quadrants are real at the start. The Add button gets its entries
// later, in buildMenus().
void MainWindowController::buildTotalView()
{
    m_totalView = new QWidget;
    m_totalView->setObjectName(QStringLiteral("totalView"));
    auto* layout = new QVBoxLayout(m_totalView);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 4);
    m_totalViewSegmentedControl = new QTabBar;
    m_totalViewSegmentedControl->setObjectName(QStringLiteral("totalViewSegmentedControl"));
    m_totalViewSegmentedControl->setAccessibleName(QStringLiteral("Project View"));
    for (const char* title : {"Quadrants", "Gantt", "Calendar", "Analytics"})
        m_totalViewSegmentedControl->addTab(QString::fromLatin1(title));
    m_totalViewSegmentedControl->setDrawBase(false);
    m_totalViewSegmentedControl->setExpanding(false);
    // Connected after the tabs were added on purpose: a tab bar emits currentChanged when its
    // first tab comes in, and showTotalViewType() would then run before the stack below exists.
    connect(m_totalViewSegmentedControl, &QTabBar::currentChanged, this, &MainWindowController::showTotalViewType);
    bar->addWidget(m_totalViewSegmentedControl);
    bar->addStretch();
    m_addItemPopUpButton = new QToolButton;
    m_addItemPopUpButton->setObjectName(QStringLiteral("addItemPopUpButton"));
    m_addItemPopUpButton->setAccessibleName(QStringLiteral("Add"));
    m_addItemPopUpButton->setText(QStringLiteral("Add"));
    m_addItemPopUpButton->setPopupMode(QToolButton::InstantPopup);
    bar->addWidget(m_addItemPopUpButton);
    layout->addLayout(bar);

    m_totalContainerView = new QWidget;
    m_totalContainerView->setObjectName(QStringLiteral("totalContainerView"));
    m_totalContainerLayout = new QStackedLayout(m_totalContainerView);
    m_totalContainerLayout->addWidget(m_quadrants->widget());
    // Covers the quadrants while the selected project's items are on their way.
    m_noQuadrantsMessage = new QLabel(m_quadrants->widget());
    m_noQuadrantsMessage->setObjectName(QStringLiteral("noQuadrantsMessage"));
    m_noQuadrantsMessage->setAlignment(Qt::AlignCenter);
    m_noQuadrantsMessage->setWordWrap(true);
    m_noQuadrantsMessage->setAutoFillBackground(true);
    m_noQuadrantsMessage->hide();
    m_quadrants->widget()->installEventFilter(this);
    // The quadrants take page 0 and the placeholders follow in slot order. As long as ProjectGantt
    // comes directly after ProjectQuadrants, a view's page is its slot minus ProjectQuadrants: 1
    // for Gantt.
    for (int slot = int(CentreSlot::ProjectGantt); slot < kCentreSlotCount; ++slot)
        m_totalContainerLayout->addWidget(new QWidget); // each replaced by its view at its first use
    layout->addWidget(m_totalContainerView, 1);
}

// Fills the menu bar from left to right, so the order of creation is the order on screen. It runs
// after buildLayout(), because the Add and account buttons share actions and a menu made here, and
// the toolbar's navigation actions are shown again under View.
void MainWindowController::buildMenus()
{
    new MenuBarEscape(*menuBar());
    m_applicationMenu = menuBar()->addMenu(QStringLiteral("&Quexel"));
    m_applicationMenu->setObjectName(QStringLiteral("applicationMenu"));

    m_editMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    m_editMenu->setObjectName(QStringLiteral("editMenu"));
    m_undoAction = m_editMenu->addAction(QStringLiteral("Undo"), QKeySequence::Undo, this, &MainWindowController::undo);
    m_undoAction->setObjectName(QStringLiteral("undoAction"));
    m_redoAction = m_editMenu->addAction(QStringLiteral("Redo"), QKeySequence(QStringLiteral("Ctrl+Shift+Z")), this,
                                         &MainWindowController::redo);
    m_redoAction->setObjectName(QStringLiteral("redoAction"));
    connect(m_editMenu, &QMenu::aboutToShow, this, [this] {
        // Worked out anew each time the menu opens. Either source is enough to enable a command:
        // the focused widget takes it, or the context's undo manager has a step. With no context,
        // only the focused widget counts.
        ObjectContext* context = managedObjectContext();
        UndoManager* undo = context ? context->undoManager() : nullptr;
        const UndoTarget target(focusWidget());
        m_undoAction->setEnabled(target.takes(UndoTarget::Command::Undo) || (undo && undo->canUndo()));
        m_redoAction->setEnabled(target.takes(UndoTarget::Command::Redo) || (undo && undo->canRedo()));
    });
    // The state shown in the menu lasts only while it is open: the keys stay live, and undo and
    // redo look for a step themselves when pressed.
    connect(m_editMenu, &QMenu::aboutToHide, this, [this] {
        m_undoAction->setEnabled(true);
        m_redoAction->setEnabled(true);
    });
    m_editMenu->addSeparator();
    // Retitled for the active quadrant; the quadrant tables give them their work.
    m_addItemMenu = m_editMenu->addAction(QStringLiteral("Add Item"));
    m_addItemMenu->setObjectName(QStringLiteral("addItemMenu"));
    m_addFileMenu = m_editMenu->addAction(QStringLiteral("Add Files"));
    m_addFileMenu->setObjectName(QStringLiteral("addFileMenu"));
    m_addScreenshotMenu = m_editMenu->addAction(QStringLiteral("Add Screenshot"));
    m_addScreenshotMenu->setObjectName(QStringLiteral("addScreenshotMenu"));
    // The button offers the very same action objects as the Edit menu, so a new title or a
    // disabled state set on an action shows in both places.
    for (QAction* add : {m_addItemMenu, m_addFileMenu, m_addScreenshotMenu})
        m_addItemPopUpButton->addAction(add);
    m_editMenu->addSeparator();
    QAction* find = m_editMenu->addAction(QStringLiteral("Find"), QKeySequence::Find, this, &MainWindowController::gotoFindField);
    find->setObjectName(QStringLiteral("findAction"));

    // Called between the Edit and View menus so that the menus it adds stand between them.
    buildItemMenus();

    m_viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    m_viewMenu->setObjectName(QStringLiteral("viewMenu"));
    // Adds a checkable command for one pane. Triggering a checkable action flips its mark by
    // itself, and a pane can also be collapsed by dragging, so the mark is not relied on: it is
    // read from the pane again whenever the menu is about to open.
    const auto addToggle = [this](const QString& title, const QString& name, const QKeySequence& keys,
                                  void (MainWindowController::*toggle)(), int pane) {
        QAction* action = m_viewMenu->addAction(title, keys, this, toggle);
        action->setObjectName(name);
        action->setCheckable(true);
        connect(m_viewMenu, &QMenu::aboutToShow, action, [this, action, pane] { action->setChecked(!isPaneCollapsed(pane)); });
    };
    addToggle(QStringLiteral("Projects Panel"), QStringLiteral("toggleProjectsPanelAction"),
              QKeySequence(QStringLiteral("Ctrl+Alt+1")), &MainWindowController::toggleProjectsPanel, ProjectsPane);
    addToggle(QStringLiteral("Detail Panel"), QStringLiteral("toggleDetailPanelAction"),
              QKeySequence(QStringLiteral("Ctrl+Alt+2")), &MainWindowController::toggleShowDetail, DetailPane);
    addToggle(QStringLiteral("Feed Panel"), QStringLiteral("toggleFeedPanelAction"),
              QKeySequence(QStringLiteral("Ctrl+Alt+3")), &MainWindowController::toggleFeed, FeedPane);
    m_viewMenu->addSeparator();
    const auto addCommand = [this](QMenu* menu, const QString& title, const QString& name, void (MainWindowController::*command)()) {
        QAction* action = menu->addAction(title, this, command);
        action->setObjectName(name);
        return action;
    };
    // The closing separator is in the list as well, so that updateTeamCommands() hides it together
    // with the feed commands and no two separators meet when there is no team.
    m_teamActions = {
        addCommand(m_viewMenu, QStringLiteral("Team Feed"), QStringLiteral("showTeamFeedAction"), &MainWindowController::showTeamFeed),
        addCommand(m_viewMenu, QStringLiteral("Project Feed"), QStringLiteral("showProjectFeedAction"),
                   &MainWindowController::showProjectFeed),
        addCommand(m_viewMenu, QStringLiteral("Followed Items Feed"), QStringLiteral("showFollowedItemsFeedAction"),
                   &MainWindowController::showFollowedItemsFeed),
        addCommand(m_viewMenu, QStringLiteral("Close Feed"), QStringLiteral("closeFeedAction"), &MainWindowController::closeFeed),
        m_viewMenu->addSeparator(),
    };
    addCommand(m_viewMenu, QStringLiteral("Show Unfinished Items Only"), QStringLiteral("showUnfinishedItemsOnlyAction"),
               &MainWindowController::showUnfinishedItemsOnly);
    addCommand(m_viewMenu, QStringLiteral("Show Finished Items Only"), QStringLiteral("showFinishedItemsOnlyAction"),
               &MainWindowController::showFinishedItemsOnly);
    addCommand(m_viewMenu, QStringLiteral("Clear Filters"), QStringLiteral("clearFiltersAction"), &MainWindowController::clearFilters);
    m_viewMenu->addSeparator();
    // The quadrant takes nine tenths of the project view each way.
    for (int quadrant = 0; quadrant < 4; ++quadrant)
        m_viewMenu->addAction(QStringLiteral("Enlarge Quadrant %1").arg(quadrant + 1), this, [this, quadrant] {
            // Quadrants count from 0 in the code and from 1 in the titles and object names:
            // "Enlarge Quadrant 1" calls maximizeQuadrant(0). The number is captured by value, as
            // the loop variable is gone when the action runs.
            maximizeQuadrant(quadrant);
        })->setObjectName(QStringLiteral("maximizeQuadrant%1Action").arg(quadrant + 1));
    m_viewMenu->addSeparator();
    m_viewMenu->addAction(m_navigation->backAction());
    m_viewMenu->addAction(m_navigation->forwardAction());

    m_accountMenu = menuBar()->addMenu(QStringLiteral("&Account"));
    m_accountMenu->setObjectName(QStringLiteral("accountMenu"));
    // The account button offers the same commands.
    m_loginStatusButton->setMenu(m_accountMenu);
}

void MainWindowController::addStatusViewWidget(QWidget* widget)
{
    // The cast relies on buildLayout() having given the status bar a QHBoxLayout. The widget goes
    // to the right end, after the filter's pop-ups, and becomes a child of the bar.
    static_cast<QHBoxLayout*>(m_statusView->layout())->addWidget(widget);
}

// ---- Window geometry ------------------------------------------------------------------------------

void MainWindowController::restoreWindowGeometry()
{
    // The default size is set first, so it remains when nothing was saved or when
    // restoreGeometry() rejects the saved bytes.
    resize(kDefaultWindowSize);
    const QByteArray saved = m_services.defaults->value(kMainWindowGeometry).toByteArray();
    if (!saved.isEmpty())
        restoreGeometry(saved);
    // A window saved on a screen that is gone is moved onto one that is there.
    const QRect frame = frameGeometry();
    // Any overlap with a screen's available area is enough to leave the window where it is, even
    // if most of it lies outside.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().intersects(frame))
            return;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The window is shrunk to the screen if needed and then centred. On an available area of
        // 1920 by 1040 at the origin, whose centre is (959, 519), a window of 1200 by 760 moves to
        // (359, 139).
        const QRect available = screen->availableGeometry();
        resize(size().boundedTo(available.size()));
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
}

void MainWindowController::saveWindowGeometry()
{
    // Stores position and size as the bytes that restoreGeometry() understands.
    m_services.defaults->setValue(kMainWindowGeometry, saveGeometry());
}

// ---- Window events --------------------------------------------------------------------------------

void MainWindowController::closeEvent(QCloseEvent* event)
{
    // Closing the window is a quit: it ends the program, keeps it in the status area, or asks.
    if (!m_services.terminating || m_services.terminating()) {
        // The state is saved while the widgets still exist; after the accepted event the window is
        // deleted.
        windowWillClose();
        event->accept();
        return;
    }
    // Ignoring the event keeps the window open while askTerminate() settles what happens. A later
    // close goes through the branch above once terminating() returns true.
    event->ignore();
    if (m_services.askTerminate)
        m_services.askTerminate();
}

void MainWindowController::windowWillClose()
{
    // The destructor saves nothing, so a window deleted without an accepted close leaves the
    // values stored earlier in place.
    saveWindowGeometry();
    saveInitialConfiguration();
}

bool MainWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Keeps the children that no layout manages in step with their parents: the centre's parts,
    // the overlay and the message over the quadrants. The events are only observed and go on to
    // the base class, so the watched widgets still handle their own resizing.
    if (event->type() == QEvent::Resize) {
        if (watched == m_mainView)
            layoutMainView();
        else if (watched == m_contentView)
            m_grayOverlay->setGeometry(m_contentView->rect());
        else if (watched == m_quadrants->widget())
            m_noQuadrantsMessage->setGeometry(m_quadrants->widget()->rect());
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindowController::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The parts placed by hand are also set when the window is shown, so that they fit from the
    // start without waiting for a resize of their parents.
    layoutMainView();
    m_grayOverlay->setGeometry(m_contentView->rect());
}

void MainWindowController::paintEvent(QPaintEvent* event)
{
    QMainWindow::paintEvent(event);
    // The inbox's count and the counts under the project list each walk every item, and nothing
    // else of the first paint needs them: they follow it.
    if (!m_countedAfterFirstPaint) {
        // Set before the call is queued, so that further paints arriving before it runs do not
        // queue the counts again. The delay of 0 milliseconds still leaves the counting to the
        // scheduler rather than doing it within the paint event.
        m_countedAfterFirstPaint = true;
        m_services.scheduler->callAfter(std::chrono::milliseconds(0), this, [this] {
            fetchInboxCount();
            updateProjectCounts();
        });
    }
}
