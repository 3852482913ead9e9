#include "shell/SignInCommands.h"

#include "model/MyDocument.h"
#include "model/User.h"
#include "platform/Keychain.h"
#include "platform/widgets/AlertPresenter.h"
#include "sync/AccountManager.h"
#include "sync/FileManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "sync/SyncController.h"
#include "ui/main/MainWindowController.h"
#include "ui/signin/SyncViewController.h"

#include <QStatusBar>

SignInCommands::SignInCommands(MainWindowController& window, AlertPresenter& alerts) : QObject(&window)
{
    QXRestManager& rest = QXRestManager::sharedInstance();
    AccountManager& account = AccountManager::sharedInstance();
    // Signing in needs the REST client and the account on the open document.
    if (MyDocument* document = MyDocument::sharedInstance(); document && !rest.isConfigured()) {
        account.setMoc(document->managedObjectContext());
        rest.configureWithDataModel(document);
    }
    m_sessions = new SessionKeeper(rest, Keychain::system(), this);
    m_sheet = new SyncViewController(rest, account, Keychain::system(), *m_sessions, &window);
    m_sheet->setFullSync(&SyncController::sharedInstance());

    const Utils::AlertPresenter presenter = [&alerts](const Utils::Alert& alert) {
        Alert shown;
        shown.style = alert.style == Utils::Alert::Style::Warning ? Alert::Style::Warning : Alert::Style::Informational;
        shown.message = alert.messageText;
        shown.informativeText = alert.informativeText;
        shown.buttons = alert.buttons;
        return alerts.runModal(shown);
    };
    m_sheet->setAlertPresenter(presenter);
    FileManager::shared().setAlertPresenter(presenter);

    SyncViewController::Owner owner;
    owner.setStatusBarMessage = [&window](const QString& text) { window.statusBar()->showMessage(text); };
    m_sheet->setOwner(owner);

    window.addMenuSeparator();
    window.addMenuCommand(tr("Sign In…"), [this] { m_sheet->sync(); });
    window.addMenuCommand(tr("Sign Out"), [this] { m_sheet->logout(true); });

    const std::optional<User> user = account.signedInUser();
    m_sessions->restore(user ? user->email : QString());
}

SignInCommands::~SignInCommands() = default;
