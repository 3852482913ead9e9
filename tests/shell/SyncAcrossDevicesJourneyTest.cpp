// The program and another device of the same user on one fake sync server, in the test's process
// with the whole program's wiring. The other device's changes are made on the server, as its sends
// would store them, and reach the program through the change channel, as the real server pushes
// them. Here: a title typed while the other device changes the same item ends up on top of that
// change on both sides (with a server that refuses stale versions and one that takes them); the
// item, its selection and the typing follow it to its new quadrant; a quadrant title typed while
// the other device renames another quadrant keeps both titles; notes typed while the other device
// deletes the item give way to the deletion; a refused session is told and offers to sign in; every
// request names the signed-in user; and a start after a crash takes back what the server stored for
// this device before the store's last save; another device's changes are fetched here and never
// sent back, nor is an item typed here sent twice; an item a full sync brings back from the trash
// shows as that sync ends; the lists an edit held still follow the other device's change to another
// row when the edit ends; and, with the real program as the second device, one change here costs
// that device nothing but its polls, in the run that signed it in as in a later one.
#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/WindowProgram.h"

#include "model/InstantSyncStatus.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/ObjectHandle.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/Popover.h"
#include "shell/MainWindowWiring.h"
#include "shell/SignInCommands.h"
#include "shell/ShellDefaults.h"
#include "sync/AccountManager.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/ProjectUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "sync/SyncController.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/FullSyncEndpoint.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "tests/shell/ServerDataSet.h"
#include "ui/item/ItemAttributeButtons.h"
#include "ui/item/ItemNotesFilesStack.h"
#include "ui/item/ItemTitleEditor.h"
#include "ui/item/ItemViewController.h"
#include "ui/item/NotesViewController.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListTableView.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantTitleTextField.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/FontTier.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/ProgressCircleLineButton.h"
#include "ui/main/MainWindowController.h"
#include "ui/signin/SyncViewController.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMap>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <iostream>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kHome = 3001;

class SyncAcrossDevicesJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // Changes arrive through the change channel; the polls are left far apart, so that what a
        // test sees comes from the path it is about.
        server.restConfig().itemPollingInterval = 600;
        server.restConfig().projectPollingInterval = 600;
        shelltest::seedProject(server, kHome, QStringLiteral("Home"), kEmail);
        bob = seedItem(QStringLiteral("Call Bob"), 1);
        keepSessionOn(server, kEmail);
        session = keychain.entries.value(SessionKeeper::sessionAccount(kEmail));
        defaults.setValue(ItemFilter::kItemFilterState, 1);
    }

    qint64 seedItem(const QString& name, qint64 localID, const QString& device = QStringLiteral("other-device"))
    {
        return server.items()
            .seed({{"name", name},
                   {"state", 0},
                   {"idd", localID},
                   {"quadrant", 0},
                   {"completionPercentage", 0},
                   {"owner_username", kEmail},
                   {"creator_username", kEmail},
                   {"editedByDevice", device},
                   {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kHome)}}})
            .value(QStringLiteral("id"))
            .toInteger();
    }

    // The store as the last run saved it: signed in, the project, the server's items as they were
    // (those of no project in the inbox; none when `withItems` is off), and the sync point `since` seconds before the server's now.
    void saveStore(bool withItems = true, qint64 since = 60)
    {
        WindowProgram::saveStore(kEmail, [&](MyDocument& store) {
            TODOList* home = shelltest::syncedProject(store, kHome, QStringLiteral("Home"), kEmail);
            if (withItems)
                for (const QJsonObject& object : server.items().objects()) {
                    TODOList* project = object.value(QStringLiteral("projects")).toArray().isEmpty() ? nullptr : home;
                    TODOItem* item = shelltest::syncedItem(store, project, object.value(QStringLiteral("name")).toString(), 0, 100,
                                                           object.value(QStringLiteral("id")).toInteger(),
                                                           object.value(QStringLiteral("idd")).toInteger());
                    item->setVersionID(object.value(QStringLiteral("version_id")).toInteger());
                    item->setTimestamp(object.value(QStringLiteral("timestamp")).toInteger());
                    item->setEditedByDevice(object.value(QStringLiteral("editedByDevice")).toString());
                }
            auto* status = store.managedObjectContext()->insert<InstantSyncStatus>();
            const QDateTime syncPoint = QDateTime::fromSecsSinceEpoch(qint64(server.clock().now()) - since, Qt::UTC);
            status->setEmail(kEmail);
            status->setLastItemPollingDate(syncPoint);
            status->setLastInboxItemPollingDate(syncPoint);
            status->setLastProjectPollingDate(syncPoint);
            status->setLastServerPollingDate(syncPoint);
        });
    }

    // The program's start up to instant sync with its change channel open and the project shown.
    MainWindowController& startOnline()
    {
        MainWindowController& window = startActiveWindow();
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return QXRestManager::sharedInstance().isOnline() && server.realtime().acceptedCount() > 0; }, 20s));
        EXPECT_TRUE(window.selectProjectWithID(kHome, false));
        return window;
    }

    QuadrantTables& tables(MainWindowController& window) { return dynamic_cast<QuadrantTables&>(window.quadrantsView()); }
    QuadrantView& table(MainWindowController& window, int quadrant) { return *tables(window).table(quadrant); }

    TODOItem* localItem(qint64 serverID) { return TODOItem::findWithID(serverID, document().managedObjectContext()); }
    int rowOf(MainWindowController& window, int quadrant, TODOItem* item)
    {
        return table(window, quadrant).itemsArrayController().indexOf(item);
    }
    void clickRow(MainWindowController& window, int quadrant, int row)
    {
        QuadrantView& view = table(window, quadrant);
        const QModelIndex index = view.model()->index(row, QuadrantView::kNameAndDescriptionColumn);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
    }
    ItemTitleEditor& titleEditor(MainWindowController& window)
    {
        return *dynamic_cast<ItemViewController&>(window.itemPanel()).nameTextView();
    }
    // Selects the item in the first quadrant and puts the cursor at the end of its title.
    ItemTitleEditor& startTyping(MainWindowController& window, qint64 serverID)
    {
        TODOItem* item = localItem(serverID);
        EXPECT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 0, item) >= 0; }));
        clickRow(window, 0, rowOf(window, 0, item));
        EXPECT_EQ(window.getSelectedItem(), item);
        ItemTitleEditor& title = titleEditor(window);
        QTest::mouseClick(title.viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == &title; }));
        QTest::keyClick(&title, Qt::Key_End);
        return title;
    }
    // The requests of this program (its session) from the log's entry `from` on.
    QList<fakeserver::RecordedRequest> requestsHere(int from = 0) const
    {
        QList<fakeserver::RecordedRequest> mine;
        for (const fakeserver::RecordedRequest& record : server.requestLog().all())
            if (record.sequence > from && record.request.cookie(QStringLiteral("sessionid")) == session
)
                mine.append(record);
        return mine;
    }
    int lastSequence() const
    {
        const auto all = server.requestLog().all();
        return all.isEmpty() ? 0 : all.last().sequence;
    }
    static QStringList described(const QList<fakeserver::RecordedRequest>& records, bool withGets)
    {
        QStringList lines;
        for (const fakeserver::RecordedRequest& record : records)
            if (withGets || record.method() != "GET")
                lines << QString::fromLatin1(record.method()) + QLatin1Char(' ') + record.path();
        return lines;
    }
    QJsonObject onServer(qint64 serverID) { return *server.items().find(serverID); }
    // Nothing of this program waits to be sent, nor is on its way.
    bool settledHere()
    {
        QXRestManager& rest = QXRestManager::sharedInstance();
        if (rest.syncingObjectsCount() != 0 || rest.manager().requestsInFlight() != 0)
            return false;
        for (TODOItem* item : document().managedObjectContext()->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName())))
            if (item->edited_since() != 0 || rest.itemLoop()->isBlocked(item))
                return false;
        return true;
    }

    // The user changes the item on another device: the change reaches the server as that
    // device's send would (a new version), and the server pushes it to this device when `push` is
    // set. (A second sync engine in this process would share the program's objects: every store
    // document of a process works in one context.)
    void editOnAnotherDevice(qint64 serverID, const QJsonObject& changes, bool push = true)
    {
        ASSERT_TRUE(server.items().edit(serverID, changes));
        if (push) {
            ASSERT_GT(server.realtime().pushItem(serverID), 0);
        }
    }
    // Polls the items once, as the item loop's timer does, and waits for its reply.
    bool pollOnce()
    {
        const int before = server.requestLog().count("GET", QStringLiteral("item/"));
        QXRestManager::sharedInstance().itemLoop()->GETModifiedItems();
        return testsupport::waitUntil([&] {
            const auto last = server.requestLog().last("GET", QStringLiteral("item/"));
            return server.requestLog().count("GET", QStringLiteral("item/")) > before && last && last->status != 0;
        });
    }
    fakeserver::FakeSyncServer server;
    QString session;
    qint64 bob = 0;
};

// ---- A title typed while another device changes the item ------------------------------------------

struct TypingCase
{
    const char* name;
    fakeserver::StaleVersionPolicy policy;
    bool pushed; // the change channel brings the other device's change while the user types
};

void PrintTo(const TypingCase& c, std::ostream* out)
{
    *out << c.name;
}

class TypingWhileAnotherDeviceChanges : public SyncAcrossDevicesJourneyTest,
                                        public ::testing::WithParamInterface<TypingCase>
{
};

TEST_P(TypingWhileAnotherDeviceChanges, TheTypedTitleGoesOnTopOfTheOtherDevicesChange)
{
    const TypingCase& c = GetParam();
    server.setStaleVersionPolicy(c.policy);
    saveStore();
    MainWindowController& window = startOnline();
    ItemTitleEditor& title = startTyping(window, bob);
    QTest::keyClicks(&title, QStringLiteral(" today"));
    // The other device moves the item to the third quadrant and half completes it.
    editOnAnotherDevice(bob, {{"quadrant", 2}, {"completionPercentage", 50}}, c.pushed);
    // The pushed change arrives while the user types: the title editor holds the item, so the
    // change waits to be fetched again once the typing ends. Return before it arrived would send
    // the old version, which a server where the last writer wins takes over the other device's.
    if (c.pushed) {
        ASSERT_TRUE(testsupport::waitUntil(
            [&] { return QXRestManager::sharedInstance().itemLoop()->localEdits().isStaleWhileEditing(localItem(bob)); }, 10s))
            << c.name;
    }
    EXPECT_EQ(QApplication::focusWidget(), &title);
    EXPECT_EQ(title.toPlainText(), QStringLiteral("Call Bob today"));
    QTest::keyClick(&title, Qt::Key_Return);

    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return onServer(bob).value("name").toString() == QLatin1String("Call Bob today") && settledHere(); }, 20s))
        << c.name;
    const QJsonObject stored = onServer(bob);
    EXPECT_EQ(stored.value("quadrant").toInt(), 2) << c.name;
    EXPECT_EQ(stored.value("completionPercentage").toInt(), 50) << c.name;
    TODOItem* item = localItem(bob);
    EXPECT_EQ(item->name(), QStringLiteral("Call Bob today")) << c.name;
    EXPECT_EQ(item->quadrant(), 2) << c.name;
    EXPECT_EQ(item->completionPercentage(), 50) << c.name;
    EXPECT_EQ(item->versionID(), stored.value("version_id").toInteger()) << c.name;
    // The item is shown and selected in its new quadrant.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 2, item) >= 0; })) << c.name;
    EXPECT_EQ(window.getSelectedItem(), item) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Servers, TypingWhileAnotherDeviceChanges,
    ::testing::Values(TypingCase{"pushed, stale versions refused", fakeserver::StaleVersionPolicy::Reject, true},
                      TypingCase{"pushed, last writer wins", fakeserver::StaleVersionPolicy::Accept, true},
                      TypingCase{"not pushed, stale versions refused", fakeserver::StaleVersionPolicy::Reject, false}),
    [](const ::testing::TestParamInfo<TypingCase>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
        return name.toStdString();
    });

// ---- The shown item moved to another quadrant ----------------------------------------------------

TEST_F(SyncAcrossDevicesJourneyTest, TheSelectionAndTheTypingFollowAnItemMovedToAnotherQuadrant)
{
    saveStore();
    MainWindowController& window = startOnline();
    TODOItem* item = localItem(bob);

    // The user has the title under the cursor when the other device moves the item.
    ItemTitleEditor& title = startTyping(window, bob);
    editOnAnotherDevice(bob, {{"quadrant", 3}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 3, item) >= 0; }, 10s));
    EXPECT_EQ(rowOf(window, 0, item), -1);
    EXPECT_EQ(window.getSelectedItem(), item);
    EXPECT_EQ(QApplication::focusWidget(), &title);

    // What the user types goes on into the item's title, wherever it is.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" back"));
    EXPECT_EQ(title.toPlainText(), QStringLiteral("Call Bob back"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return onServer(bob).value("name").toString() == QLatin1String("Call Bob back") && settledHere(); }, 20s));
    EXPECT_EQ(onServer(bob).value("quadrant").toInt(), 3);
    EXPECT_EQ(item->name(), QStringLiteral("Call Bob back"));
    EXPECT_EQ(window.getSelectedItem(), item);
}

// ---- A quadrant title typed while another device renames another quadrant ------------------------

// The user types the first quadrant's title of the project; another device renames its second
// quadrant meanwhile and the change channel brings it, which waits while the title is typed.
// Return keeps both titles, here and on the server.
TEST_F(SyncAcrossDevicesJourneyTest, AQuadrantTitleTypedWhileAnotherDeviceRenamesAnotherKeepsBoth)
{
    saveStore();
    MainWindowController& window = startOnline();
    QXRestManager& rest = QXRestManager::sharedInstance();
    TODOList* home = TODOList::findWithID(kHome, document().managedObjectContext());
    ASSERT_NE(home, nullptr);
    const QString secondBefore = home->textSecondQuadrant();

    QuadrantTitleTextField* title = table(window, 0).nameTextField();
    QTest::mouseClick(title, Qt::LeftButton);
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title, QStringLiteral("Do it now"));
    ASSERT_TRUE(rest.isObjectBeingEditing(home));

    ASSERT_TRUE(server.projects().edit(kHome, {{"textSecondQuadrant", "Plan it"}}));
    ASSERT_GT(server.realtime().pushProject(kHome), 0);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return rest.projectUpdaterLoop()->localEdits().isStaleWhileEditing(home); }, 10s));
    EXPECT_EQ(home->textSecondQuadrant(), secondBefore) << "the project changed under the user's hands";
    EXPECT_EQ(QApplication::focusWidget(), title);
    QTest::keyClick(title, Qt::Key_Return);

    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const QJsonObject stored = *server.projects().find(kHome);
            return stored.value("textFirstQuadrant").toString() == QLatin1String("Do it now")
                && home->edited_since() == 0 && !rest.projectUpdaterLoop()->isBlocked(home) && settledHere();
        },
        20s));
    const QJsonObject stored = *server.projects().find(kHome);
    EXPECT_EQ(stored.value("textSecondQuadrant").toString(), QStringLiteral("Plan it"));
    EXPECT_EQ(home->textFirstQuadrant(), QStringLiteral("Do it now"));
    EXPECT_EQ(home->textSecondQuadrant(), QStringLiteral("Plan it"));
    EXPECT_EQ(home->versionID(), stored.value("version_id").toInteger());
    // The second quadrant shows the other device's title.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return table(window, 1).nameTextField()->text() == QLatin1String("Plan it"); }));
    EXPECT_EQ(title->text(), QStringLiteral("Do it now"));
}

// ---- An item deleted on another device while its notes are typed ----------------------------------

// The user types notes into the item panel; another device deletes the item meanwhile and the
// change channel brings the deletion, which waits while the notes are typed. Escape ends the
// typing and the deletion wins: the item leaves its quadrant and the panel, the store holds it
// deleted with the typed notes and nothing left to send, nothing of it goes to the server, and
// the window goes on with the next item.
TEST_F(SyncAcrossDevicesJourneyTest, NotesTypedWhileAnotherDeviceDeletesTheItemGiveWayToTheDeletion)
{
    const qint64 milk = seedItem(QStringLiteral("Buy milk"), 2);
    saveStore();
    MainWindowController& window = startOnline();
    QXRestManager& rest = QXRestManager::sharedInstance();
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 0, localItem(bob)) >= 0 && settledHere(); }, 20s));
    const ObjectHandle<TODOItem> item(localItem(bob));
    clickRow(window, 0, rowOf(window, 0, item.get()));
    auto& panel = dynamic_cast<ItemViewController&>(window.itemPanel());
    ASSERT_EQ(panel.getItem(), item.get());
    const QString notesBefore = item->descriptionText();
    const int from = lastSequence();

    QTest::mouseClick(panel.notesFilesStack()->notesStackedView(), Qt::LeftButton);
    ASSERT_TRUE(panel.notesFilesStack()->isNotesOpen());
    SubTaskTextView* notes = panel.notesViewController()->notesTextView();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == notes; }));
    QTest::keyClicks(notes, QStringLiteral("bring the receipt"));
    ASSERT_TRUE(rest.isObjectBeingEditing(item.get()));

    editOnAnotherDevice(bob, {{"state", 3}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest.itemLoop()->localEdits().isStaleWhileEditing(item.get()); }, 10s));
    EXPECT_EQ(item->state(), 0) << "the item changed under the user's hands";
    EXPECT_EQ(QApplication::focusWidget(), notes);
    QTest::keyClick(notes, Qt::Key_Escape);
    EXPECT_FALSE(panel.notesFilesStack()->isNotesOpen());

    ASSERT_TRUE(testsupport::waitUntil([&] { return item && item->state() == 3 && settledHere(); }, 20s))
        << "state " << (item ? item->state() : -1) << ", edited " << (item ? item->edited_since() : -1);
    EXPECT_EQ(item->edited_since(), 0);
    EXPECT_FALSE(rest.itemLoop()->localEdits().has(item.get()));
    EXPECT_EQ(item->descriptionText(), QStringLiteral("bring the receipt"));
    EXPECT_EQ(onServer(bob).value("state").toInt(), 3);
    EXPECT_EQ(onServer(bob).value("descriptionText").toString(), notesBefore);
    const auto shownInAQuadrant = [&] {
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            if (rowOf(window, quadrant, item.get()) >= 0)
                return true;
        return false;
    };
    EXPECT_TRUE(testsupport::waitUntil([&] { return !shownInAQuadrant(); })) << "the deleted item is still listed";
    EXPECT_NE(panel.getItem(), item.get());

    // A send round later still nothing has gone out, and the window goes on with the other item.
    rest.itemLoop()->sendModifiedItems();
    EXPECT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 10s));
    EXPECT_EQ(described(requestsHere(from), false), QStringList()) << "the deleted item was sent";
    TODOItem* other = localItem(milk);
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 0, other) >= 0; }));
    clickRow(window, 0, rowOf(window, 0, other));
    EXPECT_EQ(window.getSelectedItem(), other);
    EXPECT_EQ(panel.getItem(), other);
}

// ---- Another device's change while the user edits another row ------------------------------------

struct HeldListCase
{
    const char* name;
    bool rowEditor;      // the title is edited in its quadrant row (which holds the whole project), else the item
                         // panel's effort popover is opened and closed again
    QJsonObject change;  // what the other device does to the other item
    int quadrant;        // where that item is shown afterwards; -1 for nowhere
};

void PrintTo(const HeldListCase& c, std::ostream* out)
{
    *out << c.name;
}

class ListsHeldByAnEdit : public SyncAcrossDevicesJourneyTest, public ::testing::WithParamInterface<HeldListCase>
{
};

// Nothing moves under the user's hands while an item is edited; the lists show the other device's
// change to another item as soon as the edit ends, also when the edit changed nothing.
TEST_P(ListsHeldByAnEdit, TheListsFollowTheOtherDevicesChangeWhenTheEditEnds)
{
    const HeldListCase& c = GetParam();
    const qint64 flyers = seedItem(QStringLiteral("Print the flyers"), 2);
    const qint64 plants = seedItem(QStringLiteral("Water the plants"), 3);
    saveStore();
    MainWindowController& window = startOnline();
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere() && rowOf(window, 0, localItem(flyers)) >= 0 && rowOf(window, 0, localItem(bob)) >= 0; }, 20s));
    // The window hears the loops' notices a moment after its start: a first change shows once it does.
    editOnAnotherDevice(plants, {{"quadrant", 1}});
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 1, localItem(plants)) >= 0; }, 10s));

    clickRow(window, 0, rowOf(window, 0, localItem(bob)));
    ASSERT_EQ(window.getSelectedItem(), localItem(bob));
    ItemAttributeButtons* buttons = dynamic_cast<ItemViewController&>(window.itemPanel()).attributesView();
    if (c.rowEditor) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        ASSERT_TRUE(testsupport::waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
        // A letter typed and taken back: the title stays as it was.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    } else {
        QTest::mouseClick(buttons->effortButton(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return buttons->buttonsPopover()->isShown(); }));
    }
    ASSERT_TRUE(QXRestManager::sharedInstance().hasObjectsBeingEditing()) << c.name;

    // The loop's notice of the merge is heard here as the window hears it.
    int notices = 0;
    QObject listener;
    NotificationCenter::defaultCenter().addObserver(&listener, kNotificationItemUpdaterLooped, [&](const Notification&) { ++notices; });
    editOnAnotherDevice(flyers, c.change);
    // The row editor holds the project, so the change waits to be fetched again; the popover holds
    // only its item, so the other one takes the change at once, and is told, while its list keeps still.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return c.rowEditor ? QXRestManager::sharedInstance().itemLoop()->localEdits().isStaleWhileEditing(localItem(flyers))
                           : localItem(flyers)->versionID() == onServer(flyers).value("version_id").toInteger() && notices > 0;
    }, 10s)) << c.name;
    EXPECT_GE(rowOf(window, 0, localItem(flyers)), 0) << c.name;

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !buttons->buttonsPopover()->isShown(); })) << c.name;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        TODOItem* item = localItem(flyers);
        for (int quadrant = 0; quadrant < 4; ++quadrant)
            if ((rowOf(window, quadrant, item) >= 0) != (quadrant == c.quadrant))
                return false;
        return true;
    }, 10s)) << c.name << ": state " << localItem(flyers)->state() << ", quadrant " << localItem(flyers)->quadrant()
             << ", in the first quadrant's rows " << rowOf(window, 0, localItem(flyers));
    EXPECT_EQ(localItem(bob)->name(), QStringLiteral("Call Bob")) << c.name;
    EXPECT_FALSE(QXRestManager::sharedInstance().hasObjectsBeingEditing()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ListsHeldByAnEdit,
    ::testing::Values(HeldListCase{"row editor, deleted", true, {{"state", 3}}, -1},
                      HeldListCase{"row editor, moved", true, {{"quadrant", 2}}, 2},
                      HeldListCase{"popover, deleted", false, {{"state", 3}}, -1},
                      HeldListCase{"popover, moved", false, {{"quadrant", 2}}, 2}),
    [](const ::testing::TestParamInfo<HeldListCase>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
        return name.toStdString();
    });

// ---- A title typed into a row while another device changes the item ----------------------------

enum class RowList { Quadrant, Inbox, MasterList };

struct RowTypingCase
{
    const char* name;
    RowList list;
};

void PrintTo(const RowTypingCase& c, std::ostream* out)
{
    *out << c.name;
}

class TypingInARowWhileAnotherDeviceChanges : public SyncAcrossDevicesJourneyTest,
                                              public ::testing::WithParamInterface<RowTypingCase>
{
protected:
    // The list shown in the window's centre by a click on its view (the quadrants: the project's
    // first quadrant), as its table and rows.
    std::pair<QTableView*, ArrayController*> showList(MainWindowController& window, RowList list)
    {
        switch (list) {
        case RowList::Quadrant:
            return {&table(window, 0), &table(window, 0).itemsArrayController()};
        case RowList::Inbox: {
            shelltest::chooseView(window, MainWindowController::InboxView);
            auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
            return {inbox->tableView(), &inbox->arrayController()};
        }
        case RowList::MasterList: {
            shelltest::chooseView(window, MainWindowController::MasterListView);
            auto* masterList = qobject_cast<MasterListViewController*>(window.centreView(CentreSlot::MasterList));
            return {masterList->table(), &masterList->dataSource()};
        }
        }
        return {};
    }
};

// The user opens the title of a row with F2 and types; another device changes that item and
// renames the row beside it, which waits while the user types. Ctrl++ (View > Bigger Text),
// pressed while typing, lays every list out anew and so takes the row's editor away: what was typed
// becomes the title of the item it was typed into, on top of the other device's change, here and on
// the server; the row beside it takes only the other device's name.
TEST_P(TypingInARowWhileAnotherDeviceChanges, BiggerTextKeepsWhatWasTypedForTheItemItWasTypedInto)
{
    const RowTypingCase& c = GetParam();
    const qint64 flyers = seedItem(QStringLiteral("Print the flyers"), 2);
    if (c.list == RowList::Inbox) {
        for (const qint64 id : {bob, flyers})
            ASSERT_TRUE(server.items().edit(id, {{"projects", QJsonArray{}}}));
    }
    saveStore();
    MainWindowController& window = startOnline();
    const std::pair<QTableView*, ArrayController*> shown = showList(window, c.list);
    QTableView* rows = shown.first;
    ArrayController* items = shown.second;
    ASSERT_NE(rows, nullptr) << c.name;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return settledHere() && items->indexOf(localItem(bob)) >= 0 && items->indexOf(localItem(flyers)) >= 0;
    }, 20s)) << c.name;

    const QModelIndex bobsRow = rows->model()->index(items->indexOf(localItem(bob)), 0);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(bobsRow).center());
    ASSERT_EQ(window.getSelectedItem(), localItem(bob)) << c.name;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && rows->isAncestorOf(editor);
    })) << c.name;
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, QStringLiteral(" today"));

    editOnAnotherDevice(bob, {{"completionPercentage", 50}});
    editOnAnotherDevice(flyers, {{"name", "Print the posters"}});
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return QXRestManager::sharedInstance().itemLoop()->localEdits().isStaleWhileEditing(localItem(bob)); }, 10s))
        << c.name;
    EXPECT_EQ(QApplication::focusWidget(), editor) << c.name;
    EXPECT_EQ(editor->text(), QStringLiteral("Call Bob today")) << c.name;

    const int tier = FontTier::current(&defaults);
    QTest::keyClick(editor, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(FontTier::current(&defaults), tier + 1) << c.name;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QList<QLineEdit*> editors = rows->findChildren<QLineEdit*>();
        return std::none_of(editors.begin(), editors.end(), [&](QLineEdit* open) { return open->isVisibleTo(rows); });
    })) << c.name;
    EXPECT_EQ(localItem(bob)->name(), QStringLiteral("Call Bob today")) << c.name;
    EXPECT_EQ(QApplication::focusWidget(), rows) << c.name << ": the keys are back in the list";

    ASSERT_TRUE(testsupport::waitUntil([&] {
        return onServer(bob).value("name").toString() == QLatin1String("Call Bob today")
            && onServer(bob).value("completionPercentage").toInt() == 50 && settledHere();
    }, 20s)) << c.name << ": " << onServer(bob).value("name").toString().toStdString();
    EXPECT_EQ(localItem(bob)->completionPercentage(), 50) << c.name;
    EXPECT_EQ(onServer(flyers).value("name").toString(), QStringLiteral("Print the posters")) << c.name;
    EXPECT_EQ(localItem(flyers)->name(), QStringLiteral("Print the posters")) << c.name;
    EXPECT_TRUE(testsupport::waitUntil([&] { return items->indexOf(localItem(bob)) >= 0; })) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, TypingInARowWhileAnotherDeviceChanges,
    ::testing::Values(RowTypingCase{"quadrant", RowList::Quadrant}, RowTypingCase{"inbox", RowList::Inbox},
                      RowTypingCase{"master list", RowList::MasterList}),
    [](const ::testing::TestParamInfo<RowTypingCase>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
        return name.toStdString();
    });

// ---- A full sync asked for with its key ----------------------------------------------------------

// The user moves an item to the trash here; another device takes it back out, and its notice never
// reaches this one (no push, polls far apart). The full sync the user asks for brings the item
// back, and its quadrant shows it as the sync ends, not only at the next change that happens to
// arrange the lists.
TEST_F(SyncAcrossDevicesJourneyTest, AnItemTheFullSyncBringsBackShowsInItsQuadrantAsTheSyncEnds)
{
    saveStore();
    MainWindowController& window = startOnline();
    TODOItem* item = localItem(bob);
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere() && rowOf(window, 0, item) >= 0; }, 20s));
    clickRow(window, 0, rowOf(window, 0, item));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return onServer(bob).value("state").toInt() == 2 && settledHere() && rowOf(window, 0, item) < 0; }, 20s));

    server.clock().advance(1);
    ASSERT_TRUE(server.items().edit(bob, {{"state", 0}}));
    ASSERT_TRUE(shelltest::forceFullSyncWithF5(server, alerts));

    item = localItem(bob);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->state(), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 0, item) >= 0; }, 5s));
    QuadrantView& first = table(window, 0);
    QStringList shown;
    for (int row = 0; row < first.model()->rowCount(); ++row)
        shown << first.model()->index(row, QuadrantView::kNameAndDescriptionColumn).data().toString();
    EXPECT_EQ(shown.filter(QStringLiteral("Call Bob")).size(), 1) << shown.join(QLatin1Char('|')).toStdString();
}

// ---- What another device's changes cost here -----------------------------------------------------

// Another device moves one item, adds one and deletes one; the server pushes each change here,
// and this device polls twice. Merged changes are no edits of this device: nothing goes back to
// the server, nothing stays marked for sending, and each poll fetches its page once.
TEST_F(SyncAcrossDevicesJourneyTest, AnotherDevicesChangesAreFetchedHereAndNeverSentBack)
{
    const qint64 flyers = seedItem(QStringLiteral("Print the flyers"), 2);
    saveStore();
    MainWindowController& window = startOnline();
    // Bob is shown in the item panel while the other device changes it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 0, localItem(bob)) >= 0; }));
    clickRow(window, 0, rowOf(window, 0, localItem(bob)));
    ASSERT_EQ(window.getSelectedItem(), localItem(bob));
    // The window re-sorts its lists on the loops' notices from its first second on; it shows the
    // sync engine's status from then on too.
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere() && !window.statusBarMessage().isEmpty(); }, 20s));
    const int from = lastSequence();

    server.items().edit(bob, {{"quadrant", 2},
                              {"completionPercentage", 50},
                              {"descriptionText", "Ask about Friday"},
                              {"tags", QJsonArray{QJsonObject{{"name", "phone"}}}}});
    const qint64 milk = seedItem(QStringLiteral("Buy milk"), 3);
    server.items().edit(flyers, {{"state", 3}});
    for (const qint64 id : {bob, milk, flyers})
        ASSERT_GT(server.realtime().pushItem(id), 0);
    QHash<qint64, qint64> versions;
    for (const qint64 id : {bob, milk, flyers})
        versions.insert(id, onServer(id).value("version_id").toInteger());

    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            TODOItem* moved = localItem(bob);
            TODOItem* deleted = localItem(flyers);
            return moved && moved->quadrant() == 2 && localItem(milk) && (!deleted || deleted->state() == 3);
        },
        10s));
    for (int poll = 0; poll < 2; ++poll) {
        ASSERT_TRUE(pollOnce()) << poll;
        EXPECT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 10s)) << poll;
    }

    EXPECT_EQ(described(requestsHere(from), false), QStringList()) << "nothing is sent back";
    EXPECT_EQ(server.requestLog().count("GET", QStringLiteral("item/*/")), 0) << "no item is fetched again";
    int pages = 0;
    for (const fakeserver::RecordedRequest& record : requestsHere(from))
        pages += record.method() == "GET" && record.path() == QLatin1String("/api/v1/item/") ? 1 : 0;
    EXPECT_EQ(pages, 2) << "one page a poll";
    for (const qint64 id : {bob, milk, flyers})
        EXPECT_EQ(onServer(id).value("version_id").toInteger(), versions.value(id)) << id;
    for (const qint64 id : {bob, milk, flyers})
        if (TODOItem* item = localItem(id)) {
            EXPECT_EQ(item->edited_since(), 0) << id;
        }
    // The lists show the changes.
    EXPECT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 2, localItem(bob)) == 0; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 0, localItem(milk)) >= 0; }));
}

// An item the user types here is sent once, and its echo from the server sends nothing back.
TEST_F(SyncAcrossDevicesJourneyTest, AnItemTypedHereIsSentOnce)
{
    saveStore();
    MainWindowController& window = startOnline();
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 20s));
    const int from = lastSequence();

    shelltest::typeANewItem(window, QStringLiteral("Buy milk"));
    ASSERT_FALSE(HasFatalFailure());
    qint64 milk = 0;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            for (const QJsonObject& object : server.items().objects())
                if (object.value("name").toString() == QLatin1String("Buy milk"))
                    milk = object.value("id").toInteger();
            return milk != 0 && settledHere();
        },
        20s));

    // The server tells every device of the user, this one too; then this device polls.
    ASSERT_GT(server.realtime().pushItem(milk), 0);
    ASSERT_TRUE(pollOnce());
    EXPECT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 10s));

    EXPECT_EQ(described(requestsHere(from), false), QStringList{QStringLiteral("POST /api/v1/item/")});
    EXPECT_EQ(server.items().size(), 2);
    EXPECT_EQ(onServer(milk).value("version_id").toInteger(), 1);
    TODOItem* item = localItem(milk);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->versionID(), 1);
    EXPECT_EQ(item->edited_since(), 0);
}

// ---- A refused session --------------------------------------------------------------------------------

const QString kSessionRefused = QStringLiteral("Offline -- The server refused the session. Sign in to sync again.");

TEST_F(SyncAcrossDevicesJourneyTest, ARefusedSessionIsToldAndOffersToSignIn)
{
    saveStore();
    MainWindowController& window = startOnline();
    QXRestManager& rest = QXRestManager::sharedInstance();
    auto* signIn = window.findChild<QPushButton*>(QStringLiteral("statusSignInButton"));
    ASSERT_NE(signIn, nullptr);
    EXPECT_FALSE(signIn->isVisibleTo(&window));

    // The start's own polls are answered first: a poll asked for while one is on its way is not made.
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 20s));
    server.failures().failNext("GET", QStringLiteral("item/"), 401);
    rest.itemLoop()->GETModifiedItems();
    ASSERT_TRUE(testsupport::waitUntil([&] { return signIn->isVisibleTo(&window); }, 10s));
    EXPECT_EQ(server.requestLog().last("GET", QStringLiteral("item/"))->status, 401);
    EXPECT_FALSE(rest.isOn());
    // Refused within the window's first second, the status line tells it once the window listens.
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.statusBarMessage() == kSessionRefused; }, 5s))
        << window.statusBarMessage().toStdString();

    QTest::mouseClick(signIn, Qt::LeftButton);
    EXPECT_FALSE(signIn->isVisibleTo(&window));
    EXPECT_EQ(window.statusBarMessage(), QStringLiteral("Connecting to server..."));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return server.requestLog().count("GET", QStringLiteral("/isloggedindesktop")) == 1; }, 20s));
}

TEST_F(SyncAcrossDevicesJourneyTest, AConfigurationAnswerThatArrivesAfterTheRefusalKeepsTheProgramOffline)
{
    saveStore();
    MainWindowController& window = startOnline();
    QXRestManager& rest = QXRestManager::sharedInstance();
    auto* signIn = window.findChild<QPushButton*>(QStringLiteral("statusSignInButton"));
    ASSERT_NE(signIn, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 20s));

    // The timer's configuration poll is on its way, slowly, when the items poll is refused.
    server.failures().delayNext("GET", QStringLiteral("rest_config/"), 1500ms);
    const int configsBefore = server.requestLog().count("GET", QStringLiteral("rest_config/"));
    rest.fire();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return server.requestLog().count("GET", QStringLiteral("rest_config/")) > configsBefore; }, 5s));
    server.failures().failNext("GET", QStringLiteral("item/"), 401);
    rest.itemLoop()->GETModifiedItems();
    ASSERT_TRUE(testsupport::waitUntil([&] { return signIn->isVisibleTo(&window); }, 10s));

    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return server.requestLog().last("GET", QStringLiteral("rest_config/"))->status == 200; }, 10s));
    QTest::qWait(200); // the late answer is read on the next turns of the event loop
    EXPECT_FALSE(rest.isOnline());
    EXPECT_FALSE(rest.isOn());
    EXPECT_TRUE(signIn->isVisibleTo(&window));
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.statusBarMessage() == kSessionRefused; }, 5s))
        << window.statusBarMessage().toStdString();

    // Signing in again asks afresh, and that answer counts.
    QTest::mouseClick(signIn, Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return server.requestLog().count("GET", QStringLiteral("/isloggedindesktop")) == 1; }, 20s));
}

TEST_F(SyncAcrossDevicesJourneyTest, SigningOutWhileAnItemIsOnItsWayOffersTheSignInPageAtOnce)
{
    saveStore();
    MainWindowController& window = startOnline();
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 20s));

    // A new item's upload is held by a slow server while the user signs out.
    server.failures().delayNext("POST", QStringLiteral("item/"), 3000ms);
    QuadrantView& first = table(window, 0);
    QTest::mouseDClick(first.viewport(), Qt::LeftButton, {}, QPoint(first.viewport()->width() / 2, first.viewport()->height() - 5));
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && first.isAncestorOf(editor);
    }));
    QTest::keyClicks(editor, QStringLiteral("Buy milk"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("POST", QStringLiteral("item/")) == 1; }, 10s));
    ASSERT_GE(QXRestManager::sharedInstance().syncingObjectsCount(), 1);

    QMenu* account = window.accountMenu();
    QAction* signOut = account->findChild<QAction*>(QStringLiteral("signOutAction"));
    ASSERT_NE(signOut, nullptr);
    QMenuBar* bar = window.menuBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(account->menuAction()).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return account->isVisible(); }, 2s));
    QTest::mouseClick(account, Qt::LeftButton, {}, account->actionGeometry(signOut).center());

    SyncViewController& sheet = wiring->signInCommands()->sheet();
    EXPECT_TRUE(testsupport::waitUntil([&] { return sheet.isVisible(); }, 20s));
    EXPECT_FALSE(alerts.messages().contains(QStringLiteral("Instant Sync")))
        << alerts.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return server.requestLog().count("GET", QStringLiteral("/isloggedindesktop")) == 1; }, 20s));

    // Cancel puts the sign-in page away and leaves the program signed out; the Account menu's
    // Sign In brings the page back.
    auto* buttons = sheet.findChild<QDialogButtonBox*>();
    ASSERT_NE(buttons, nullptr);
    QTest::mouseClick(buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(testsupport::waitUntil([] { return !AccountManager::sharedInstance().isLoggedIn(); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.statusBarMessage() == QXRestManager::sharedInstance().statusMessage(); }))
        << window.statusBarMessage().toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(account->menuAction()).center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return account->isVisible(); }, 2s));
    QAction* signIn = account->findChild<QAction*>(QStringLiteral("signInAction"));
    ASSERT_NE(signIn, nullptr);
    QTest::mouseClick(account, Qt::LeftButton, {}, account->actionGeometry(signIn).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return sheet.isVisible(); }, 20s));
    EXPECT_EQ(server.requestLog().count("GET", QStringLiteral("/isloggedindesktop")), 2);
}

// ---- The user's name on every request ----------------------------------------------------------------

TEST_F(SyncAcrossDevicesJourneyTest, EveryRequestAfterARestartNamesTheSignedInUser)
{
    saveStore();
    startOnline();
    QXRestManager::sharedInstance().itemLoop()->GETModifiedItems();
    ASSERT_TRUE(testsupport::waitUntil([&] { return requestsHere().size() >= 3 && settledHere(); }, 10s));
    for (const fakeserver::RecordedRequest& record : server.requestLog().all())
        if (record.path().startsWith(QLatin1String("/api/v1/"))) {
            EXPECT_EQ(record.clientHeaders.value(QStringLiteral("qx_user")), kEmail)
                << record.sequence << " " << record.path().toStdString();
        }
}

// ---- A start after a crash ----------------------------------------------------------------------------

TEST_F(SyncAcrossDevicesJourneyTest, AStartAfterACrashTakesBackWhatTheServerStoredForThisDevice)
{
    // The store was last saved a minute ago; since then the server stored three items this device
    // sent, and the program ended before it saved them.
    saveStore(true, 60);
    server.clock().advance(1);
    QList<qint64> lost;
    for (const char* name : {"Water the plants", "Pay the rent", "Fix the bike"})
        lost << seedItem(QString::fromLatin1(name), 100 + lost.size(), Utils::getDeviceUID());
    defaults.setValue(ShellDefaults::kRunInProgress, true);

    MainWindowController& window = startOnline();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return std::all_of(lost.cbegin(), lost.cend(), [&](qint64 id) { return localItem(id) != nullptr; }); }, 15s));
    for (const qint64 id : lost) {
        TODOItem* item = localItem(id);
        EXPECT_EQ(item->name(), onServer(id).value("name").toString());
        EXPECT_EQ(item->edited_since(), 0);
        EXPECT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 0, item) >= 0; })) << id;
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 10s));
    EXPECT_EQ(server.items().size(), 4) << "nothing was sent twice";
    EXPECT_EQ(described(requestsHere(), false), QStringList());
}

// A project this device made, with its items, lost the same way: the project comes back with them,
// whichever of the start's two polls, the projects' or the items', is answered first. Answered
// first, the items' poll finds its items in a project the store does not have yet.
struct PollAnsweredLate
{
    const char* name;
    const char* path;
};

void PrintTo(const PollAnsweredLate& c, std::ostream* out)
{
    *out << c.name;
}

class ALostProjectAfterACrash : public SyncAcrossDevicesJourneyTest, public ::testing::WithParamInterface<PollAnsweredLate>
{
};

TEST_P(ALostProjectAfterACrash, ComesBackWithItsItems)
{
    const PollAnsweredLate& c = GetParam();
    saveStore(true, 60);
    server.clock().advance(1);
    constexpr qint64 kGarden = 3002;
    shelltest::seedProject(server, kGarden, QStringLiteral("Garden"), kEmail, {{"editedByDevice", Utils::getDeviceUID()}});
    QList<qint64> lost;
    for (const char* name : {"Plant roses", "Mow the lawn"})
        lost << server.items()
                    .seed({{"name", QString::fromLatin1(name)},
                           {"state", 0},
                           {"idd", 200 + lost.size()},
                           {"quadrant", 1},
                           {"completionPercentage", 0},
                           {"owner_username", kEmail},
                           {"creator_username", kEmail},
                           {"editedByDevice", Utils::getDeviceUID()},
                           {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kGarden)}}})
                    .value(QStringLiteral("id"))
                    .toInteger();
    defaults.setValue(ShellDefaults::kRunInProgress, true);
    server.failures().delayReplyNext("GET", QString::fromLatin1(c.path), 2000ms);

    MainWindowController& window = startOnline();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return std::all_of(lost.cbegin(), lost.cend(), [&](qint64 id) { return localItem(id) != nullptr; }); }, 15s))
        << "the lost project's items came back";
    ASSERT_TRUE(window.selectProjectWithID(kGarden, false));
    for (const qint64 id : lost) {
        TODOItem* item = localItem(id);
        ASSERT_NE(item->list(), nullptr) << id;
        EXPECT_EQ(item->list()->id_(), kGarden);
        EXPECT_EQ(item->edited_since(), 0) << id;
        EXPECT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 1, item) >= 0; })) << id;
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 10s));
    EXPECT_EQ(server.projects().size(), 2) << "nothing was sent twice";
    EXPECT_EQ(server.items().size(), 3) << "nothing was sent twice";
    EXPECT_EQ(described(requestsHere(), false), QStringList());
}

INSTANTIATE_TEST_SUITE_P(WhicheverPollIsAnsweredFirst, ALostProjectAfterACrash,
                         ::testing::Values(PollAnsweredLate{"ItemsFirst", "project/"}, PollAnsweredLate{"ProjectsFirst", "item/"}),
                         [](const ::testing::TestParamInfo<PollAnsweredLate>& info) { return std::string(info.param.name); });

// ---- Two devices on one server ----------------------------------------------------------------------

// The program in this process is one device; the real program, started with a home of its own and
// signed in through its sign-in page, is the other. Each uses its own session, which tells their
// requests apart in the server's log. The user makes one change here with keys and clicks; the
// server stores it and pushes it to both devices, as the real server does. The other device
// takes it in and then does nothing but poll: it sends nothing back, fetches no page twice and
// keeps nothing marked for sending. So it is in the run whose sign-in brought the server's data in
// by a full sync, and in a later start with the session it kept.

const QString kPassword = QStringLiteral("a password of the test");

enum class Change { Title, NewItem, Deletion };

struct OneChange
{
    const char* name;
    Change kind;
    const char* sent; // the one request this device makes for it
    // The other device measured in the run that signed in (and took in the full sync) rather than
    // in a later start with the session it kept.
    bool inTheSignInRun;
};

void PrintTo(const OneChange& c, std::ostream* out)
{
    *out << c.name;
}

class TwoDevicesOnOneServer : public SyncAcrossDevicesJourneyTest, public ::testing::WithParamInterface<OneChange>
{
protected:
    void SetUp() override
    {
        SyncAcrossDevicesJourneyTest::SetUp();
        if (!keyring.start())
            GTEST_SKIP() << "No session bus with a keyring can be started here";
        flyers = seedItem(QStringLiteral("Print the flyers"), 2);
        server.state().passwords.insert(kEmail, kPassword);
        // The other device's full sync at its sign-in brings it what the server holds.
        server.fullSync().answerWith([this] { return shelltest::fullSyncAnswer(server); });
        // Polls close together, so that each device polls several times within the test.
        server.restConfig().itemPollingInterval = 2;
        server.restConfig().projectPollingInterval = 2;
    }
    void TearDown() override
    {
        if (other && other->process().state() != QProcess::NotRunning) {
            other->process().kill();
            other->process().waitForFinished();
        }
        SyncAcrossDevicesJourneyTest::TearDown();
    }

    // The real program as another device, signed in through its sign-in page on its first start,
    // with the server's items in its store from the full sync of the sign-in; when `restart` is set,
    // started again with the session it keeps, as a device that has been in use.
    void startTheOtherDevice(bool restart)
    {
        for (int run = 0; run < (restart ? 2 : 1); ++run) {
            other = std::make_unique<shelltest::ProgramRun>(otherHome.path());
            other->setSetting(QStringLiteral("sync_server_url"), server.baseUrl().toString());
            other->setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), keyring.busAddress());
            // Two programs on one computer would be one device to the server, which sends no
            // device its own changes.
            if (!other->startAsAnotherComputer(QStringLiteral("another-computer")))
                GTEST_SKIP() << "No process can have a host name of its own here";
            ASSERT_TRUE(other->waitUntilReady()) << other->process().readAll().toStdString();
            if (run == 0) {
                ASSERT_TRUE(testsupport::waitUntil([&] { return other->state(QStringLiteral("signin")) == QLatin1String("shown"); }, 30s));
                signedInFrom = lastSequence();
                ASSERT_EQ(other->request(QStringLiteral("sign-in"), kEmail + QLatin1Char('\n') + kPassword), QStringLiteral("ok"));
            }
            ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 1; }, 30s)) << run;
            ASSERT_TRUE(testsupport::waitUntil([&] { return !storedThere(bob, QStringLiteral("versionID")).isEmpty(); }, 20s)) << run;
            if (restart && run == 0) {
                ASSERT_TRUE(quitTheOtherDevice());
                ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 0; }));
            }
        }
    }
    // One field of an item in the other device's store file ("" when the item is not there).
    QString storedThere(qint64 serverID, const QString& field) const
    {
        return shelltest::Sqlite(other->storeFile()).text(QStringLiteral("SELECT %1 FROM TODOItem WHERE serverID = %2").arg(field).arg(serverID));
    }
    // The other device's requests from the log's entry `from` on: those with a session not this
    // program's.
    QList<fakeserver::RecordedRequest> requestsThere(int from) const
    {
        QList<fakeserver::RecordedRequest> theirs;
        for (const fakeserver::RecordedRequest& record : server.requestLog().all()) {
            const QString cookie = record.request.cookie(QStringLiteral("sessionid"));
            if (record.sequence > from && !cookie.isEmpty() && cookie != session)
                theirs.append(record);
        }
        return theirs;
    }
    int itemPollsThere(int from) const
    {
        int polls = 0;
        for (const fakeserver::RecordedRequest& record : requestsThere(from))
            polls += record.method() == "GET" && record.path() == QLatin1String("/api/v1/item/") ? 1 : 0;
        return polls;
    }
    bool quitTheOtherDevice()
    {
        return other->request(QStringLiteral("quit")) == QStringLiteral("ok") && other->waitForExit()
            && other->process().exitCode() == 0;
    }

    // The user's change here, by keys and clicks; the changed item's server id.
    qint64 make(Change change, MainWindowController& window)
    {
        switch (change) {
        case Change::Title: {
            ItemTitleEditor& title = startTyping(window, bob);
            QTest::keyClicks(&title, QStringLiteral(" today"));
            QTest::keyClick(&title, Qt::Key_Return);
            return bob;
        }
        case Change::NewItem: {
            shelltest::typeANewItem(window, QStringLiteral("Buy milk"));
            qint64 milk = 0;
            testsupport::waitUntil([&] { return (milk = onServerNamed(QStringLiteral("Buy milk"))) != 0; }, 20s);
            return milk;
        }
        case Change::Deletion:
            selectHere(window, flyers);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
            return flyers;
        }
        return 0;
    }
    // The first quadrant's row of the item, clicked.
    void selectHere(MainWindowController& window, qint64 serverID)
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf(window, 0, localItem(serverID)) >= 0; }));
        clickRow(window, 0, rowOf(window, 0, localItem(serverID)));
        ASSERT_EQ(window.getSelectedItem(), localItem(serverID));
    }
    qint64 onServerNamed(const QString& name)
    {
        for (const QJsonObject& object : server.items().objects())
            if (object.value("name").toString() == name)
                return object.value("id").toInteger();
        return 0;
    }

    testsupport::TempFolder otherHome;
    shelltest::PrivateKeyring keyring{otherHome.file(QStringLiteral("keyring"))};
    std::unique_ptr<shelltest::ProgramRun> other;
    int signedInFrom = 0; // the log's last entry before the other device's sign-in
    qint64 flyers = 0;
};

TEST_P(TwoDevicesOnOneServer, OneChangeHereCostsTheOtherDeviceNothingButItsPolls)
{
    const OneChange& change = GetParam();
    startTheOtherDevice(!change.inTheSignInRun);
    if (IsSkipped() || HasFatalFailure())
        return;
    saveStore();
    MainWindowController& window = startOnline();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() == 2 && settledHere(); }, 20s));
    const int from = lastSequence();

    const qint64 changed = make(change.kind, window);
    ASSERT_GT(changed, 0) << change.name;
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere() && described(requestsHere(from), false).size() == 1; }, 20s))
        << change.name << ": " << described(requestsHere(from), true).join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(described(requestsHere(from), false), QStringList{QString::fromLatin1(change.sent).arg(changed)}) << change.name;
    const QString version = QString::number(onServer(changed).value("version_id").toInteger());
    ASSERT_GT(server.realtime().pushItem(changed), 0);

    // The other device has the change, then polls again.
    ASSERT_TRUE(testsupport::waitUntil([&] { return storedThere(changed, QStringLiteral("versionID")) == version; }, 20s))
        << change.name << ": version " << storedThere(changed, QStringLiteral("versionID")).toStdString() << " there, "
        << version.toStdString() << " on the server; " << described(requestsThere(from), true).join(QLatin1Char('|')).toStdString();
    const int merged = lastSequence();
    ASSERT_TRUE(testsupport::waitUntil([&] { return itemPollsThere(merged) >= 1; }, 30s))
        << change.name << ": " << described(requestsThere(from), true).join(QLatin1Char('|')).toStdString();

    const QList<fakeserver::RecordedRequest> theirs = requestsThere(from);
    // In the run that signed in, the time since its sign-in counts too: what its full sync brought
    // in is not sent back, however soon after the sync (its login form and the full sync itself
    // are the only requests there that are not reads of the REST API).
    const QList<fakeserver::RecordedRequest> measured = change.inTheSignInRun ? requestsThere(signedInFrom) : theirs;
    QStringList sentToTheRestApi;
    QSet<QString> pages;
    for (const fakeserver::RecordedRequest& record : measured) {
        if (record.method() != "GET" && record.path().startsWith(QLatin1String("/api/v1/")))
            sentToTheRestApi << QString::fromLatin1(record.method()) + QLatin1Char(' ') + record.path();
        if (record.method() == "GET" && record.path() == QLatin1String("/api/v1/item/")) {
            const QString page = record.request.query.toString();
            EXPECT_FALSE(pages.contains(page)) << change.name << ": the page was fetched again: " << page.toStdString();
            pages.insert(page);
        }
    }
    if (change.inTheSignInRun) {
        EXPECT_EQ(sentToTheRestApi, QStringList()) << change.name << ": nothing of the full sync is sent back";
    }
    QMap<QString, int> counts;
    for (const fakeserver::RecordedRequest& record : theirs)
        ++counts[QString::fromLatin1(record.method()) + QLatin1Char(' ') + record.path()];
    QStringList summary;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        summary << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    std::cout << "[ requests of the other device ] " << change.name << ": " << summary.join(QStringLiteral(", ")).toStdString()
              << std::endl;
    EXPECT_EQ(described(theirs, false), QStringList()) << change.name << ": nothing is sent back";
    // The polls (the invitations' among them, when the run lasts long enough for the window's timer),
    // the conversation of an item that its panel shows there, the members of the project it shows,
    // and the user's avatar (one the server has none of is asked for again once back online).
    const QStringList reads{"GET /api/v1/item/", "GET /api/v1/me/inbox/", "GET /api/v1/project/", "GET /api/v1/rest_config/",
                            "GET /api/v1/comment/", "GET /api/v1/sharing_request/"};
    const QRegularExpression membersRead(QStringLiteral("^GET /api/v1/project/\\d+/owners/$"));
    for (const QString& request : counts.keys()) {
        EXPECT_TRUE(reads.contains(request) || request.startsWith(QLatin1String("GET /avatar/"))
                    || membersRead.match(request).hasMatch())
            << change.name << ": only polls, not " << request.toStdString();
    }
    EXPECT_EQ(QString::number(onServer(changed).value("version_id").toInteger()), version) << change.name;

    ASSERT_TRUE(quitTheOtherDevice()) << change.name;
    EXPECT_EQ(shelltest::Sqlite(other->storeFile()).text(QStringLiteral("SELECT count(*) FROM TODOItem WHERE edited_since != 0")),
              QStringLiteral("0"))
        << change.name << ": nothing is left marked for sending";
    EXPECT_EQ(storedThere(changed, QStringLiteral("versionID")), version) << change.name;
}

INSTANTIATE_TEST_SUITE_P(
    Changes, TwoDevicesOnOneServer,
    ::testing::Values(OneChange{"an edited title", Change::Title, "PUT /api/v1/item/%1/", false},
                      OneChange{"a new item", Change::NewItem, "POST /api/v1/item/", false},
                      OneChange{"a deleted item", Change::Deletion, "PUT /api/v1/item/%1/", false},
                      OneChange{"an edited title, in the run that signed in", Change::Title, "PUT /api/v1/item/%1/", true},
                      OneChange{"a new item, in the run that signed in", Change::NewItem, "POST /api/v1/item/", true},
                      OneChange{"a deleted item, in the run that signed in", Change::Deletion, "PUT /api/v1/item/%1/", true}),
    [](const ::testing::TestParamInfo<OneChange>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.remove(QRegularExpression(QStringLiteral("[^A-Za-z]")));
        return name.toStdString();
    });

} // namespace

