// Every page runs only the scripts it was built with: a script from any address, the sync server's
// included, is refused.
#include "PageHarness.h"

#include <gtest/gtest.h>

using namespace webpagestest;

namespace {

TEST(PagePolicyTest, NoPageLoadsAScriptFromElsewhere)
{
    const struct
    {
        WebPage page;
        const char* name;
    } pages[] = {{WebPage::Calendar, "calendar"},     {WebPage::Reports, "reports"},
                 {WebPage::ProjectAnalytics, "analytics"}, {WebPage::Gantt, "gantt"},
                 {WebPage::Conversation, "conversation"},   {WebPage::Feed, "feed"}};
    for (const auto& page : pages) {
        PageHarness harness;
        ASSERT_TRUE(harness.load(page.page, QUrl(QStringLiteral("https://sync.quexel.test/page/")))) << page.name;
        harness.run(QStringLiteral(
            "window.refused = false;"
            "document.addEventListener('securitypolicyviolation', () => { window.refused = true; });"
            "const s = document.createElement('script'); s.src = 'https://sync.quexel.test/remote.js';"
            "document.head.append(s);"));
        EXPECT_TRUE(harness.waitForScript(QStringLiteral("window.refused"))) << page.name;
    }
}

} // namespace
