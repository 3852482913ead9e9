#pragma once

#include "platform/web/WebEngine.h"

// Refuses the page-initiated POST navigations of the sheet's profile (neither a link nor a form
// submission). Runs on the web engine's network thread.
struct OtherPostNavigationBlocker
{
    static bool refuses(const WebRequest& request);
};
