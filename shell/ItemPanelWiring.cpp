#include "shell/ItemPanelWiring.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CapManager.h"
#include "collaboration/CollaborationManager.h"
#include "collaboration/QXNotificationManager.h"
#include "exchange/AlertUploadQuestions.h"
#include "exchange/ItemLinkOpener.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/widgets/AlertPresenter.h"
#include "sync/AccountManager.h"
#include "sync/FileManager.h"
#include "sync/QXRestManager.h"
#include "ui/item/ItemViewController.h"
#include "ui/item/UserMenuPeopleMenus.h"
#include "ui/main/ItemCommands.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/MainWindowItemCommands.h"
#include "ui/main/NavigationController.h"

#include <QDesktopServices>

#include <memory>

namespace {

bool hasCollaboration()
{
    return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap);
}

// What the panel works with that nothing else in the program keeps; it goes with the panel.
class ItemPanelSupport : public QObject
{
public:
    ItemPanelSupport(MainWindowController& window, AlertPresenter& alerts)
        : menus(CollaborationManager::sharedInstance(), AccountManager::sharedInstance()),
          questions(&hasCollaboration),
          linkOpener(linkHooks(window, alerts))
    {
    }

    UserMenuPeopleMenus menus;
    AlertUploadQuestions questions;
    ItemLinkOpener linkOpener;

private:
    static ItemLinkOpener::Hooks linkHooks(MainWindowController& window, AlertPresenter& alerts)
    {
        ItemLinkOpener::Hooks hooks;
        QPointer<MainWindowController> target(&window);
        hooks.selectItem = [target](qint64 serverID) {
            if (target)
                target->selectItemWithServerID(serverID);
        };
        hooks.selectProject = [target](qint64 projectID) {
            if (target)
                target->selectProjectWithID(projectID);
        };
        hooks.openFile = [](ItemFile* file) { FileManager::shared().openFile(file); };
        // The link policy has decided that the link may be opened.
        hooks.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
        hooks.confirmOpen = [&alerts](const QUrl& url) {
            Alert question;
            question.style = Alert::Style::Warning;
            question.message = ItemLinkPolicy::kAskTitle;
            question.informativeText = ItemLinkPolicy::kAskMessage.arg(url.toString());
            question.buttons = {QStringLiteral("Open"), QStringLiteral("Cancel")};
            return alerts.runModal(question) == AlertPresenter::kFirstButton;
        };
        return hooks;
    }
};

} // namespace

ItemPanel* makeItemPanel(MainWindowController& window, AlertPresenter& alerts, UserDefaults& defaults,
                         ItemConversation* conversation)
{
    auto* support = new ItemPanelSupport(window, alerts);
    QXNotificationManager& notifications = QXNotificationManager::sharedInstance();
    QPointer<MainWindowController> target(&window);

    ItemViewController::Services services;
    services.mainContext = window.managedObjectContext();
    services.rest = &QXRestManager::sharedInstance();
    services.account = &AccountManager::sharedInstance();
    services.alerts = &alerts;
    services.defaults = &defaults;
    services.clock = &Clock::system();
    services.scheduler = &Scheduler::system();
    services.collaboration = &CollaborationManager::sharedInstance();
    services.avatars = &AvatarManager::sharedInstance();
    services.files = &FileManager::shared();
    services.uploadQuestions = &support->questions;
    services.linkOpener = &support->linkOpener;
    services.peopleMenus = &support->menus;
    services.hasCollaboration = &hasCollaboration;
    services.conversation = conversation;
    // Completing from the panel is the window's completion command, recurrence included.
    services.markTODOItem = [target](TODOItem* item, int percentage) {
        if (target)
            target->itemCommands().commands().markTODOItem(item, percentage);
    };
    services.visit = [target](TODOItem* item) {
        if (target)
            target->navigationController().visit(item, false);
    };
    services.removeAllNotificationsForItem = [&notifications](TODOItem* item) {
        notifications.removeAllNotificationsForItem(item);
    };
    services.addItemToAttentionNeededManually = [&notifications](TODOItem* item) {
        notifications.addItemToAttentionNeededManually(item);
    };
    services.filterByTag = [target](ItemTag* tag) {
        if (target)
            target->itemFilter().setSelectedTags({tag});
    };
    services.mainWindow = [target]() -> QWidget* { return target; };

    auto* panel = new ItemViewController(services);
    support->setParent(panel);
    return panel;
}
