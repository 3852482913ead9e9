#include "shell/MainWindowWiring.h"

#include "collaboration/AttentionNeededWindowController.h"
#include "collaboration/AvatarManager.h"
#include "collaboration/CapManager.h"
#include "collaboration/CollaborationManager.h"
#include "collaboration/PendingSharingRequestsViewController.h"
#include "collaboration/QXNotificationManager.h"
#include "model/Avatar.h"
#include "model/MyDocument.h"
#include "platform/CalendarStore.h"
#include "platform/Clock.h"
#include "platform/DeferredCalendarStore.h"
#include "platform/DockTile.h"
#include "platform/EventLogging.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "shell/AccountPages.h"
#include "shell/AppDelegate.h"
#include "shell/DesktopCalendarSync.h"
#include "shell/HelpMenu.h"
#include "shell/InterfaceWiring.h"
#include "shell/ItemDropHandlers.h"
#include "shell/ItemPanelWiring.h"
#include "shell/LinkRouter.h"
#include "shell/ListCentreViews.h"
#include "shell/MainWindowPages.h"
#include "shell/ProjectFileOpener.h"
#include "shell/ProjectsWiring.h"
#include "shell/RecentItemsManager.h"
#include "shell/SharingRequestsPopover.h"
#include "shell/ShellDefaults.h"
#include "shell/ShellEnvironment.h"
#include "shell/SignInCommands.h"
#include "shell/StoreInboxCommands.h"
#include "shell/WebBrowserWindowController.h"
#include "shell/WindowInboxCommands.h"
#include "shell/WindowMenuCommands.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "ui/item/AdvancedFilterViewController.h"
#include "ui/lists/ItemCustomCellRowPainter.h"
#include "ui/lists/ProjectExchangeCommands.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/NavigationController.h"
#include "ui/main/ProjectListView.h"
#include "ui/signin/SyncViewController.h"

#include <QDebug>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QTimer>

#include <chrono>

namespace {

// Runs `work` on the turn of the event loop after the window's first paint, so that what it starts
// (the web engine, the network) never holds back the first picture of the window. A window that is
// not painted within a while (hidden, on no screen) does not hold the work back for ever.
class AfterFirstPaint : public QObject
{
public:
    AfterFirstPaint(QWidget& window, std::function<void()> work) : QObject(&window), m_work(std::move(work))
    {
        window.installEventFilter(this);
        QTimer::singleShot(kLongestWait, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, this, [this] { run(); });
        return false;
    }

private:
    static constexpr std::chrono::seconds kLongestWait{2};

    void run()
    {
        if (!m_work)
            return;
        parent()->removeEventFilter(this);
        std::exchange(m_work, {})();
        deleteLater();
    }

    std::function<void()> m_work;
};

} // namespace

namespace {

constexpr int kItemHistoryMinimumWidth = 800;
constexpr int kItemHistoryMinimumHeight = 600;

} // namespace

MainWindowWiring::MainWindowWiring(AppDelegate& delegate, AlertPresenter& alerts, Keychain& keychain)
    : QObject(&delegate), m_delegate(delegate), m_alerts(alerts), m_keychain(keychain),
      m_projects(new ProjectsWiring(alerts, delegate.defaults(), this)), m_openCalendarStore(&CalendarStore::openSystemStore)
{
    MyDocument::Services& document = MyDocument::services();
    QPointer<MainWindowWiring> self(this);
    m_projects->setShowAccountManagementPage([self] {
        if (self && self->m_accountPages)
            self->m_accountPages->showAccountManagementPage();
    });
    document.shouldTerminate = [self] {
        return !self || !self->m_window || self->m_delegate.terminating();
    };
    document.askTerminate = [self](MyDocument&) {
        if (self)
            self->m_delegate.askTerminate();
    };
    connect(&delegate, &AppDelegate::storeOpened, this, &MainWindowWiring::storeOpened);
    connect(&delegate, &AppDelegate::stopSyncRequested, this, [this] {
        if (!m_window)
            return;
        m_window->windowWillClose();
        m_window->stopObserving();
        // The program's end closes every window; the tutorial must not stop it with its question.
        if (m_menuCommands)
            m_menuCommands->closeTutorialWithoutAsking();
    });
}

MainWindowWiring::~MainWindowWiring()
{
    MyDocument::services().shouldTerminate = {};
    MyDocument::services().askTerminate = {};
    InterfaceWiring::setMainWindow(nullptr);
    m_delegate.setInboxCommands(nullptr);
    delete m_window;
}

// Collaboration shows what its notifications and windows are about through the window, while it lives.
void MainWindowWiring::connectCollaboration()
{
    MainWindowController* window = m_window;
    QXNotificationManager& notifications = QXNotificationManager::sharedInstance();
    AttentionNeededViewController& attention = AttentionNeededWindowController::sharedInstance().ctrl();
    notifications.setMainWindow(window);
    attention.setMainWindow(window);
    // The attention list's rows are the quadrant rows, at the row height the user chose for them.
    ItemCustomCell::Sources cells;
    cells.defaults = &m_delegate.defaults();
    attention.setRowPainter(std::make_shared<ItemCustomCellRowPainter>(cells));
    // They draw the owner's avatar only with the team features, as the quadrant rows do.
    CapManager(m_delegate.defaults()).whenCollaborationChanges(window, [&attention] {
        attention.table()->viewport()->update();
    });
    if (auto* requests = qobject_cast<SharingRequestsPopover*>(&window->sharingRequests())) {
        requests->setMainWindow(window);
        requests->setNotificationManager(&notifications);
    }
    connect(window, &QObject::destroyed, &notifications, [&notifications, &attention] {
        notifications.setMainWindow(nullptr);
        attention.setMainWindow(nullptr);
        // The attention window lives on past this program's defaults, which the painter reads.
        attention.setRowPainter(nullptr);
    });
}

MainWindowParts MainWindowWiring::parts()
{
    AppDelegate& delegate = m_delegate;
    UserDefaults& defaults = delegate.defaults();
    AlertPresenter& alerts = m_alerts;
    MainWindowParts parts;
    m_projects->addParts(parts);
    if (!m_drops)
        m_drops = std::make_unique<ItemDropHandlers>(
            delegate.environment().cacheFolder + QStringLiteral("/tmp/drops"),
            [] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); });
    parts.quadrants = [&defaults, drops = &m_drops->droppedContent()](MainWindowController& window) {
        QuadrantTables::Services tables;
        tables.window = &window;
        tables.userInProject = [](const QString& email, const TODOList* project) {
            return CollaborationManager::sharedInstance().userEmailInProject(email, project);
        };
        tables.userInvitedToProject = [](const QString& email, const TODOList* project) {
            return CollaborationManager::sharedInstance().userEmailInvitedToProject(email, project);
        };
        tables.emailInDomain = defaults.stringValue(ShellDefaults::kEmailInDomain);
        tables.droppedContent = drops;
        tables.buildAssignMenu = [&window](QMenu* menu, TODOItem* item) { window.itemPanel().buildMenuForDelegatingItem(menu, item); };
        return new QuadrantTables(tables);
    };
    // The pages hand web links to the desktop through the program's one opener, as the menus do.
    const MainWindowPages::Links pageLinks{[&delegate](const QUrl& url) { delegate.handleURLEvent(url.toString()); },
                                           [&delegate](const QUrl& url) { return delegate.openUrl(url); }};
    ItemPanelPages itemPages;
    // The item history is a wide page: the browser keeps room for it.
    itemPages.showInternalPage = [this](const QUrl& url) {
        showURLInInternalWebBrowser(url);
        if (m_webBrowser)
            m_webBrowser->setMinimumWidthAndHeight(kItemHistoryMinimumWidth, kItemHistoryMinimumHeight);
    };
    itemPages.showCollaboratorsManagementPage = [this] {
        if (m_accountPages)
            m_accountPages->showCollaboratorsManagementPage();
    };
    parts.itemPanel = [&alerts, &defaults, pageLinks, itemPages](MainWindowController& window) {
        return makeItemPanel(window, alerts, defaults, newItemConversation(window, pageLinks), itemPages);
    };
    parts.makeSyncSheet = [this](MainWindowController& window) {
        m_signIn = new SignInCommands(window, m_alerts, m_keychain);
        m_delegate.setSignOut([signIn = m_signIn](std::function<void()> done) { signIn->signOut(std::move(done)); });
    };
    parts.addCentreViewCommands = [pageLinks, projects = m_projects](MainWindowController& window) {
        addPageCommands(window, pageLinks);
        // The project commands come with the project list, which the window makes first.
        if (ProjectCommands* commands = projects->commands())
            addListCommands(window, commands->exchangeHost());
    };
    parts.itemFilter = [&defaults, &alerts](MainWindowController& window) {
        AdvancedFilterViewController::Services filter;
        filter.defaults = &defaults;
        filter.context = window.managedObjectContext();
        filter.scheduler = &Scheduler::system();
        filter.clock = &Clock::system();
        filter.alerts = &alerts;
        filter.signedInUser = [] { return AccountManager::sharedInstance().signedInUser(); };
        // Nothing is asked of the server before the session is back: the load that follows every
        // connection announces the collaborators, and the filter reloads them then.
        filter.collaborators = [](std::function<void(const QList<User>&)> fresh) {
            CollaborationManager& collaboration = CollaborationManager::sharedInstance();
            if (!QXRestManager::sharedInstance().isOnline())
                return collaboration.getCachedCollaborators();
            return collaboration.getCollaborators([fresh = std::move(fresh)](const QList<User>& users) { fresh(users); },
                                                  {}, false);
        };
        filter.avatarImage = [](const QString& email) {
            const Avatar* avatar = AvatarManager::sharedInstance().cachedAvatarForEmail(email);
            return avatar ? avatar->smallImage() : QImage();
        };
        return new AdvancedFilterViewController(filter);
    };
    parts.sharingRequests = [&alerts](MainWindowController&) {
        return new SharingRequestsPopover(CollaborationManager::sharedInstance(), QXRestManager::sharedInstance(), alerts);
    };
    // The links between items and events are kept beside the store.
    parts.calendarSync = [this, &delegate, &defaults](MainWindowController& window) {
        DesktopCalendarSync::Services calendar;
        calendar.document = window.myDocument();
        calendar.defaults = &defaults;
        calendar.alerts = &m_alerts;
        calendar.rest = &QXRestManager::sharedInstance();
        calendar.scheduler = &Scheduler::system();
        calendar.terminating = [&delegate] { return delegate.terminating(); };
        calendar.linksFile =
            QFileInfo(delegate.storeFiles().pathForDataFile()).absolutePath() + QStringLiteral("/calendar_links.json");
        // The desktop's calendar service is reached at the first use of calendar sync, never before
        // the window is drawn: reaching it starts the service and waits for it.
        auto store = std::make_unique<DeferredCalendarStore>([open = m_openCalendarStore](QString* unavailable) {
            std::unique_ptr<CalendarStore> opened = open(unavailable);
            if (!opened)
                qInfo().noquote() << QStringLiteral("Calendar sync is unavailable: %1").arg(*unavailable);
            return opened;
        });
        return new DesktopCalendarSync(window, calendar, std::move(store));
    };
    // The inbox and the master list, and the embedded pages: the calendar, Gantt chart, reports and
    // analytics in the centre, the feed.
    parts.centreView = [pageLinks, projects = m_projects,
                        drops = &m_drops->droppedContent()](MainWindowController& window, CentreSlot slot) {
        // The project commands come with the project list, which the window makes first.
        if (ProjectCommands* commands = projects->commands())
            if (CentreView* list = listCentreView(window, slot, commands->exchangeHost(), drops))
                return list;
        return pageCentreView(window, slot, pageLinks);
    };
    parts.feed = [pageLinks](MainWindowController& window) { return pageFeedPanel(window, pageLinks); };
    return parts;
}

MainWindowController* MainWindowWiring::window() const
{
    return m_window;
}

void MainWindowWiring::storeOpened(bool newlyCreated)
{
    if (m_window)
        return;
    AppDelegate& delegate = m_delegate;
    UserDefaults& defaults = delegate.defaults();
    MainWindowController::Services services;
    services.document = MyDocument::sharedInstance();
    services.rest = &QXRestManager::sharedInstance();
    services.account = &AccountManager::sharedInstance();
    services.defaults = &defaults;
    services.alerts = &m_alerts;
    services.scheduler = m_scheduler;
    services.attentionNeeded = &QXNotificationManager::sharedInstance().attentionNeededArrayController();
    services.dockTile = &DockTile::sharedInstance();
    services.hasCollaboration = [] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); };
    services.terminating = [&delegate] { return delegate.terminating(); };
    services.askTerminate = [&delegate] { delegate.askTerminate(); };
    // The delegate replays a link that came before the start right after the store has opened;
    // the window then restores nothing of its own.
    services.hasPendingLink = [&delegate] { return delegate.invokeURL().isValid(); };
    services.resetDataModelAndForceRestart = [&delegate] { delegate.resetDataModelAndForceRestart(); };
    services.askFirstDownloadHelpList = [] { return QXNotificationManager::sharedInstance().askFirstDownloadHelpList(); };
    services.supportEmail = defaults.stringValue(ShellDefaults::kSupportEmail);
    services.showApplication = [&delegate] { delegate.makeDock(); };
    services.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    services.showAttentionNeeded = [] { AttentionNeededWindowController::sharedInstance().show(); };
    services.runBasicTutorialIfFirstTime = [this] {
        if (m_menuCommands)
            m_menuCommands->runBasicTutorialIfFirstTime();
    };

    m_window = MainWindowController::create(services, parts());
    InterfaceWiring::setMainWindow(m_window);
    connect(m_window, &QObject::destroyed, this, [] { InterfaceWiring::setMainWindow(nullptr); });
    connectCollaboration();
    m_projects->windowMade(*m_window);
    addShellCommands();
    connectShell();
    delegate.setMainWindow(m_window);
    m_window->show();
    // The launch's settings are written, and the sign-in page of a new store and the kept session
    // of an existing one come, after the first picture of the window.
    new AfterFirstPaint(*m_window, [this, newlyCreated] {
        m_delegate.defaults().releaseWrites();
        if (m_signIn)
            m_signIn->storeOpened(newlyCreated);
    });
}

void MainWindowWiring::addShellCommands()
{
    AppDelegate& delegate = m_delegate;
    QMenu* menu = m_window->applicationMenu();
    menu->addAction(QStringLiteral("Check for Updates…"), &delegate, &AppDelegate::updateMain)
        ->setObjectName(QStringLiteral("checkForUpdatesAction"));
    menu->addAction(QStringLiteral("Check for Pre-release Updates…"), &delegate, &AppDelegate::updateAlt)
        ->setObjectName(QStringLiteral("checkForPreReleaseUpdatesAction"));
    menu->addSeparator();
    menu->addAction(QStringLiteral("Export Session Data…"), &delegate, &AppDelegate::supportAssistance)
        ->setObjectName(QStringLiteral("exportSessionDataAction"));
    menu->addAction(QStringLiteral("Reset Local Data…"), &delegate, &AppDelegate::resetDataModelAndForceRestart)
        ->setObjectName(QStringLiteral("resetLocalDataAction"));
    menu->addSeparator();
    QAction* quit = menu->addAction(QStringLiteral("Quit Quexel"), &delegate, &AppDelegate::askTerminate);
    // Some desktops, and the offscreen platform, give the standard Quit no key at all.
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (quitKeys.isEmpty())
        quitKeys = {QKeySequence(Qt::CTRL | Qt::Key_Q)};
    quit->setShortcuts(quitKeys);
    quit->setObjectName(QStringLiteral("quitAction"));
}

void MainWindowWiring::connectShell()
{
    MainWindowController& window = *m_window;
    AppDelegate& delegate = m_delegate;

    LinkRouter::Services links;
    links.startSync = [this] { m_signIn->syncAndRunAfter({}); };
    links.showApplication = [&delegate] { delegate.makeDock(); };
    links.openUrl = [&delegate](const QUrl& url) { return delegate.openUrl(url); };
    m_linkRouter = new LinkRouter(window, links, m_window);
    connect(&delegate, &AppDelegate::urlReceived, m_linkRouter, &LinkRouter::openURL);

    // Project files handed to the program are imported like those chosen in the File menu.
    m_fileOpener = std::make_unique<ProjectFileOpener>(
        m_alerts, [this](const QUrl& url) { return m_projects->commands() && m_projects->commands()->exchange().importURL(url); },
        [this] {
            if (m_window)
                m_window->projectList().rearrange();
        });
    connect(&delegate, &AppDelegate::fileReceived, m_window, [this](const QString& path) { m_fileOpener->openFile(path); });

    m_storeInbox = std::make_unique<StoreInboxCommands>(*window.myDocument(), *window.services().rest);
    m_inbox = std::make_unique<WindowInboxCommands>(window, *m_storeInbox);
    delegate.setInboxCommands(m_inbox.get());
    connect(m_window, &QObject::destroyed, this, [this] { m_delegate.setInboxCommands(nullptr); });
    delegate.setSyncWindow([this] { m_signIn->syncWindow(); });

    // Every visited item comes to the top of the recent items (opening one selects it in the
    // window that showed them: see the Window menu's Recent Items).
    window.navigationController().setRecentItemRecorder([](TODOItem* item) { RecentItemsManager::shared().addToRecent(item); });

    // The usage log learns who is signed in whenever the connection comes or goes.
    connect(window.services().rest, &QXRestManager::isOnlineChanged, m_window, [] {
        const std::optional<User> user = AccountManager::sharedInstance().signedInUser();
        EventLogging::setTrackingEmail(user ? user->email : QString());
    });

    AccountPages::Services pages;
    pages.showInInternalBrowser = [this](const QUrl& url) { showURLInInternalWebBrowser(url); };
    pages.openInBrowser = [&delegate](const QUrl& url) { return delegate.openUrl(url); };
    m_accountPages = new AccountPages(pages, m_window);
    m_accountPages->addTo(window.accountMenu());

    m_menuCommands = new WindowMenuCommands(window, delegate, m_alerts);
    m_menuCommands->helpMenu()->setOpener([&delegate](const QUrl& url) { return delegate.openUrl(url); });
}

void MainWindowWiring::showURLInInternalWebBrowser(const QUrl& url)
{
    if (!m_window)
        return;
    if (!m_webBrowser) {
        // The sign-in sheet's profile: off the record, holding the session.
        m_webBrowser = new WebBrowserWindowController(m_signIn->sheet().webProfile(), m_alerts, m_window);
        m_webBrowser->setAccountData({[] { AvatarManager::sharedInstance().removeCachedAvatarForMe(); },
                                      [] { CollaborationManager::sharedInstance().getCollaborators({}, {}, true); }});
    }
    m_webBrowser->startLoadingURL(url);
    m_webBrowser->show();
    m_webBrowser->raise();
    m_webBrowser->activateWindow();
}
