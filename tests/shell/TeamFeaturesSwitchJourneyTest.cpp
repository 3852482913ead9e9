// The account's team features (the server's collaboration switch) come with the account's settings
// after the window already shows an item or a project, as at a start whose last run had them off,
// and may go again while the program runs. In the test's process with the whole program's wiring,
// signed in to the fake sync server: the item panel's followers strip and conversation load for the
// item shown without another click, and go when the switch goes off; the project inspector's team
// rows and the Team button's badge for an invitation counted while the switch was off come and go
// with it too, and so does the overdue count under the project list, which is of the user's own
// items only with the team features. Item rows already on screen draw the owner's avatar as the
// switch turns, in the quadrants, the inbox, the master list and the attention and recent windows.
#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"

#include "collaboration/AttentionNeededWindowController.h"
#include "collaboration/QXNotificationManager.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/UserDefaults.h"
#include "platform/widgets/ArrayController.h"
#include "shell/RecentItemsViewController.h"
#include "shell/RecentItemsWindowController.h"
#include "sync/QXRestManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/ItemCustomCell.h"
#include "ui/lists/ItemMainTableCellView.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListTableView.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/MainWindowParts.h"
#include "ui/main/NavigationController.h"
#include "ui/main/PanelSegmentedControl.h"
#include "webapps/ItemChatViewController.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <cstdlib>
#include <vector>

namespace {

using namespace std::chrono_literals;

const QString kAnn = QStringLiteral("ann@example.com");
const QString kBob = QStringLiteral("bob@example.com");
constexpr qint64 kGarden = 3001;
constexpr qint64 kShed = 3002;

class TeamFeaturesSwitchJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // The server has the team features off until the journey switches them on, and the last
        // run left them off on this computer.
        server.restConfig().collaborationEnabled = false;
        defaults.setValue(QXRestManager::kCollaborationEnabledKey, false);

        server.setUser({{"email", kAnn}, {"full_name", "Ann Lee"}});
        server.setUser({{"email", kBob}, {"full_name", "Bob Smith"}});
        server.collaboration().collaborators.insert(kAnn, {kBob});
        shelltest::seedProject(server, kGarden, QStringLiteral("Garden"), kBob);
        server.collaboration().owners.insert(kGarden, {kBob, kAnn});
        roses = server.items()
                    .seed({{"name", "Water the roses"},
                           {"state", 0},
                           {"idd", 1},
                           {"quadrant", 0},
                           {"creator_username", kBob},
                           {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kGarden)}}})
                    .value(QStringLiteral("id"))
                    .toInteger();
        server.collaboration().followers.insert(roses, {kBob});
        keepSessionOn(server, kAnn);
        // Ann's store as her last sync left it, with the project and its item.
        saveStore(kAnn, [&](MyDocument& store) {
            TODOList* garden = shelltest::syncedProject(store, kGarden, QStringLiteral("Garden"), kBob);
            garden->setEdited_since(0);
            shelltest::syncedItem(store, garden, QStringLiteral("Water the roses"), 0, 1, roses, 1)->setCreatorUsername(kBob);
            // Nobody's, two days overdue, not sent yet.
            TODOItem* fence = store.newItemForProject(garden, QStringLiteral("Mend the fence"), 1, 2);
            fence->setDueDate(QDateTime::currentDateTime().addDays(-2));
            fence->setEdited_since(1);
        });
    }

    // The window online with Garden clicked in the project list.
    MainWindowController& startInGarden()
    {
        MainWindowController& window = startActiveWindow({1400, 900});
        waitForSyncOn();
        shelltest::clickProject(window, QStringLiteral("Garden"));
        EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == garden(); }));
        return window;
    }

    // The server's switch set, and the configuration the program reads every two minutes read now
    // (again while one is on its way) until the program has it.
    bool switchTeamFeatures(bool on)
    {
        server.restConfig().collaborationEnabled = on;
        QXRestManager& rest = QXRestManager::sharedInstance();
        return testsupport::waitUntil([&] {
            rest.loadRESTConfigFromServer();
            return rest.collaborationEnabled() == on;
        }, 20s);
    }

    TODOList* garden() { return TODOList::findWithID(kGarden, document().managedObjectContext()); }

    // Whether the window shows an avatar in `square` of `view`'s rows (viewport coordinates): a fair
    // part of the square's middle differs from the row's background just left of it. What the
    // window shows, as a person sees it: its last painting, not the rows painted anew for the test.
    static bool avatarShown(const QAbstractItemView& view, const QRectF& square)
    {
        QWidget* top = view.window();
        const QRect area = square.toAlignedRect().translated(view.viewport()->mapTo(top, QPoint()));
        constexpr int kBeside = 6;
        const QImage shown =
            top->screen()->grabWindow(top->winId(), area.x() - kBeside, area.y(), area.width() + kBeside, area.height()).toImage();
        const QColor background = shown.pixelColor(0, area.height() / 2);
        const QRect middle(kBeside + area.width() / 4, area.height() / 4, area.width() / 2, area.height() / 2);
        int differing = 0;
        for (int y = middle.top(); y <= middle.bottom(); ++y)
            for (int x = middle.left(); x <= middle.right(); ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                const int distance = std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green())
                                     + std::abs(pixel.blue() - background.blue());
                differing += distance > 60 ? 1 : 0;
            }
        return differing > middle.width() * middle.height() / 8;
    }

    fakeserver::FakeSyncServer server;
    qint64 roses = 0;
};

TEST_F(TeamFeaturesSwitchJourneyTest, TheShownItemsFollowersAndConversationComeAndGoWithTheTeamFeatures)
{
    MainWindowController& window = startInGarden();
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return quadrant->model()->rowCount() == 1; }));
    QTest::mouseClick(quadrant->viewport(), Qt::LeftButton, {},
                      quadrant->visualRect(quadrant->model()->index(0, QuadrantView::kNameAndDescriptionColumn)).center());
    TODOItem* item = TODOItem::findWithID(roses, document().managedObjectContext());
    ASSERT_NE(item, nullptr);
    // The panel has loaded the item once its visit is in the window's history.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.navigationController().currentObject() == item; }));

    auto* strip = window.findChild<QAbstractItemView*>(QStringLiteral("followersCollectionView"));
    auto* follow = window.findChild<QPushButton*>(QStringLiteral("followUnfollowButton"));
    auto* chat = window.itemPanel().widget()->findChild<ItemChatViewController*>();
    ASSERT_TRUE(strip && follow && chat);
    const QString followersPage = QStringLiteral("/api/v1/item/%1/followers/*").arg(roses);
    // Without the team features: nobody asked for, no conversation.
    EXPECT_EQ(strip->model()->rowCount(), 0);
    EXPECT_FALSE(follow->isEnabled());
    EXPECT_EQ(chat->representedObject(), nullptr);
    EXPECT_EQ(server.requestLog().count("GET", followersPage), 0);

    // They arrive: the shown item's followers and conversation load with no further click.
    ASSERT_TRUE(switchTeamFeatures(true));
    EXPECT_TRUE(testsupport::waitUntil([&] { return strip->model()->rowCount() == 1; }, 20s));
    EXPECT_GT(server.requestLog().count("GET", followersPage), 0);
    EXPECT_TRUE(follow->isEnabled());
    EXPECT_EQ(follow->text(), QStringLiteral("Follow"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return chat->representedObject() == item && chat->isConversationVisible(); }, 20s));

    // They go: the panel shows the item as it does for an account without them.
    ASSERT_TRUE(switchTeamFeatures(false));
    EXPECT_TRUE(testsupport::waitUntil([&] { return strip->model()->rowCount() == 0; }));
    EXPECT_FALSE(follow->isEnabled());
    EXPECT_EQ(chat->representedObject(), nullptr);
    EXPECT_FALSE(chat->isConversationVisible());
    EXPECT_EQ(window.getSelectedItem(), item) << "the item stays shown";
}

TEST_F(TeamFeaturesSwitchJourneyTest, TheInspectorsTeamRowsAndTheTeamBadgeComeAndGoWithTheTeamFeatures)
{
    // Bob has invited Ann to his shed.
    shelltest::seedProject(server, kShed, QStringLiteral("Shed"), kBob);
    server.sharingRequests().seed({{"project", fakeserver::FakeSyncServer::projectUri(kShed)},
                                   {"project_name", "Shed"},
                                   {"source_user", server.user(kBob).value(QStringLiteral("resource_uri"))},
                                   {"source_username", kBob},
                                   {"target_user", server.user(kAnn).value(QStringLiteral("resource_uri"))},
                                   {"target_username", kAnn},
                                   {"status", "init"},
                                   {"random_hash", "c0ffee"}});
    MainWindowController& window = startInGarden();
    auto* inspector = dynamic_cast<ProjectViewController*>(&window.projectInspector());
    ASSERT_NE(inspector, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inspector->project() == garden() && inspector->widget()->isVisible(); }));
    auto* teamLabel = inspector->widget()->findChild<QWidget*>(QStringLiteral("teamLabel"));
    auto* convert = inspector->widget()->findChild<QPushButton*>(QStringLiteral("convertToTeamProjectButton"));
    auto* panels = window.findChild<PanelSegmentedControl*>(QStringLiteral("panelSegmentedControl"));
    ASSERT_TRUE(teamLabel && convert && panels);
    QToolButton* team = panels->segment(2);
    auto* counts = window.findChild<QLabel*>(QStringLiteral("projectCounts"));
    ASSERT_NE(counts, nullptr);
    // The window's check, every minute, has counted the invitation while the team features were off.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        window.checkForSharingRequests();
        testsupport::spinEventLoop(200ms);
        return window.isShowingSharedAlert();
    }, 20s)) << server.requestLog().count("GET", QStringLiteral("/api/v1/sharing_request/*"));
    EXPECT_FALSE(teamLabel->isVisible());
    EXPECT_FALSE(convert->isVisible());
    EXPECT_FALSE(team->isVisible());
    // Without the team features every overdue item counts; with them only Ann's own.
    ASSERT_TRUE(testsupport::waitUntil([&] { return counts->text().endsWith(QLatin1String(", 1 overdue")); }))
        << counts->text().toStdString();

    const auto teamShown = [&](bool on) {
        SCOPED_TRACE(on ? "on" : "off");
        EXPECT_EQ(teamLabel->isVisible(), on);
        EXPECT_EQ(convert->isVisible(), on);
        EXPECT_EQ(team->isVisible(), on);
        EXPECT_EQ(!team->icon().isNull(), on) << "the invitation's badge";
        EXPECT_EQ(counts->text().contains(QLatin1String("overdue")), !on) << counts->text().toStdString();
    };
    ASSERT_TRUE(switchTeamFeatures(true));
    teamShown(true);
    ASSERT_TRUE(switchTeamFeatures(false));
    teamShown(false);
    ASSERT_TRUE(switchTeamFeatures(true));
    teamShown(true);
    // The Team button, badge and all, opens the team's feed.
    QTest::mouseClick(team, Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.isShowingFeed(); }));
}

// A row of an item list on screen, and where its avatar goes while the team features are on.
struct ItemRowOnScreen
{
    const char* list;
    QAbstractItemView* view;
    QRectF avatar;
};

TEST_F(TeamFeaturesSwitchJourneyTest, ItemRowsOnScreenDrawTheOwnersAvatarAsTheTeamFeaturesComeAndGo)
{
    // A thought written down in the inbox during the last run, not sent yet.
    saveStore(kAnn, [](MyDocument& store) { store.newItemForProject(nullptr, QStringLiteral("Call the plumber")); });
    // Each row shows the avatar, or none, as the window painted it after the switch: nothing but
    // the switch happens in between.
    const auto avatarsShown = [&](const std::vector<ItemRowOnScreen>& rows, bool shown) {
        SCOPED_TRACE(shown ? "on" : "off");
        for (const ItemRowOnScreen& row : rows)
            EXPECT_TRUE(testsupport::waitUntil([&] { return avatarShown(*row.view, row.avatar) == shown; }, 10s))
                << row.list;
    };

    MainWindowController& window = startInGarden();
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return quadrant->model()->rowCount() == 1; }));
    const auto quadrantRow = [&] {
        return quadrant->visualRect(quadrant->model()->index(0, QuadrantView::kNameAndDescriptionColumn));
    };
    TODOItem* item = TODOItem::findWithID(roses, document().managedObjectContext());
    ASSERT_NE(item, nullptr);

    // The item visited (the recent items keep it) and marked for attention from the panel.
    QTest::mouseClick(quadrant->viewport(), Qt::LeftButton, {}, quadrantRow().center());
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.navigationController().currentObject() == item; }));
    auto* attentionButton = window.itemPanel().widget()->findChild<QToolButton*>(QStringLiteral("attentionButton"));
    ASSERT_NE(attentionButton, nullptr);
    QTest::mouseClick(attentionButton, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QXNotificationManager::sharedInstance().isAttentionNeeded(item); }));
    shelltest::chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showAttentionNeededAction"));
    AttentionNeededWindowController& attention = AttentionNeededWindowController::sharedInstance();
    ASSERT_TRUE(testsupport::waitUntil([&] { return attention.window()->isVisible(); }));
    QListView* attentionRows = attention.ctrl().table();
    shelltest::chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showRecentItemsAction"));
    RecentItemsWindowController& recent = RecentItemsWindowController::sharedInstance();
    ASSERT_TRUE(testsupport::waitUntil([&] { return recent.isVisible(); }));
    QTableView* recentRows = recent.ctrl()->table();
    ASSERT_EQ(recentRows->model()->index(0, 0).data().toString(), item->name());
    ASSERT_EQ(attentionRows->model()->rowCount(), 1);

    ASSERT_TRUE(switchTeamFeatures(true));
    // Where the avatars go, as the rows lay themselves out with the team features.
    ItemCustomCell::Sources windowRows;
    windowRows.defaults = &defaults;
    const ItemCustomCell attentionCell(windowRows);
    auto* recentCell = qobject_cast<ItemCustomCell*>(recentRows->itemDelegate());
    ASSERT_NE(recentCell, nullptr);
    const ItemCustomCell& quadrantCell = quadrant->itemCell();
    const QRect attentionRow = attentionRows->visualRect(attentionRows->model()->index(0, 0));
    const QRect recentRow = recentRows->visualRect(recentRows->model()->index(0, 0));
    const std::vector<ItemRowOnScreen> rows{
        {"quadrant", quadrant, quadrantCell.layout(quadrantRow(), quadrantCell.contentForItem(*item)).avatar},
        {"attention needed", attentionRows, attentionCell.layout(attentionRow, {}).avatar},
        {"recent items", recentRows, recentCell->layout(recentRow, recentCell->contentForItem(*item)).avatar},
    };
    for (const ItemRowOnScreen& row : rows)
        ASSERT_FALSE(row.avatar.isEmpty()) << row.list;
    avatarsShown(rows, true);
    ASSERT_TRUE(switchTeamFeatures(false));
    avatarsShown(rows, false);

    // The inbox's row.
    shelltest::clickView(window, MainWindowController::InboxView);
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    InboxTableView* inboxRows = inbox->tableView();
    ASSERT_TRUE(testsupport::waitUntil([&] { return inboxRows->isVisible() && inbox->arrayController().count() == 1; }));
    constexpr int kInboxTitles = InboxViewController::kNameAndDescriptionColumn;
    auto* inboxCell = qobject_cast<ItemCustomCell*>(inboxRows->itemDelegateForColumn(kInboxTitles));
    ASSERT_NE(inboxCell, nullptr);
    auto* thought = static_cast<TODOItem*>(inbox->arrayController().objectAt(0));
    ASSERT_TRUE(switchTeamFeatures(true));
    const QRect inboxRow = inboxRows->visualRect(inboxRows->model()->index(0, kInboxTitles));
    const std::vector<ItemRowOnScreen> inboxRowOnScreen{
        {"inbox", inboxRows, inboxCell->layout(inboxRow, inboxCell->contentForItem(*thought)).avatar}};
    avatarsShown(inboxRowOnScreen, true);
    ASSERT_TRUE(switchTeamFeatures(false));
    avatarsShown(inboxRowOnScreen, false);

    // The master list's row draws the avatar with the team features even while the user hides
    // avatars in items; without them only an assignee's picture that has arrived would show.
    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("hideAvatarsAction"));
    ASSERT_TRUE(defaults.boolValue(MainWindowController::kHidingAvatarsInItems));
    shelltest::clickView(window, MainWindowController::MasterListView);
    auto* masterList = qobject_cast<MasterListViewController*>(window.centreView(CentreSlot::MasterList));
    ASSERT_NE(masterList, nullptr);
    MasterListTableView* masterRows = masterList->table();
    const auto itemRow = [&] { return int(masterList->dataSource().arrangedObjects().indexOf(item)); };
    ASSERT_TRUE(testsupport::waitUntil([&] { return masterRows->isVisible() && itemRow() >= 0; }));
    auto* masterCell = qobject_cast<ItemMainTableCellView*>(masterRows->itemDelegate());
    ASSERT_NE(masterCell, nullptr);
    ASSERT_TRUE(switchTeamFeatures(true));
    const QRect masterRow = masterRows->visualRect(masterRows->model()->index(itemRow(), 0));
    const std::vector<ItemRowOnScreen> masterRowOnScreen{{"master list", masterRows, masterCell->layout(masterRow, *item).avatar}};
    ASSERT_FALSE(masterRowOnScreen.front().avatar.isEmpty());
    avatarsShown(masterRowOnScreen, true);
    ASSERT_TRUE(switchTeamFeatures(false));
    avatarsShown(masterRowOnScreen, false);
}

} // namespace
