/*
 * Runs the program from launch to quit. applicationWillFinishLaunching prepares the settings and
 * listeners, then applicationDidFinishLaunching has reloadFile open or create the store, which
 * reports to launchCompletion. That sets m_initialized and releases the links, files and inbox
 * additions that arrived earlier. terminate is the way out: it saves, backs up and clears the
 * running marks, and m_terminating makes it run once. The data reset, session export, update
 * checks and font tiers work on the same settings, store files and alert presenter.
 */
#include "shell/AppDelegate.h"

#include "shell/BrowserExtensionOffer.h"
#include "shell/ColorList.h"
#include "shell/DeleteCacheWindowController.h"
#include "shell/FailedStartDetector.h"
#include "shell/HandOver.h"
#include "shell/InboxEntry.h"
#include "shell/InboxQuickAddViewController.h"
#include "shell/InputEventMonitor.h"
#include "shell/InstanceServer.h"
#include "shell/LocalDataCleaner.h"
#include "shell/LoginItemController.h"
#include "shell/MainWindowWiring.h"
#include "shell/QuitCoordinator.h"
#include "shell/SessionExporter.h"
#include "shell/ShellDefaults.h"
#include "shell/SoftwareUpdateChecker.h"
#include "shell/StatusBarItem.h"
#include "shell/StoreInboxCommands.h"
#include "shell/StoreOpener.h"
#include "shell/CollaborationWiring.h"
#include "shell/InterfaceWiring.h"
#include "shell/SyncEngineWiring.h"
#include "shell/UrlSchemeRegistrar.h"
#include "sync/QXRestManager.h"

#include "collaboration/CapManager.h"
#include "exchange/AlertUploadQuestions.h"
#include "model/MyDocument.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
#include "platform/CrashReporter.h"
#include "platform/DesktopLinks.h"
#include "platform/DockTile.h"
#include "platform/EventLogging.h"
#include "platform/GlobalHotKey.h"
#include "platform/PrivateFolder.h"
#include "platform/Scheduler.h"
#include "platform/UrlCache.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/AlertPresenter.h"
#include "sync/AccountManager.h"
#include "sync/FileManager.h"
#include "sync/QXRestManager.h"
#include "ui/main/FontTier.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusConnection>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QUrlQuery>
#include <QWidget>

// Stands outside the unnamed namespace because Q_INIT_RESOURCE declares a function that has to be
// found in the global one.
static void initShellResources()
{
    Q_INIT_RESOURCE(shell);
}

namespace {

// The first delegate constructed, until it is destroyed. Later delegates leave it alone and get no
// wirings of their own.
AppDelegate* sharedDelegate = nullptr;

// Handed to the new process through its environment in relaunchAfterReset, since the old process
// is still running when the new one starts.
constexpr int kRelaunchDelaySeconds = 5;
constexpr std::chrono::seconds kTrackingEmailDelay(1);
constexpr int kFontSize = 14;
// The device type of the client identity.
const QString kDeviceType = QStringLiteral("Rur Orazovavudav");

// Shows the file selected in the desktop's file manager, or opens its folder.
bool revealInFileManager(const QString& path)
{
    // An empty path gives an invalid URL and is refused here, before the desktop is asked.
    const QUrl url = QUrl::fromLocalFile(path);
    if (!url.isValid())
        return false;
    // ShowItems takes file URIs, not plain paths, and a startup id as its second argument.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{url.toString()} << QString();
    // Blocks the caller for up to 5000 ms. Anything but a proper reply, such as a missing service
    // or a timeout, leads to the fallback below, which opens the parent folder without selecting
    // the file.
    if (QDBusConnection::sessionBus().call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage)
        return true;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

// Quitting, relaunching, revealing a file and opening an address are stored as callables here, and
// the methods below go through them instead of calling the system directly. The handlers given to
// the store hold the delegate through a QPointer and do nothing once it is gone.
AppDelegate::AppDelegate(const ShellEnvironment& environment, UserDefaults& defaults, StoreOpener& store,
                         AlertPresenter& alerts, QObject* parent)
    : QObject(parent),
      m_environment(environment),
      m_defaults(defaults),
      m_store(store),
      m_alerts(alerts),
      m_storeFaults(alerts),
      m_storeFiles(environment.dataHome, defaults),
      m_loginItems(std::make_unique<LoginItemController>(environment.configHome + QStringLiteral("/autostart"),
                                                         environment.programPath)),
      m_quitCoordinator(new QuitCoordinator(defaults, Utils::IsInApplicationsFolder(environment.programPath,
                                                                                    environment.homeFolder),
                                            this)),
      m_scheduler(&Scheduler::system()), m_quitApplication([] { QCoreApplication::quit(); }),
      m_relaunch([this] { relaunchAfterReset(); }),
      m_revealFile(revealInFileManager),
      m_openUrl(DesktopLinks::open)
{
    initShellResources();
    // A second delegate in the same process skips this block; otherwise the wirings would exist
    // twice and the typing hook would be replaced.
    if (!sharedDelegate) {
        sharedDelegate = this;
        // One sync engine per process: instant sync starts once the store is open.
        new SyncEngineWiring(*this);
        new CollaborationWiring(*this);
        new InterfaceWiring(*this);
        // The store document holds its autosave back while the user types.
        QPointer<InputEventMonitor> inputEvents = new InputEventMonitor(this);
        // The hook sits in the document's services and can outlive the monitor, which is a child
        // of this delegate. The QPointer then turns null and the hook reports no event.
        MyDocument::services().currentEvent = [inputEvents]() -> std::optional<InputEvent> {
            return inputEvents ? inputEvents->currentEvent() : std::nullopt;
        };
    }
    m_store.setDamagedStoreHandler([self = QPointer<AppDelegate>(this)](const QString& damagedCopy) {
        if (!self)
            return;
        // The backups are marked as kept before the question, because askAboutKeptBackups reads
        // the damaged copy's path and the newest backup back from m_storeFiles.
        self->m_storeFiles.keepBackups(damagedCopy);
        self->askAboutKeptBackups(true);
    });
    // The store may outlive this delegate.
    m_store.setSaveFaultHandler([self = QPointer<AppDelegate>(this)](StoreFault fault) {
        if (!self)
            return;
        // A recovery is passed on at once, even while quitting; only faults are postponed and held
        // back during a quit.
        if (fault == StoreFault::None) {
            self->m_storeFaults.savesWorkAgain();
            return;
        }
        // Quitting asks on its own. The alert waits for the end of the work that saved (a merge
        // runs with edit marking off; the user must not edit inside it).
        if (!self->m_terminating)
            QTimer::singleShot(0, self, [self, fault] {
                // The delegate is the timer's context object, so destroying it before the next
                // turn also drops the pending alert. That is why self is not checked again here.
                self->m_storeFaults.saveFailed(fault, self->m_storeFiles.pathForDataFile());
            });
    });
    // The coordinator only decides. Its answer to askTerminate comes back through these two
    // signals, as a real quit or as a move to agent mode.
    connect(m_quitCoordinator, &QuitCoordinator::terminateRequested, this, &AppDelegate::terminate);
    connect(m_quitCoordinator, &QuitCoordinator::agentRequested, this, &AppDelegate::makeAgent);
    if (qGuiApp) {
        // Losing the foreground saves the store, except during a quit, which does its own saving
        // and may ask about it. Coming to the foreground refreshes the address used for event
        // tracking.
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationInactive && !m_terminating)
                m_store.saveContext();
            else if (state == Qt::ApplicationActive)
                applicationDidBecomeActive();
        });
    }
}

AppDelegate::~AppDelegate()
{
    // The window's wiring tells the delegate it goes (no more inbox commands): it goes while this
    // is still the delegate, not among the plain children an object deletes last.
    qDeleteAll(findChildren<MainWindowWiring*>(Qt::FindDirectChildrenOnly));
    // A delegate that was not the first must not clear the pointer to the one that is.
    if (sharedDelegate == this)
        sharedDelegate = nullptr;
}

QString AppDelegate::defaultText(const QString& key) const
{
    return m_defaults.stringValue(key);
}

// --- Launch ---------------------------------------------------------------------------------------

void AppDelegate::registerDefaults()
{
    // Registered in code, ahead of the resource, because the next line already reads it: the crash
    // reporter is in place before the file is opened and parsed.
    m_defaults.registerDefaults({{ShellDefaults::kCrashOnExceptions, true}});
    if (m_defaults.boolValue(ShellDefaults::kCrashOnExceptions))
        CrashReporter::install();
    QFile resource(QStringLiteral(":/quexel/Defaults.json"));
    // A missing or malformed resource does not stop the launch. It goes on with a warning and with
    // only the one default registered above.
    if (!resource.open(QIODevice::ReadOnly)) {
        qWarning() << "The registered defaults cannot be read";
        return;
    }
    const QJsonDocument document = QJsonDocument::fromJson(resource.readAll());
    if (!document.isObject()) {
        qWarning() << "The registered defaults are not a dictionary";
        return;
    }
    m_defaults.registerDefaults(document.object().toVariantMap());
}

void AppDelegate::applicationWillFinishLaunching()
{
    // The window's wiring releases the launch's settings after its first paint.
    m_defaults.holdWrites();
    // Must come before the steps below, which read the run count, the update feed and the
    // launch-at-login setting.
    registerDefaults();
    m_defaults.setValue(ShellDefaults::kNumberOfRuns, m_defaults.integerValue(ShellDefaults::kNumberOfRuns) + 1);
    m_terminating = false;
    m_initialized = false;
    m_isQXTeam = true;
    // Returns without waiting for the feed; the result comes later through the signals connected
    // in showUpdateResult.
    startUpdateCheck();
    installLaunchOnStartListener();

    // Zero means success. A failed registration is logged and the launch continues.
    const int status =
        UrlSchemeRegistrar(m_environment.applicationsFolder, m_environment.configHome, m_environment.dataHome,
                           m_environment.programPath)
            .registerDefaultHandler();
    if (status != 0)
        qWarning().noquote() << QString::asprintf("Error registering default app: %d", status);

    // Ctrl+Shift+= on the whole desktop. When the key cannot be had, the reason is logged and
    // nothing else changes.
    m_hotKey = new GlobalHotKey(Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier, this);
    if (!m_hotKey->isAvailable())
        qInfo().noquote() << QStringLiteral("The quick-add hot key is unavailable: %1").arg(m_hotKey->unavailableReason());
    // The status item is made in launchCompletion, and only where a status area exists, so until
    // then, or without one, the key press does nothing.
    connect(m_hotKey, &GlobalHotKey::activated, this, [this] {
        if (m_statusItem)
            m_statusItem->showPopover();
    });
}

void AppDelegate::applicationDidFinishLaunching()
{
    StoreFolderError error;
    // Only explains the problem. The quit itself follows in reloadFile, when the data file has no
    // path either.
    if (m_storeFiles.pathForFolder(&error).isEmpty()) {
        Alert alert;
        alert.style = Alert::Style::Critical;
        alert.message = error.description;
        alert.informativeText = QStringLiteral("The file path is %1. %2").arg(error.filePath, error.recoverySuggestion);
        m_alerts.runModal(alert);
    }
    // Counted before the extension offer at the end of this method, which is given the new number.
    increaseLaunchAmounts();
    // After a crash or a power cut the server may hold objects sent before the store's last save.
    // The mark goes to disk at once, held writes or not: a crash from here on must find it.
    QXRestManager::sharedInstance().setRecoveringFromUncleanEnd(m_defaults.boolValue(ShellDefaults::kRunInProgress));
    m_defaults.setValue(ShellDefaults::kRunInProgress, true);
    // The failed-start count goes to disk with it, before the store's load, which the count is
    // mostly about: the question it leads to comes at the end of the launch.
    failedStartDetector().countLaunch();
    m_defaults.synchronize();
    EventLogging::startTracking();
    m_defaults.setValue(ShellDefaults::kFontSize, kFontSize);
    UrlCache::install(m_environment.cacheFolder);
    // Waits for the first turn of the event loop, so loading the colours does not hold up opening
    // the store.
    QTimer::singleShot(0, this, [] { ColorList::loadColors(); });
    // launchCompletion may run before this call returns, as it does after a failed migration, or
    // later, when the store reports. Code below must not assume that the store is open.
    reloadFile([this](bool newlyCreated, const QString& error) { launchCompletion(newlyCreated, error); });
    // Without a data folder the program has already ended normally; counting this run as a failed
    // start would offer a reset at the next one.
    // One question at a start: after a crash the offer of the browser extension waits for a later one.
    if (!m_terminating && !checkForCrashes())
        BrowserExtensionOffer(m_defaults, m_alerts, m_openUrl).addChromeExtension(launchAmounts());
}

void AppDelegate::applicationDidBecomeActive()
{
    // Activations before the store is open are ignored.
    if (!m_initialized)
        return;
    // The signed-in user is looked up when the second has passed, not now, so a sign-in or
    // sign-out in between is taken into account. With nobody signed in an empty address is set.
    m_scheduler->callAfter(kTrackingEmailDelay, this, [] {
        const std::optional<User> user = AccountManager::sharedInstance().signedInUser();
        EventLogging::setTrackingEmail(user ? user->email : QString());
    });
}

void AppDelegate::increaseLaunchAmounts()
{
    m_defaults.setValue(ShellDefaults::kLaunchAmounts, launchAmounts() + 1);
}

qint64 AppDelegate::launchAmounts() const
{
    return m_defaults.integerValue(ShellDefaults::kLaunchAmounts);
}

void AppDelegate::reloadFile(StoreCompletion completion)
{
    // Carrying an older store forward comes first, because it can change which file the steps
    // below find. The method then ends in one of three ways: it quits for lack of a path, reports
    // the migration failure, or opens or creates the store. The completion's first argument is
    // true on the creating path, even when creating failed.
    m_migrationFailure = m_storeFiles.backupOnMigrationIfNeeded();
    const QString path = m_storeFiles.pathForDataFile();
    if (path.isEmpty()) {
        terminate();
        return;
    }
    if (m_migrationFailure) {
        // The older store is still the user's data: no new, empty store takes its place.
        const QString error = QStringLiteral("Error carrying %1 forward, %2")
                                  .arg(m_migrationFailure->fromPath, m_migrationFailure->error);
        qWarning().noquote() << error;
        completion(false, error);
        return;
    }
    // A damaged store found at an earlier start, and the user has not chosen yet.
    if (m_storeFiles.backupsKept() && !m_askedAboutBackups && !m_store.isOpen())
        askAboutKeptBackups(false);
    // The file is looked for only after the question above, since a backup restored there can
    // change what is on disk.
    if (QFileInfo::exists(path)) {
        m_store.openStore(path, [completion](const QString& error) {
            if (!error.isEmpty())
                qWarning().noquote() << QStringLiteral("Error when opening document, %1").arg(error);
            completion(false, error);
        });
    } else {
        m_store.createStore(path, [completion](const QString& error) {
            if (!error.isEmpty())
                qWarning().noquote() << QStringLiteral("Error saving the initial document, %1").arg(error);
            completion(true, error);
        });
    }
}

void AppDelegate::launchCompletion(bool newlyCreated, const QString& error)
{
    if (!error.isEmpty()) {
        qWarning().noquote() << error;
        // A recorded migration failure takes precedence: the store was not opened in that case, so
        // its own fault would say nothing about the problem.
        const bool retry =
            m_migrationFailure
                ? m_storeFaults.askRetryMigration(m_migrationFailure->fault, m_migrationFailure->fromPath,
                                                  m_migrationFailure->error)
                : m_storeFaults.askRetryOpening(m_store.openFault(), m_storeFiles.pathForDataFile(), error);
        if (retry)
            QTimer::singleShot(0, this, [this] {
                // Posted, so the failed attempt's callback returns before the next attempt starts.
                // The round repeats until the store opens or the user declines, which quits.
                reloadFile([this](bool created, const QString& failure) { launchCompletion(created, failure); });
            });
        else
            terminate();
        return;
    }
    // m_initialized is still false while the directly connected slots run. A file opened from one
    // of them is therefore queued, and goes out below after every such slot has finished.
    Q_EMIT storeOpened(newlyCreated);
    m_initialized = true;
    // Commands that were set earlier, for example by a slot of storeOpened, are kept. Otherwise
    // the inbox works straight on the store, so additions are possible without a main window.
    if (!m_inboxCommands && MyDocument::sharedInstance()) {
        m_storeInbox = std::make_unique<StoreInboxCommands>(*MyDocument::sharedInstance(), QXRestManager::sharedInstance());
        m_inboxCommands = m_storeInbox.get();
    }
    installStatusMenu();
    Analytics::recordEvent(QStringLiteral("App Started"));
    // One link is remembered, so of several that arrived early only the last is sent. Files and
    // inbox additions are all kept, in the order they came.
    if (m_invokeURL.isValid())
        Q_EMIT urlReceived(m_invokeURL);
    // std::exchange empties the member before the loop, so a slot that touches the list cannot
    // disturb the iteration.
    for (const QString& path : std::exchange(m_pendingFiles, {}))
        Q_EMIT fileReceived(path);
    // An addition that still finds no inbox commands is appended to the member again. Taking the
    // list out first keeps it from growing under the loop.
    for (const auto& addition : std::exchange(m_pendingInboxAdditions, {}))
        addToInboxWhenOpen(addition);
}

// --- Links and files ------------------------------------------------------------------------------

void AppDelegate::handleURLEvent(const QString& text)
{
    qInfo().noquote() << QStringLiteral("Handling URL %1").arg(text);
    // Strict parsing refuses malformed text instead of repairing it. Text without a scheme, such
    // as a bare file path, is refused as well.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        qWarning().noquote() << QStringLiteral("No valid URL in %1").arg(text);
        return;
    }
    // Stored whether or not the store is open; before that, launchCompletion reads it from here.
    m_invokeURL = url;
    if (m_initialized)
        Q_EMIT urlReceived(url);
}

void AppDelegate::openFile(const QString& path)
{
    // Like links, files handed over before the store is open wait for it.
    if (!m_initialized) {
        m_pendingFiles.append(path);
        return;
    }
    Q_EMIT fileReceived(path);
}

void AppDelegate::serveInstanceRequests(InstanceServer& server)
{
    server.setHandler(QStringLiteral("quit"), [this](const QString&) {
        // Posted so that the answer can go back to the other process before this one begins to
        // quit.
        QTimer::singleShot(0, this, &AppDelegate::terminate);
        return QStringLiteral("ok");
    });
    // The four commands share one handler body. Each closure holds its own copy of the name,
    // because the loop variable is gone when a request arrives.
    for (const QString& command : {QStringLiteral("open"), QStringLiteral("file"), QStringLiteral("inbox-text"),
                                   QStringLiteral("inbox-file")}) {
        // Answered at once: what the request leads to may ask the user, and the other start must
        // not wait for that.
        server.setHandler(command, [this, command](const QString& argument) {
            // Command and argument are copied into the request now, as the handler's argument does
            // not last until the next turn.
            QTimer::singleShot(0, this, [this, request = HandOver{command, argument}] { receive(request); });
            return QStringLiteral("ok");
        });
    }
    // Runs within the request, unlike the others, because it only brings the window forward and
    // asks nothing.
    server.setHandler(QStringLiteral("show"), [this](const QString&) {
        applicationShouldHandleReopen();
        return QStringLiteral("ok");
    });
}

void AppDelegate::receive(const HandOver& request)
{
    // The names must match the ones registered in serveInstanceRequests. A command without a
    // branch here is dropped silently.
    if (request.command == QLatin1String("open"))
        handleURLEvent(request.argument);
    else if (request.command == QLatin1String("file"))
        openFile(request.argument);
    else if (request.command == QLatin1String("inbox-text"))
        addTextToInbox(request.argument);
    else if (request.command == QLatin1String("inbox-file"))
        addFilesToInbox({request.argument});
}

// --- The inbox from outside the main window -------------------------------------------------------

void AppDelegate::setInboxCommands(InboxCommands* commands)
{
    // Null is allowed and means that no commands are available; additions then go to the waiting
    // list. The quick-add view is kept in step, and when it is made later installStatusMenu gives
    // it the current commands.
    m_inboxCommands = commands;
    if (m_quickAdd)
        m_quickAdd->setInboxCommands(commands);
}

void AppDelegate::addTextToInbox(const QString& text)
{
    // The text is captured by copy, since the addition may run long after this call, once the
    // store is open.
    addToInboxWhenOpen([text](InboxEntry& entry) { entry.addNewItemFromText(text); });
}

void AppDelegate::addFilesToInbox(const QStringList& paths)
{
    addToInboxWhenOpen([paths](InboxEntry& entry) { entry.addNewItemFromFiles(paths); });
}

void AppDelegate::addToInboxWhenOpen(std::function<void(InboxEntry&)> addition)
{
    // Both conditions matter: the store may be open while the commands are withdrawn, and commands
    // may be set before the store is ready.
    if (!m_initialized || !m_inboxCommands) {
        m_pendingInboxAdditions.append(std::move(addition));
        return;
    }
    // Made for this one addition with the commands of the moment. The first callback asks whether
    // a file is to be uploaded, the second starts the upload for an item not synced yet.
    InboxEntry entry(
        *m_inboxCommands,
        [](const QString& fileName) {
            return AlertUploadQuestions([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); })
                .askUploadFile(fileName);
        },
        [](TODOItem* item) { FileManager::shared().uploadURLFileForUnsyncedItem(item); });
    addition(entry);
}

void AppDelegate::applicationShouldHandleReopen()
{
    if (!m_mainWindow)
        return;
    // showNormal brings back both a hidden and a minimised window, which are the two states
    // makeAgent leaves it in.
    m_mainWindow->showNormal();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

// --- Window, agent mode and the status area -------------------------------------------------------

void AppDelegate::setMainWindow(QWidget* window)
{
    m_mainWindow = window;
}

void AppDelegate::makeAgent()
{
    // Set before the window is looked at, so the mode is recorded even when there is no window.
    m_agent = true;
    if (!m_mainWindow)
        return;
    // Without a status area a hidden window could not be brought back: it is minimised instead.
    if (m_statusItem)
        m_mainWindow->hide();
    else
        m_mainWindow->showMinimized();
}

void AppDelegate::makeDock()
{
    m_agent = false;
    if (!m_mainWindow)
        return;
    m_mainWindow->showNormal();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void AppDelegate::installStatusMenu()
{
    // A second call changes nothing. On a desktop without a status area m_statusItem stays null,
    // which makeAgent and the hot key check for.
    if (m_statusItem || !StatusBarItem::isAvailable())
        return;
    m_statusItem = new StatusBarItem(this);
    m_quickAdd = new InboxQuickAddViewController(*m_scheduler);
    m_quickAdd->setInboxCommands(m_inboxCommands);
    connect(m_quickAdd, &InboxQuickAddViewController::makeDockRequested, this, &AppDelegate::makeDock);
    connect(m_quickAdd, &InboxQuickAddViewController::terminateRequested, this, &AppDelegate::terminate);
    // m_syncWindow is read when the request comes, so it may be set after this connection is made.
    connect(m_quickAdd, &InboxQuickAddViewController::syncWindowRequested, this, [this] {
        if (m_syncWindow)
            m_syncWindow();
    });
    // The view goes into the popover first and is then told which popover holds it, so that both
    // know each other before either is used.
    m_statusItem->setPopoverContent(m_quickAdd);
    m_quickAdd->setStatusPopover(m_statusItem->popover());

    connect(m_statusItem, &StatusBarItem::showWindowRequested, this, &AppDelegate::makeDock);
    connect(m_statusItem, &StatusBarItem::quitRequested, this, &AppDelegate::terminate);
    // The item's image follows the sync engine's online state; its tooltip carries the badge.
    QXRestManager& rest = QXRestManager::sharedInstance();
    // The present state is set by hand because the signal reports only later changes. The badge
    // below follows the same pattern.
    m_statusItem->setOnline(rest.isOnline());
    connect(&rest, &QXRestManager::isOnlineChanged, m_statusItem, &StatusBarItem::setOnline);
    DockTile& badge = DockTile::sharedInstance();
    m_statusItem->setBadgeLabel(badge.badgeLabel());
    connect(&badge, &DockTile::badgeLabelChanged, m_statusItem, &StatusBarItem::setBadgeLabel);
}

// --- Quit -----------------------------------------------------------------------------------------

void AppDelegate::askTerminate()
{
    // Returns no decision; the coordinator answers through the signals connected in the
    // constructor.
    m_quitCoordinator->askTerminate(m_mainWindow);
}

void AppDelegate::terminate()
{
    // Ending an edit, stopping the sync or finishing a reset can lead back here while a quit is
    // under way. The flag is therefore set before any of the steps below.
    if (m_terminating)
        return;
    m_terminating = true;
    // The field being edited is committed: an editor ends its edit when it loses the focus.
    if (QWidget* focus = QApplication::focusWidget())
        focus->clearFocus();
    // Comes after the edit is committed and before the last save, so the sync is told to stop
    // before the store is written and copied.
    Q_EMIT stopSyncRequested();
    // Only a store that is open is saved and backed up: a store that failed to open must not push
    // good copies out of the slots, nor must a file that replaced the store while it was open.
    if (m_store.isOpen()) {
        // May ask the user and may end with changes unsaved. The backup below is made in that case
        // too, unless the store's file was replaced.
        saveBeforeQuitting();
        if (m_store.saveFault() != StoreFault::FileReplaced)
            backupCurrentStoreWithTrack(QStringLiteral("save"));
    }
    // The settings are written first and the running marks removed after that, as the very last
    // step. A crash during the save or the backup thus leaves kRunInProgress on disk, and the next
    // launch treats the run as an unclean end.
    m_defaults.synchronize();
    m_defaults.removeValue(ShellDefaults::kIsRunning);
    m_defaults.removeValue(ShellDefaults::kRunInProgress);
    m_defaults.synchronize();
    m_quitApplication();
}

void AppDelegate::askAboutKeptBackups(bool damagedAtThisStart)
{
    // Set before the alert opens, so reloadFile does not put the same question again during this
    // run, for instance when opening is retried.
    m_askedAboutBackups = true;
    const QString damagedCopy = QDir::toNativeSeparators(m_storeFiles.keptDamagedCopy());
    const QString backup = m_storeFiles.newestSoundBackup();
    Alert alert;
    alert.style = Alert::Style::Warning;
    alert.message = QStringLiteral("Your local data file was damaged.");
    if (backup.isEmpty()) {
        // No backup is left to keep or to restore.
        m_storeFiles.releaseBackups();
        // The start that found the damage still has to tell where the copy went. A later start has
        // nothing left to offer and stays quiet.
        if (!damagedAtThisStart)
            return;
        alert.informativeText = QStringLiteral("It was kept at %1 and a new, empty data file was made. Your synced "
                                               "data will come back from the server.")
                                    .arg(damagedCopy);
        m_alerts.runModal(alert);
        return;
    }
    // The backup is presented by its file's modification time, in the short format of the user's
    // locale.
    const QString backupTime =
        QLocale().toString(QFileInfo(backup).lastModified(), QLocale::FormatType::ShortFormat);
    // Each part fills its own %1 before the two are joined. A single arg on the joined text would
    // put the damaged copy's path in both places.
    alert.informativeText =
        (damagedAtThisStart ? QStringLiteral("It was kept at %1 and a new, empty data file was made. ")
                            : QStringLiteral("It was kept at %1 and Quexel went on with a new data file. "))
            .arg(damagedCopy)
        + QStringLiteral("You can restore your newest backup, from %1, or go on without it; your synced data come "
                         "back from the server either way. Until you choose, Quexel keeps every backup as it is.")
              .arg(backupTime);
    // The order fixes the answers: restoring is 1000 and the default, going on without the backup
    // is 1001, deciding later is 1002. The tests below depend on it.
    alert.buttons = {QStringLiteral("Restore Backup"),
                     damagedAtThisStart ? QStringLiteral("Start Empty") : QStringLiteral("Keep Current Data"),
                     QStringLiteral("Decide Later")};
    const int answer = m_alerts.runModal(alert);
    // Going on without the backup gives up the protection, so the backups are released. Deciding
    // later matches neither test and leaves them kept, and the next start asks again.
    if (answer == AlertPresenter::kSecondButton) {
        m_storeFiles.releaseBackups();
        return;
    }
    if (answer != AlertPresenter::kFirstButton)
        return;
    QString error;
    // The backups are released only after a successful restore. On failure they stay kept, as the
    // alert below tells the user.
    if (m_storeFiles.restoreBackup(backup, &error)) {
        qInfo().noquote() << QStringLiteral("The backup %1 was restored").arg(backup);
        m_storeFiles.releaseBackups();
        return;
    }
    qWarning().noquote() << QStringLiteral("The backup %1 could not be restored: %2").arg(backup, error);
    Alert failure;
    failure.style = Alert::Style::Warning;
    failure.message = QStringLiteral("The backup could not be restored.");
    failure.informativeText = error
                              + QStringLiteral(" Quexel goes on with the data file it has; every backup is kept as "
                                               "it is, and Quexel asks again at its next start.");
    m_alerts.runModal(failure);
}

void AppDelegate::saveBeforeQuitting()
{
    // Repeats until a save succeeds, nothing is left unsaved, or the user gives up. With 3 changed
    // objects and a failing save the question names 3; a retry that works ends the loop, and a
    // refusal logs the 3 and lets the quit continue.
    while (!m_store.saveNow()) {
        const int unsaved = m_store.unsavedChangeCount();
        // Nothing is lost (the save found the store replaced by another program's file).
        if (unsaved == 0)
            return;
        if (!m_storeFaults.askRetrySavingBeforeQuit(m_store.saveFault(), m_storeFiles.pathForDataFile(), unsaved)) {
            qWarning().noquote() << QStringLiteral("Quitting with %1 changed objects not saved").arg(unsaved);
            return;
        }
    }
}

void AppDelegate::backupCurrentStoreWithTrack(const QString& track)
{
    m_storeFiles.backupCurrentStoreWithTrack(track);
}

// --- Launch at login ------------------------------------------------------------------------------

void AppDelegate::installLaunchOnStartListener()
{
    // The signal comes for every changed setting, hence the test of the key.
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == ShellDefaults::kLaunchOnStart)
            syncLaunchAtLogin();
    });
    m_loginItems->removeOthers();
    // Needed once at launch, because the signal reports only later changes and the login entry may
    // have been altered while the program was not running.
    syncLaunchAtLogin();
}

void AppDelegate::syncLaunchAtLogin()
{
    // The item can only be toggled, so the comparison is essential. With the setting on and no
    // entry, the toggle adds one; with both on, a toggle would remove it.
    if (m_defaults.boolValue(ShellDefaults::kLaunchOnStart) != m_loginItems->isLaunchAtStartup())
        m_loginItems->toggleLaunchAtStartup();
}

// --- Failed starts, reset and support export ------------------------------------------------------

FailedStartDetector& AppDelegate::failedStartDetector()
{
    // Made at first use and then shared, so the launch is counted and later judged by the same
    // object. The web address is read at that moment, so the first call must come after
    // registerDefaults.
    if (!m_failedStartDetector) {
        m_failedStartDetector = new FailedStartDetector(m_defaults, m_alerts, defaultText(ShellDefaults::kWebAppAddress),
                                                        std::chrono::minutes(5), this);
        connect(m_failedStartDetector, &FailedStartDetector::resetRequested, this, &AppDelegate::doResetDataModel);
    }
    return *m_failedStartDetector;
}

bool AppDelegate::checkForCrashes()
{
    // True keeps applicationDidFinishLaunching from offering the browser extension at the same
    // start.
    return failedStartDetector().checkForCrashes();
}

void AppDelegate::resetDataModelAndForceRestart()
{
    Alert alert;
    alert.message = QStringLiteral("Reset all your data?");
    alert.informativeText =
        QStringLiteral("In order to resolve any problems with your local data, this will sign you out, clear all "
                       "local data and restart the app. All unsynced data will be lost. You can check that your "
                       "data is present at ")
        + defaultText(ShellDefaults::kWebAppAddress)
        + QStringLiteral(" before proceeding. Continue to reset %1?").arg(QApplication::applicationDisplayName());
    // "No" stands first and so is the default button, which makes Return the harmless answer. This
    // reverses the order of the export question, and the test below depends on it.
    alert.buttons = {QStringLiteral("No"), QStringLiteral("Yes")};
    if (m_alerts.runModal(alert) != AlertPresenter::kFirstButton)
        doResetDataModel();
}

void AppDelegate::doResetDataModel()
{
    // The sync is told to stop before the sign-out starts and the store closes under it.
    Q_EMIT stopSyncRequested();
    // The program ends only when both the sign-out and the clean-up have finished.
    auto pendingSteps = std::make_shared<int>(2);
    // Sign-out and clean-up may finish in either order. The count goes from 2 to 1 to 0, and the
    // step that reaches 0 relaunches and quits. The counter is shared between the copies of this
    // callback, which outlive the method.
    auto stepFinished = [this, pendingSteps] {
        if (--*pendingSteps > 0)
            return;
        // The new process is started before this one ends; the delay passed to it bridges the
        // overlap. The store has been closed by then, so terminate has nothing to save or back up.
        m_relaunch();
        terminate();
        if (m_mainWindow)
            m_mainWindow->close();
    };
    if (m_signOut)
        m_signOut(stepFinished);
    else
        stepFinished();
    // Written to disk at once, without waiting for the sign-out, so the relaunched program does
    // not pick up the old session.
    m_defaults.removeValue(ShellDefaults::kCurrentSessionID);
    m_defaults.synchronize();

    // The store closes, the session data are packed onto the desktop, then the local data go.
    auto closeStoreAndClean = [this, stepFinished](bool showSheet) {
        const QString storePath = m_storeFiles.pathForDataFile();
        // Must precede the job below, which packs the store's file and then deletes the local
        // data.
        m_store.closeStore();
        const QString exportPath = m_environment.desktopFolder + QStringLiteral("/QXSession.zip");
        QDir().mkpath(m_environment.desktopFolder);
        // Exporter and cleaner are copied into the job, because these locals are gone once this
        // function returns.
        const SessionExporter exporter(storePath, m_environment.defaultsFile, m_environment.logFiles,
                                       m_environment.cacheFolder + QStringLiteral("/tmp/export"));
        const LocalDataCleaner cleaner(storePath, {m_environment.cacheFolder + QStringLiteral("/tmp"),
                                                   m_environment.cacheFolder + QStringLiteral("/nsurlcache")});
        // Has no parent, so the close attribute set next is what frees it.
        auto* sheet = new DeleteCacheWindowController(nullptr);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->forceCleanAllandRun(
            [exporter, cleaner, exportPath] {
                QString error;
                // The export comes before the clean-up, while there is still something to pack. A
                // failed export is logged and the clean-up goes ahead.
                if (!exporter.exportTo(exportPath, &error))
                    qWarning().noquote() << QStringLiteral("The session data could not be saved: %1").arg(error);
                cleaner.clean();
            },
            stepFinished, showSheet);
    };
    // The window's lists and queued refreshes hold the store's objects: the window goes before the
    // store closes (a turn later, as the request may come from one of its own commands), and the
    // clean-up shows its progress on a sheet of its own.
    if (m_mainWindow) {
        // Noted before the window goes. When a quit is already under way the clean-up runs without
        // showing its sheet.
        const bool showSheet = !m_terminating;
        m_mainWindow->hide();
        QTimer::singleShot(0, this, [this, closeStoreAndClean, showSheet] {
            delete m_mainWindow;
            closeStoreAndClean(showSheet);
        });
        return;
    }
    // Without a window there is nothing to take down first, so the store closes within this call
    // and no sheet is shown.
    closeStoreAndClean(false);
}

void AppDelegate::relaunchAfterReset()
{
    QProcess process;
    process.setProgram(m_environment.programPath);
    // Starts from this process's own environment, so the new one keeps the display and session
    // settings and gains only the delay.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUEXEL_START_DELAY_SECONDS"), QString::number(kRelaunchDelaySeconds));
    process.setProcessEnvironment(environment);
    qInfo().noquote() << QStringLiteral("Starting %1 again in %2 seconds").arg(m_environment.programPath).arg(kRelaunchDelaySeconds);
    // A detached process is independent of this one and survives its end. When it cannot be
    // started, that is logged and the quit still follows.
    if (!process.startDetached())
        qWarning().noquote() << QStringLiteral("Cannot start %1 again").arg(m_environment.programPath);
}

bool AppDelegate::saveCurrentUserSessionToSupportAssistanceInPath(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The exporter is given the settings file on disk, so held values have to be written first.
    // Unlike the reset, this leaves the store open.
    m_defaults.synchronize();
    QDir().mkpath(QFileInfo(path).absolutePath());
    const SessionExporter exporter(m_storeFiles.pathForDataFile(), m_environment.defaultsFile,
                                   m_environment.logFiles, m_environment.cacheFolder + QStringLiteral("/tmp/export"));
    QString error;
    if (!exporter.exportTo(path, &error)) {
        qWarning().noquote() << error;
        return false;
    }
    return true;
}

void AppDelegate::supportAssistance()
{
    Alert question;
    question.message = QStringLiteral("Export session data?");
    question.informativeText =
        QStringLiteral("Do you want to export your Quexel session data? Sharing this with Vornhalt will allow us "
                       "to help you resolve any issues you might be having.\n\nThis process might take a minute, so "
                       "please be patient.");
    // Only the second button cancels. The export runs within this method, so the user waits for
    // it, as the text announces.
    question.buttons = {QStringLiteral("Ok"), QStringLiteral("Cancel")};
    if (m_alerts.runModal(question) == AlertPresenter::kSecondButton)
        return;

    const QString support = defaultText(ShellDefaults::kSupportEmail);
    const QString path = m_environment.desktopFolder + QStringLiteral("/QXSession.zip");
    // Both failures end on the same advice: try again, then write to support.
    auto warn = [&](const QString& message, const QString& problem) {
        Alert failure;
        failure.style = Alert::Style::Warning;
        failure.message = message;
        failure.informativeText = problem + QStringLiteral(" Please try again, and if the problem persists, contact ")
                                  + support + QStringLiteral(".");
        m_alerts.runModal(failure);
    };
    if (!saveCurrentUserSessionToSupportAssistanceInPath(path)) {
        warn(QStringLiteral("Problem saving session data"),
             QStringLiteral("There was a problem exporting your session data."));
        return;
    }
    // A file that cannot be shown ends the help here: the steps that follow ask the user to upload
    // it by hand.
    if (!m_revealFile(path)) {
        warn(QStringLiteral("Problem opening saved session data"),
             QStringLiteral("There was a problem opening the session data package."));
        return;
    }
    Alert done;
    done.message = QStringLiteral("Session data exported");
    // The path is filled in before the address and the support contact are joined on, so a percent
    // sequence in either is left as it is.
    done.informativeText = QStringLiteral("Your data has been saved to %1, and your next step is to contact us so we "
                                          "can assist. To do so:\n  1) Go to ")
                               .arg(path)
                           + defaultText(ShellDefaults::kIncomingFilesAddress)
                           + QStringLiteral("\n  2) Upload the newly created file\n  3) Inform ") + support
                           + QStringLiteral("\n\nWe are here to help!");
    done.buttons = {QStringLiteral("Ok"), QStringLiteral("Cancel")};
    if (m_alerts.runModal(done) != AlertPresenter::kFirstButton)
        return;
    // The upload page opens first and the mail draft after it, the order of the steps listed in
    // the alert.
    m_openUrl(QUrl(defaultText(ShellDefaults::kIncomingFilesAddress)));
    QUrl mail(QStringLiteral("mailto:") + support);
    const std::optional<User> user = AccountManager::sharedInstance().signedInUser();
    // A query object is used so that the subject, with its spaces and the user's name, is added as
    // one item. With nobody signed in the name is left empty.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"),
                       QStringLiteral("Uploading session data for %1 v%2, from %3")
                           .arg(kDeviceType, QCoreApplication::applicationVersion(), user ? user->fullName : QString()));
    mail.setQuery(query);
    m_openUrl(mail);
}

// --- Font tiers -----------------------------------------------------------------------------------

void AppDelegate::increaseFontTier()
{
    // Writes the setting and nothing else; no view is touched here. At the highest tier it returns
    // without writing, and one step below it the highest tier is stored.
    const int tier = FontTier::current(&m_defaults);
    if (tier >= FontTier::kHighest)
        return;
    m_defaults.setValue(ShellDefaults::kFontTier, tier + 1);
    qInfo().noquote() << QString::asprintf("Increased to font tier %d, base size %g", tier + 1,
                                           double(FontTier::fontSize(tier + 1)));
}

void AppDelegate::decreaseFontTier()
{
    // The mirror of increaseFontTier: at the lowest tier nothing is written, so the stored tier is
    // not taken below kLowest.
    const int tier = FontTier::current(&m_defaults);
    if (tier <= FontTier::kLowest)
        return;
    m_defaults.setValue(ShellDefaults::kFontTier, tier - 1);
    qInfo().noquote() << QString::asprintf("Decreased to font tier %d, base size %g", tier - 1,
                                           double(FontTier::fontSize(tier - 1)));
}

// --- Software updates -----------------------------------------------------------------------------

void AppDelegate::startUpdateCheck()
{
    const QString feed = defaultText(ShellDefaults::kUpdateFeedURL);
    qInfo().noquote() << QStringLiteral("Checking for available updates via %1").arg(feed);
    // Without a feed the check at launch is skipped, with only the log line above as a trace; a
    // check the user asks for says so in an alert.
    if (feed.isEmpty())
        return;
    auto* checker = new SoftwareUpdateChecker(QCoreApplication::applicationVersion(), this);
    // Connected before the check starts, so even a result reported during the check call is heard.
    // False keeps the two uninteresting outcomes quiet.
    showUpdateResult(checker, false);
    checker->check(QUrl(feed));
}

// Connects the three outcomes of one check. Each handler disposes of the checker with deleteLater,
// because the checker is the sender of the signal still being handled. interactive decides whether
// being up to date or failing is shown; a newer version is announced in either case.
void AppDelegate::showUpdateResult(SoftwareUpdateChecker* checker, bool interactive)
{
    connect(checker, &SoftwareUpdateChecker::newerVersionFound, this, [this, checker](const QString& version, const QUrl& link) {
        checker->deleteLater();
        // A background check never interrupts another question.
        if (QApplication::activeModalWidget())
            return;
        Alert alert;
        alert.message = QStringLiteral("A new version of Quexel is available!");
        // The feed may name a version without a usable link; the text then leaves the address out.
        alert.informativeText = link.isValid()
                                    ? QStringLiteral("Quexel %1 is available at %2.").arg(version, link.toString())
                                    : QStringLiteral("Quexel %1 is available.").arg(version);
        m_alerts.runModal(alert);
    });
    connect(checker, &SoftwareUpdateChecker::upToDate, this, [this, checker, interactive] {
        checker->deleteLater();
        if (!interactive)
            return;
        Alert alert;
        alert.message = QStringLiteral("You're up-to-date!");
        alert.informativeText =
            QStringLiteral("Quexel %1 is currently the newest version available.").arg(QCoreApplication::applicationVersion());
        m_alerts.runModal(alert);
    });
    connect(checker, &SoftwareUpdateChecker::checkFailed, this, [this, checker, interactive](const QString& reason) {
        checker->deleteLater();
        // Logged for background checks too, where no alert tells of the failure.
        qWarning().noquote() << QStringLiteral("The update check failed: %1").arg(reason);
        if (!interactive)
            return;
        Alert alert;
        alert.style = Alert::Style::Warning;
        alert.message = QStringLiteral("Update Error!");
        alert.informativeText = QStringLiteral("An error occurred in retrieving update information. Please try again later.");
        m_alerts.runModal(alert);
    });
}

void AppDelegate::updateMain()
{
    checkForUpdatesAsked(defaultText(ShellDefaults::kUpdateFeedURL));
}

void AppDelegate::updateAlt()
{
    Alert alert;
    alert.message = QStringLiteral("Update to experimental pre-release?");
    alert.informativeText = QStringLiteral("Do you want to install an experimental pre-release version of Quexel for "
                                           "Mac? If you need to undo this, open ")
                            + defaultText(ShellDefaults::kWebSiteAddress)
                            + QStringLiteral(" and download the official release.");
    // "Cancel" is the first and default button. Only an explicit "Yes", the second, goes on to the
    // alternative feed.
    alert.buttons = {QStringLiteral("Cancel"), QStringLiteral("Yes")};
    if (m_alerts.runModal(alert) != AlertPresenter::kSecondButton)
        return;
    checkForUpdatesAsked(defaultText(ShellDefaults::kAltUpdateFeedURL));
}

void AppDelegate::checkForUpdatesAsked(const QString& feed)
{
    // The user asked: a feed that is not configured is said, not passed over in silence.
    if (feed.isEmpty() || !QUrl(feed).isValid()) {
        Alert alert;
        alert.message = QStringLiteral("Software updates are not set up");
        alert.informativeText = QStringLiteral("No address of an update feed is configured.");
        m_alerts.runModal(alert);
        return;
    }
    // A checker serves one check and is disposed of by the handlers connected next. Passing true
    // lets the user hear of every outcome that showUpdateResult otherwise keeps quiet.
    auto* checker = new SoftwareUpdateChecker(QCoreApplication::applicationVersion(), this);
    showUpdateResult(checker, true);
    checker->check(QUrl(feed));
}
