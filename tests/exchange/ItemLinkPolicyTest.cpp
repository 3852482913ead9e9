/*
 * The decision on what to do with a link is tested as a pure function of the link, the item's
 * title and a callback that supplies facts about a file. The callback answers from fixed paths, so
 * nothing depends on the disk. One table covers the action for each kind of link, and a second
 * test checks that the URL handed back still has its parts in place.
 */
#include "exchange/ItemLinkPolicy.h"

#include <gtest/gtest.h>

using Action = ItemLinkPolicy::Action;

namespace {

// The three values say whether the path is a file that can be opened, whether it is executable,
// and where it really leads.
ItemLinkPolicy::FileFacts factsFor(const QString& path)
{
    if (path == QLatin1String("/home/anna/Report.pdf"))
        return {true, false, path};
    if (path == QLatin1String("/home/anna/run.sh"))
        return {true, true, path};
    if (path == QLatin1String("/home/anna/Folder"))
        return {false, false, path};
    // The name ends in ".pdf" but the real target is a ".desktop" file. The link is refused only
    // if the target is judged and not the name.
    if (path == QLatin1String("/home/anna/Harmless.pdf"))
        return {true, false, QStringLiteral("/home/anna/evil.desktop")};
    // Not marked as executable, so the refusal has to come from the ending.
    if (path == QLatin1String("/home/anna/app.desktop"))
        return {true, false, path};
    // An unknown path gets false for both flags and an empty target, the same as a missing file.
    return {};
}

} // namespace

TEST(ItemLinkPolicy, DecidesByScheme)
{
    // Web and mail addresses open at once, other applications' schemes need a question first, and
    // local files depend on their facts. A blank in the path is repaired, but the address with "ä"
    // and a blank is reported as invalid.
    const struct
    {
        const char* link;
        const char* title;
        Action action;
    } cases[] = {
        {"https://example.org/page", "", Action::OpenDirectly},
        {"  http://example.org \n", "", Action::OpenDirectly},
        {"mailto:anna@example.org", "", Action::OpenDirectly},
        {"quexel://sync.quexel.app/api/v1/item/42/", "", Action::OpenDirectly},
        {"file:///home/anna/Report.pdf", "", Action::OpenFile},
        {"file:///home/anna/run.sh", "", Action::RefuseFile},
        {"file:///home/anna/app.desktop", "", Action::RefuseFile},
        {"file:///home/anna/Harmless.pdf", "", Action::RefuseFile},
        {"file:///home/anna/Folder", "", Action::RefuseFile},
        {"file:///home/anna/Missing.pdf", "", Action::RefuseFile},
        {"file://server/share/Report.pdf", "", Action::RefuseFile},
        {"message:%3Cabc@example.org%3E", "", Action::AskFirst},
        {"evernote:///view/1/s1/abc/", "", Action::AskFirst},
        {"smb://server/share", "", Action::AskFirst},
        // A link with spaces is escaped once and then usable.
        {"https://example.org/a page", "", Action::OpenDirectly},
        {"no scheme at all", "", Action::ReportInvalid},
        {"https://exämple.org/ a", "", Action::ReportInvalid},
        // An empty link opens a "mailto:" title only when it holds an address.
        {"", "mailto:anna@example.org", Action::OpenDirectly},
        {"", "mailto:anna", Action::Nothing},
        {" ", "Buy milk", Action::Nothing},
    };
    for (const auto& c : cases) {
        // The texts hold UTF-8 bytes, so they are converted explicitly to keep the "ä" a single
        // character.
        const ItemLinkPolicy::Decision decision =
            ItemLinkPolicy::decide(QString::fromUtf8(c.link), QString::fromUtf8(c.title), factsFor);
        EXPECT_EQ(decision.action, c.action) << c.link << " / " << c.title;
    }
}

TEST(ItemLinkPolicy, EscapedLinkKeepsItsParts)
{
    // The blanks are escaped while "?" stays a separator; escaping it too would push the query
    // into the path. A blank escaped twice would come back as "%20" in the decoded parts below.
    const auto decision = ItemLinkPolicy::decide(QStringLiteral("https://example.org/a page?q=1 2"), QString(), factsFor);
    EXPECT_EQ(decision.url.host(), QStringLiteral("example.org"));
    EXPECT_EQ(decision.url.path(), QStringLiteral("/a page"));
    EXPECT_EQ(decision.url.query(QUrl::FullyDecoded), QStringLiteral("q=1 2"));
}
