#pragma once

#include "platform/Keychain.h"

#include <QObject>

#include <functional>

class AlertPresenter;
class MainWindowController;
class QPushButton;
class SessionKeeper;
class SyncViewController;

// The sign-in, sync and sign-out commands of the main window, with the sign-in sheet they open and
// the keeper of the session in the keychain. When the store has opened it either signs out and
// offers the sign-in (a new store) or puts the session kept for the signed-in account back into the
// REST client and only then starts instant sync. Instant sync runs on its own, so the Sync command
// asks before forcing a full sync while the program is online.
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

    // User default: answered "Always force full sync" once, the Sync command no longer asks.
    static const QString kManualSyncWithoutAskingKey; // "MANUAL_SYNC_WITHOUT_ASKING"

    // The Sync command: the last keystrokes go into the store, then, online and unless told never to
    // ask, "Force manual sync?" decides; otherwise the sign-in and full sync start at once.
    void syncWindowAsking();
    // The sign-in (when needed) and full sync, without asking.
    void syncWindow();
    // A sync that runs `completion` when it ends (true after success). While one is pending no
    // second sync starts: the completion runs after the pending one's, with the same outcome.
    void syncAndRunAfter(std::function<void(bool succeeded)> completion);
    // Signs out, forgetting what belonged to the user on this side; with `login` the sign-in is
    // offered again at once. Nothing while the program is quitting.
    void logout(bool login);
    // Shows the sign-in sheet on the window, unless the program quits or another sheet is up there;
    // a moment later the window greys out behind it, until the sheet ends, however it ends. The keys
    // the sheet took come back with its end, or with the end of the full sync it started.
    void beginModalSync();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The text being typed goes into the store and a pending new item ends, as a sync is to start.
    void endEditing();
    void resumeSession();
    void keepTutorialFromStart();
    void sessionNotResumed(const QString& problem);
    // The window takes the keys back from a sheet that has gone.
    void sheetEnded(bool sheetWasInFront);

    MainWindowController& m_window;
    AlertPresenter& m_alerts;
    SessionKeeper* m_sessions = nullptr;
    SyncViewController* m_sheet = nullptr;
    QPushButton* m_signInButton = nullptr;
    // The grey overlay is the sheet's, not that of a full sync or a printout.
    bool m_sheetOverlay = false;
};
