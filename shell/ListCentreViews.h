#pragma once

#include "ui/main/MainWindowParts.h"

class CentreView;
class DroppedContentHandler;
class MainWindowController;
class WindowExchangeHost;

// The window's inbox and master list: made for their centre slots with what they need of the
// program (the inbox's item making, file picking, uploads and drops of other programs' content,
// the e-mail of their items through `exchange`, the window as the exports see it). Other slots get
// nothing here. Without `droppedContent` the inbox takes no drops.
CentreView* listCentreView(MainWindowController& window, CentreSlot slot, WindowExchangeHost& exchange,
                           DroppedContentHandler* droppedContent = nullptr);
// The lists' commands in the window's menus (the File menu's e-mail commands), there from the
// window's start on although each list is made at its first use.
void addListCommands(MainWindowController& window, WindowExchangeHost& exchange);
