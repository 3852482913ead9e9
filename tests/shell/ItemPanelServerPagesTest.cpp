// The item panel's links to the sync server, in the test's process with the whole program's wiring
// and signed in to the fake sync server: the item's change history and the collaborators page open
// in the account-page browser, and the owner menu's invitation reaches the server as a sharing
// request for the item's project.
#include "tests/shell/OpenedLinks.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/ui_signin/MemoryKeychain.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "shell/MainWindowWiring.h"
#include "shell/WebBrowserWindowController.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "ui/item/ItemOwnerController.h"
#include "ui/item/ItemViewController.h"
#include "ui/main/MainWindowController.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
const QString kGuest = QStringLiteral("guest@example.com");
constexpr qint64 kLaunch = 2001;

class ItemPanelServerPagesTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.setUser(QJsonObject{{"email", kEmail}, {"full_name", "Tess Ter"}});
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
        server.collaboration().owners.insert(kLaunch, {kEmail});
        keepSessionOn(server, kEmail);

        saveStore(kEmail, [&](MyDocument& store) {
            TODOList* launch = shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail);
            store.newItemForProject(launch, QStringLiteral("Trip"), 0, 100)->setEdited_since(1);
        });
    }

    void TearDown() override
    {
        if (WebBrowserWindowController* shown = browser())
            shown->closeSheet();
        WindowProgram::TearDown();
    }

    MainWindowController& startProgram()
    {
        MainWindowController& window = startActiveWindow();
        waitForSyncOn();
        return window;
    }

    // The project's one item, selected and shown in the panel.
    TODOItem* selectTheItem(MainWindowController& window)
    {
        TODOList* launch = TODOList::findWithID(kLaunch, document().managedObjectContext());
        EXPECT_NE(launch, nullptr);
        window.selectProject(launch);
        const QList<TODOItem*> items = window.getAllTODOItemsForTODOList(launch);
        EXPECT_EQ(items.size(), 1);
        TODOItem* item = items.value(0);
        window.selectItem(item);
        EXPECT_EQ(panelOf(window).getItem(), item);
        return item;
    }

    static ItemViewController& panelOf(MainWindowController& window)
    {
        auto* panel = dynamic_cast<ItemViewController*>(&window.itemPanel());
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    // The account-page browser above the window, once a page has made it.
    WebBrowserWindowController* browser() const
    {
        return wiring && wiring->window() ? wiring->window()->findChild<WebBrowserWindowController*>() : nullptr;
    }

    QString browserPath() const
    {
        WebBrowserWindowController* shown = browser();
        return shown ? shown->webView()->url().path() : QString();
    }

    fakeserver::FakeSyncServer server;
};

TEST_F(ItemPanelServerPagesTest, TheHistoryOfAnUnsyncedItemIsRefusedAndOfASyncedOneOpensItsChangesPage)
{
    MainWindowController& window = startProgram();
    TODOItem* item = selectTheItem(window);
    ASSERT_NE(item, nullptr);
    // A new item is on this computer only until the next sync answers.
    TODOItem* fresh = document().newItemForProject(item->list(), QStringLiteral("Fresh"), 0);
    window.selectItem(fresh);
    ASSERT_EQ(panelOf(window).getItem(), fresh);
    ASSERT_LE(fresh->serverID(), 0);
    panelOf(window).showItemHistory();
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Unsynced item")));
    EXPECT_EQ(browser(), nullptr);

    // The Item menu's command asks the panel for the same page.
    window.selectItem(item);
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->serverID() > 0; }, 20s));
    shelltest::chooseFromMenuBar(window, QStringLiteral("itemMenu"), QStringLiteral("showItemHistoryAction"));
    ASSERT_NE(browser(), nullptr);
    EXPECT_TRUE(browser()->isVisible());
    const QString expected = QStringLiteral("/chat/item_diff/%1").arg(item->serverID());
    EXPECT_TRUE(testsupport::waitUntil([&] { return browserPath() == expected; }, 20s)) << browserPath().toStdString();
    // The history is a wide page: the browser makes room for it.
    EXPECT_GE(browser()->width(), 800);
    EXPECT_GE(browser()->height(), 600);

    // Open in Browser hands the page to the desktop's browser and puts the window away.
    shelltest::OpenedLinks desktop;
    auto* external = browser()->findChild<QPushButton*>(QStringLiteral("openInBrowserButton"));
    ASSERT_NE(external, nullptr);
    QTest::mouseClick(external, Qt::LeftButton);
    ASSERT_EQ(desktop.links.size(), 1);
    EXPECT_EQ(QUrl(desktop.links.first()).path(), expected);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !browser()->isVisible(); }));
}

// With nobody to offer, the owner button's menu offers to add collaborators: the choice opens
// the account's collaborators page.
TEST_F(ItemPanelServerPagesTest, TheOwnerMenusCollaboratorsChoiceOpensTheCollaboratorsPage)
{
    MainWindowController& window = startProgram();
    selectTheItem(window);
    auto* owner = panelOf(window).widget()->findChild<QToolButton*>(QStringLiteral("avatarImageView"));
    ASSERT_NE(owner, nullptr);
    shelltest::chooseFromButtonMenu(owner, QStringLiteral("Add collaborators to your account..."));
    ASSERT_NE(browser(), nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return browserPath() == QLatin1String("/manage/edit_collaborators/"); }));
}

TEST_F(ItemPanelServerPagesTest, InvitingTheOwnerToTheProjectSendsASharingRequestAndARefusalIsTold)
{
    MainWindowController& window = startProgram();
    TODOItem* item = selectTheItem(window);
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return item->serverID() > 0; }, 20s));

    // An owner that is no e-mail address is refused before anything is sent.
    item->setOwnerUsername(QStringLiteral("not an address"));
    panelOf(window).ownerController()->addItemOwnerToProject();
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Invalid account")));
    EXPECT_EQ(server.sharingRequests().size(), 0);

    // A server that refuses the request is told to the user, who can ask again.
    item->setOwnerUsername(kGuest);
    server.failures().failNext("POST", QStringLiteral("sharing_request/"), 500);
    panelOf(window).ownerController()->addItemOwnerToProject();
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.messages().contains(QStringLiteral("Error inviting %1").arg(kGuest)); }, 10s));
    EXPECT_EQ(alerts.shown.last().style, Alert::Style::Warning);
    EXPECT_EQ(alerts.shown.last().informativeText,
              QStringLiteral("Please make sure you are online and try again. If the problem persists, please contact %1.")
                  .arg(window.services().supportEmail));
    EXPECT_EQ(server.sharingRequests().size(), 0);

    panelOf(window).ownerController()->addItemOwnerToProject();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.sharingRequests().size() == 1; }, 10s));
    const QJsonObject request = server.sharingRequests().objects().first();
    EXPECT_EQ(request.value(QStringLiteral("target_username")).toString(), kGuest);
    EXPECT_TRUE(request.value(QStringLiteral("project")).toString().contains(QString::number(kLaunch)));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return alerts.messages().contains(QStringLiteral("Successfully invited %1").arg(kGuest)); }));
}

} // namespace
