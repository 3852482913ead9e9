#pragma once

#include "platform/web/WebEngine.h"
#include "support/ScriptValue.h"

namespace testsupport {

// The value of a script run in a web view's page, as a test reads what the page shows.
inline QVariant evaluate(WebView& page, const QString& script, WebScriptWorld world = WebScriptWorld::Page,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    return awaitScriptValue(
        script, [&](ScriptAnswer answer) { page.runJavaScript(script, world, std::move(answer)); }, timeout);
}

} // namespace testsupport
