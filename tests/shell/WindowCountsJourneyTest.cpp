// What the window tells and records about the user's work, in the test's process with the whole
// program's wiring, signed in to the fake sync server: an item made is recorded once and an item
// looked at is visited once; the add commands name the quadrant they add to, or none; a quadrant's
// footer counts the effort the user picked; the activity feed stays still while its pane is
// collapsed and catches up when it opens again.
#include "tests/shell/WindowProgram.h"
#include "tests/support/RecordedEvents.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"
#include "sync/AccountManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "ui/item/EffortViewController.h"
#include "ui/item/ItemAttributeButtons.h"
#include "ui/item/ItemViewController.h"
#include "ui/item/PopoverSlider.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/NavigationController.h"
#include "ui/main/ProgressCircleLineButton.h"
#include "ui/main/ProjectListView.h"
#include "webapps/EmbeddedPageView.h"
#include "webapps/FeedViewController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;

class WindowCountsJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true;
        // The feed page asks the server for comments with the session alone.
        server.setRequireClientHeaders(false);
        server.setUser({{"email", kEmail}, {"full_name", "Tess Ter"}});
        keepSessionOn(server, kEmail);
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
    }

    // A store signed in as the tester, with the project and its items when `items` names some.
    void makeStore(const QStringList& items)
    {
        MyDocument store(storePath());
        ASSERT_TRUE(store.isOpen());
        AccountManager account;
        account.setMoc(store.managedObjectContext());
        account.setUserWithEmail(kEmail);
        if (!items.isEmpty()) {
            server.projects().seed({{"idd", kLaunch}, {"name", "Launch"}, {"state", 0}, {"creator_username", kEmail}});
            TODOList* launch = store.newProject();
            launch->setName(QStringLiteral("Launch"));
            launch->setId_(kLaunch);
            launch->setState(0);
            launch->setCreatorUsername(kEmail);
            int index = 1000;
            for (const QString& name : items)
                store.newItemForProject(launch, name, 0, index -= 10);
        }
        ASSERT_TRUE(store.saveContext());
        account.setMoc(nullptr);
    }

    MainWindowController& startShown()
    {
        MainWindowController& window = startProgram();
        window.resize(1400, 900);
        if (!window.isShowingDetail())
            window.toggleShowDetail();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    static QuadrantView& table(MainWindowController& window, int quadrant)
    {
        return *window.findChild<QuadrantView*>(QStringLiteral("quadrantTable%1").arg(quadrant));
    }
    static void clickRow(MainWindowController& window, int quadrant, int row)
    {
        QuadrantView& view = table(window, quadrant);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          view.visualRect(view.model()->index(row, QuadrantView::kNameAndDescriptionColumn)).center());
    }
    QStringList historyNames(MainWindowController& window)
    {
        QStringList names;
        for (const QUrl& uri : window.navigationController().entries())
            if (ManagedObject* object = document().managedObjectContext()->objectWithURI(uri))
                names << object->value(QStringLiteral("name")).toString();
        return names;
    }
    QString addItemTitle(MainWindowController& window)
    {
        QAction* add = window.findChild<QAction*>(QStringLiteral("addItemMenu"));
        Q_EMIT window.findChild<QMenu*>(QStringLiteral("editMenu"))->aboutToShow();
        return add->text();
    }

    fakeserver::FakeSyncServer server;
};

TEST_F(WindowCountsJourneyTest, AnItemMadeIsRecordedOnceAndOnlyTheItemTheUserStopsAtIsVisited)
{
    makeStore({QStringLiteral("Book"), QStringLiteral("Call"), QStringLiteral("Drive"), QStringLiteral("Eat")});
    MainWindowController& window = startShown();
    RecordedEvents events(home.file(QStringLiteral("events.log")));
    window.selectProject(TODOList::findWithID(kLaunch, document().managedObjectContext()));

    // Down twice at once from the first row: the item passed over is not visited, the one the user
    // stops at is, once the panel has shown it.
    clickRow(window, 0, 0);
    testsupport::spinEventLoop(300ms);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    testsupport::spinEventLoop(300ms);
    EXPECT_EQ(window.getSelectedItem()->name(), QStringLiteral("Drive"));
    const QStringList history = historyNames(window);
    EXPECT_TRUE(history.contains(QStringLiteral("Drive"))) << history.join(", ").toStdString();
    EXPECT_FALSE(history.contains(QStringLiteral("Call"))) << history.join(", ").toStdString();
    EXPECT_EQ(history.count(QStringLiteral("Book")), 1);

    // The window's Add Item (Control+N) in the inbox: one "Create item".
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                      choices->visualRect(choices->model()->index(MainWindowController::InboxView, 0)).center());
    ASSERT_TRUE(window.isShowingInbox());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    ASSERT_NE(inbox->addingItem(), nullptr) << "a new item is being typed";
    EXPECT_EQ(events.described().filter(QStringLiteral("Create item")),
              QStringList{QStringLiteral("Create item Mode=Button Origin=Inbox")});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
}

TEST_F(WindowCountsJourneyTest, TheAddCommandsNameAQuadrantOnlyWhenThereIsOne)
{
    defaults.setValue(MainWindowController::kAddedMyProject, true); // a store with no project at all
    makeStore({});
    MainWindowController& window = startShown();
    ASSERT_EQ(window.getSelectedProject(), nullptr);
    QTest::mouseClick(table(window, 1).viewport(), Qt::LeftButton);
    EXPECT_EQ(addItemTitle(window), QStringLiteral("Add Item"));
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("addFileMenu"))->text(), QStringLiteral("Add Files"));

    TODOList* project = window.projectList().addNewProject(QStringLiteral("Launch"));
    window.selectProject(project);
    QTest::mouseClick(table(window, 1).viewport(), Qt::LeftButton);
    EXPECT_EQ(addItemTitle(window), QStringLiteral("Add Item to 'Do Later'"));
}

TEST_F(WindowCountsJourneyTest, TheFooterCountsTheEffortPickedAndOneItemIsSingular)
{
    makeStore({QStringLiteral("Plan the trip")});
    MainWindowController& window = startShown();
    window.selectProject(TODOList::findWithID(kLaunch, document().managedObjectContext()));
    QPushButton* footer = table(window, 0).messageButton();
    ASSERT_TRUE(testsupport::waitUntil([&] { return footer->text() == QLatin1String("1 item, 0.0 effort hours"); }))
        << footer->text().toStdString();

    // "One day" picked in the panel's effort popover: a working day of 8 hours.
    clickRow(window, 0, 0);
    auto* panel = dynamic_cast<ItemViewController*>(&window.itemPanel());
    ASSERT_NE(panel, nullptr);
    ItemAttributeButtons* buttons = panel->attributesView();
    QTest::mouseClick(buttons->effortButton(), Qt::LeftButton);
    PopoverSlider* slider = buttons->effortViewController()->slider();
    QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                      QPoint(int(2 + 4.0 / 9.0 * (slider->width() - 4)), slider->height() / 2));
    ASSERT_EQ(window.getSelectedItem()->effort(), 4);
    EXPECT_TRUE(testsupport::waitUntil([&] { return footer->text() == QLatin1String("1 item, 8.0 effort hours"); }))
        << footer->text().toStdString();
}

TEST_F(WindowCountsJourneyTest, TheFeedStaysStillWhileItsPaneIsCollapsedAndCatchesUpWhenItOpens)
{
    makeStore({QStringLiteral("Plan the trip")});
    MainWindowController& window = startShown();
    ASSERT_TRUE(testsupport::waitUntil(
        [] { return QXRestManager::sharedInstance().isOn() && QXRestManager::sharedInstance().collaborationEnabled(); }, 20s));
    const auto commentLists = [&] { return server.requestLog().count("GET", QStringLiteral("comment/")); };

    // Control+Alt+3 opens the feed pane; the page asks for the comments.
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(window.isShowingFeed());
    auto* feed = window.findChild<FeedViewController*>();
    ASSERT_NE(feed, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return commentLists() > 0 && !feed->needsToRefresh(); }, 30s));

    // Collapsed again, a merge marks the feed but the refresh tick sends nothing.
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_FALSE(window.isShowingFeed());
    const int listedBefore = commentLists();
    const qint64 trip = server.items()
                            .seed({{"name", "Buy tickets"},
                                   {"state", 0},
                                   {"quadrant", 0},
                                   {"creator_username", kEmail},
                                   {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kLaunch)}}})
                            .value(QStringLiteral("id"))
                            .toInteger();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().pushItem(trip) > 0; }, 20s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return feed->needsToRefresh(); }));
    testsupport::spinEventLoop(std::chrono::seconds(FeedViewController::kRefreshSeconds + 1));
    EXPECT_TRUE(feed->needsToRefresh()) << "nothing refreshed behind the collapsed pane";
    EXPECT_EQ(commentLists(), listedBefore);

    // Opened again, the next tick catches up.
    QTest::keyClick(&window, Qt::Key_3, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(window.isShowingFeed());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !feed->needsToRefresh() && commentLists() > listedBefore; },
                                       std::chrono::seconds(FeedViewController::kRefreshSeconds * 3)));
}

} // namespace
