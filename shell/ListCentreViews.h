#pragma once

#include "ui/main/MainWindowParts.h"

class CentreView;
class MainWindowController;
class UserDefaults;

// The window's inbox and master list: made for their centre slots with what they need of the
// program (the inbox's item making, file picking and uploads, the e-mail of their items). Other
// slots get nothing here.
CentreView* listCentreView(MainWindowController& window, CentreSlot slot);
