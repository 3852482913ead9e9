#pragma once

#include "platform/Keychain.h"
#include "ui/main/MainWindowParts.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class AlertPresenter;
class AppDelegate;
class CalendarStore;
class MainWindowController;
class SignInCommands;

// Puts the main window into the program: it is made once the store has opened, with the shared
// services and the parts the program has so far (the item filter, the invitations popover, calendar
// sync with the desktop's calendars); the shell's commands go into its menus; its start makes the
// sign-in sheet; collaboration's notifications and windows show things through it; the program's
// end (or a reset) saves its layout and stops its timers and observations. The document asks the
// window whether the program may quit.
class MainWindowWiring : public QObject
{
    Q_OBJECT
public:
    // `keychain` keeps the password and the session; the desktop's own unless a test gives one.
    MainWindowWiring(AppDelegate& delegate, AlertPresenter& alerts, Keychain& keychain = Keychain::system());
    ~MainWindowWiring() override;

    MainWindowController* window() const;
    SignInCommands* signInCommands() const { return m_signIn; }
    // Where calendar sync finds the desktop's calendars: CalendarStore::openSystemStore unless a
    // test gives another. Set before the store opens.
    using CalendarStoreOpener = std::function<std::unique_ptr<CalendarStore>(QString* unavailableReason)>;
    void setCalendarStoreOpener(CalendarStoreOpener opener) { m_openCalendarStore = std::move(opener); }

private:
    void storeOpened(bool newlyCreated);
    MainWindowParts parts();
    void connectCollaboration();
    void addShellCommands();

    AppDelegate& m_delegate;
    AlertPresenter& m_alerts;
    Keychain& m_keychain;
    QPointer<MainWindowController> m_window;
    SignInCommands* m_signIn = nullptr;
    CalendarStoreOpener m_openCalendarStore;
};
