// The item conversation and the activity feed against the stand-in page: the native input's keys
// and kept drafts, what goes to the page and when, links, drops, and the feed's lists and pacing.
#include "PageTestSupport.h"

#include "model/CurrentUser.h"
#include "model/ItemFile.h"
#include "platform/NotificationCenter.h"
#include "sync/ItemUpdaterLoop.h"
#include "webapps/FeedViewController.h"
#include "webapps/ItemChatViewController.h"

#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTextEdit>

using namespace pagetest;

namespace {

// Each test starts from the state SetUp leaves: the first item is shown, the page is loaded and
// one reloadComments call is already recorded. Tests then act on the native input or the
// controller and read the calls the page received through pageCalls. Those lists add up over a
// test, so later waits name a total (2 for the second reload), not the number of new calls.
class ConversationTest : public PageFixture
{
protected:
    // The base SetUp has to run first, since rest and services are used from here on. The ASSERTs
    // at the end also guard the tests: googletest skips a test body when SetUp fails fatally, so
    // no test works on a page that did not load.
    void SetUp() override
    {
        PageFixture::SetUp();
        rest->setCollaborationEnabled(true);
        rest->setIsOnline(true);
        home = newProject(QStringLiteral("Home"), 12);
        // The last argument is the server id, which comes back as the first argument of the page
        // calls: 1001 for this item, 1002 for the second. The unsynced item gets none, and that
        // alone makes the conversation refuse it.
        first = newItem(home, QStringLiteral("First"), {}, 1001);
        second = newItem(home, QStringLiteral("Second"), {}, 1002);
        unsynced = newItem(home, QStringLiteral("Not on the server"));
        first->setVersionID(3);

        chat = show(new ChatHolder(services));
        input = chat->controller->commentInput();
        chat->controller->setRepresentedObject(first);
        // The page view is made when the conversation first loads.
        view = chat->controller->webView();
        ASSERT_TRUE(waitForPage(view));
        ASSERT_TRUE(waitForCalls(view, QStringLiteral("reloadComments")));
    }

    // The conversation with a field after it, to see where Tab goes.
    struct ChatHolder : QWidget
    {
        // Qt's default Tab chain follows the order in which widgets are constructed, not their
        // place in the layout. The controller must therefore be created between the two line edits
        // for Tab to leave the conversation into the field after it.
        explicit ChatHolder(const EmbeddedPageServices& services)
        {
            auto* layout = new QVBoxLayout(this);
            before = new QLineEdit(this);
            controller = new ItemChatViewController(services, this);
            after = new QLineEdit(this);
            layout->addWidget(before);
            // The stretch factor gives the spare height to the conversation, while the line edits
            // keep their own.
            layout->addWidget(controller, 1);
            layout->addWidget(after);
        }
        // The children are parented to the holder, which deletes them, so these pointers are valid
        // as long as it lives.
        QLineEdit* before;
        ItemChatViewController* controller;
        QLineEdit* after;
    };

    // Returns every message recorded so far, so a test proves that nothing more was sent by
    // checking that the size stays the same.
    QList<PageCall> sent() { return pageCalls(view, QStringLiteral("sendComment")); }

    // Sends real key events instead of setting the text, so the input's own key handling takes
    // part. Text already there is kept, which lets a test type a line, break it and type on.
    void type(const QString& text)
    {
        input->setFocus();
        QTest::keyClicks(input, text);
    }

    // googletest builds a new fixture object for each test, so these start as null and SetUp fills
    // them anew.
    TODOList* home = nullptr;
    TODOItem* first = nullptr;
    TODOItem* second = nullptr;
    TODOItem* unsynced = nullptr;
    ChatHolder* chat = nullptr;
    EmbeddedPageView* view = nullptr;
    QTextEdit* input = nullptr;
};

// Nobody is signed in with a user name at first, so the page must show comments without a loadMe
// call. The test then follows a switch of items, an item without a server id, and a user who
// arrives later.
TEST_F(ConversationTest, TheItemIsShownWithoutHandingOverAUserWithoutUserName)
{
    const QList<PageCall> calls = pageCalls(view);
    EXPECT_EQ(calls.first().name, QStringLiteral("script"));
    EXPECT_TRUE(pageCalls(view, QStringLiteral("loadMe")).isEmpty());
    // The first argument is the item's server id. The last is 1 for this first load and 0 for the
    // switch to the second item below. The offline test sees 1 for that same second item, so the
    // value depends on why the list is loaded, not on the item.
    EXPECT_EQ(pageCalls(view, QStringLiteral("reloadComments")).last().args, (QJsonArray{1001, 0, 1}));

    // Another item: asked for by its version; an item not on the server clears the conversation.
    chat->controller->setRepresentedObject(second);
    // SetUp's own reload counts as the first, so the switch is seen when the total reaches 2.
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("reloadComments"), 2));
    EXPECT_EQ(pageCalls(view, QStringLiteral("reloadComments")).last().args, (QJsonArray{1002, 0, 0}));
    chat->controller->setRepresentedObject(unsynced);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("clearConversation")));
    // With no server id there is nothing to ask for, so both the conversation and its input are
    // shut.
    EXPECT_FALSE(chat->controller->isConversationVisible());
    EXPECT_FALSE(chat->controller->isInputEnabled());

    // A user change loads the page anew and hands the user over when there is a user name.
    User bob;
    bob.email = bob.username = QStringLiteral("bob@example.com");
    account->currentUser()->setMe(bob);
    // No loadMe was recorded before this point, so the first one must come from the user change.
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("loadMe")));
    EXPECT_EQ(pageCalls(view, QStringLiteral("loadMe")).last().args[0].toObject()["username"].toString(),
              QStringLiteral("bob@example.com"));
}

TEST_F(ConversationTest, ReturnSendsShiftReturnBreaksTheLineAndTabMovesTheFocus)
{
    // Quotes and a backslash would break a script that pasted the text in unescaped, so the
    // message checks that it reaches the page unchanged.
    type(QStringLiteral("Hello \"Bob\" \\o/"));
    // With Shift, Return only adds a line break. That nothing has been sent is checked below,
    // before the plain Return.
    QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    type(QStringLiteral("see you"));
    EXPECT_EQ(input->toPlainText(), QStringLiteral("Hello \"Bob\" \\o/\nsee you"));
    EXPECT_TRUE(sent().isEmpty());

    QTest::keyClick(input, Qt::Key_Return);
    // The input empties at once, before the page call is waited for, so the text has already been
    // taken out when the page gets it.
    EXPECT_TRUE(input->toPlainText().isEmpty());
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("sendComment")));
    // The item's id goes first, then the text with its line break as a single newline character.
    EXPECT_EQ(sent().first().args, (QJsonArray{1001, QStringLiteral("Hello \"Bob\" \\o/\nsee you")}));

    // Blank text is emptied and not sent.
    type(QStringLiteral("   "));
    // Key_Enter is the keypad key, so this also checks that it acts like Return.
    QTest::keyClick(input, Qt::Key_Enter);
    EXPECT_TRUE(input->toPlainText().isEmpty());
    // There is no event to wait for when nothing should happen. The loop runs for 200 ms so that a
    // wrongly sent message has time to be recorded.
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(sent().size(), 1);

    // Tab leaves the input for the emoji button beside it, then for what follows the conversation.
    QTest::keyClick(input, Qt::Key_Tab);
    // Found by object name, so renaming the button in the controller breaks this lookup.
    QWidget* emoji = chat->findChild<QWidget*>(QStringLiteral("emojiButton"));
    ASSERT_NE(emoji, nullptr);
    EXPECT_TRUE(emoji->hasFocus());
    QTest::keyClick(emoji, Qt::Key_Tab);
    EXPECT_TRUE(chat->after->hasFocus());
    input->setFocus();
    // Backtab with Shift is what Qt delivers for Shift+Tab. The checks only ask that focus leaves
    // the input and does not go forward; they leave open which widget gets it.
    QTest::keyClick(input, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(input->hasFocus());
    EXPECT_FALSE(chat->after->hasFocus());
}

// The checks follow each switch directly, without a wait, so the controller must store the old
// draft and show the new one within setRepresentedObject itself.
TEST_F(ConversationTest, UnsentTextIsKeptPerItem)
{
    type(QStringLiteral("Draft for the first"));
    chat->controller->setRepresentedObject(second);
    EXPECT_TRUE(input->toPlainText().isEmpty());
    // Blank text is dropped when it is sent, but as a draft it is kept, so storing a draft must
    // not trim it.
    type(QStringLiteral("  "));
    chat->controller->setRepresentedObject(first);
    EXPECT_EQ(input->toPlainText(), QStringLiteral("Draft for the first"));
    chat->controller->setRepresentedObject(second);
    EXPECT_EQ(input->toPlainText(), QStringLiteral("  ")) << "spaces stay as typed";
    // With no item there is nobody to write to, so the whole input container is hidden. The first
    // item's draft must outlast this step too.
    chat->controller->setRepresentedObject(nullptr);
    EXPECT_FALSE(chat->controller->findChild<QWidget*>(QStringLiteral("inputContainerView"))->isVisible());
    chat->controller->setRepresentedObject(first);
    EXPECT_EQ(input->toPlainText(), QStringLiteral("Draft for the first"));
}

TEST_F(ConversationTest, OneMessageAtATimeAndARefusedMessageComesBack)
{
    type(QStringLiteral("One"));
    // From here until the page answers, the message is on its way. The next checks run before the
    // event loop gets a chance to deliver that answer.
    QTest::keyClick(input, Qt::Key_Return);
    // On its way: the input takes nothing, and sending again does nothing.
    EXPECT_FALSE(chat->controller->isInputEnabled());
    EXPECT_TRUE(input->isReadOnly());
    // A read-only QTextEdit still takes text set from code, so this puts a second message in
    // place, and the direct call below tries to send it past the keyboard. The count of 1 shows
    // that it did not go.
    input->setPlainText(QStringLiteral("Two"));
    chat->controller->sendCommentForCurrentObject();
    // The input opens again only when the page has answered, so this wait marks the end of the
    // first message.
    ASSERT_TRUE(testsupport::waitUntil([&] { return chat->controller->isInputEnabled(); }));
    EXPECT_EQ(sent().size(), 1);

    evaluate(view, QStringLiteral("window.stub.acceptComment = false"));
    // The text "Two" is still in the input because it was not sent. It has to go, or it would mix
    // with the next message.
    input->clear();
    type(QStringLiteral("Not taken"));
    QTest::keyClick(input, Qt::Key_Return);
    EXPECT_TRUE(input->toPlainText().isEmpty());
    // The input is empty right after Return, and the text returns only with the page's refusal, so
    // this part must be waited for.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !input->toPlainText().isEmpty(); }));
    EXPECT_EQ(input->toPlainText(), QStringLiteral("Not taken"));
    EXPECT_TRUE(chat->controller->isInputEnabled());
}

TEST_F(ConversationTest, AMessageWhoseItemIsDeletedForGoodOnItsWayLandsNowhere)
{
    // While the page works on the message, another item is shown and a full sync deletes the sent
    // one, whose save frees what nothing holds; the page then refuses the message.
    evaluate(view, QStringLiteral("window.stub.acceptComment = false"));
    type(QStringLiteral("Lost with its item"));
    QTest::keyClick(input, Qt::Key_Return);
    // The switch comes before the deletion, so the deleted item is no longer the one shown when it
    // goes. After deleteForGood the pointer first may dangle and must not be used.
    chat->controller->setRepresentedObject(second);
    deleteForGood(first);
    // The message was handed over at Return, so it still reaches the page although its item is
    // gone by then.
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("sendComment"))) << "the page never got the message";
    // The page's refusal comes back after its call.
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    EXPECT_EQ(sent().size(), 1);
    EXPECT_TRUE(input->toPlainText().isEmpty()) << "the refused text is not the shown item's";
    EXPECT_TRUE(chat->controller->isInputEnabled());
}

TEST_F(ConversationTest, TheInputGrowsWithItsTextWithinItsLimits)
{
    QWidget* container = chat->controller->findChild<QWidget*>(QStringLiteral("inputContainerView"));
    // Measured while the input is at its lowest, as the base for the page heights below.
    const int pageHeight = view->height();
    EXPECT_EQ(container->height(), ItemChatViewController::kMinimumInputHeight);
    type(QStringLiteral("line"));
    // One line typed above plus four breaks, each with a line after it, makes five lines.
    for (int line = 0; line < 4; ++line) {
        QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
        type(QStringLiteral("line"));
    }
    // The container's new height and the page's room below it come with the next layout pass.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            // Both heights are tested in one condition because they settle together. If the
            // container stands 30 pixels above its minimum, the page must be exactly 30 pixels
            // lower than at the start.
            const int height = container->height();
            return height > ItemChatViewController::kMinimumInputHeight
                && view->height() == pageHeight - (height - ItemChatViewController::kMinimumInputHeight);
        },
        std::chrono::seconds(20)))
        << "the input did not grow over five lines, or the page did not give it the room";
    // Read again after the wait, so that a failure reports the real heights and not just a
    // timeout.
    const int grown = container->height();
    EXPECT_GT(grown, ItemChatViewController::kMinimumInputHeight);
    EXPECT_EQ(view->height(), pageHeight - (grown - ItemChatViewController::kMinimumInputHeight));
    // Thirty more breaks make 35 lines, meant to need more room than the maximum allows, so the
    // height must stop exactly there.
    for (int line = 0; line < 30; ++line)
        QTest::keyClick(input, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return container->height() == ItemChatViewController::kMaximumInputHeight; }, std::chrono::seconds(20)))
        << "the input never reached its highest, at " << container->height();
}

TEST_F(ConversationTest, LinksSelectOpenOrGoToTheBrowserAndANavigationNeverUploads)
{
    // One file is known by its url, the other has only an id. The cases below open the first
    // through its url and the second through its API path.
    ItemFile* file = document->newFileForItem(first);
    file->setIdd(77);
    file->setUrl(QStringLiteral("https://files.example/77/plan.pdf"));
    ItemFile* nameless = document->newFileForItem(first);
    nameless->setIdd(78);

    struct Case
    {
        const char* link;
        const char* expected;
    };
    // Links without a host resolve against the page's own address. Paths to items and projects
    // select, links to a known file open it, another https link goes to the browser, and a file:
    // link does nothing.
    const Case cases[] = {
        {"/native/api/v1/item/2002/", "select item 2002"},
        {"/api/v1/project/12/", "select project 12"},
        {"https://files.example/77/plan.pdf", "file 77"},
        {"/api/v1/file/78/file/", "file 78"},
        {"https://example.com/page", "browser https://example.com/page"},
        {"file:///tmp/secret.txt", ""},
    };
    for (const Case& c : cases) {
        // All three records are cleared for each case, so a result cannot carry over from the link
        // before.
        window.log.clear();
        window.browserLinks.clear();
        window.openedFiles.clear();
        // Joins the window's three records into one list with a prefix for each kind. A link that
        // did the right thing and something else besides would give two entries and fail the
        // comparison.
        const auto handled = [&] {
            QStringList what = window.log;
            for (const QString& link : window.browserLinks)
                what.append(QStringLiteral("browser ") + link);
            for (const ItemFile* opened : window.openedFiles)
                what.append(QStringLiteral("file %1").arg(opened->idd()));
            return what;
        };
        const QStringList expected = QString::fromLatin1(c.expected).isEmpty() ? QStringList() : QStringList{QString::fromLatin1(c.expected)};
        evaluate(view, QStringLiteral("location.href = '%1'").arg(QString::fromLatin1(c.link)));
        // The result of the wait is not checked. After a timeout the comparison below fails and
        // names the link, and the remaining cases still run.
        if (expected.isEmpty())
            testsupport::spinEventLoop(std::chrono::milliseconds(200)); // a refused link: nothing comes
        else
            testsupport::waitUntil([&] { return !handled().isEmpty(); }, std::chrono::seconds(20));
        EXPECT_EQ(handled(), expected) << c.link;
    }
    EXPECT_TRUE(window.uploads.isEmpty());
    // Each link was set as the page's location, yet the conversation must still be there. Handling
    // a link means stopping the navigation as well.
    EXPECT_TRUE(view->isShowingLoadedPage());
}

// The window's upload asks about each file; the page hands every dropped file to it.
TEST_F(ConversationTest, AFileDroppedOnThePageGoesToTheWindowsUpload)
{
    // Events go to the widget inside the view that receives input, since sending them to the view
    // itself would not take the path of a real drop.
    QWidget* target = inputTarget(view);
    ASSERT_NE(target, view);
    const QString path = folder.file(QStringLiteral("report.txt"));
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement, so the dropped path exists.
    QFile(path).open(QIODevice::WriteOnly);
    // The mime data lives on the stack, which works because sendEvent delivers both events before
    // it returns. The drop is sent even if the enter was refused, and the lambda returns whether
    // the enter was accepted.
    auto drop = [&] {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint at = target->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &dropped);
        return enter.isAccepted();
    };

    EXPECT_TRUE(drop());
    EXPECT_EQ(window.uploads, QStringList{path});

    // An item not on the server takes no files.
    chat->controller->setRepresentedObject(unsynced);
    EXPECT_FALSE(drop());
    // The drop was sent in spite of the refused enter, so an unchanged count shows that the drop
    // itself is turned away too.
    EXPECT_EQ(window.uploads.size(), 1);
}

TEST_F(ConversationTest, OfflineTheConversationHidesAndComesBackWhenOnline)
{
    rest->setIsOnline(false);
    // Checked without a wait, so the controller has to react to the change within setIsOnline.
    EXPECT_FALSE(chat->controller->isConversationVisible());
    const int before = int(pageCalls(view, QStringLiteral("reloadComments")).size());
    // Both a switch of items and an explicit refresh must stay away from the page while offline.
    // The new item is only remembered, and its id 1002 turns up in the reload after the return.
    chat->controller->setRepresentedObject(second);
    chat->controller->refresh();
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_FALSE(chat->controller->isConversationVisible());
    EXPECT_EQ(pageCalls(view, QStringLiteral("reloadComments")).size(), before);

    rest->setIsOnline(true);
    EXPECT_TRUE(chat->controller->isConversationVisible());
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("reloadComments"), before + 1));
    EXPECT_EQ(pageCalls(view, QStringLiteral("reloadComments")).last().args, (QJsonArray{1002, 0, 1}));
}

// Works like the conversation's fixture: one reload is already recorded when a test starts, and
// later waits count on from there.
class FeedTest : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        rest->setCollaborationEnabled(true);
        rest->setIsOnline(true);
        project = newProject(QStringLiteral("Home"), 42);
        feed = show(new FeedViewController(services));
        view = feed->webView();
        // As the main window does once it has placed the feed.
        feed->refreshComments();
        ASSERT_TRUE(waitForPage(view));
        ASSERT_TRUE(waitForCalls(view, QStringLiteral("reloadComments")));
    }

    // Calling last() on an empty list is an error in Qt, so this relies on SetUp having waited for
    // the first reload.
    QJsonArray lastList() { return pageCalls(view, QStringLiteral("reloadComments")).last().args; }

    TODOList* project = nullptr;
    FeedViewController* feed = nullptr;
    EmbeddedPageView* view = nullptr;
};

TEST_F(FeedTest, EachModeShowsItsListAndTheModeIsKept)
{
    // The mode at the start lists comments without naming a project. Mode 1 puts the project's id
    // in the path, and mode 2 adds the following parameter.
    EXPECT_EQ(lastList(), QJsonArray{"/api/v1/comment/?format=json&nohtml=1"});
    feed->setRepresentedObject(project);
    feed->setMode(1);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("reloadComments"), 2));
    EXPECT_EQ(lastList(), QJsonArray{"/api/v1/project/42/comments/?format=json&nohtml=1"});
    feed->setMode(2);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("reloadComments"), 3));
    EXPECT_EQ(lastList(), QJsonArray{"/api/v1/comment/?format=json&nohtml=1&following=1"});

    // A negative id marks a project the server has no list for, so in mode 1 the feed is cleared
    // instead of asking for project -3.
    TODOList* local = newProject(QStringLiteral("Local"), -3);
    feed->setMode(1);
    feed->setRepresentedObject(local);
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("clearConversation")));
    EXPECT_EQ(defaults->integerValue(FeedViewController::kFeedModeKey), 1);

    // The second controller gets no mode and no refresh, so its mode can only come from the stored
    // defaults.
    auto* restarted = show(new FeedViewController(services));
    EXPECT_EQ(restarted->mode(), 1);
}

TEST_F(FeedTest, ABurstOfMergesRefreshesOnceAtTheNextTick)
{
    const int before = int(pageCalls(view, QStringLiteral("reloadComments")).size());
    // Each notification only marks the feed as outdated. Ten of them leave one mark, which the
    // next tick turns into one reload.
    for (int merge = 0; merge < 10; ++merge)
        NotificationCenter::defaultCenter().post(kNotificationItemUpdaterLooped, nullptr, {});
    EXPECT_TRUE(feed->needsToRefresh());
    // The scheduler's time moves only when the test advances it, so one period gives the tick
    // without real waiting.
    scheduler.advance(std::chrono::seconds(FeedViewController::kRefreshSeconds));
    ASSERT_TRUE(waitForCalls(view, QStringLiteral("reloadComments"), before + 1));
    // Three more periods without a new merge must bring no reload, which shows that the refresh
    // cleared the mark.
    scheduler.advance(std::chrono::seconds(FeedViewController::kRefreshSeconds * 3));
    testsupport::spinEventLoop(std::chrono::milliseconds(200));
    EXPECT_EQ(pageCalls(view, QStringLiteral("reloadComments")).size(), before + 1);
    EXPECT_FALSE(feed->needsToRefresh());
}

TEST_F(FeedTest, PickedEntriesSelectTheirObjectsAndLinksGoToTheBrowser)
{
    // The page names objects by full address. The same kind of path on another host is ignored,
    // which is why three messages leave two log entries.
    sendFromPage(view, QStringLiteral("gotoObject"), kServer + QStringLiteral("/api/v1/item/1001/"));
    sendFromPage(view, QStringLiteral("gotoObject"), kServer + QStringLiteral("/api/v1/project/42/"));
    sendFromPage(view, QStringLiteral("gotoObject"), QStringLiteral("https://elsewhere.example/api/v1/item/5/"));
    EXPECT_EQ(window.log, (QStringList{QStringLiteral("select item 1001"), QStringLiteral("select project 42")}));

    evaluate(view, QStringLiteral("location.href = 'https://example.com/news'"));
    evaluate(view, QStringLiteral("location.href = 'file:///etc/hosts'"));
    evaluate(view, QStringLiteral("location.href = '/native/api/v1/item/7/'"));
    // The log already holds two selections, so the third can only come from the link to item 7,
    // the last one set.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.log.size() == 3; }));
    EXPECT_EQ(window.log.last(), QStringLiteral("select item 7"));
    EXPECT_EQ(window.browserLinks, QStringList{QStringLiteral("https://example.com/news")});
}

} // namespace
