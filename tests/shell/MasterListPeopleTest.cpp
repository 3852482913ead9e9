// The people of the master list, in the test's process with the whole program's wiring and signed
// in to the fake sync server: its owner pop-up narrows the list to one owner's items, in step with
// the window's own owner pop-up, and its context menu assigns the clicked item through the item
// panel. The window's owner pop-up in the status bar, and its keys, narrow the quadrants the same way,
// also with the collaborators kept from the last run while the server refuses to list them.
#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/WindowProgram.h"
#include "tests/shell/WindowMenus.h"
#include "tests/ui_signin/MemoryKeychain.h"

#include "collaboration/CollaborationArchive.h"
#include "model/CollaborationStatus.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/AlertDialog.h"
#include "shell/MainWindowWiring.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListTableView.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/MainWindowController.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// The server's user, the kept session and the saved store are set up with this one address, so the
// program starts signed in with its items already there. It also owns the item "Mine", while the
// address below owns "Theirs".
const QString kEmail = QStringLiteral("tester@example.com");
const QString kMate = QStringLiteral("mate@example.com");
// Given both to the server's project and to the project in the saved store, so the two describe
// one and the same project.
constexpr qint64 kLaunch = 2001;

// Fixture with one project and two items that differ in their owner, so a list of names tells
// which filter is in force: "Mine", "Theirs" or both. SetUp fills the server and the store but
// does not start the program; a test does that itself, through startOnMasterList or
// startActiveWindow. A test can therefore still change the store or the server's behaviour before
// the first request goes out.
class MasterListPeopleTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp, and gtest then leaves out the test body, so no test
        // runs against a server that did not start.
        ASSERT_TRUE(server.start());
        server.setUser(QJsonObject{{"email", kEmail}, {"full_name", "Tess Ter"}});
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
        // The owners are keyed by project and name both people; the collaborators below are keyed
        // by user and leave that user out. A change of the people in these tests has to keep the
        // two in step.
        server.collaboration().owners.insert(kLaunch, {kEmail, kMate});
        server.collaboration().collaborators.insert(kEmail, {kMate});
        keepSessionOn(server, kEmail);

        // The items are put in the saved store alone; the server is seeded with just the project.
        // The tests can therefore expect them in the lists without the server having sent them.
        saveStore(kEmail, [&](MyDocument& store) {
            TODOList* launch = shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail);
            store.newItemForProject(launch, QStringLiteral("Mine"), 0, 100)->setOwnerUsername(kEmail);
            store.newItemForProject(launch, QStringLiteral("Theirs"), 0, 200)->setOwnerUsername(kMate);
        });
    }

    // The program, showing the master list of the first quadrant.
    MasterListViewController& startOnMasterList()
    {
        // The window is active and sync is on before the click, so the master list opens in a
        // program that has finished starting. The checks here are EXPECTs because gtest's ASSERT
        // macros need a function that returns void.
        MainWindowController& window = startActiveWindow({1400, 900}, ItemPanel::AsSaved);
        waitForSyncOn();
        ChoicesTableView* choices = window.choicesTableViewController().tableView();
        // An item view takes its mouse events on the viewport, and visualRect is in viewport
        // coordinates, so the click goes there and not to the table itself. The enum value serves
        // as the row of the choice.
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                          choices->visualRect(choices->model()->index(MainWindowController::MasterListView, 0)).center());
        EXPECT_TRUE(window.isShowingMasterList());
        auto* masterList = qobject_cast<MasterListViewController*>(window.centreView(CentreSlot::MasterList));
        EXPECT_NE(masterList, nullptr);
        return *masterList;
    }

    // Project rows are left out before the cast, which holds for items alone. The names are sorted
    // so that a comparison does not depend on the list's sort order: rows "Theirs", "Mine" give
    // {"Mine", "Theirs"}.
    static QStringList namesOf(const MasterListViewController& list)
    {
        QStringList shown;
        for (ManagedObject* object : list.dataSource().arrangedObjects())
            if (!MasterListDataSource::isProjectRow(object))
                shown << static_cast<TODOItem*>(object)->name();
        shown.sort();
        return shown;
    }

    // Looks a person up by the address in the entry's tool tip, since the visible text may be a
    // full name. Gives the first match, or -1 when there is none, so ">= 0" serves as the sign
    // that a collaborator has arrived.
    static int entryFor(const QComboBox& popUp, const QString& email)
    {
        for (int index = 0; index < popUp.count(); ++index)
            if (popUp.itemData(index, Qt::ToolTipRole).toString() == email)
                return index;
        return -1;
    }

    // gtest makes a new fixture object for each test, so requests logged and failures ordered in
    // one test do not reach the next.
    fakeserver::FakeSyncServer server;
};

TEST_F(MasterListPeopleTest, TheOwnerPopUpShowsOneOwnersItemsAndAnybodyShowsThemAll)
{
    MasterListViewController& masterList = startOnMasterList();
    QComboBox& popUp = *masterList.delegateButton();
    // Both items are awaited before a choice is made; otherwise a list still being filled could
    // pass for a narrowed one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return namesOf(masterList) == QStringList{"Mine", "Theirs"}; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return entryFor(popUp, kMate) >= 0; }, 10s)) << "the collaborators arrive";

    shelltest::chooseFromPopUp(popUp, entryFor(popUp, kMate));
    EXPECT_TRUE(testsupport::waitUntil([&] { return namesOf(masterList) == QStringList{"Theirs"}; }));
    // The window's pop-up is another widget than the master list's, found by its object name.
    // Comparing the two texts shows that a choice made in one reaches the other.
    auto* windowPopUp = wiring->window()->findChild<QComboBox*>(QStringLiteral("delegatedToPopUp"));
    ASSERT_NE(windowPopUp, nullptr);
    EXPECT_EQ(windowPopUp->currentText(), popUp.currentText()); // one owner for the whole window

    // "Anybody" is no person and is looked up by its text instead of an address. Going back to it
    // must bring "Mine" back, so the filter hides items and does not drop them.
    shelltest::chooseFromPopUp(popUp, popUp.findText(QStringLiteral("Anybody")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return namesOf(masterList) == QStringList{"Mine", "Theirs"}; }));
}

TEST_F(MasterListPeopleTest, TheContextMenuOfARowAssignsThatItemAlone)
{
    MasterListViewController& masterList = startOnMasterList();
    ASSERT_TRUE(testsupport::waitUntil([&] { return namesOf(masterList) == QStringList{"Mine", "Theirs"}; }));
    // The collaborators come from the server after the window is up, hence the longer wait; the
    // menu opened below needs the mate among its entries.
    ASSERT_TRUE(testsupport::waitUntil([&] { return entryFor(*masterList.delegateButton(), kMate) >= 0; }, 10s));
    MasterListTableView& table = *masterList.table();
    const ArrayController::Objects& rows = masterList.dataSource().arrangedObjects();
    int row = -1;
    // The project test stands first in the condition, because the cast to an item is valid only
    // when it has failed.
    for (int index = 0; index < rows.size(); ++index)
        if (!MasterListDataSource::isProjectRow(rows.at(index)) && static_cast<TODOItem*>(rows.at(index))->name() == "Mine")
            row = index;
    ASSERT_GE(row, 0);
    // From here on the item is followed by its pointer, so the later waits read its owner without
    // having to find its row again.
    auto* mine = static_cast<TODOItem*>(rows.at(row));

    // A right click on the row selects it and offers the project's members.
    const QPoint at = table.visualRect(table.model()->index(row, 0)).center();
    // QTest's click sends a press and a release but no context menu event, which normally comes
    // from the platform, so that event is sent by hand at the same point. Being a callable, it
    // opens a new menu for each of the three choices below.
    const auto rightClick = [&] {
        QTest::mouseClick(table.viewport(), Qt::RightButton, {}, at);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, table.viewport()->mapToGlobal(at));
        QApplication::sendEvent(table.viewport(), &click);
    };
    // The entry is recognised by the address in its data, not by its text, which may show a name.
    shelltest::chooseFromMenuOpenedBy(rightClick, [](QAction* entry) { return entry->data().toString() == kMate; }, kMate);
    EXPECT_EQ(masterList.dataSource().selectionIndexes(), QList<int>{row});
    EXPECT_TRUE(testsupport::waitUntil([&] { return mine->ownerUsername() == kMate; }));

    // Clear Owner, confirmed, gives the item to nobody in particular.
    shelltest::chooseFromMenuOpenedBy(rightClick, QStringLiteral("Clear Owner"));
    // value() gives an empty string when no alert was shown, so that case fails the comparison
    // instead of reading outside the list. The test sets no answer, and the next wait relies on
    // the alert being confirmed.
    EXPECT_EQ(alerts.messages().value(alerts.messages().size() - 1), QStringLiteral("Clear Item Owner?"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return mine->ownerUsername().isEmpty(); }));

    // Type Email... asks for the owner's address and takes only a whole one.
    shelltest::chooseFromMenuOpenedBy(rightClick, QStringLiteral("Type Email..."));
    auto* sheet = wiring->window()->findChild<AlertDialog*>(QStringLiteral("ownerEmailSheet"));
    ASSERT_NE(sheet, nullptr);
    // The sheet must be visible and its field focused before typing starts, or the keys could come
    // too early.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
    QLineEdit* field = sheet->accessoryField();
    ASSERT_TRUE(testsupport::waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClicks(field, QStringLiteral("mate@"));
    EXPECT_FALSE(sheet->button(0)->isEnabled());
    QTest::keyClicks(field, QStringLiteral("example.com"));
    ASSERT_TRUE(sheet->button(0)->isEnabled());
    QTest::mouseClick(sheet->button(0), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
    // The owner was cleared above, so the mate's address can have come only from the sheet.
    EXPECT_TRUE(testsupport::waitUntil([&] { return mine->ownerUsername() == kMate; }));
}

// The owner pop-up in the window's status bar narrows the quadrants to a collaborator's items;
// Ctrl+Alt+M shows the user's own and Ctrl+Alt+A everybody's again, and the pop-up shows the choice.
TEST_F(MasterListPeopleTest, TheWindowsOwnerPopUpAndItsKeysNarrowTheQuadrants)
{
    MainWindowController& window = startActiveWindow({1400, 900}, ItemPanel::AsSaved);
    waitForSyncOn();
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    auto* popUp = window.findChild<QComboBox*>(QStringLiteral("delegatedToPopUp"));
    ASSERT_NE(quadrant, nullptr);
    ASSERT_NE(popUp, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shelltest::sortedShownNames(*quadrant) == QStringList({"Mine", "Theirs"}); }))
        << shelltest::sortedShownNames(*quadrant).join(", ").toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return entryFor(*popUp, kMate) >= 0; }, 10s)) << "the collaborators arrive";

    // Starting from the mate's items gives the first key below something to change: the list goes
    // from "Theirs" to "Mine" and then to both.
    shelltest::chooseFromPopUp(*popUp, entryFor(*popUp, kMate));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shelltest::sortedShownNames(*quadrant) == QStringList{"Theirs"}; }))
        << shelltest::sortedShownNames(*quadrant).join(", ").toStdString();

    struct KeyCase
    {
        const char* name;
        Qt::Key key;
        QString shownChoice;
        QStringList shownItems;
    };
    // The order matters: each case expects another list than the one before it, so a key that does
    // nothing cannot pass on what was already shown.
    const KeyCase cases[] = {
        {"Ctrl+Alt+M: the user's own", Qt::Key_M, QStringLiteral("Just my Items"), {"Mine"}},
        {"Ctrl+Alt+A: everybody's", Qt::Key_A, QStringLiteral("Anybody"), {"Mine", "Theirs"}},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Choosing from the pop-up may have moved the focus, and whether a shortcut fires depends
        // on the focus and the active window, so the quadrant gets it back before each key.
        quadrant->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(quadrant, c.key, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_TRUE(testsupport::waitUntil([&] { return shelltest::sortedShownNames(*quadrant) == c.shownItems; }))
            << shelltest::sortedShownNames(*quadrant).join(", ").toStdString();
        // Read without a wait of its own: by the time the quadrant shows the new list, the pop-up
        // has to show the new choice too.
        EXPECT_EQ(popUp->currentText(), c.shownChoice);
    }
}

// The collaborators of the last run are kept in the store: while the server refuses to list them,
// the owner pop-up still offers them, and the one chosen narrows the quadrants to that person's items.
TEST_F(MasterListPeopleTest, CollaboratorsKeptFromTheLastRunAreOfferedWhileTheServerRefusesThem)
{
    // Adds to the store that SetUp has already saved, and has to happen before the program starts
    // and opens it.
    saveStore(kEmail, [](MyDocument& store) {
        User mate;
        mate.username = kMate;
        mate.email = kMate;
        // The full name is given here and nowhere on the server, so an entry showing it can only
        // come from the kept collaborators.
        mate.fullName = QStringLiteral("Mat Ekins");
        auto* status = store.managedObjectContext()->insert<CollaborationStatus>();
        // The record carries the signed-in user's address, not the mate's; the mate stands inside
        // the archive, keyed by address.
        status->setEmail(kEmail);
        status->setCachedCollaboratorsByEmail(CollaborationArchive::archive(CollaborationArchive::UsersByEmail{{kMate, mate}}));
    });
    // Ordered before the start, so that the first request for the collaborators is refused
    // already.
    server.failures().failNext("GET", QStringLiteral("me/collaborators/*"), 500, 1000);
    MainWindowController& window = startActiveWindow({1400, 900}, ItemPanel::AsSaved);
    waitForSyncOn();
    // Shows that the program did ask the server; without this the entry could be checked before
    // any refusal had taken place.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return server.requestLog().count("GET", QStringLiteral("/api/v1/me/collaborators/*")) > 0; }, 20s));
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    auto* popUp = window.findChild<QComboBox*>(QStringLiteral("delegatedToPopUp"));
    ASSERT_NE(quadrant, nullptr);
    ASSERT_NE(popUp, nullptr);
    // The refusal is expected to change nothing, so there is no event to wait for. The pause gives
    // the program time to handle the answer, and the check then shows that the entry outlived it.
    testsupport::spinEventLoop(500ms);
    ASSERT_GE(entryFor(*popUp, kMate), 0) << "the kept collaborator is offered";
    EXPECT_TRUE(popUp->itemText(entryFor(*popUp, kMate)).contains(QStringLiteral("Mat Ekins")))
        << popUp->itemText(entryFor(*popUp, kMate)).toStdString();
    shelltest::chooseFromPopUp(*popUp, entryFor(*popUp, kMate));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shelltest::sortedShownNames(*quadrant) == QStringList{"Theirs"}; }))
        << shelltest::sortedShownNames(*quadrant).join(", ").toStdString();
}

} // namespace
