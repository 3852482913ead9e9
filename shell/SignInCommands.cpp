#include "shell/SignInCommands.h"

#include "model/MyDocument.h"
#include "model/User.h"
#include "platform/Keychain.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/Analytics.h"
#include "platform/ObjectContext.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "shell/CollaborationWiring.h"
#include "shell/OnboardingWindowController.h"
#include "shell/RecentItemsManager.h"
#include "sync/AccountManager.h"
#include "sync/FileManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "sync/SyncController.h"
#include "ui/lists/DesktopProjectFilePanels.h"
#include "ui/main/CalendarSync.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/MainWindowItemCommands.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/NavigationController.h"
#include "ui/signin/SyncViewController.h"

#include <QDebug>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QAction>
#include <QApplication>
#include <QMenu>

#include <chrono>
#include <utility>

namespace {

// The sheet slides in before the window greys out behind it.
constexpr std::chrono::milliseconds kSheetOverlayDelay(100);

} // namespace

const QString SignInCommands::kManualSyncWithoutAskingKey = QStringLiteral("MANUAL_SYNC_WITHOUT_ASKING");

SignInCommands::SignInCommands(MainWindowController& window, AlertPresenter& alerts, Keychain& keychain)
    : QObject(&window), m_window(window), m_alerts(alerts)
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
    if (window.services().scheduler)
        m_sheet->setScheduler(*window.services().scheduler);
    m_sheet->installEventFilter(this);

    const Utils::AlertPresenter presenter = [&alerts](const Utils::Alert& alert) {
        return alerts.runModal(DesktopProjectFilePanels::alertFrom(alert));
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
    // Signing out forgets what belonged to the user on this side: the history, the recent items,
    // the calendar couples, the notifications; the filters start cleared.
    owner.removeAllNotifications = [owned] {
        RecentItemsManager::shared().removeAllRecent();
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
    owner.syncWindow = [self = QPointer<SignInCommands>(this)] {
        if (self)
            self->syncWindow();
    };
    owner.beginModalSync = [self = QPointer<SignInCommands>(this)] {
        if (self)
            self->beginModalSync();
    };
    m_sheet->setOwner(owner);

    QAction* syncAction = window.accountMenu()->addAction(tr("Sync"), this, &SignInCommands::syncWindowAsking);
    syncAction->setObjectName(QStringLiteral("syncAction"));
    // Ctrl+R is the comment input's.
    syncAction->setShortcut(QKeySequence(Qt::Key_F5));
    QAction* signInAction = window.accountMenu()->addAction(tr("Sign In…"), this, &SignInCommands::syncWindow);
    signInAction->setObjectName(QStringLiteral("signInAction"));
    QAction* signOutAction = window.accountMenu()->addAction(tr("Sign Out"), this, [this] { logout(true); });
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
    // A session the server stopped accepting is offered the same way; the status line says why.
    connect(&rest, &QXRestManager::sessionRefused, m_signInButton, &QWidget::show);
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

// ---- Sync and sign-out commands ---------------------------------------------------------------------

void SignInCommands::keepTutorialFromStart()
{
    // After a first full sync the tutorial no longer opens by itself at every sync.
    if (SyncController::sharedInstance().timeLastSync())
        OnboardingWindowController::setShowOnStart(*m_window.services().defaults, false);
}

void SignInCommands::syncWindowAsking()
{
    endEditing();
    keepTutorialFromStart();
    UserDefaults& defaults = *m_window.services().defaults;
    if (!defaults.boolValue(kManualSyncWithoutAskingKey) && QXRestManager::sharedInstance().isOnline()) {
        Alert question;
        question.message = QStringLiteral("Force manual sync?");
        question.informativeText =
            QStringLiteral("Automatic sync is enabled. As long as you are online, there is no need to click on sync "
                           "every time you make a change. It is easier and more convenient to let auto-sync do its "
                           "job. Do you want to force a manual sync anyway?");
        question.buttons = {QStringLiteral("Do nothing"), QStringLiteral("Always force full sync"),
                            QStringLiteral("Force full sync, just now")};
        switch (m_alerts.runModal(question)) {
        case AlertPresenter::kSecondButton:
            defaults.setValue(kManualSyncWithoutAskingKey, true);
            m_sheet->sync();
            break;
        case AlertPresenter::kThirdButton:
            m_sheet->sync();
            break;
        default:
            m_window.giveBackKeysTakenBySync();
            break;
        }
    } else {
        m_sheet->sync();
    }
    Analytics::recordEvent(QStringLiteral("Full Sync"));
}

void SignInCommands::endEditing()
{
    // The field being edited ends, so that its last keystrokes are in the store and marked.
    m_window.takeKeysForSync();
    if (ObjectContext* context = m_window.managedObjectContext())
        context->processPendingChanges();
    // A new item whose title was being typed is sent, or taken away when it has none, before the
    // sync reads the store.
    m_window.itemCommands().adder().editingItemDidEnd(nullptr, ItemAdder::EditingEnd::Other);
}

void SignInCommands::syncWindow()
{
    endEditing();
    keepTutorialFromStart();
    m_sheet->sync();
}

void SignInCommands::syncAndRunAfter(std::function<void(bool)> completion)
{
    qInfo() << "Opening sync window";
    if (m_window.hasOnDidSync()) {
        // One sync at a time: a second caller waits for the sync under way.
        if (completion)
            m_window.setOnDidSync([pending = m_window.takeOnDidSync(), completion = std::move(completion)](bool succeeded) {
                pending(succeeded);
                completion(succeeded);
            });
        return;
    }
    if (completion)
        m_window.setOnDidSync(std::move(completion));
    syncWindow();
}

void SignInCommands::logout(bool login)
{
    const auto& terminating = m_window.services().terminating;
    if (terminating && terminating())
        return;
    m_signInButton->hide();
    m_sheet->logout(login);
    Analytics::recordEvent(QStringLiteral("Sign Out"));
}

void SignInCommands::beginModalSync()
{
    const auto& terminating = m_window.services().terminating;
    if (terminating && terminating())
        return;
    // One sheet at a time: a question already up on the window is answered first.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != m_sheet)
        return;
    // A title being typed in the window is ended first, so that it is in the store for the sync.
    m_window.takeKeysForSync();
    m_sheet->setWindowModality(Qt::WindowModal);
    m_sheet->show();
    m_sheet->raise();
    m_window.services().scheduler->callAfter(kSheetOverlayDelay, this, [this] {
        if (!m_sheet->isVisible() || m_window.isShowingGrayOverlay())
            return;
        m_window.showGrayOverlay();
        m_sheetOverlay = true;
    });
}

bool SignInCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_sheet && event->type() == QEvent::Hide) {
        // Signed in, cancelled, failed or closed: the window comes back with the sheet's end.
        if (std::exchange(m_sheetOverlay, false))
            m_window.hideGrayOverlay();
        // The desktop has not yet been told that the sheet is going: it still has the keys if it had.
        const bool inFront = m_sheet->windowHandle() && QGuiApplication::focusWindow() == m_sheet->windowHandle();
        // After the rest of the sheet's end, which starts the full sync of a sign-in.
        QTimer::singleShot(0, this, [this, inFront] { sheetEnded(inFront); });
    }
    return QObject::eventFilter(watched, event);
}

void SignInCommands::sheetEnded(bool sheetWasInFront)
{
    const auto& terminating = m_window.services().terminating;
    if (m_sheet->isVisible() || (terminating && terminating()))
        return;
    // Keys the sheet had go back to the window, not to no window at all.
    if (sheetWasInFront)
        m_window.activateWindow();
    // A full sync under way gives the keys back as it ends. Otherwise nothing else will: the
    // server's welcome page put away, Escape on the sign-in page, a sign-in without a sync.
    if (!SyncController::sharedInstance().isSyncing())
        m_window.giveBackKeysTakenBySync();
}
