#pragma once

class AlertPresenter;
class ItemConversation;
class ItemPanel;
class MainWindowController;
class UserDefaults;

// Makes the window's item detail panel on the program's shared services: the file store client,
// the collaboration and avatar managers, the notification manager, the item link policy and the
// window's completion command, history and item filter; `conversation` (none: no seat) is the
// item conversation it shows below the item.
ItemPanel* makeItemPanel(MainWindowController& window, AlertPresenter& alerts, UserDefaults& defaults,
                         ItemConversation* conversation);
