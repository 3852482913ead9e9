// The program and another device of the same user on one fake sync server, in the test's process
// with the whole program's wiring. The other device's changes are made on the server, as its sends
// would store them, and reach the program through the change channel, as the real server pushes
// them. Here: a title typed while the other device changes the same item
// ends up on top of that change on both sides (with a server that refuses stale versions and one
// that takes them); the item, its selection and the typing follow it to its new quadrant; a
// refused session is told and offers to sign in; every request
// names the signed-in user; and a start after a crash takes back what the server stored for this
// device before the store's last save; another device's changes are fetched here and never
// sent back, nor is an item typed here sent twice; and an item a full sync brings back from the
// trash shows as that sync ends.
#include "tests/shell/WindowProgram.h"

#include "model/InstantSyncStatus.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "platform/Clock.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"
#include "shell/MainWindowWiring.h"
#include "shell/SignInCommands.h"
#include "shell/ShellDefaults.h"
#include "sync/AccountManager.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "sync/SyncController.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/FullSyncEndpoint.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "tests/shell/ServerDataSet.h"
#include "ui/item/ItemTitleEditor.h"
#include "ui/item/ItemViewController.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"
#include "ui/signin/SyncViewController.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>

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
    // (none when `withItems` is off), and the sync point `since` seconds before the server's now.
    void saveStore(bool withItems = true, qint64 since = 60)
    {
        WindowProgram::saveStore(kEmail, [&](MyDocument& store) {
            TODOList* home = shelltest::syncedProject(store, kHome, QStringLiteral("Home"), kEmail);
            if (withItems)
                for (const QJsonObject& object : server.items().objects()) {
                    TODOItem* item = store.newItemForProject(home, object.value(QStringLiteral("name")).toString(), 0, 100);
                    item->setServerID(object.value(QStringLiteral("id")).toInteger());
                    item->setId_(object.value(QStringLiteral("idd")).toInteger());
                    item->setVersionID(object.value(QStringLiteral("version_id")).toInteger());
                    item->setTimestamp(object.value(QStringLiteral("timestamp")).toInteger());
                    item->setEditedByDevice(object.value(QStringLiteral("editedByDevice")).toString());
                    item->setEdited_since(0);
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
        MainWindowController& window = startProgram();
        window.resize(1400, 900);
        if (!window.isShowingDetail())
            window.toggleShowDetail();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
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
    testsupport::spinEventLoop(300ms); // the pushed change arrives while the user types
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
    server.fullSync().replyNext(shelltest::fullSyncAnswer(server));
    alerts.answers = {AlertPresenter::kThirdButton}; // "Force full sync, just now"
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.fullSync().uploads().size() == 1; }, 10s))
        << alerts.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return !SyncController::sharedInstance().isSyncing() && QXRestManager::sharedInstance().isOn(); }, 20s));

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

    // A new row below the first quadrant's items, its title, Return; Return on the next empty row
    // ends the run.
    QuadrantView& first = table(window, 0);
    QTest::mouseDClick(first.viewport(), Qt::LeftButton, {}, QPoint(first.viewport()->width() / 2, first.viewport()->height() - 5));
    QPointer<QLineEdit> previous;
    for (const QString& title : {QStringLiteral("Buy milk"), QString()}) {
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor && editor != previous && first.isAncestorOf(editor);
        })) << "a row is open for the title";
        previous = editor;
        QTest::keyClicks(editor, title);
        QTest::keyClick(editor, Qt::Key_Return);
    }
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
    EXPECT_TRUE(testsupport::waitUntil([&] { return sheet.isVisible(); }, 5s));
    EXPECT_FALSE(alerts.messages().contains(QStringLiteral("Instant Sync")))
        << alerts.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return server.requestLog().count("GET", QStringLiteral("/isloggedindesktop")) == 1; }, 20s));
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

} // namespace
