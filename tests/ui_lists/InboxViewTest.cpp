// The inbox in the window: typing items one after another, discarding an empty entry, the filter
// that makes way for a new item, trashing after the question, opening, the e-mail-in address only
// with the user's hash, captures and files that become items, and e-mail of the listed items.
#include "tests/shell/WindowMenus.h"
#include "tests/support/RecordedEvents.h"
#include "tests/support/ScriptedScreenCapture.h"
#include "tests/ui_lists/ListViewsFixture.h"

#include "exchange/DropFolder.h"
#include "exchange/FileDropHandler.h"
#include "exchange/FileUploadQueue.h"
#include "exchange/MailDropHandler.h"
#include "exchange/NoMailClientBridge.h"
#include "exchange/UploadQuestions.h"
#include "exchange/WebPageTitleFetcher.h"
#include "platform/PrivateFolder.h"
#include "ui/main/TODOItemDataType.h"
#include "platform/NotificationCenter.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"

#include <QClipboard>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QUrl>

namespace {

// Runs the inbox inside the main window, so that focus, menus and shortcuts take the route they
// take in use. Lists, window, scripted alerts and recorded e-mails or uploads come from the base
// fixture; the helpers here only find rows and menu entries.
class InboxViewTest : public ListViewsFixture
{
protected:
    void showInbox()
    {
        window->showInbox();
        // An assertion in a helper leaves the helper alone, so a window that refuses the inbox is
        // reported here and the test goes on. The event loop is run last so that pending layout
        // and focus changes are done before a test asks for row positions.
        ASSERT_TRUE(window->isShowingInbox());
        window->enableCenter();
        testsupport::spinEventLoop();
    }
    InboxTableView& table() const { return *inbox->tableView(); }
    QRect rowRect(int row) const
    {
        // The rectangle is in the coordinates of the viewport, which is why the mouse and drop
        // events of the tests are sent to viewport() and not to the table.
        return table().visualRect(table().model()->index(row, InboxViewController::kNameAndDescriptionColumn));
    }
    // A point of the list below its rows, where a right click opens the list's own menu.
    QPoint belowRows() const { return {10, table().viewport()->height() - 10}; }
    // The entry `name` of the list's context menu, chosen with a right click below its rows.
    void chooseFromListMenu(const QString& name)
    {
        ASSERT_TRUE(shelltest::chooseFromContextMenu(&table(), belowRows(), name)) << name.toStdString();
    }
    QAction* menuAction(const QString& name) const
    {
        // Looks the entry up by object name, not by its visible text. A missing one is recorded as
        // a failure and still returned as null, so callers must be sure that the name exists.
        QAction* action = inbox->contextMenu()->findChild<QAction*>(name);
        EXPECT_NE(action, nullptr) << name.toStdString();
        return action;
    }
};

TEST_F(InboxViewTest, ReturnAfterATitleStartsTheNextItemAndABlankTitleIsDiscarded)
{
    startWithLists();
    TODOItem* older = addInboxItem(QStringLiteral("older"));
    showInbox();
    EXPECT_EQ(inboxNames(), (QStringList{"older"}));
    EXPECT_EQ(inbox->arrayController().selectionIndexes(), (QList<int>{0}));

    QTest::keyClick(&table(), Qt::Key_N, Qt::ControlModifier);
    // addingItem() is the item whose first title is being typed, and null when no such entry is
    // open. The test follows it to see where one entry ends and the next begins.
    TODOItem* first = inbox->addingItem();
    ASSERT_NE(first, nullptr);
    // The empty item is held back from the server while its title is typed.
    EXPECT_TRUE(rest->itemLoop()->isBlocked(first));
    typeTitle(table(), QStringLiteral("buy milk"), Qt::Key_Return);
    EXPECT_FALSE(rest->itemLoop()->isBlocked(first));
    EXPECT_EQ(first->name(), QStringLiteral("buy milk"));

    // Return opened the next entry at once.
    TODOItem* second = inbox->addingItem();
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    typeTitle(table(), QStringLiteral("call Ann"), Qt::Key_Tab);
    EXPECT_EQ(inbox->addingItem(), nullptr) << "Tab ends the entry without a new one";
    EXPECT_EQ(inboxNames(), (QStringList{"call Ann", "buy milk", "older"}));

    // A title of blanks is no title: the new item goes and the item of the last entry is selected again.
    inbox->addNewItemtoInbox();
    TODOItem* blank = inbox->addingItem();
    ASSERT_NE(blank, nullptr);
    typeTitle(table(), QStringLiteral(" \t "), Qt::Key_Return);
    EXPECT_EQ(inbox->addingItem(), nullptr);
    EXPECT_EQ(inboxNames(), (QStringList{"call Ann", "buy milk", "older"}));
    EXPECT_EQ(inbox->arrayController().selectedObjects(), (ArrayController::Objects{second}));
    // Counts the stored items and not the rows: older, buy milk and call Ann make 3, so the blank
    // item is gone from the context too and not merely filtered out of the list.
    EXPECT_EQ(context->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName())).size(), 3);

    // Escape ends an entry and keeps what was typed.
    inbox->addNewItemtoInbox();
    // The keys go to whichever widget has the focus, which must be the title editor opened by the
    // line before. Sent to the table they would be list shortcuts instead.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("kept"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    testsupport::spinEventLoop();
    testsupport::spinEventLoop();
    EXPECT_EQ(inbox->addingItem(), nullptr);
    EXPECT_EQ(inboxNames(), (QStringList{"kept", "call Ann", "buy milk", "older"}));
    Q_UNUSED(older);
}

TEST_F(InboxViewTest, TheFilterMakesWayForNewAndSelectedItems)
{
    startWithLists();
    TODOItem* hidden = addInboxItem(QStringLiteral("hidden"));
    addInboxItem(QStringLiteral("wanted"));
    TODOItem* ofProject = document->newItemForProject(project, QStringLiteral("in project"), 0, 1);
    showInbox();
    names->search(QStringLiteral("want"));
    EXPECT_EQ(inboxNames(), (QStringList{"wanted"}));
    // Resets before now (a new project clears the filters) are not the inbox's.
    const int resetsBefore = names->resets;

    // The row is hidden by the search, so selecting it has to drop the filter first. The reset is
    // counted to show that this happens exactly once.
    EXPECT_TRUE(inbox->selectItem(hidden));
    EXPECT_EQ(names->resets, resetsBefore + 1);
    EXPECT_EQ(inbox->arrayController().selectedObjects(), (ArrayController::Objects{hidden}));
    // An item of a project is no inbox item, so the request is refused. It must not cost the user
    // the filter either: the total of two resets checked further down leaves no room for one made
    // here.
    EXPECT_FALSE(inbox->selectItem(ofProject));

    names->search(QStringLiteral("want"));
    inbox->addNewItemtoInbox();
    EXPECT_EQ(names->resets, resetsBefore + 2);
    EXPECT_EQ(inbox->arrayController().selectedObjects(), (ArrayController::Objects{inbox->addingItem()}));
    EXPECT_TRUE(table().isEditingTitle());
}

TEST_F(InboxViewTest, DeleteAsksFirstAndSendsEachTrashedItem)
{
    startWithLists();
    startLoops();
    TODOItem* a = addInboxItem(QStringLiteral("a"));
    TODOItem* b = addInboxItem(QStringLiteral("b"));
    addInboxItem(QStringLiteral("c"));
    showInbox();
    // Showing the inbox selects a row by itself, as the first test of this class checks, so the
    // selection is emptied to try Delete with nothing to delete.
    inbox->arrayController().clearSelection();

    QTest::keyClick(&table(), Qt::Key_Delete);
    EXPECT_TRUE(alerts.shown.isEmpty()) << "nothing selected, nothing asked";

    inbox->arrayController().setSelectedObjects({a, b});
    // The one scripted answer is used up by the first question and leaves both items in place. The
    // second Delete asks again, without a scripted answer, and this time the items are trashed.
    alerts.answers = {AlertPresenter::kSecondButton};
    QTest::keyClick(&table(), Qt::Key_Delete);
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.last().informativeText,
              QStringLiteral("Are you sure you want to delete 2 items? Deleted items can be restored by opening the trash bin."));
    EXPECT_EQ(inboxNames(), (QStringList{"c", "b", "a"}));

    QTest::keyClick(&table(), Qt::Key_Delete);
    EXPECT_EQ(alerts.shown.size(), 2);
    EXPECT_EQ(inboxNames(), (QStringList{"c"}));
    // State 2 is the trashed state. The items leave the list but remain valid objects, so the
    // pointers can still be read here.
    EXPECT_EQ(a->state(), 2);
    EXPECT_EQ(b->state(), 2);
    // Sent at once, without waiting for the loop.
    ASSERT_TRUE(testsupport::waitUntil([&] { return a->edited_since() == 0 && b->edited_since() == 0; }));
}

TEST_F(InboxViewTest, DoubleClicksMakeAnItemShowTheDetailPanelOrAskForTheLink)
{
    startWithLists();
    addInboxItem(QStringLiteral("a"));
    addInboxItem(QStringLiteral("b"));
    showInbox();
    QSignalSpy requests(inbox, &InboxViewController::itemRequested);
    // Starts from a hidden panel whatever the saved window state was, so that the panel seen after
    // the double click can only come from that click.
    if (window->isShowingDetail())
        window->toggleShowDetail();
    ASSERT_FALSE(window->isShowingDetail());

    QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, rowRect(0).center());
    EXPECT_TRUE(window->isShowingDetail());
    EXPECT_EQ(requests.size(), 0);

    inbox->arrayController().setSelectionIndexes({0, 1});
    QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, rowRect(1).center());
    // Set again because the double click may have changed the selection, and openSelectedItems()
    // has to be tried with two items as well.
    inbox->arrayController().setSelectionIndexes({0, 1});
    inbox->openSelectedItems();
    EXPECT_EQ(requests.size(), 0) << "several items open nothing";

    inbox->arrayController().setSelectionIndex(1);
    inbox->openSelectedItems();
    ASSERT_EQ(requests.size(), 1);
    // The signal's argument tells what is wanted of the selected item. Opening a single item asks
    // for its link, whereas the double click on one row only showed the panel and sent no request.
    EXPECT_EQ(requests.at(0).at(0).value<QuadrantsView::ItemRequest>(), QuadrantsView::ItemRequest::OpenLink);

    // Twenty pixels under the last of the two rows, on the empty part of the list, where a double
    // click starts a new item instead of acting on an existing one.
    const QPoint below(10, rowRect(1).bottom() + 20);
    QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, below);
    EXPECT_NE(inbox->addingItem(), nullptr);
}

TEST_F(InboxViewTest, KeysOfTheListReachTheWindow)
{
    startWithLists();
    addInboxItem(QStringLiteral("a"));
    showInbox();
    // Space toggles the panel, so the test compares with the state it found and does not depend on
    // whether the panel was open at the start.
    const bool detail = window->isShowingDetail();
    QTest::keyClick(&table(), Qt::Key_Space);
    EXPECT_NE(window->isShowingDetail(), detail);
    QTest::keyClick(&table(), Qt::Key_Left);
    // Left hands the keyboard to the table of choices but does not leave the inbox, so both
    // conditions are checked.
    EXPECT_TRUE(window->choicesTableViewController().tableView()->hasFocus());
    EXPECT_TRUE(window->isShowingInbox());
}

TEST_F(InboxViewTest, TheEmailInAddressIsOfferedOnlyWithTheUsersHash)
{
    startWithLists();
    showInbox();
    EXPECT_EQ(inbox->secretInboxAddress(), std::nullopt);
    // Without a hash there is no address to offer. The entries stay in the menu, greyed out, so
    // the test looks for their text with the disabled mark and not for their absence.
    const QStringList shown = shelltest::entriesOfContextMenu(&table(), belowRows());
    for (const char* name : {"inboxCopySecretInboxAddressAction", "inboxEmailSecretInboxAction"})
        EXPECT_TRUE(shown.contains(menuAction(QLatin1String(name))->text() + QStringLiteral(" (disabled)")))
            << name << " in " << shown.join(" | ").toStdString();

    // This is a copy of the signed-in user. Changing its profile has no effect on the inbox until
    // setMe() puts the copy in place, so the call must be repeated after each change.
    User me = *account->signedInUser();
    me.user_profile = QVariantMap{{QStringLiteral("userhash"), QStringLiteral("h4sh")}};
    account->currentUser()->setMe(me);
    EXPECT_EQ(inbox->secretInboxAddress(), QStringLiteral("inbox+h4sh@in.example.com"));
    chooseFromListMenu(QStringLiteral("inboxCopySecretInboxAddressAction"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("inbox+h4sh@in.example.com"));
    ASSERT_EQ(alerts.shown.size(), 1);
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Secret inbox address copied"));
    EXPECT_EQ(alerts.shown.last().buttons, (QStringList{"Ok"}));
    chooseFromListMenu(QStringLiteral("inboxEmailSecretInboxAction"));
    ASSERT_EQ(openedUrls.size(), 1);
    EXPECT_EQ(openedUrls.last().toString(), QStringLiteral("mailto:inbox+h4sh@in.example.com"));

    // A hash that looks like more of a link stays inside the address.
    me.user_profile = QVariantMap{{QStringLiteral("userhash"), QStringLiteral("x?cc=eve@example.net&body=hi")}};
    account->currentUser()->setMe(me);
    chooseFromListMenu(QStringLiteral("inboxEmailSecretInboxAction"));
    ASSERT_EQ(openedUrls.size(), 2);
    // Pasted into the link as plain text, the question mark would begin a query and the rest would
    // be read as a cc recipient and a message body. The whole hash has to end up in the path,
    // where it is just an odd address.
    EXPECT_FALSE(openedUrls.last().hasQuery()) << openedUrls.last().toString().toStdString();
    EXPECT_EQ(openedUrls.last().path(), QStringLiteral("inbox+x?cc=eve@example.net&body=hi@in.example.com"));
}

TEST_F(InboxViewTest, CapturesAndChosenFilesBecomeItemsUploadedOnlyWithTeamFeatures)
{
    RecordedEvents events(folder.file(QStringLiteral("events.log")));
    ScriptedScreenCapture capture;
    startWithLists();
    showInbox();

    chooseFromListMenu(QStringLiteral("inboxAddScreenshotAction"));
    // An empty answer stands for a capture the user called off. The capture is answered only after
    // the menu entry has asked for it, hence the order of these two lines.
    ASSERT_TRUE(capture.answer({}));
    EXPECT_TRUE(inboxNames().isEmpty()) << "a cancelled capture makes nothing";

    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    chooseFromListMenu(QStringLiteral("inboxAddScreenshotAction"));
    ASSERT_TRUE(capture.answer({picture}));
    ASSERT_EQ(inboxNames().size(), 1);
    // A new item is selected at once, which is how the test gets hold of it. value(0) yields null
    // for an empty selection, so the pointer is checked before use.
    auto* shot = static_cast<TODOItem*>(inbox->arrayController().selectedObjects().value(0));
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(shot->name().startsWith(QStringLiteral("Screen Shot "))) << shot->name().toStdString();
    EXPECT_EQ(shot->icon(), InboxViewController::kFileIcon);
    const QString path = QUrl(shot->macResourceURL()).toLocalFile();
    // The picture has no file of its own, so it is written to the program's private temporary
    // folder and the item links to that file. Absolute paths are compared so that a different
    // spelling of the same folder does not matter.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(PrivateFolder::temporaryFolder()).absoluteFilePath());
    EXPECT_TRUE(uploads.isEmpty()) << "no upload without team features";

    // The flag is switched on between the two halves of the test: the screenshot before it must
    // leave the upload list empty, and the files chosen after it must both be in there.
    collaboration = true;
    chosenFiles = {folder.file(QStringLiteral("plan.pdf")), folder.file(QStringLiteral("notes.txt"))};
    chooseFromListMenu(QStringLiteral("inboxAddFilesAction"));
    EXPECT_EQ(uploads, (QStringList{"plan.pdf", "notes.txt"}));
    // An empty choice plays a file dialog that was cancelled. It adds nothing, so the list holds
    // the one screenshot and the two files, 3 in all.
    chosenFiles.clear();
    chooseFromListMenu(QStringLiteral("inboxAddFilesAction"));
    EXPECT_EQ(inboxNames().size(), 3);
    // Four events stand beside three items, so these events must not be read as a count of the
    // items made.
    EXPECT_EQ(events.described().filter(QStringLiteral("Create item")).size(), 4) << events.described().join('\n').toStdString();
}

TEST_F(InboxViewTest, EmailSendsTheListedOrTheSelectedItems)
{
    startWithLists();
    addInboxItem(QStringLiteral("a"));
    addInboxItem(QStringLiteral("b"));
    // Created in state 1, completed, so the list does not show it. emailAll() must follow the list
    // and leave it out, sending b and a in the order of the rows.
    addInboxItem(QStringLiteral("done"), 1);
    showInbox();
    inbox->emailAll();
    inbox->arrayController().setSelectionIndex(1);
    inbox->emailItems();
    ASSERT_EQ(emails.size(), 2);
    EXPECT_EQ(emails[0].names, (QStringList{"b", "a"}));
    EXPECT_EQ(emails[0].title, QStringLiteral("Inbox"));
    EXPECT_EQ(emails[1].names, (QStringList{"a"}));
}

TEST_F(InboxViewTest, AnInboxMergeWaitsWhileATitleIsTyped)
{
    startWithLists();
    TODOItem* a = addInboxItem(QStringLiteral("a"));
    addInboxItem(QStringLiteral("b"));
    showInbox();
    EXPECT_EQ(inboxNames(), (QStringList{"b", "a"}));
    inbox->arrayController().setSelectionIndex(0);
    // Opens the title editor on row 0, which is b, while the change is made to a. The list must
    // hold still for any change as long as an editor is open, not just for the edited row.
    table().edit(table().model()->index(0, InboxViewController::kNameAndDescriptionColumn));
    a->setState(1);
    NotificationCenter::defaultCenter().post(kNotificationInboxUpdaterLooped, nullptr);
    EXPECT_EQ(inboxNames(), (QStringList{"b", "a"}));
    // Moving the focus to the table closes the editor, and the event loop lets that take effect.
    // Only then is the merge announced again, and now item a, completed in the meantime, drops
    // out.
    table().setFocus();
    testsupport::spinEventLoop();
    NotificationCenter::defaultCenter().post(kNotificationInboxUpdaterLooped, nullptr);
    EXPECT_EQ(inboxNames(), (QStringList{"b"})) << "the filter shows open items only";
}

// A title left half typed when the person turned to the master list: its editor is deleted, unclosed,
// when the hidden list's rows are reset. The typing has ended all the same, so the inbox follows the
// merges again instead of waiting for an edit that is gone.
TEST_F(InboxViewTest, AnEditorTakenAwayWhileTheListIsHiddenLetsTheMergesThrough)
{
    startWithLists();
    TODOItem* a = addInboxItem(QStringLiteral("a"));
    addInboxItem(QStringLiteral("b"));
    showInbox();
    inbox->arrayController().setSelectionIndex(0);
    // Another window has the keyboard: the editor opens without ever having the focus, so nothing
    // closes it when the list is hidden.
    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    table().edit(table().model()->index(0, InboxViewController::kNameAndDescriptionColumn));
    // Makes sure that the edit is registered before the list is hidden. Without this check the
    // wait further down would succeed at once and prove nothing.
    ASSERT_TRUE(rest->hasObjectsBeingEditing());
    window->showMasterList();
    testsupport::spinEventLoop();
    // A search resets the hidden list's rows; the event loop deletes the editor it let go.
    table().reset();
    // An editor that is let go is deleted later, by an event that simply processing events at this
    // level does not deliver. It is sent explicitly so that the deletion happens before the wait
    // begins.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !rest->hasObjectsBeingEditing(); }));
    showInbox();
    // Completing a gives the next merge something visible to do: if the lost editor still counted
    // as open, the row would stay in the list.
    a->setState(1);
    NotificationCenter::defaultCenter().post(kNotificationInboxUpdaterLooped, nullptr);
    EXPECT_EQ(inboxNames(), (QStringList{"b"}));
}

TEST_F(InboxViewTest, ContentOfOtherProgramsDroppedOnTheListBecomesItemsButItemDragsDoNot)
{
    // Dropped files are never uploaded here.
    class NoUploads : public UploadQuestions, public FileUploadQueue
    {
    public:
        // One object plays both the questions and the upload queue, so it is passed twice to each
        // handler below. Every question is answered with no, and a file handed to the queue goes
        // nowhere.
        bool askUploadFile(const QString&) override { return false; }
        bool askUploadBigFile(const QString&, qint64) override { return false; }
        bool askLinkUploadedMessage() override { return false; }
        void uploadURLFile(const QString&, const DroppedItemPtr&, std::function<void()>) override {}
    } uploads;
    testsupport::TempFolder dropFolder;
    QNetworkAccessManager network;
    FileDropHandler files{uploads, uploads};
    MailDropHandler mail{DropFolder(dropFolder.path()), uploads, uploads, std::make_shared<NoMailClientBridge>()};
    WebPageTitleFetcher pages{network};
    DroppedContentHandler handler{files, mail, pages};
    droppedContent = &handler;
    RecordedEvents events(folder.file(QStringLiteral("events.log")));
    startWithLists();
    TODOItem* listed = addInboxItem(QStringLiteral("listed"));
    showInbox();

    // Plays a drop without a real drag by sending the two events straight to the viewport. As in a
    // real drag, the drop is sent only if the enter event was accepted. The result is true only
    // when the drop was taken as a move, so content accepted with another action counts as
    // refused.
    const auto drop = [this](QMimeData& data) {
        const QPoint at = rowRect(0).center();
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table().viewport(), &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(at), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table().viewport(), &dropped);
        return dropped.isAccepted() && dropped.dropAction() == Qt::MoveAction;
    };

    QMimeData address;
    address.setText(QStringLiteral("ann@example.com"));
    EXPECT_TRUE(drop(address));
    ASSERT_EQ(inboxNames().size(), 2);
    auto* made = static_cast<TODOItem*>(inbox->arrayController().selectedObjects().value(0));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->name(), QStringLiteral("ann@example.com"));
    EXPECT_EQ(made->macResourceURL(), QStringLiteral("mailto:ann@example.com"));

    // A web page's item comes once the page has answered (here: it cannot be reached), after the drop.
    QMimeData page;
    page.setUrls({QUrl(QStringLiteral("http://127.0.0.1:9/plan"))});
    page.setText(QStringLiteral("The plan"));
    EXPECT_TRUE(drop(page));
    // The drop returns before the page has been asked for its title, so the item is waited for.
    // With no answer from the page, the text that came with the link becomes the name.
    ASSERT_TRUE(testsupport::waitUntil([this] { return inboxNames().contains(QStringLiteral("The plan")); }))
        << inboxNames().join(", ").toStdString();

    QMimeData blank;
    blank.setText(QStringLiteral("   "));
    EXPECT_FALSE(drop(blank)) << "nothing to make an item of";

    QMimeData itemDrag;
    TODOItemDataType dragged;
    // This is the data which the program's own lists put into a drag. It names an item already in
    // the inbox, so accepting it as outside content would make a second item of the same thing.
    dragged.sourceList = TODOItemDataType::kInboxList;
    dragged.items = {listed->objectID()};
    dragged.writeTo(itemDrag);
    EXPECT_FALSE(drop(itemDrag)) << "the program's own item drags are not taken here";
    // The listed item, the e-mail address and the web page make 3. The blank text and the item
    // drag added none, and the events below show that neither was recorded as a drop.
    EXPECT_EQ(inboxNames().size(), 3);
    EXPECT_EQ(events.described().filter(QStringLiteral("Drag")),
              (QStringList{"Drag Kind=Email Address Origin=InboxViewController", "Drag Kind=WWW Origin=InboxViewController"}));
}

} // namespace
