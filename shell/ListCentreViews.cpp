#include "shell/ListCentreViews.h"

#include "exchange/EmailHandOver.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"
#include "shell/EmailCommands.h"
#include "shell/ShellDefaults.h"
#include "sync/FileManager.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/ManualSortingSuggestion.h"
#include "ui/main/MainWindowController.h"

#include <QFileDialog>

namespace {

// The window's one set of e-mail commands, made with the first list that needs them.
EmailCommands& emailCommandsOf(MainWindowController& window)
{
    if (auto* commands = window.findChild<EmailCommands*>())
        return *commands;
    static DesktopEmailHandOver desktop;
    auto* commands = new EmailCommands(window, desktop);
    commands->addToMenu();
    return *commands;
}

InboxViewController* makeInbox(MainWindowController& window, DroppedContentHandler* droppedContent)
{
    const MainWindowController::Services& windowServices = window.services();
    ItemCommandServices itemServices;
    itemServices.document = window.myDocument();
    itemServices.rest = windowServices.rest;
    itemServices.filter = &window.itemFilter();
    itemServices.defaults = windowServices.defaults;
    itemServices.alerts = windowServices.alerts;
    itemServices.scheduler = windowServices.scheduler;
    itemServices.clock = &Clock::system();
    itemServices.window = &window;

    EmailCommands& email = emailCommandsOf(window);
    InboxViewController::Services inbox;
    inbox.window = &window;
    inbox.chooseFiles = [&window] { return QFileDialog::getOpenFileNames(&window); };
    inbox.uploadFile = [](TODOItem* item) { FileManager::shared().uploadURLFileForUnsyncedItem(item); };
    inbox.emailItems = [&email](const QList<TODOItem*>& items, const QString& title) { email.emailItems(items, title); };
    inbox.emailInDomain = windowServices.defaults->stringValue(ShellDefaults::kEmailInDomain);
    inbox.droppedContent = droppedContent;
    auto* view = new InboxViewController(inbox);
    // Inbox items are made by the window's item logic, which sends them at once.
    auto* suggestion = new ManualSortingSuggestion(*windowServices.defaults, *windowServices.alerts,
                                                   *windowServices.scheduler, view);
    auto* adder = new ItemAdder(itemServices, *suggestion, view);
    view->setAddInboxItem([adder](const QString& title, const QString& icon, const QString& url, const QString& notes) {
        return adder->addInboxItemWithTitle(title, icon, url, notes);
    });
    return view;
}

MasterListViewController* makeMasterList(MainWindowController& window)
{
    EmailCommands& email = emailCommandsOf(window);
    MasterListViewController::Services masterList;
    masterList.window = &window;
    masterList.clock = &Clock::system();
    masterList.emailItems = [&email](const QList<TODOItem*>& items, const QString& title) { email.emailItems(items, title); };
    return new MasterListViewController(masterList);
}

} // namespace

CentreView* listCentreView(MainWindowController& window, CentreSlot slot, DroppedContentHandler* droppedContent)
{
    switch (slot) {
    case CentreSlot::Inbox:
        return makeInbox(window, droppedContent);
    case CentreSlot::MasterList:
        return makeMasterList(window);
    default:
        return nullptr;
    }
}
