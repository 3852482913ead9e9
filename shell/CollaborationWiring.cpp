#include "shell/CollaborationWiring.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CollaborationManager.h"
#include "collaboration/CompanyAccountController.h"
#include "collaboration/QXNotificationManager.h"
#include "exchange/MergeNotificationSink.h"
#include "exchange/ProtoManager.h"
#include "model/User.h"
#include "shell/AppDelegate.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "ui/main/MainWindowController.h"

#include <QWidget>

namespace {

// The transfer-format merge tells the notification manager what it took in.
class MergeNotifications final : public MergeNotificationSink
{
public:
    explicit MergeNotifications(QXNotificationManager& notifications) : m_notifications(notifications) {}
    void addNotificationWithNewObject(ManagedObject* object, bool isFullSync) override
    {
        m_notifications.addNotificationWithNewObject(object, isFullSync);
    }
    void deliveryNotifications() override { m_notifications.deliveryNotifications(); }

private:
    QXNotificationManager& m_notifications;
};

} // namespace

CollaborationWiring::CollaborationWiring(AppDelegate& delegate) : QObject(&delegate)
{
    AccountManager::sharedInstance().setCompanyLogoHandler(
        [](const QString& logoURL) { CompanyAccountController::shared().setCompanyLogoURL(logoURL); });
    User::setAvatarIconSource(
        [](const QString& username, bool small) { return AvatarManager::sharedInstance().avatarIcon(username, small); });

    CollaborationHooks hooks;
    hooks.initCollaboration = [] { CollaborationManager::sharedInstance().initCollaboration(); };
    hooks.getCollaborators = [](bool force) {
        CollaborationManager& collaboration = CollaborationManager::sharedInstance();
        if (force)
            collaboration.getCollaborators({}, {}, true);
        else
            collaboration.getCollaborators({}, {});
    };
    hooks.deleteCollaboration = [] { CollaborationManager::sharedInstance().deleteCollaboration(); };
    // After every reconnection: invitations that came meanwhile, and the members of the shown project.
    hooks.checkForSharingRequests = [] {
        if (MainWindowController* window = MainWindowController::sharedInstance())
            window->checkForSharingRequests();
    };
    hooks.reloadCollaboratorsForCurrentProject = [] {
        if (MainWindowController* window = MainWindowController::sharedInstance())
            window->reloadCollaboratorsForCurrentProject();
    };
    QXRestManager::sharedInstance().setCollaborationHooks(hooks);

    connect(&delegate, &AppDelegate::storeOpened, this, [] {
        // Both outlive the store: one opened after another closed in the same process (the next
        // start of a program run in a test's process) must not find the last one's people, lists
        // and timers, nor miss its own.
        CollaborationManager::sharedInstance().storeOpened();
        QXNotificationManager& notifications = QXNotificationManager::sharedInstance();
        notifications.storeOpened();
        QXRestManager::sharedInstance().setNotificationSink(&notifications);
        ProtoManager::sharedInstance().setNotificationSink(std::make_shared<MergeNotifications>(notifications));
    });
}

void CollaborationWiring::signedOut()
{
    QXNotificationManager& notifications = QXNotificationManager::sharedInstance();
    notifications.removeAllScheduledNotificationsForItemDates();
    notifications.removeAllNotifications();
}

CollaborationWiring::~CollaborationWiring()
{
    User::setAvatarIconSource({});
    AccountManager::sharedInstance().setCompanyLogoHandler({});
}
