#include "shell/ListCentreViews.h"

#include "exchange/EmailHandOver.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "shell/EmailCommands.h"
#include "shell/ShellDefaults.h"
#include "sync/FileManager.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/ItemCommands.h"
#include "ui/main/MainWindowItemCommands.h"
#include "ui/main/MainWindowController.h"

#include <QFileDialog>

namespace {

// The window's one set of e-mail commands, made with the window's menus or the first list that
// needs them.
EmailCommands& emailCommandsOf(MainWindowController& window, WindowExchangeHost& exchange)
{
    if (auto* commands = window.findChild<EmailCommands*>())
        return *commands;
    static DesktopEmailHandOver desktop;
    auto* commands = new EmailCommands(window, exchange, desktop);
    commands->addToMenu();
    return *commands;
}

// The row commands of a list (its check boxes, star, trash, assignee) are the window's item
// commands on that list, as they are for the quadrants.
template <class List>
void carryOutRowRequests(MainWindowController& window, List& list)
{
    QObject::connect(&list, &List::itemRequested, &window, [&window, &list](QuadrantsView::ItemRequest request, int row) {
        ItemCommands& commands = window.itemCommands().commands();
        switch (request) {
        case QuadrantsView::ItemRequest::ToggleCompletion:
            commands.markClickedItemAsDone(list.itemsController(), row);
            break;
        case QuadrantsView::ItemRequest::FlipStar:
            commands.flipStarForSelectedItems();
            break;
        case QuadrantsView::ItemRequest::DeleteSelectedItems:
            commands.markSelectedItemsAsDeleted();
            break;
        case QuadrantsView::ItemRequest::ShowCollaborators:
            window.showCollaborators(list.widget());
            break;
        case QuadrantsView::ItemRequest::ShowIcons:
            window.itemCommands().showIcons(list.widget());
            break;
        case QuadrantsView::ItemRequest::OpenLink:
            window.itemCommands().openSelectedItemURL(list.itemsController());
            break;
        case QuadrantsView::ItemRequest::AddItem:
            // Answered by the list itself.
            break;
        }
    });
}

InboxViewController* makeInbox(MainWindowController& window, WindowExchangeHost& exchange,
                               DroppedContentHandler* droppedContent)
{
    const MainWindowController::Services& windowServices = window.services();
    EmailCommands& email = emailCommandsOf(window, exchange);
    InboxViewController::Services inbox;
    inbox.window = &window;
    inbox.chooseFiles = [&window] { return QFileDialog::getOpenFileNames(&window); };
    inbox.uploadFile = [](TODOItem* item) { FileManager::shared().uploadURLFileForUnsyncedItem(item); };
    inbox.emailItems = [&email](const QList<TODOItem*>& items, const QString& title) { email.emailItems(items, title); };
    inbox.emailInDomain = windowServices.defaults->stringValue(ShellDefaults::kEmailInDomain);
    inbox.droppedContent = droppedContent;
    auto* view = new InboxViewController(inbox);
    carryOutRowRequests(window, *view);
    // Inbox items are made by the window's item logic, which sends them at once.
    view->setAddInboxItem([&window](const QString& title, const QString& icon, const QString& url, const QString& notes) {
        return window.itemCommands().adder().addInboxItemWithTitle(title, icon, url, notes);
    });
    return view;
}

MasterListViewController* makeMasterList(MainWindowController& window, WindowExchangeHost& exchange)
{
    EmailCommands& email = emailCommandsOf(window, exchange);
    MasterListViewController::Services masterList;
    masterList.window = &window;
    masterList.clock = &Clock::system();
    masterList.emailItems = [&email](const QList<TODOItem*>& items, const QString& title) { email.emailItems(items, title); };
    auto* view = new MasterListViewController(masterList);
    carryOutRowRequests(window, *view);
    return view;
}

} // namespace

CentreView* listCentreView(MainWindowController& window, CentreSlot slot, WindowExchangeHost& exchange,
                           DroppedContentHandler* droppedContent)
{
    switch (slot) {
    case CentreSlot::Inbox:
        return makeInbox(window, exchange, droppedContent);
    case CentreSlot::MasterList:
        return makeMasterList(window, exchange);
    default:
        return nullptr;
    }
}

void addListCommands(MainWindowController& window, WindowExchangeHost& exchange)
{
    emailCommandsOf(window, exchange);
}
