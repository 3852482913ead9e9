// The item conversation and the activity feed against the sync server's comment resources on
// loopback: what they show, what they post, and what they hand to the program.
#include "CommentServer.h"
#include "PageHarness.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace webpagestest;

namespace {

// Loads the conversation and feed pages from a loopback server and checks the comments they draw
// and what reaches the server or the program. The session cookie is set before a page loads; a
// test then calls reloadComments, with an item id for the conversation or a list path for the
// feed, to make the page fetch. A sent message goes from the page to the server, and only its
// success is reported to the program, as a setDocumentHeight message. TearDown also fails a test
// whose page collected errors.
class CommentPagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        harness.setCookie("sessionid", CommentServer::kSession, server.address(QStringLiteral("/")));
    }

    void TearDown() override { EXPECT_TRUE(harness.page().errors.isEmpty()) << harness.page().errors.join('\n').toStdString(); }

    void loadConversation()
    {
        ASSERT_TRUE(harness.load(WebPage::Conversation, server.address(QStringLiteral("/qxchat/chat/?websocket"))));
        harness.call(QStringLiteral("loadMe"), {QJsonObject{{"username", "ann@example.com"}, {"email", "ann@example.com"},
                                                            {"full_name", "Ann Smith"}}});
    }

    void loadFeed() { ASSERT_TRUE(harness.load(WebPage::Feed, server.address(QStringLiteral("/qxchat/feed")))); }

    QStringList shownTexts() { return harness.texts(QStringLiteral("#commentsContainer .comment .text")); }

    // Requests are recorded as method and path, so a prefix leaves the query out of the match. The
    // slash that ends "GET /api/v1/item/1001/" keeps an id such as 10010 from counting.
    int requestsStartingWith(const QString& prefix) const
    {
        return int(std::count_if(server.requests.begin(), server.requests.end(),
                                 [&](const QString& request) { return request.startsWith(prefix); }));
    }

    void saveScreenshot(const QString& name)
    {
        const QImage shot = harness.screenshot([](const QImage& image) { return nonWhitePixels(image) > 1000; });
        QDir().mkpath(testsupport::artifactsDirectory());
        shot.save(testsupport::artifactsDirectory() + QStringLiteral("/") + name);
        EXPECT_GT(nonWhitePixels(shot), 1000);
    }

    CommentServer server;
    PageHarness harness;
};

TEST_F(CommentPagesTest, TheConversationShowsTheItemsCommentsInOrderAsText)
{
    server.add(1001, QStringLiteral("Second, see https://example.com/plan."), 60);
    // Older by its last argument, 3600 against 60, this comment must come first although it was
    // added second. Read as markup it would make an img element, which the count below rules out.
    server.add(1001, QStringLiteral("First <img src=x onerror=\"window.hit=1\">"), 3600);
    server.add(1002, QStringLiteral("About another item"), 10);
    loadConversation();
    harness.call(QStringLiteral("reloadComments"), {1001, 3, 0});
    ASSERT_TRUE(harness.waitForScript(QStringLiteral("document.querySelectorAll('.comment').length === 2")));

    EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("First <img src=x onerror=\"window.hit=1\">"),
                                         QStringLiteral("Second, see https://example.com/plan.")}));
    EXPECT_EQ(harness.run(QStringLiteral("document.querySelectorAll('.comment img').length")).toInt(), 0);
    // The full stop after the address ends the sentence and must stay out of the link.
    EXPECT_EQ(harness.run(QStringLiteral("document.querySelector('.comment a').getAttribute('href')")).toString(),
              QStringLiteral("https://example.com/plan"));
    EXPECT_EQ(server.requests.last(), QStringLiteral("GET /api/v1/item/1001/comments/?format=json&nohtml=1&limit=100"));

    saveScreenshot(QStringLiteral("conversation-page.png"));
    // The program prints from this markup, so it has to hold the comments as shown.
    const QString html = harness.call(QStringLiteral("getHTML")).toString();
    EXPECT_TRUE(html.contains(QStringLiteral("id=\"commentsContainer\""))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("Second, see")));
    EXPECT_TRUE(harness.printedText().contains(QStringLiteral("Bob Jones")));
}

TEST_F(CommentPagesTest, TheConversationReloadsForANewVersionOrWhenForced)
{
    server.add(1001, QStringLiteral("On 1001"), 60);
    server.add(1002, QStringLiteral("On 1002"), 60);
    loadConversation();
    const QString itemRequests = QStringLiteral("GET /api/v1/item/1001/");
    // The arguments are the item id, a version and a force flag. In this test 1001 is fetched for
    // version 3, not again for the same version, then for version 4, then for version 0 because
    // the flag is 1: three requests.
    harness.call(QStringLiteral("reloadComments"), {1001, 3, 0});
    ASSERT_TRUE(harness.waitForScript(QStringLiteral("document.querySelectorAll('.comment').length === 1")));

    harness.call(QStringLiteral("reloadComments"), {1001, 3, 0});
    // A request that must not come cannot be waited for, so the page gets 200 ms in which to send
    // one.
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(requestsStartingWith(itemRequests), 1) << "the same version is not asked again";
    harness.call(QStringLiteral("reloadComments"), {1001, 4, 0});
    harness.call(QStringLiteral("reloadComments"), {1001, 0, 1});
    EXPECT_TRUE(testsupport::waitUntil([&] { return requestsStartingWith(itemRequests) == 3; }));

    harness.call(QStringLiteral("reloadComments"), {1002, 1, 0});
    EXPECT_TRUE(harness.waitForScript(QStringLiteral("document.querySelector('.comment .text')?.innerText === 'On 1002'")));
    harness.call(QStringLiteral("clearConversation"));
    EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_F(CommentPagesTest, ASentMessageReachesTheServerWhole)
{
    loadConversation();
    harness.call(QStringLiteral("reloadComments"), {1001, 3, 0});
    // Quotes, a backslash, a slash and the line break Shift+Return puts in the program's input.
    const QString message = QStringLiteral("He said \"fine\" \\ ok / </script>\nSecond line");
    // True means only that the page has taken the message, not that it is stored: the call still
    // gives true when the post fails, as the next test shows.
    EXPECT_EQ(harness.call(QStringLiteral("sendComment"), {1001, message}), QVariant(true));
    // This message follows a successful post, so the server's list can be read from here on.
    ASSERT_TRUE(harness.waitForMessages(QStringLiteral("setDocumentHeight")));

    ASSERT_EQ(server.comments.size(), 1);
    EXPECT_EQ(server.comments[0][QStringLiteral("text")].toString(), message);
    EXPECT_EQ(server.comments[0][QStringLiteral("item")].toString(), QStringLiteral("/api/v1/item/1001/"));
    EXPECT_TRUE(harness.waitForScript(QStringLiteral("document.querySelectorAll('.comment').length === 1")));
    EXPECT_EQ(shownTexts(), QStringList{message});
}

TEST_F(CommentPagesTest, AMessageThatFailsToPostStaysAndCanBeSentAgain)
{
    loadConversation();
    harness.call(QStringLiteral("reloadComments"), {1001, 3, 0});
    // Makes one post fail; the second try goes through and leaves one stored comment.
    server.failingPosts = 1;
    EXPECT_EQ(harness.call(QStringLiteral("sendComment"), {1001, QStringLiteral("Are we on?")}), QVariant(true));
    ASSERT_TRUE(harness.waitForScript(QStringLiteral("document.querySelector('.comment.failed')")));
    EXPECT_EQ(harness.texts(QStringLiteral(".comment.failed .failure")), QStringList{QStringLiteral("Not sent.Send again")});
    // The program must hear nothing while the message is unsent.
    EXPECT_TRUE(harness.host().named(QStringLiteral("setDocumentHeight")).isEmpty());

    harness.click(harness.elementRect(QStringLiteral(".comment.failed button")).center());
    ASSERT_TRUE(harness.waitForMessages(QStringLiteral("setDocumentHeight")));
    ASSERT_EQ(server.comments.size(), 1);
    EXPECT_EQ(server.comments[0][QStringLiteral("text")].toString(), QStringLiteral("Are we on?"));
    EXPECT_TRUE(harness.waitForScript(QStringLiteral("!document.querySelector('.comment.pending')")));
    // The retry must leave a single entry: the failed one is not kept beside the sent one.
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Are we on?")});
}

TEST_F(CommentPagesTest, AMessageThePageCannotTakeGivesNoValueSoTheProgramKeepsIt)
{
    loadConversation();
    const struct
    {
        const char* name;
        QJsonValue itemId;
        QJsonValue text;
    } cases[] = {
        {"item not on the server", 0, QStringLiteral("hi")},
        {"no item id", QStringLiteral("abc"), QStringLiteral("hi")},
        {"only white space", 1001, QStringLiteral("  \n ")},
        {"no text", 1001, QJsonValue()},
    };
    // A page that returns nothing gives an invalid QVariant; a returned false would be valid and
    // fail here. The name tells which case it was.
    for (const auto& c : cases)
        EXPECT_FALSE(harness.call(QStringLiteral("sendComment"), {c.itemId, c.text}).isValid()) << c.name;
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(requestsStartingWith(QStringLiteral("POST")), 0);
}

TEST_F(CommentPagesTest, TheFeedShowsTheNamedListNewestFirstAndPicksGoToTheProgram)
{
    server.add(1001, QStringLiteral("Older, details at https://example.com/notes"), 3600);
    server.add(1002, QStringLiteral("Newer"), 60);
    loadFeed();
    harness.call(QStringLiteral("reloadComments"), {QStringLiteral("/api/v1/comment/?format=json&nohtml=1")});
    ASSERT_TRUE(harness.waitForScript(QStringLiteral("document.querySelectorAll('.comment').length === 2")));

    // Newest first, the reverse of the conversation: 60 comes before 3600.
    EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("Newer"), QStringLiteral("Older, details at https://example.com/notes")}));
    EXPECT_EQ(harness.texts(QStringLiteral(".comment .target")),
              (QStringList{QStringLiteral("Item 1002 · Home"), QStringLiteral("Item 1001 · Home")}));
    saveScreenshot(QStringLiteral("feed-page.png"));
    EXPECT_TRUE(harness.printedText().contains(QStringLiteral("Newer")));

    // With the newest on top, the second comment is the one on item 1001.
    harness.click(harness.elementRect(QStringLiteral(".comment:nth-child(2) .target a")).center());
    ASSERT_TRUE(harness.waitForMessages(QStringLiteral("gotoObject")));
    EXPECT_EQ(QUrl(harness.host().named(QStringLiteral("gotoObject")).first().body),
              server.address(QStringLiteral("/api/v1/item/1001/")));

    // A web link in a comment is the program's to open; the page stays.
    harness.click(harness.elementRect(QStringLiteral(".comment .text a")).center());
    // The first navigation must be the web link: the click on the item went to the program as a
    // message and left no navigation behind.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !harness.page().navigations.isEmpty(); }));
    EXPECT_EQ(harness.page().navigations.first().url, QUrl(QStringLiteral("https://example.com/notes")));
    EXPECT_EQ(harness.page().navigations.first().type, QWebEnginePage::NavigationTypeLinkClicked);

    harness.call(QStringLiteral("clearConversation"));
    EXPECT_TRUE(shownTexts().isEmpty());
}

TEST_F(CommentPagesTest, TheFeedAsksOnlyTheSyncServersApi)
{
    loadFeed();
    // None of these may cause a request: a full address on another host, one that only leaves out
    // the scheme, a path outside the API, and one with the right prefix whose backslashes a
    // browser reads as slashes.
    for (const QString& path : {QStringLiteral("https://elsewhere.example/api/v1/comment/"),
                                QStringLiteral("//elsewhere.example/api/v1/comment/"), QStringLiteral("/admin/"),
                                QStringLiteral("/api/v1/\\\\elsewhere.example/")})
        harness.call(QStringLiteral("reloadComments"), {path});
    harness.call(QStringLiteral("reloadComments"), {QStringLiteral("/api/v1/comment/?format=json&nohtml=1&following=1")});
    EXPECT_TRUE(testsupport::waitUntil([&] { return !server.requests.isEmpty(); }));
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    // The whole list is compared, after time for late requests, so a fetch for a refused path
    // would show up here beside the allowed one.
    EXPECT_EQ(server.requests, QStringList{QStringLiteral("GET /api/v1/comment/?format=json&nohtml=1&following=1")});
}

} // namespace
