#pragma once

#include "platform/Keychain.h"

#include <QObject>

#include <functional>

class AlertPresenter;
class MainWindowController;
class QPushButton;
class SessionKeeper;
class SyncViewController;

// The sign-in and sign-out commands of the main window, with the sign-in sheet they open and the
// keeper of the session in the keychain. When the store has opened it either signs out and offers
// the sign-in (a new store) or puts the session kept for the signed-in account back into the REST
// client and only then starts instant sync.
class SignInCommands : public QObject
{
    Q_OBJECT
public:
    // `keychain` keeps the password and the session; the desktop's own unless a test gives one.
    SignInCommands(MainWindowController& window, AlertPresenter& alerts, Keychain& keychain = Keychain::system());
    ~SignInCommands() override;

    SyncViewController& sheet() const { return *m_sheet; }

    // The start of sync once the store is open.
    void storeOpened(bool newlyCreated);
    // Signs out completely, without offering the sign-in again; `done` runs once the keychain is clean.
    void signOut(std::function<void()> done);

private:
    void resumeSession();
    void sessionNotResumed(const QString& problem);

    MainWindowController& m_window;
    SessionKeeper* m_sessions = nullptr;
    SyncViewController* m_sheet = nullptr;
    QPushButton* m_signInButton = nullptr;
};
