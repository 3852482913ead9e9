#pragma once

#include <QUrl>

#include <functional>

class AlertPresenter;
class ItemConversation;
class ItemPanel;
class MainWindowController;
class UserDefaults;

// The sync server's pages that the panel opens.
struct ItemPanelPages
{
    // The account-page browser, shown above the main window.
    std::function<void(const QUrl& url)> showInternalPage;
    std::function<void()> showCollaboratorsManagementPage;
};

// Makes the window's item detail panel on the program's shared services: the file store client,
// the collaboration and avatar managers, the notification manager, the item link policy and the
// window's completion command, history and item filter; `conversation` (none: no seat) is the
// item conversation it shows below the item; `pages` opens the server's pages it links to.
ItemPanel* makeItemPanel(MainWindowController& window, AlertPresenter& alerts, UserDefaults& defaults,
                         ItemConversation* conversation, ItemPanelPages pages = {});
