/*
 * Connects the item panel to the program's managers and to the window by filling one Services
 * structure with pointers and callbacks. Objects that only the panel needs live in a support
 * object, which is made before the panel and handed to it afterwards. Callbacks reach the window
 * through a guarded pointer and do nothing once it is gone. The alert presenter and the defaults
 * are held by plain reference or pointer, so they must outlive the panel.
 */
#include "shell/ItemPanelWiring.h"

#include "collaboration/AvatarManager.h"
#include "collaboration/CapManager.h"
#include "collaboration/CollaborationManager.h"
#include "collaboration/QXNotificationManager.h"
#include "collaboration/ProjectMembers.h"
#include "exchange/AlertUploadQuestions.h"
#include "exchange/ItemLinkOpener.h"
#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/Analytics.h"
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

// Passed on as a function, not as a value, so a capability that arrives later is seen at the next
// call.
bool hasCollaboration()
{
    return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap);
}

// What the panel works with that nothing else in the program keeps; it goes with the panel.
class ItemPanelSupport : public QObject
{
public:
    // The members are built in their order of declaration, and the panel's services later point
    // straight at three of them, so this object must stay at one address.
    ItemPanelSupport(MainWindowController& window, AlertPresenter& alerts, UserDefaults& defaults)
        : menus(CollaborationManager::sharedInstance(), AccountManager::sharedInstance()),
          questions(&hasCollaboration),
          linkOpener(linkHooks(window, alerts)),
          members(CollaborationManager::sharedInstance(), AccountManager::sharedInstance(), defaults)
    {
    }

    UserMenuPeopleMenus menus;
    AlertUploadQuestions questions;
    ItemLinkOpener linkOpener;
    // The members panel's invitation, which checks the address and the project first.
    ProjectMembers members;

    void inviteToProject(TODOList* project, const QString& email, MainWindowController& window, AlertPresenter& alerts)
    {
        // Copied now because the outcome may be reported after the window has gone; the callbacks
        // keep the address, the support text and the presenter's pointer, but not the window.
        const QString support = window.services().supportEmail;
        AlertPresenter* presenter = &alerts;
        members.inviteToProject(
            project, email,
            [presenter, email] {
                Alert done;
                done.message = QStringLiteral("Successfully invited %1").arg(email);
                done.informativeText = QStringLiteral("This user should soon be able to access this project and all of its items.");
                done.buttons = {QStringLiteral("OK")};
                presenter->runModal(done);
            },
            [presenter, email, support](const std::optional<SyncError>&) {
                // The error itself is not looked at: whatever the cause, the user gets the same
                // text with the support address.
                Alert failed;
                failed.style = Alert::Style::Warning;
                failed.message = QStringLiteral("Error inviting %1").arg(email);
                failed.informativeText = QStringLiteral("Please make sure you are online and try again. If the problem "
                                                        "persists, please contact %1.")
                                             .arg(support);
                failed.buttons = {QStringLiteral("OK")};
                presenter->runModal(failed);
            });
    }

private:
    // Static because it runs while the support object is still being constructed; it uses its
    // arguments and no member.
    static ItemLinkOpener::Hooks linkHooks(MainWindowController& window, AlertPresenter& alerts)
    {
        ItemLinkOpener::Hooks hooks;
        // A link can be followed after the window was destroyed; the guarded pointer is null by
        // then and the two selection hooks do nothing.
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
            // "Open" has to stay first in the button list, since only the first button counts as
            // consent; any other result leaves the link closed.
            return alerts.runModal(question) == AlertPresenter::kFirstButton;
        };
        return hooks;
    }
};

} // namespace

ItemPanel* makeItemPanel(MainWindowController& window, AlertPresenter& alerts, UserDefaults& defaults,
                         ItemConversation* conversation, ItemPanelPages pages)
{
    // Has no parent yet: the services below need its address, and the panel that will own it can
    // only be made from those services.
    auto* support = new ItemPanelSupport(window, alerts, defaults);
    QXNotificationManager& notifications = QXNotificationManager::sharedInstance();
    QPointer<MainWindowController> target(&window);

    ItemViewController::Services services;
    services.mainContext = window.managedObjectContext();
    services.rest = &QXRestManager::sharedInstance();
    services.account = &AccountManager::sharedInstance();
    services.alerts = &alerts;
    services.defaults = &defaults;
    services.clock = &Clock::system();
    services.scheduler = window.services().scheduler;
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
    // The reference is to the shared manager, not to a local object, so the callback may keep it
    // after this function returns.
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
    // Converts to a null widget once the window is destroyed, so a caller has to expect null.
    services.mainWindow = [target]() -> QWidget* { return target; };
    services.showCollaboratorsManagementPage = pages.showCollaboratorsManagementPage;
    services.showItemHistory = [target, showPage = pages.showInternalPage] {
        TODOItem* item = target ? target->getSelectedItem() : nullptr;
        // The item is the window's selection, not one passed by the panel. A destroyed window
        // yields no item, so the first test also keeps the second from using a null target.
        if (!item || !target->checkItemIsLinkable(item))
            return;
        // The page callback is optional; without it no address is built.
        if (showPage)
            showPage(Utils::urlForItemDiffView(*item));
        Analytics::recordEvent(QStringLiteral("Save Item History"));
    };

    // The project named by the panel; without one, the selected project.
    auto shown = std::make_shared<QPointer<ItemViewController>>();
    // The callback has to be in the services before the panel exists, so it holds a shared slot
    // that is filled right after construction. The slot empties itself when the panel is
    // destroyed, and since the support object goes with the panel, testing the slot also guards
    // the plain support pointer.
    services.inviteUserEmailToProject = [target, shown, support, &alerts](const QString& email, TODOList* project) {
        if (!target || !*shown)
            return;
        support->inviteToProject(project ? project : target->getSelectedProject(), email, *target, alerts);
    };

    auto* panel = new ItemViewController(services);
    *shown = panel;
    // The account's settings, and with them the team's features, may come after an item is shown.
    CapManager::sharedInstance().whenCollaborationChanges(panel, [panel] { panel->collaborationChanged(); });
    // From here the panel owns the support object. Child objects are deleted only after the
    // panel's own destructor body and members are done, so the service pointers into it hold until
    // then.
    support->setParent(panel);
    return panel;
}
