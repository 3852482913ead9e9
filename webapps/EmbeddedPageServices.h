#pragma once

#include "webapps/pages/WebPageFiles.h"

#include <functional>

class AccountManager;
class AlertPresenter;
class CollaborationManager;
class EmbeddedPageWindow;
class MyDocument;
class QXRestManager;
class Scheduler;
class UserDefaults;

// What every embedded page controller works with. The program passes its shared instances; tests
// their own, and may give the controllers stand-in pages that answer the same calls.
struct EmbeddedPageServices
{
    MyDocument* document = nullptr;                 // the main context and new items
    QXRestManager* rest = nullptr;                  // online state, collaboration switch, session
    AccountManager* account = nullptr;              // the signed-in user
    CollaborationManager* collaboration = nullptr;  // the cached collaborators
    EmbeddedPageWindow* window = nullptr;
    AlertPresenter* alerts = nullptr;
    UserDefaults* defaults = nullptr;               // the feed's mode
    Scheduler* scheduler = nullptr;                 // the release and refresh timers
    std::function<WebPageFiles(WebPage)> pageFiles = &WebPageFiles::of;
};
