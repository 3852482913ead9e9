#include "shell/SyncEngineWiring.h"

#include "exchange/FullSyncConverter.h"
#include "exchange/MergeBracket.h"
#include "exchange/ProtoManager.h"
#include "model/MyDocument.h"
#include "model/User.h"
#include "shell/AppDelegate.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SyncController.h"

#include <QWidget> // AppDelegate holds its main window as QPointer<QWidget>

namespace {

// The converter's merges run in the REST client's bracket, so that edit marking stays off for them.
class RestMergeBracket final : public MergeBracket
{
public:
    void processPendingChangesDisablingRegistrationWithBlock(ObjectContext* context,
                                                             const std::function<void()>& block) override
    {
        Q_UNUSED(context);
        QXRestManager::sharedInstance().processPendingChangesDisablingRegistrationWithBlock(block);
    }
};

// The store-opening step that binds the converter, the REST client and the account to the opened
// document; a type of its own, so that the wiring that added it can take it out again.
struct BindSyncEngine
{
    void operator()(MyDocument& document) const
    {
        ProtoManager& converter = ProtoManager::sharedInstance();
        converter.setDatamodel(&document);
        QXRestManager& rest = QXRestManager::sharedInstance();
        // A store opened after another was closed in the same process (a test program's next
        // start) binds the client afresh: the closed store's client would stay offline for good.
        if (!rest.isConfigured() || rest.dataModel() != &document) {
            if (rest.isConfigured()) {
                rest.stopAllLoops();
                rest.cancelPendingRequests();
                // The session is the last store's account's: this store puts back its own from
                // the keychain, as at a start, and asks nothing with another account's meanwhile.
                rest.removeCurrentSessionID();
            }
            rest.configureWithDataModel(&document);
            rest.installReachabilityObserver();
        }
        // The REST client outlives a quit, which refused it every request: a store opened after
        // the quit starts in the same process again, and without this its first connection would
        // never be sent and the window would stay offline behind the "Connecting..." banner.
        rest.reopenSession();
        converter.setMergeBracket(std::make_shared<RestMergeBracket>());
        AccountManager::sharedInstance().setMoc(document.managedObjectContext());
        // The status line says when the store's saves fail, and when they work again.
        QObject::connect(&document, &MyDocument::saveFaultChanged, &rest,
                         [&rest] { rest.setStatusMessage(rest.updateStatusMessage()); });
    }
};

} // namespace

SyncEngineWiring::SyncEngineWiring(AppDelegate& delegate)
    : QObject(&delegate), m_converter(std::make_unique<FullSyncConverter>(ProtoManager::sharedInstance()))
{
    MyDocument::Services& services = MyDocument::services();
    services.isFullSyncRunning = [] { return SyncController::sharedInstance().isSyncing(); };
    services.hasObjectsBeingEdited = [] { return QXRestManager::sharedInstance().hasObjectsBeingEditing(); };
    services.signedInEmail = [] {
        const std::optional<User> user = AccountManager::sharedInstance().signedInUser();
        return user ? user->email : QString();
    };
    // The document's first steps when it opens: converter, REST client, account.
    services.windowControllerSteps.insert(services.windowControllerSteps.begin(), BindSyncEngine());

    SyncController& fullSync = SyncController::sharedInstance();
    fullSync.setTransfer(m_converter.get());
    fullSync.setStoreBackup([&delegate](const QString& track) { delegate.backupCurrentStoreWithTrack(track); });

    connect(&delegate, &AppDelegate::stopSyncRequested, this, [] {
        // Before the last save: a running full sync is dropped (it would hold every save back) and
        // every edit is ended, its changes marked for upload first, so the save holds them all.
        SyncController::sharedInstance().abandon();
        QXRestManager& rest = QXRestManager::sharedInstance();
        rest.processPendingChanges();
        rest.setEditingObjects({}, QString());
        rest.stopAllLoops();
        rest.cancelPendingRequests();
    });
    // Without the main window's sign-in commands a reset can only forget the REST client's session.
    delegate.setSignOut([](std::function<void()> done) {
        QXRestManager::sharedInstance().stopAndClean();
        done();
    });
}

SyncEngineWiring::~SyncEngineWiring()
{
    // The step goes with the program's sync engine: a start in the same process adds its own.
    std::erase_if(MyDocument::services().windowControllerSteps,
                  [](const std::function<void(MyDocument&)>& step) { return step.target<BindSyncEngine>() != nullptr; });
    SyncController::sharedInstance().setTransfer(nullptr);
    SyncController::sharedInstance().setStoreBackup({});
}
