// What the window tells and records about the user's work, in the test's process with the whole
// program's wiring, signed in to the fake sync server: an item made is recorded once, and only the
// item the user stops at is visited; the add commands name the quadrant they add to, or none; a
// quadrant's footer counts its items' estimated hours, anew when another device changes one, and
// says "1 item" for one.
#include "tests/shell/WindowProgram.h"
#include "tests/support/RecordedEvents.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"
#include "shell/ProjectsWiring.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectsTableView.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/NavigationController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;

class WindowCountsJourneyTest : public shelltest::WindowProgram
{
protected:
    struct StoredItem
    {
        QString name;
        int estimatedMinutes = 0;
    };

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true; // the change channel is open
        server.setUser({{"email", kEmail}, {"full_name", "Tess Ter"}});
        keepSessionOn(server, kEmail);
    }

    // A store signed in as the tester, with Launch and its items of the first quadrant (the first
    // on top) when `items` names some, each known to the server as the last sync left it.
    void makeStore(const QList<StoredItem>& items)
    {
        saveStore(kEmail, [&](MyDocument& store) {
            if (!items.isEmpty()) {
                shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
                TODOList* launch = shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail);
                launch->setEdited_since(0);
                int index = 1000;
                qint64 idd = 10;
                for (const StoredItem& stored : items) {
                    index -= 10;
                    const QJsonObject onServer = server.items().seed(
                        {{"name", stored.name},
                         {"idd", ++idd},
                         {"state", 0},
                         {"quadrant", 0},
                         {"index", index},
                         {"estimatedEffort", stored.estimatedMinutes},
                         {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kLaunch)}}});
                    TODOItem* item = shelltest::syncedItem(store, launch, stored.name, 0, index,
                                                           onServer.value(QStringLiteral("id")).toInteger(), idd);
                    item->setVersionID(onServer.value(QStringLiteral("version_id")).toInteger());
                    item->setTimestamp(onServer.value(QStringLiteral("timestamp")).toInteger());
                    item->setEstimatedEffort(stored.estimatedMinutes);
                }
            }
        });
    }

    NSTableProjects& list() const { return *wiring->projects().projectList(); }
    static QuadrantView& table(MainWindowController& window, int quadrant)
    {
        return *window.findChild<QuadrantView*>(QStringLiteral("quadrantTable%1").arg(quadrant));
    }
    static QPoint rowCentre(QAbstractItemView& view, int row, int column = 0)
    {
        return view.visualRect(view.model()->index(row, column)).center();
    }
    static void clickRow(MainWindowController& window, int quadrant, int row)
    {
        QuadrantView& view = table(window, quadrant);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowCentre(view, row, QuadrantView::kNameAndDescriptionColumn));
    }
    void clickProject(const QString& name)
    {
        ProjectsTableView& projects = *list().tableView();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            for (int row = 0; row < projects.model()->rowCount(); ++row)
                if (list().getProjectAtRow(row)->name() == name) {
                    QTest::mouseClick(projects.viewport(), Qt::LeftButton, {}, rowCentre(projects, row, NSTableProjects::kNameColumn));
                    return true;
                }
            return false;
        })) << name.toStdString();
    }
    static void chooseView(MainWindowController& window, int view)
    {
        ChoicesTableView* choices = window.choicesTableViewController().tableView();
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, rowCentre(*choices, view));
    }
    QStringList historyNames(MainWindowController& window)
    {
        QStringList names;
        for (const QUrl& uri : window.navigationController().entries())
            if (ManagedObject* object = document().managedObjectContext()->objectWithURI(uri))
                names << object->value(QStringLiteral("name")).toString();
        return names;
    }
    // The title of an entry of the Edit menu as the user reads it with the menu open.
    static QString editMenuEntry(MainWindowController& window, const QString& name)
    {
        QMenuBar* bar = window.menuBar();
        auto* edit = window.findChild<QMenu*>(QStringLiteral("editMenu"));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(edit->menuAction()).center());
        EXPECT_TRUE(testsupport::waitUntil([&] { return edit->isVisible(); }));
        const QString text = edit->findChild<QAction*>(name)->text();
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !edit->isVisible(); }));
        return text;
    }

    fakeserver::FakeSyncServer server;
};

TEST_F(WindowCountsJourneyTest, AnItemMadeIsRecordedOnceAndOnlyTheItemTheUserStopsAtIsVisited)
{
    makeStore({{QStringLiteral("Book")}, {QStringLiteral("Call")}, {QStringLiteral("Drive")}, {QStringLiteral("Eat")}});
    MainWindowController& window = startActiveWindow();
    RecordedEvents events(home.file(QStringLiteral("events.log")));
    clickProject(QStringLiteral("Launch"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return table(window, 0).model()->rowCount() == 4; }));
    // The team's features come with the account after the connection, and with them the item
    // panel's comments open the web engine, which holds the window for seconds on a loaded machine:
    // the item is clicked after that, so that its visit is waited for from the click.
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().collaborationEnabled(); }, 20s));

    // Down twice at once from the first row: the item passed over is not visited, the one the user
    // stops at is, once the panel has shown it.
    clickRow(window, 0, 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return historyNames(window).contains(QStringLiteral("Book")); }));
    QTest::keyClick(&table(window, 0), Qt::Key_Down);
    QTest::keyClick(&table(window, 0), Qt::Key_Down);
    ASSERT_EQ(window.getSelectedItem()->name(), QStringLiteral("Drive"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return historyNames(window).contains(QStringLiteral("Drive")); }))
        << historyNames(window).join(", ").toStdString();
    const QStringList history = historyNames(window);
    EXPECT_FALSE(history.contains(QStringLiteral("Call"))) << history.join(", ").toStdString();
    EXPECT_EQ(history.count(QStringLiteral("Book")), 1);
    EXPECT_EQ(history.count(QStringLiteral("Drive")), 1);

    // Control+N in the quadrant, a title and Return: one "Create item".
    QTest::keyClick(&table(window, 0), Qt::Key_N, Qt::ControlModifier);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("Fly"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return table(window, 0).model()->rowCount() == 5; }));
    EXPECT_EQ(events.described().filter(QStringLiteral("Create item")),
              QStringList{QStringLiteral("Create item Mode=Button Origin=QuadrantView")});

    // Control+N in the inbox: one more, whatever way the inbox records it.
    chooseView(window, MainWindowController::InboxView);
    ASSERT_TRUE(window.isShowingInbox());
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    QTest::keyClick(inbox->tableView(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_NE(inbox->addingItem(), nullptr) << "a new item is being typed";
    const QStringList made = events.described().filter(QStringLiteral("Create item"));
    EXPECT_EQ(made.size(), 2) << made.join(" | ").toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

TEST_F(WindowCountsJourneyTest, TheAddCommandsNameAQuadrantOnlyWhenThereIsOne)
{
    defaults.setValue(MainWindowController::kAddedMyProject, true); // a store with no project at all
    makeStore({});
    MainWindowController& window = startActiveWindow();
    ASSERT_EQ(window.getSelectedProject(), nullptr);
    QTest::mouseClick(table(window, 1).viewport(), Qt::LeftButton);
    for (const auto& [entry, title] : {std::pair{"addItemMenu", "Add Item"}, {"addFileMenu", "Add Files"},
                                       {"addScreenshotMenu", "Add Screenshot"}})
        EXPECT_EQ(editMenuEntry(window, QString::fromLatin1(entry)), QString::fromLatin1(title));

    // Another device makes a project; the user picks it and clicks the second quadrant.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() > 0; }, 20s));
    // Its second quadrant has a title of its own, its first quadrant none.
    shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail,
                           {{"textFirstQuadrant", ""}, {"textSecondQuadrant", "Do Later"}});
    server.collaboration().owners.insert(kLaunch, {kEmail});
    ASSERT_GT(server.realtime().pushProject(kLaunch), 0);
    clickProject(QStringLiteral("Launch"));
    ASSERT_NE(window.getSelectedProject(), nullptr);
    QTest::mouseClick(table(window, 1).viewport(), Qt::LeftButton);
    EXPECT_EQ(editMenuEntry(window, QStringLiteral("addItemMenu")), QStringLiteral("Add Item to 'Do Later'"));
    // The project names no first quadrant: the command names none either.
    QTest::mouseClick(table(window, 0).viewport(), Qt::LeftButton);
    EXPECT_EQ(editMenuEntry(window, QStringLiteral("addItemMenu")), QStringLiteral("Add Item"));
}

TEST_F(WindowCountsJourneyTest, TheFooterCountsTheEstimatedHoursAnewWhenAnotherDeviceChangesThem)
{
    makeStore({{QStringLiteral("Plan the trip"), 90}});
    MainWindowController& window = startActiveWindow();
    clickProject(QStringLiteral("Launch"));
    QPushButton* footer = table(window, 0).messageButton();
    ASSERT_TRUE(testsupport::waitUntil([&] { return footer->text() == QLatin1String("1 item, 1.5 effort hours"); }))
        << footer->text().toStdString();

    // Another device estimates four hours; the change channel brings it.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() > 0; }, 20s));
    TODOItem* trip = static_cast<TODOItem*>(table(window, 0).itemsArrayController().objectAt(0));
    QJsonObject changed = *server.items().find(trip->serverID());
    changed.insert(QStringLiteral("estimatedEffort"), 240);
    changed.insert(QStringLiteral("version_id"), changed.value(QStringLiteral("version_id")).toInteger() + 1);
    server.items().seed(changed);
    ASSERT_GT(server.realtime().pushItem(trip->serverID()), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return footer->text() == QLatin1String("1 item, 4.0 effort hours"); }))
        << footer->text().toStdString();
}

} // namespace
