// The account's team features (the server's collaboration switch) come with the account's settings
// after the window already shows an item or a project, as at a start whose last run had them off,
// and may go again while the program runs. In the test's process with the whole program's wiring,
// signed in to the fake sync server: the item panel's followers strip and conversation load for the
// item shown without another click, and go when the switch goes off; the project inspector's team
// rows and the Team button's badge for an invitation counted while the switch was off come and go
// with it too, and so does the overdue count under the project list, which is of the user's own
// items only with the team features.
#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/WindowProgram.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/UserDefaults.h"
#include "sync/QXRestManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ItemPanel.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/NavigationController.h"
#include "ui/main/PanelSegmentedControl.h"
#include "webapps/ItemChatViewController.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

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
        storedSwitch = UserDefaults::standardUserDefaults().value(QXRestManager::kCollaborationEnabledKey);
        UserDefaults::standardUserDefaults().setValue(QXRestManager::kCollaborationEnabledKey, false);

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
            TODOItem* item = store.newItemForProject(garden, QStringLiteral("Water the roses"), 0, 1);
            item->setServerID(roses);
            item->setId_(1);
            item->setCreatorUsername(kBob);
            item->setEdited_since(0);
            // Nobody's, two days overdue, not sent yet.
            TODOItem* fence = store.newItemForProject(garden, QStringLiteral("Mend the fence"), 1, 2);
            fence->setDueDate(QDateTime::currentDateTime().addDays(-2));
            fence->setEdited_since(1);
        });
    }
    void TearDown() override
    {
        WindowProgram::TearDown();
        UserDefaults& stored = UserDefaults::standardUserDefaults();
        if (storedSwitch.isValid())
            stored.setValue(QXRestManager::kCollaborationEnabledKey, storedSwitch);
        else
            stored.removeValue(QXRestManager::kCollaborationEnabledKey);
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

    fakeserver::FakeSyncServer server;
    QVariant storedSwitch;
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

} // namespace
