// Working on the rows of a quadrant: titles edited in place under the editing hold, the double-click
// menu, tooltips, the requests for the window's item commands, items from a screen capture or from
// outside text, and the quadrant's e-mail-in address.
#include "tests/ui_lists/QuadrantTablesFixture.h"
#include "model/OnboardingAnnouncement.h"
#include "tests/shell/WindowMenus.h"
#include "tests/support/ScriptedScreenCapture.h"

#include "collaboration/AvatarManager.h"
#include "exchange/InstantiateTemplateWindowController.h"
#include "model/CurrentUser.h"
#include "model/User.h"
#include "platform/NotificationCenter.h"
#include "platform/PrivateFolder.h"
#include "ui/lists/ItemCustomCell.h"
#include "ui/lists/ItemStateCell.h"

#include <QAbstractAnimation>
#include <QClipboard>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QToolTip>
#include <QUrl>

namespace {

using Request = QuadrantsView::ItemRequest;

// Helpers for tests that act through real mouse and key events on the live tables. They go through
// table(), which dereferences a pointer that startWithTables() fills in, so each test must start
// the window before using them.
class QuadrantItemsTest : public QuadrantTablesFixture
{
protected:
    void SetUp() override
    {
        // Both defaults are written before a test starts the window. The stored detail flag
        // decides what a double-click does: with the panel shown, an unlinked row goes straight
        // into editing. The stored collaboration flag does not by itself enable the team entries;
        // tests of those also set the fixture's collaboration member.
        QuadrantTablesFixture::SetUp();
        defaults.setValue(MainWindowController::kShowingDetail, true);
        defaults.setValue(QStringLiteral("collaboration_enabled"), true);
    }

    // The point is in viewport coordinates, the same ones rowRect() returns.
    void doubleClick(int quadrant, const QPoint& point)
    {
        QTest::mouseDClick(table(quadrant).viewport(), Qt::LeftButton, {}, point);
    }
    // Looked up afresh by object name on each call, so null means no such menu exists at this
    // moment and waits can poll it.
    QMenu* contextualMenu(int quadrant) const { return table(quadrant).findChild<QMenu*>(QStringLiteral("contextualMenu")); }
    QStringList menuEntries(QMenu* menu) const
    {
        QStringList entries;
        for (QAction* action : menu->actions())
            entries << action->text();
        return entries;
    }
    // The open editor of a row (closed ones are only hidden until the event loop deletes them).
    QLineEdit* rowEditor(int quadrant) const
    {
        for (QLineEdit* editor : table(quadrant).viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }
};

// Drives one item through three stages: an edit ended with Return, one ended with Escape, and
// clicks made while the project is marked for lazy fetching. Each finished edit must release the
// hold on both the project and the item, or merges would stay blocked for them.
TEST_F(QuadrantItemsTest, ATitleEditedInPlaceIsHeldOutOfMergesUntilTheEditEnds)
{
    startWithTables();
    TODOItem* item = addItem(QStringLiteral("Call Bo"), 1, 1);
    rearrange();
    QTest::mouseClick(table(1).viewport(), Qt::LeftButton, {}, rowRect(1, 0).center());

    // The only selected row, no link, the detail panel shown: the menu would hold only "Edit title".
    doubleClick(1, rowRect(1, 0).center());
    EXPECT_EQ(contextualMenu(1), nullptr);
    QLineEdit* editor = rowEditor(1);
    ASSERT_NE(editor, nullptr);
    // The editor opens with the whole title selected, which is why the typing below replaces it
    // instead of adding to it.
    EXPECT_EQ(editor->selectedText(), QStringLiteral("Call Bo"));
    EXPECT_TRUE(rest->isObjectBeingEditing(project));
    EXPECT_TRUE(rest->isObjectBeingEditing(item));
    EXPECT_EQ(rest->editingComponentName(), QuadrantView::kRowEditComponent);

    QTest::keyClicks(editor, QStringLiteral("Call Bo today"));
    // Another field of the item changing meanwhile leaves the typed text alone.
    item->setDescriptionText(QStringLiteral("from another device"));
    // Delivers the description change to the observers while the editor is still open; without
    // this the check of the typed text would prove nothing.
    context->processPendingChanges();
    EXPECT_EQ(editor->text(), QStringLiteral("Call Bo today"));
    EXPECT_TRUE(rest->isObjectBeingEditing(item));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !rowEditor(1); }));
    EXPECT_EQ(item->name(), QStringLiteral("Call Bo today"));
    EXPECT_FALSE(rest->hasObjectsBeingEditing());
    // addItem() left this at 0, so a nonzero value means the item now has changes waiting to be
    // sent.
    EXPECT_NE(item->edited_since(), 0);

    // Escape ends an edit and keeps the title.
    table(1).editTitleForSelectedItem();
    ASSERT_NE(rowEditor(1), nullptr);
    QTest::keyClicks(rowEditor(1), QStringLiteral("nothing"));
    QTest::keyClick(rowEditor(1), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !rowEditor(1); }));
    EXPECT_EQ(item->name(), QStringLiteral("Call Bo today"));
    EXPECT_FALSE(rest->hasObjectsBeingEditing());

    // While the project's items are still to be fetched nothing is edited or completed.
    project->setLazyFetch(true);
    // Created only now, so it counts requests from the lazy-fetch stage alone.
    QSignalSpy requests(tables, &QuadrantsView::itemRequested);
    doubleClick(1, rowRect(1, 0).center());
    EXPECT_EQ(rowEditor(1), nullptr);
    // The check box has no widget of its own. Its rectangle is computed by the cell from a style
    // option, so one is built here with the table's look and the state column's cell of row 0.
    const QRect box = ItemStateCell::checkBoxRect([&] {
        QStyleOptionViewItem option;
        option.initFrom(&table(1));
        option.rect = table(1).visualRect(table(1).model()->index(0, QuadrantView::kStateColumn));
        return option;
    }());
    QTest::mouseClick(table(1).viewport(), Qt::LeftButton, {}, box.center());
    EXPECT_EQ(requests.size(), 0);
    project->setLazyFetch(false);
    // The same click at the same point as before, now with the flag cleared. It shows that the
    // earlier silence came from the flag and not from missing the box.
    QTest::mouseClick(table(1).viewport(), Qt::LeftButton, {}, box.center());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).at(0).value<Request>(), Request::ToggleCompletion);
    EXPECT_EQ(requests.at(0).at(2).toInt(), 0);
}

TEST_F(QuadrantItemsTest, ADoubleClickAddsBelowTheRowsAndOffersTheRowsCommandsOnARow)
{
    startWithTables();
    // SetUp() stored the panel as shown, so one toggle hides it. That is what makes "Show details"
    // appear in the row's menu below.
    window->toggleShowDetail();
    ASSERT_FALSE(window->isShowingDetail());
    TODOItem* linked = addItem(QStringLiteral("Read the report"), 2, 2);
    // The link is what brings "Open link" into the menu. With index 2 against 1, this item stands
    // in row 0, since greater indexes come first.
    linked->setMacResourceURL(QStringLiteral("https://example.com/report"));
    addItem(QStringLiteral("Plain"), 2, 1);
    rearrange();
    QSignalSpy requests(tables, &QuadrantsView::itemRequested);

    // Ten pixels above the bottom edge of the viewport, which is below the two rows.
    doubleClick(2, QPoint(30, table(2).viewport()->height() - 10));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests.at(0).at(0).value<Request>(), Request::AddItem);
    // The second argument of the signal is the quadrant the request comes from.
    EXPECT_EQ(requests.at(0).at(1).toInt(), 2);

    QTest::mouseClick(table(2).viewport(), Qt::LeftButton, {}, rowRect(2, 0).center());
    doubleClick(2, rowRect(2, 0).center());
    QMenu* menu = contextualMenu(2);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), QStringLiteral("Contextual Menu"));
    EXPECT_EQ(menuEntries(menu), (QStringList{"Edit title", "Open link", "Show details"}));
    // Entry 1 is "Open link"; it is clicked where the menu draws it, as a user would.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests.at(1).at(0).value<Request>(), Request::OpenLink);
    // The menu is removed through the event loop, so the test waits here; otherwise the next
    // lookup could find the old menu.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !contextualMenu(2); })) << "the menu goes with the choice";
    shelltest::chooseFromMenuOpenedBy([&] { doubleClick(2, rowRect(2, 0).center()); }, QStringLiteral("Show details"));
    EXPECT_FALSE(window->isPaneCollapsed(MainWindowController::DetailPane));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !contextualMenu(2); }));

    // Several rows selected: nothing.
    items(2).setSelectionIndexes({0, 1});
    doubleClick(2, rowRect(2, 1).center());
    EXPECT_EQ(contextualMenu(2), nullptr);
    EXPECT_EQ(rowEditor(2), nullptr);

    // Delete asks for the selected items to be trashed.
    QTest::keyClick(&table(2), Qt::Key_Delete);
    // Exactly one more than after "Open link": neither "Show details" nor the double-click on
    // several selected rows sent a request.
    ASSERT_EQ(requests.size(), 3);
    EXPECT_EQ(requests.at(2).at(0).value<Request>(), Request::DeleteSelectedItems);
}

// Builds five rows whose indexes run from 5 down to 1, so they stand in rows 0 to 4 in the order
// they are made: synced, changed, then the items of bo, cy and dee.
TEST_F(QuadrantItemsTest, TooltipsTellWhetherChangesAreOnTheServerAndWhoIsNoMember)
{
    startWithTables();
    addItem(QStringLiteral("Synced"), 0, 5);
    addItem(QStringLiteral("Changed"), 0, 4)->setEdited_since(1);
    const QStringList owners{"bo@example.com", "cy@example.com", "dee@example.com"};
    for (int n = 0; n < owners.size(); ++n) {
        // Made by hand instead of with addItem(), because the owner has to be set before
        // edited_since is put back to 0. Index 3 - n gives 3, 2 and 1, placing the owners in rows
        // 2, 3 and 4.
        TODOItem* item = document->newItemForProject(project, owners.at(n), 0, 3 - n);
        item->setOwnerUsername(owners.at(n));
        context->processPendingChanges();
        item->setEdited_since(0);
    }
    context->processPendingChanges();
    // False means known not to be a member and true means a member. An address that is not entered
    // here yields an empty optional from the fixture's lookup.
    members.insert(QStringLiteral("bo@example.com"), false);
    members.insert(QStringLiteral("cy@example.com"), false);
    members.insert(QStringLiteral("dee@example.com"), true);
    invited << QStringLiteral("bo@example.com");
    rearrange();
    // Only selected rows tell their sync state, so rows 0 and 1 are selected and row 2 serves as
    // the contrast.
    items(0).setSelectionIndexes({0, 1});

    // The avatar's place comes from the cell's own layout for the item's content, so the test
    // follows the cell instead of fixing coordinates.
    const auto avatarOf = [&](int row) {
        const auto* item = static_cast<TODOItem*>(items(0).objectAt(row));
        return table(0).itemCell().layout(rowRect(0, row), table(0).itemCell().contentForItem(*item)).avatar.center().toPoint();
    };
    struct Case
    {
        const char* name;
        QPoint point;
        QString tip;
    };
    const Case cases[] = {
        {"a selected row without unsent changes", rowRect(0, 0).center(), QStringLiteral("Saved to server")},
        {"a selected row with unsent changes", rowRect(0, 1).center(), QStringLiteral("Modified, not saved to server")},
        {"a row that is not selected", rowRect(0, 2).center(), QString()},
        {"the avatar of an invited non-member", avatarOf(2), QStringLiteral("bo@example.com not in project but already invited")},
        {"the avatar of a non-member", avatarOf(3), QStringLiteral("cy@example.com was not invited to this project. Click to invite")},
        {"the avatar of a member", avatarOf(4), QString()},
        {"the check box column", table(0).visualRect(table(0).model()->index(0, QuadrantView::kStateColumn)).center(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(table(0).toolTipAt(c.point), c.tip);
    }
    // What the pointer resting on a row shows.
    QHelpEvent help(QEvent::ToolTip, rowRect(0, 1).center(), table(0).viewport()->mapToGlobal(rowRect(0, 1).center()));
    QApplication::sendEvent(table(0).viewport(), &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Modified, not saved to server"));
}

// Runs each title through addItemWithTitle() on the same table, so the items pile up above
// "Existing" and the order check at the end covers all of them together.
TEST_F(QuadrantItemsTest, ContentFromOutsideBecomesAnItemWithATitleCutOnACharacter)
{
    startWithTables();
    addItem(QStringLiteral("Existing"), 3, 1);
    rearrange();
    QStringList steps;
    // Gathers the step ids of every notice, so a missing or doubled report shows up in the
    // comparison after the loop.
    NotificationCenter::defaultCenter().addObserver(window, kOnboardingStepAccomplished,
                                                    [&](const Notification& notice) {
                                                        steps << notice.userInfo.value(QStringLiteral("uniquesID")).toStringList();
                                                    });
    const QString hundred(100, QLatin1Char('x'));
    const QString emoji = QStringLiteral("\U0001F600");
    struct Case
    {
        const char* name;
        QString title;
        QString notes;
        // The fields ending in an underscore are the expected name and notes; those without are
        // the input.
        QString name_;
        QString notes_;
    };
    // A title of up to 100 characters is kept as it is. "Start ", 93 y's and " and" make 6 + 93 +
    // 4 = 103: the first 100 end in a space, which is trimmed before "..." is added, leaving 99
    // characters and the dots. The full text goes into the notes only when none were given. In the
    // last case each emoji takes two UTF-16 units, so a cut after 100 units would split the first
    // one; the expected name keeps it whole.
    const Case cases[] = {
        {"a short title", QStringLiteral("Note from mail"), QString(), QStringLiteral("Note from mail"), QString()},
        {"a hundred characters", hundred, QString(), hundred, QString()},
        {"101 characters: cut, trimmed, the whole text as notes", QStringLiteral("Start ") + QString(93, QLatin1Char('y')) + QStringLiteral(" and"),
         QString(), QStringLiteral("Start ") + QString(93, QLatin1Char('y')) + QStringLiteral("..."),
         QStringLiteral("Start ") + QString(93, QLatin1Char('y')) + QStringLiteral(" and")},
        {"a long title with notes keeps them", hundred + QStringLiteral("zz"), QStringLiteral("mine"), hundred + QStringLiteral("..."), QStringLiteral("mine")},
        {"an emoji at the cut stays whole", QString(99, QLatin1Char('x')) + emoji + emoji, QString(),
         QString(99, QLatin1Char('x')) + emoji + QStringLiteral("..."), QString(99, QLatin1Char('x')) + emoji + emoji},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TODOItem* item = table(3).addItemWithTitle(c.title, QStringLiteral("icon.png"), QStringLiteral("https://example.com"), c.notes);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->name(), c.name_);
        EXPECT_EQ(item->descriptionText(), c.notes_);
        EXPECT_EQ(item->quadrant(), 3);
        EXPECT_EQ(item->icon(), QStringLiteral("icon.png"));
        EXPECT_EQ(item->macResourceURL(), QStringLiteral("https://example.com"));
        // Each new item becomes the only selected one, replacing the item of the case before.
        EXPECT_EQ(items(3).selectedObjects(), (QList<ManagedObject*>{item}));
        EXPECT_EQ(window->activeQuadrant(), 3);
    }
    EXPECT_EQ(steps, QStringList(std::size(cases), QStringLiteral("400")));
    // In the manual order every item has an index of its own, the first the greatest.
    QList<int> indices;
    for (ManagedObject* object : items(3).arrangedObjects())
        indices << static_cast<TODOItem*>(object)->index();
    // Walking backwards from the last row, the indexes must not fall. Equal neighbours would still
    // pass this, so the set's size on the next line rules out duplicates.
    EXPECT_TRUE(std::is_sorted(indices.rbegin(), indices.rend()));
    EXPECT_EQ(QSet<int>(indices.begin(), indices.end()).size(), indices.size());
}

TEST_F(QuadrantItemsTest, AScreenCaptureBecomesAnItemPointingAtItsPictureInThePrivateFolder)
{
    ScriptedScreenCapture capture;
    startWithTables();
    // The entry of the quadrant's context menu, right-clicked on its empty rows.
    const auto chooseScreenshot = [&] {
        return shelltest::chooseFromContextMenu(&table(0), QPoint(30, 30), QStringLiteral("addScreenshotAction"));
    };
    // A team feature: without collaboration the entry is off.
    EXPECT_FALSE(chooseScreenshot());
    collaboration = true;

    // Cancelled, or more than one picture: nothing.
    for (const QList<QImage>& pictures : {QList<QImage>{}, QList<QImage>{QImage(4, 4, QImage::Format_RGB32), QImage(4, 4, QImage::Format_RGB32)}}) {
        ASSERT_TRUE(chooseScreenshot());
        ASSERT_TRUE(capture.answer(pictures));
    }
    EXPECT_TRUE(shownNames(0).isEmpty());

    QImage picture(40, 30, QImage::Format_RGB32);
    // A plain known colour, so that one pixel read back from the file identifies the picture.
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(chooseScreenshot());
    ASSERT_TRUE(capture.answer({picture}));
    ASSERT_EQ(items(0).count(), 1);
    const auto* item = static_cast<TODOItem*>(items(0).objectAt(0));
    EXPECT_TRUE(item->name().startsWith(QStringLiteral("Screen Shot "))) << item->name().toStdString();
    EXPECT_TRUE(item->name().endsWith(QStringLiteral(".png")));
    EXPECT_EQ(item->icon(), QuadrantView::kScreenshotIcon);
    // The item holds a file URL, which has to become a local path before it can be compared or
    // opened.
    const QString path = QUrl(item->macResourceURL()).toLocalFile();
    // Both sides go through QFileInfo, so a relative path or a differently written folder does not
    // fail the comparison.
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(PrivateFolder::temporaryFolder()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(path).fileName(), item->name());
    // Also proves that the file exists and can be decoded, because an image that fails to load has
    // no valid pixel colour.
    EXPECT_EQ(QImage(path).pixelColor(5, 5), QColor(Qt::darkCyan));
    EXPECT_EQ(items(0).selectionIndexes(), (QList<int>{0}));
}

// The fixture's builder logs the item it is handed, so the test can check both the entries shown
// and whom each menu was built for. "Paint" has the greater index and stands in row 0, "Sand" in
// row 1.
TEST_F(QuadrantItemsTest, TheAssignSubmenuIsBuiltForTheOneSelectedItemOfATeam)
{
    startWithTables();
    addItem(QStringLiteral("Paint"), 1, 2);
    addItem(QStringLiteral("Sand"), 1, 1);
    rearrange();
    // The Assign submenu of the context menu on a row, opened with a click on its entry.
    const auto assignEntries = [&](int row) {
        return shelltest::entriesOfContextSubmenu(&table(1), rowRect(1, row).center(), QStringLiteral("assignMenu"));
    };
    EXPECT_EQ(assignEntries(0), std::nullopt) << "a team feature";
    collaboration = true;

    // Selects the other row first: had the right click on row 0 left the selection alone, the menu
    // would have been built for "Sand".
    items(1).setSelectionIndex(1);
    EXPECT_EQ(assignEntries(0), QStringList{"Type Email..."}) << "the right click selects its row";
    items(1).setSelectionIndexes({0, 1});
    // A right click inside a selection of several rows keeps it, so there is no single item and
    // the builder receives null, logged as "no item".
    EXPECT_EQ(assignEntries(1), QStringList{"Type Email..."});
    // Two entries for three attempts: while collaboration was off, no menu was built.
    EXPECT_EQ(assignMenus, (QStringList{QStringLiteral("Paint"), QStringLiteral("no item")}));
}

TEST_F(QuadrantItemsTest, TheEmailInAddressNamesTheUserTheProjectAndTheQuadrant)
{
    startWithTables();
    // The entry of the quadrant's context menu, right-clicked on its empty rows.
    const auto chooseCopy = [&] {
        return shelltest::chooseFromContextMenu(&table(3), QPoint(30, 30), QStringLiteral("copyEmailAddressAction"));
    };
    // Without the user's hash there is no address.
    EXPECT_EQ(table(3).secretEmailAddress(), std::nullopt);
    EXPECT_FALSE(chooseCopy());

    // The signed-in user is copied, given a profile with the hash and set back, leaving the other
    // fields as they were.
    User me = *account->signedInUser();
    me.user_profile = QVariantMap{{QStringLiteral("userhash"), QStringLiteral("h4sh")}};
    account->currentUser()->setMe(me);
    struct Case
    {
        qint64 id;
        int quadrant;
        QString address;
    };
    // The part before the @ is "p+", the hash, the project id and the quadrant, with nothing
    // between them. Id 4711 in quadrant 3 gives "h4sh" + "4711" + "3"; id -52 in quadrant 0 gives
    // "h4sh" + "-52" + "0", so the minus sign stays.
    for (const Case& c : {Case{4711, 3, QStringLiteral("p+h4sh47113@in.example.com")},
                          Case{-52, 0, QStringLiteral("p+h4sh-520@in.example.com")}}) {
        project->setId_(c.id);
        EXPECT_EQ(table(c.quadrant).secretEmailAddress(), c.address);
    }
    // The loop left the project with id -52; the copied address checked below needs the first one
    // again.
    project->setId_(4711);
    ASSERT_TRUE(chooseCopy());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("p+h4sh47113@in.example.com"));
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Copied email to the pasteboard: p+h4sh47113@in.example.com"));
}

// Counts paint events on one viewport. Everything else that could repaint it must have settled
// first, or the exact counts of 1 and 0 would not hold.
TEST_F(QuadrantItemsTest, BurstsOfNewAvatarsRepaintTheRowsOnceUnlessSomethingIsBeingEdited)
{
    startWithTables();
    addItem(QStringLiteral("Shared"), 0, 1);
    rearrange();
    // Lets work that the start and the new item scheduled within five seconds run now, before
    // anything is counted.
    scheduler.advance(std::chrono::seconds(5));
    struct PaintCount : QObject
    {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            // False lets the event go on to the viewport, so counting does not suppress the
            // painting.
            return false;
        }
    } counter;
    // The window's own animations (the open-projects button sliding in) repaint the tables too.
    QTRY_VERIFY_WITH_TIMEOUT(window->findChildren<QAbstractAnimation*>().isEmpty(), 3000);
    table(0).viewport()->installEventFilter(&counter);
    // Paints still queued are delivered here; the lambda resets the counter before each burst.
    testsupport::spinEventLoop();
    const auto paintsAfterABurst = [&] {
        counter.paints = 0;
        // Other work may still be waiting in the scheduler, so the check compares against this
        // count instead of expecting exactly one entry.
        const std::size_t waiting = scheduler.pendingCount();
        for (int n = 0; n < 3; ++n)
            NotificationCenter::defaultCenter().post(AvatarManager::kAvatarsUpdatedNotification);
        // Three notices in a row schedule a single delayed repaint, not one each.
        EXPECT_EQ(scheduler.pendingCount(), waiting + 1);
        EXPECT_EQ(scheduler.delays().back(), std::chrono::milliseconds(1000));
        scheduler.advance(std::chrono::seconds(1));
        // Advancing the scheduler only requests the repaint; the paint event itself arrives
        // through the event loop.
        testsupport::spinEventLoop(std::chrono::milliseconds(50));
        return counter.paints;
    };
    EXPECT_EQ(paintsAfterABurst(), 1);
    // With something held for editing, the burst still schedules its delayed call, as the check
    // inside the lambda confirms, but that call leaves the rows unpainted.
    rest->setEditingObjects({project}, QuadrantView::kTitleEditComponent);
    EXPECT_EQ(paintsAfterABurst(), 0);
}

} // namespace
