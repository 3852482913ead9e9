#pragma once

#include <QObject>

class AlertPresenter;
class MainWindowController;
class SessionKeeper;
class SyncViewController;

// The sign-in and sign-out commands of the main window, with the sign-in sheet they open and the
// keeper of the session in the keychain. At start the session kept for the signed-in account is put
// back into the REST client.
class SignInCommands : public QObject
{
    Q_OBJECT
public:
    SignInCommands(MainWindowController& window, AlertPresenter& alerts);
    ~SignInCommands() override;

    SyncViewController& sheet() const { return *m_sheet; }

private:
    SessionKeeper* m_sessions = nullptr;
    SyncViewController* m_sheet = nullptr;
};
