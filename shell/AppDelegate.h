#pragma once

#include "shell/ShellEnvironment.h"
#include "shell/StoreFaultReporter.h"
#include "shell/StoreFiles.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class AlertPresenter;
class FailedStartDetector;
struct HandOver;
class GlobalHotKey;
class InboxCommands;
class InboxEntry;
class InboxQuickAddViewController;
class InstanceServer;
class LoginItemController;
class QuitCoordinator;
class Scheduler;
class SoftwareUpdateChecker;
class StatusBarItem;
class StoreInboxCommands;
class StoreOpener;
class UserDefaults;
class QWidget;

// The application delegate, one per process: it drives start-up (settings, link handler, hot key,
// data folder, URL cache, the store), keeps the program in the status area as an agent, and ends it
// (saving the store, a rolling backup, clearing the failed-start marker). It also offers the local
// data reset and the support export. A store that cannot be opened, carried forward or saved is
// never passed over in silence: the user is told why and what to do.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    using StoreCompletion = std::function<void(bool newlyCreated, const QString& error)>;

    AppDelegate(const ShellEnvironment& environment, UserDefaults& defaults, StoreOpener& store,
                AlertPresenter& alerts, QObject* parent = nullptr);
    ~AppDelegate() override;

    // Launch, before and after the event loop has started.
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    // Runs the migration chain, then opens the store or creates it.
    void reloadFile(StoreCompletion completion);
    void increaseLaunchAmounts();
    qint64 launchAmounts() const;
    // The application became active: a second later the usage log learns who is signed in (once
    // the store is open).
    void applicationDidBecomeActive();
    // Where the delegate's own delays wait (the main thread's timers unless a test gives one).
    void setScheduler(Scheduler& scheduler) { m_scheduler = &scheduler; }

    UserDefaults& defaults() const { return m_defaults; }
    // The program's folders (data, settings, cache).
    const ShellEnvironment& environment() const { return m_environment; }
    bool initialized() const { return m_initialized; }
    bool terminating() const { return m_terminating; }
    bool isQXTeam() const { return m_isQXTeam; }
    // The migration chain runs before the store is opened, so no migration is ever in progress.
    bool migrating() const { return false; }
    QUrl invokeURL() const { return m_invokeURL; }

    // A link handed to the program (by the desktop or by another start of it).
    void handleURLEvent(const QString& text);
    // A file handed to the program; files that arrive before the store is open wait for it.
    void openFile(const QString& path);
    // Answers the running copy's instance requests: "quit", the requests of a start of the program
    // (HandOver) and "show" (the program started again with none).
    void serveInstanceRequests(InstanceServer& server);
    // What a start of the program handed over: a link, a file, text or a file for the inbox.
    void receive(const HandOver& request);
    // The program is opened again while it runs: its main window comes to the front.
    void applicationShouldHandleReopen();

    // Where the quick-add popover and text or files handed to the program send their inbox
    // commands: the main window once it has its inbox; until then the store itself.
    void setInboxCommands(InboxCommands* commands);
    // Text or files handed to the program for the inbox (a start with them, the desktop entry's
    // action); kept until the store is open.
    void addTextToInbox(const QString& text);
    void addFilesToInbox(const QStringList& paths);
    // How the popover's sign-in button opens the sign-in.
    void setSyncWindow(std::function<void()> syncWindow) { m_syncWindow = std::move(syncWindow); }

    void setMainWindow(QWidget* window);
    QWidget* mainWindow() const { return m_mainWindow; }
    void makeAgent();
    void makeDock();
    bool isAgent() const { return m_agent; }
    void installStatusMenu();
    StatusBarItem* statusPopover() const { return m_statusItem; }
    InboxQuickAddViewController* quickAdd() const { return m_quickAdd; }
    GlobalHotKey* hotKey() const { return m_hotKey; }

    // The quit command: quits, becomes an agent or asks the keep-running question.
    void askTerminate();
    QuitCoordinator& quitCoordinator() { return *m_quitCoordinator; }
    // Ends the program normally (once): commits the field being edited, stops sync (abandoning a
    // running full sync), saves the store (asking, when that fails, whether to try again or to quit
    // and lose the changes), writes the "save" backup, clears the failed-start marker, then leaves
    // the event loop.
    void terminate();

    StoreFiles& storeFiles() { return m_storeFiles; }
    // A rolling backup on the track, except after a start that replaced a damaged store: then the
    // backups are the best copies of the user's data and stay as they are.
    void backupCurrentStoreWithTrack(const QString& track);

    // Failed-start detection and recovery.
    bool checkForCrashes();
    void resetDataModelAndForceRestart();
    void doResetDataModel();
    void supportAssistance();
    // Writes the support export to `path`.
    bool saveCurrentUserSessionToSupportAssistanceInPath(const QString& path);

    // The font tier of the item lists ("FONT_TIER", 0 to 8) one step larger or smaller; nothing at
    // either end.
    void increaseFontTier();
    void decreaseFontTier();

    // Software-update menu actions.
    void updateMain();
    void updateAlt();

    // How a reset signs the user out: completely, keychain included, calling `done` once that has
    // finished. The sync engine sets one at start; the sign-in commands replace it with theirs.
    using SignOut = std::function<void(std::function<void()> done)>;
    void setSignOut(SignOut signOut) { m_signOut = std::move(signOut); }
    // How the program leaves its event loop and how a reset starts it again (tests replace these).
    void setQuitApplication(std::function<void()> quit) { m_quitApplication = std::move(quit); }
    void setRelaunch(std::function<void()> relaunch) { m_relaunch = std::move(relaunch); }
    // How the support export shows its file, and how it and the browser-extension offer open web pages
    // and e-mail (tests replace these).
    void setRevealFile(std::function<bool(const QString&)> reveal) { m_revealFile = std::move(reveal); }
    void setOpenUrl(std::function<bool(const QUrl&)> open) { m_openUrl = std::move(open); }
    // Hands a web page or an e-mail address to the desktop, the way set above.
    bool openUrl(const QUrl& url) const { return m_openUrl(url); }
    // The signed-in user's full name, named in the support e-mail.

Q_SIGNALS:
    // The store is open; sign-in for a new store and the start of instant sync hang on this.
    void storeOpened(bool newlyCreated);
    // A link to route now (links that arrive before the store is open wait in invokeURL).
    void urlReceived(const QUrl& url);
    void fileReceived(const QString& path);
    // Termination or a reset: stop the sync loops, cancel requests, stop observing.
    void stopSyncRequested();

private:
    void registerDefaults();
    FailedStartDetector& failedStartDetector();
    void startUpdateCheck();
    void installLaunchOnStartListener();
    void syncLaunchAtLogin();
    void launchCompletion(bool newlyCreated, const QString& error);
    void saveBeforeQuitting();
    // The store was found damaged (at this start or an earlier one) and the backups are kept:
    // offers to restore the newest one, or to go on with the new store. The store must be closed.
    void askAboutKeptBackups(bool damagedAtThisStart);
    void showUpdateResult(SoftwareUpdateChecker* checker, bool interactive);
    // A check the user asked for from the menu, with every outcome shown.
    void checkForUpdatesAsked(const QString& feed);
    void relaunchAfterReset();
    void addToInboxWhenOpen(std::function<void(InboxEntry&)> addition);
    QString defaultText(const QString& key) const;

    ShellEnvironment m_environment;
    UserDefaults& m_defaults;
    StoreOpener& m_store;
    AlertPresenter& m_alerts;
    StoreFaultReporter m_storeFaults;
    std::optional<MigrationFailure> m_migrationFailure; // of the last start
    StoreFiles m_storeFiles;
    std::unique_ptr<LoginItemController> m_loginItems;
    QuitCoordinator* m_quitCoordinator;
    FailedStartDetector* m_failedStartDetector = nullptr;
    QPointer<QWidget> m_mainWindow;
    StatusBarItem* m_statusItem = nullptr;
    InboxQuickAddViewController* m_quickAdd = nullptr;
    GlobalHotKey* m_hotKey = nullptr;
    Scheduler* m_scheduler;
    InboxCommands* m_inboxCommands = nullptr;
    std::unique_ptr<StoreInboxCommands> m_storeInbox;
    QList<std::function<void(InboxEntry&)>> m_pendingInboxAdditions;
    std::function<void()> m_syncWindow;
    SignOut m_signOut;
    std::function<void()> m_quitApplication;
    std::function<void()> m_relaunch;
    std::function<bool(const QString&)> m_revealFile;
    std::function<bool(const QUrl&)> m_openUrl;
    bool m_askedAboutBackups = false; // this run
    QUrl m_invokeURL;
    QStringList m_pendingFiles;
    bool m_initialized = false;
    bool m_terminating = false;
    bool m_isQXTeam = false;
    bool m_agent = false;
};
