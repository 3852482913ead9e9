#pragma once

#include "platform/FontConfigurationReader.h"
#include "platform/Keychain.h"
#include "platform/PluginPreloader.h"
#include "platform/Scheduler.h"
#include "ui/main/MainWindowParts.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>

class AccountPages;
class AlertPresenter;
class AppDelegate;
class CalendarStore;
class ItemDropHandlers;
class LinkRouter;
class MainWindowController;
class ProjectFileOpener;
class ProjectsWiring;
class SignInCommands;
class StoreInboxCommands;
class WebBrowserWindowController;
class WindowInboxCommands;
class WindowMenuCommands;

// Puts the main window into the program: it is made once the store has opened, with the shared
// services and the parts the program has so far (the item filter, the invitations popover, calendar
// sync with the desktop's calendars); the shell's commands go into its menus; its start makes the
// sign-in sheet; collaboration's notifications and windows show things through it; the program's
// end (or a reset) saves its layout and stops its timers and observations. The document asks the
// window whether the program may quit. Links and project files handed to the program are routed
// into the window, the inbox entries from outside reach its inbox, its visits fill the recent
// items, and the account pages open in the account-page browser on the sign-in sheet's profile.
class MainWindowWiring : public QObject
{
    Q_OBJECT
public:
    // `keychain` keeps the password and the session; the desktop's own unless a test gives one.
    MainWindowWiring(AppDelegate& delegate, AlertPresenter& alerts, Keychain& keychain = Keychain::system());
    ~MainWindowWiring() override;

    MainWindowController* window() const;
    SignInCommands* signInCommands() const { return m_signIn; }
    ProjectsWiring& projects() const { return *m_projects; }
    LinkRouter* linkRouter() const { return m_linkRouter; }
    ProjectFileOpener* projectFileOpener() const { return m_fileOpener.get(); }
    AccountPages* accountPages() const { return m_accountPages; }
    WindowMenuCommands* menuCommands() const { return m_menuCommands; }
    // Loads the page in the account-page browser and shows it above the main window.
    void showURLInInternalWebBrowser(const QUrl& url);
    // Where calendar sync finds the desktop's calendars: CalendarStore::openSystemStore unless a
    // test gives another. Set before the store opens.
    using CalendarStoreOpener = std::function<std::unique_ptr<CalendarStore>(QString* unavailableReason)>;
    void setCalendarStoreOpener(CalendarStoreOpener opener) { m_openCalendarStore = std::move(opener); }
    // Where the window's delays wait: the system's timers unless a test gives a scheduler it drives.
    // Set before the store opens.
    void setScheduler(Scheduler& scheduler) { m_scheduler = &scheduler; }

private:
    void storeOpened(bool newlyCreated);
    MainWindowParts parts();
    void connectCollaboration();
    void addShellCommands();
    void connectShell();

    // The window's fonts are looked up at its build: their configuration is read while the store loads.
    FontConfigurationReader m_fontConfiguration;
    // The sync client's reachability watch makes the network information backends on the GUI thread
    // right after the store's load, before the window's first paint: their libraries (and the
    // desktop libraries they need) are loaded while the store loads.
    PluginPreloader m_plugins{{QStringLiteral("networkinformation")}};
    AppDelegate& m_delegate;
    AlertPresenter& m_alerts;
    Keychain& m_keychain;
    QPointer<MainWindowController> m_window;
    SignInCommands* m_signIn = nullptr;
    ProjectsWiring* m_projects;
    LinkRouter* m_linkRouter = nullptr;
    std::unique_ptr<ProjectFileOpener> m_fileOpener;
    std::unique_ptr<StoreInboxCommands> m_storeInbox;
    std::unique_ptr<WindowInboxCommands> m_inbox;
    AccountPages* m_accountPages = nullptr;
    WindowMenuCommands* m_menuCommands = nullptr;
    QPointer<WebBrowserWindowController> m_webBrowser;
    CalendarStoreOpener m_openCalendarStore;
    Scheduler* m_scheduler = &Scheduler::system();
    std::unique_ptr<ItemDropHandlers> m_drops; // outlives the window, whose lists drop into it
};
