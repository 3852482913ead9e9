#include "shell/SignInCommands.h"

#include "model/MyDocument.h"
#include "model/User.h"
#include "platform/Keychain.h"
#include "platform/widgets/AlertPresenter.h"
#include "shell/CollaborationWiring.h"
#include "sync/AccountManager.h"
#include "sync/FileManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "sync/SyncController.h"
#include "ui/main/CalendarSync.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/NavigationController.h"
#include "ui/signin/SyncViewController.h"

#include <QDebug>
#include <QPointer>
#include <QPushButton>
#include <QAction>
#include <QMenu>

SignInCommands::SignInCommands(MainWindowController& window, AlertPresenter& alerts, Keychain& keychain)
    : QObject(&window), m_window(window)
{
    QXRestManager& rest = QXRestManager::sharedInstance();
    AccountManager& account = AccountManager::sharedInstance();
    // Signing in needs the REST client and the account on the open document.
    if (MyDocument* document = MyDocument::sharedInstance(); document && !rest.isConfigured()) {
        account.setMoc(document->managedObjectContext());
        rest.configureWithDataModel(document);
    }
    m_sessions = new SessionKeeper(rest, keychain, this);
    m_sheet = new SyncViewController(rest, account, keychain, *m_sessions, &window);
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
    // The errors the model's helpers report (the members panel's among them) are shown too.
    Utils::setAlertPresenter(presenter);

    // The window hears how full syncs end and shows the sheet's progress.
    QPointer<MainWindowController> owned(&window);
    SyncViewController::Owner owner;
    owner.setStatusBarMessage = [owned](const QString& text) {
        if (owned)
            owned->setStatusBarMessage(text);
    };
    owner.syncSucceededWithMessage = [owned](const QString& message) {
        if (owned)
            owned->syncSucceededWithMessage(message);
    };
    owner.syncFailedWithError = [owned](const QString& error) {
        if (owned)
            owned->syncFailedWithError(error);
    };
    owner.syncCancelledWithMessage = [owned](const QString& message) {
        if (owned)
            owned->syncCancelledWithMessage(message);
    };
    owner.showGrayOverlay = [owned] {
        if (owned)
            owned->showGrayOverlay();
    };
    // Signing out forgets what belonged to the user on this side: the history, the calendar
    // couples, the notifications; the filters start cleared.
    owner.removeAllNotifications = [owned] {
        if (owned) {
            owned->navigationController().clear();
            if (owned->calendarSync())
                owned->calendarSync()->cleanSynchronisation();
        }
        CollaborationWiring::signedOut();
    };
    owner.clearFilters = [owned] {
        if (owned)
            owned->clearFilters();
    };
    m_sheet->setOwner(owner);

    QAction* signInAction = window.accountMenu()->addAction(tr("Sign In…"), this, [this] { m_sheet->sync(); });
    signInAction->setObjectName(QStringLiteral("signInAction"));
    QAction* signOutAction = window.accountMenu()->addAction(tr("Sign Out"), this, [this] { m_sheet->logout(true); });
    signOutAction->setObjectName(QStringLiteral("signOutAction"));

    // Offered in the status bar when a kept session could not be put back.
    m_signInButton = new QPushButton(tr("Sign In…"), &window);
    m_signInButton->setObjectName(QStringLiteral("statusSignInButton"));
    m_signInButton->setAccessibleName(tr("Sign In"));
    m_signInButton->hide();
    window.addStatusViewWidget(m_signInButton);
    connect(m_signInButton, &QPushButton::clicked, this, [this] {
        m_signInButton->hide();
        m_sheet->sync();
    });
}

SignInCommands::~SignInCommands()
{
    Utils::setAlertPresenter({});
}

void SignInCommands::storeOpened(bool newlyCreated)
{
    if (newlyCreated)
        m_sheet->logout(true);
    else
        resumeSession();
}

void SignInCommands::signOut(std::function<void()> done)
{
    m_signInButton->hide();
    m_sheet->logout(false, std::move(done));
}

void SignInCommands::resumeSession()
{
    const std::optional<User> user = AccountManager::sharedInstance().signedInUser();
    if (!user || user->email.isEmpty())
        return;
    // Instant sync needs the session cookie, which comes back from the keychain later.
    QPointer<SignInCommands> self(this);
    m_sessions->restore(user->email, [self](bool restored, const QString& problem) {
        if (!self)
            return;
        if (restored)
            QXRestManager::sharedInstance().startInstantSyncFromDate();
        else
            self->sessionNotResumed(problem);
    });
}

void SignInCommands::sessionNotResumed(const QString& problem)
{
    qWarning().noquote() << QStringLiteral("Instant sync does not start: %1").arg(problem);
    m_window.setStatusBarMessage(tr("Not syncing: %1. Sign in to sync again.").arg(problem));
    m_signInButton->show();
}
