// Bob shares his project with Ann and comments on the item he gave her, and Ann's program takes
// it from there: the pending-requests panel, the project coming in, the comment's desktop
// notification and its click, the attention-needed window until she has read it, and the people
// menu with both their pictures. The main window itself is a stand-in here: it does what this
// layer asks of it.
#include "NotificationFixture.h"
#include "tests/support/PngBytes.h"
#include "tests/support/TestSupport.h"

#include "collaboration/AttentionNeededWindowController.h"
#include "collaboration/ContextMenuHelper.h"
#include "collaboration/PendingSharingRequestsViewController.h"
#include "sync/ItemUpdaterLoop.h"

#include <QDir>
#include <QJsonArray>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {

void keep(const QPixmap& picture, const QString& name)
{
    QDir().mkpath(testsupport::artifactsDirectory());
    EXPECT_TRUE(picture.save(testsupport::artifactsDirectory() + QStringLiteral("/") + name)) << name.toStdString();
}

// The main window as this layer reaches it: it records what it is asked to select, opens the
// attention-needed window, and accepts invitations through its pending-requests panel.
class MainWindowStandIn : public RecordingMainWindow
{
public:
    void showAttentionNeeded() override
    {
        RecordingMainWindow::showAttentionNeeded();
        attention->show();
    }
    void acceptSharingRequestWithIdentifier(qint64 identifier) override
    {
        RecordingMainWindow::acceptSharingRequestWithIdentifier(identifier);
        panel->acceptRequestWithIdentifier(identifier);
    }

    AttentionNeededWindowController* attention = nullptr;
    PendingSharingRequestsViewController* panel = nullptr;
};

class PeopleMenuTarget : public ContextMenuHelperFollowersDelegate
{
public:
    void contextMenuHelpInviteUser(QAction*) override {}
    void contextMenuHelpInviteAllTeam(QAction*) override {}
    void contextMenuHelpUninviteUser(QAction*) override {}
};

class CollaborationJourneyTest : public NotificationFixture
{
protected:
    void SetUp() override
    {
        NotificationFixture::SetUp();
        server.setUser({{"email", kMe}, {"full_name", "Ann Lee"}});
        bool reloaded = false;
        account->reloadMe([&](const User&) { reloaded = true; }, {});
        ASSERT_TRUE(testsupport::waitUntil([&] { return reloaded; }));
        server.collaboration().collaborators.insert(kMe, {kBob});
        server.collaboration().teammates.insert(kMe, {kBob});
        server.collaboration().avatars.insert(kMe, testsupport::pngOf(Qt::green));
        server.collaboration().avatars.insert(kBob, testsupport::pngOf(Qt::red));
        User::setAvatarIconSource([this](const QString& email, bool small) { return avatars->avatarIcon(email, small); });

        // Signed in with a session the program registered, so merges from the server apply.
        rest->saveCurrentCookie();
        makeManager();
        manager->setMainWindow(&mainWindowStandIn);
        rest->setNotificationSink(manager.get());
        attention = std::make_unique<AttentionNeededWindowController>(*manager, time.timing());
        attention->ctrl().setMainWindow(&mainWindowStandIn);
        panel = std::make_unique<PendingSharingRequestsViewController>(*collaboration, *rest);
        panel->setNotificationManager(manager.get());
        panel->setMainWindow(&mainWindowStandIn);
        mainWindowStandIn.attention = attention.get();
        mainWindowStandIn.panel = panel.get();
    }

    void TearDown() override
    {
        rest->setNotificationSink(nullptr);
        panel.reset();
        attention.reset();
        User::setAvatarIconSource({});
        NotificationFixture::TearDown();
    }

    // Bob's own client (it needs no store for this), signed in on the same server.
    void bobSharesGardenWithAnn()
    {
        QXRestManager bobsClient(time);
        AccountManager bobsAccount(&bobsClient);
        bobsClient.setAccountManager(&bobsAccount);
        bobsClient.configureWithDataModel(nullptr);
        bobsClient.setSessionCookie(server.createSession(kBob));
        bobsClient.serverClock().replyReceived(server.clock().now());
        bobsClient.setIsOnline(true);
        CollaborationManager bobsCollaboration(bobsClient, bobsAccount, time.timing());
        SharingRequest invitation;
        invitation.targetUsername = kMe;
        invitation.projectURI = fakeserver::FakeSyncServer::projectUri(2002);
        invitation.status = SharingRequest::kStatusInit;
        bool posted = false;
        bobsCollaboration.postSharingRequest(invitation, [&](const SharingRequest&) { posted = true; }, {});
        ASSERT_TRUE(testsupport::waitUntil([&] { return posted; }));
    }

    QStringList listedInWindow() const
    {
        QStringList names;
        QAbstractItemModel* rows = attention->ctrl().table()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            names.append(rows->index(row, 0).data().toString());
        return names;
    }

    MainWindowStandIn mainWindowStandIn;
    std::unique_ptr<AttentionNeededWindowController> attention;
    std::unique_ptr<PendingSharingRequestsViewController> panel;
};

TEST_F(CollaborationJourneyTest, ASharedProjectComesInAndBobsCommentIsToldUntilAnnHasReadIt)
{
    // Bob's project, with an item he gave Ann and had talked about before.
    server.projects().seed({{"idd", 2002}, {"name", "Garden"}, {"creator_username", kBob}});
    server.collaboration().owners.insert(2002, {kBob});
    const qint64 roses = server.items()
                             .seed({{"name", "Water the roses"},
                                    {"state", 0},
                                    {"idd", 1},
                                    {"owner_username", kMe},
                                    {"creator_username", kBob},
                                    {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(2002)}}})
                             .value(QStringLiteral("id"))
                             .toInteger();
    server.addComment(kBob, roses, QStringLiteral("Roses need water daily"));
    bobSharesGardenWithAnn();

    // The main window's check for invitations fills the panel and offers the invitation.
    panel->reloadAll(true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->isReloading(); }));
    ASSERT_EQ(panel->requests().size(), 1);
    EXPECT_EQ(panel->table()->model()->index(0, SharingRequestTableModel::ProjectColumn).data().toString(),
              QStringLiteral("Garden"));
    EXPECT_TRUE(delivered(QStringLiteral("Invited to project: Garden")).has_value()) << titles().join(" | ").toStdString();
    panel->show();
    keep(panel->grab(), QStringLiteral("pending-sharing-requests.png"));

    // Ann picks the invitation and accepts it.
    QSignalSpy dismissed(panel.get(), &PendingSharingRequestsViewController::dismissRequested);
    QTest::mouseClick(panel->table()->viewport(), Qt::LeftButton, {},
                      panel->table()->visualRect(panel->table()->model()->index(0, 0)).center());
    QTest::mouseClick(panel->findChild<QPushButton*>(QStringLiteral("pendingSharingRequestsAcceptButton")), Qt::LeftButton);
    EXPECT_EQ(dismissed.size(), 1);
    panel->hide();
    ASSERT_TRUE(testsupport::waitUntil([&] { return mainWindowStandIn.calls.contains(QStringLiteral("project 2002")); }));
    TODOList* garden = TODOList::findWithID(2002, context);
    ASSERT_NE(garden, nullptr);
    TODOItem* item = TODOItem::findWithID(roses, context);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->list(), garden);
    EXPECT_TRUE(server.collaboration().owners.value(2002).contains(kMe));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel->isReloading() && panel->requests().isEmpty(); }));
    EXPECT_FALSE(delivered(QStringLiteral("Invited to project: Garden")).has_value());
    ASSERT_TRUE(context->save()) << "as the document saves by itself";

    // Bob comments; the change channel brings the item.
    server.clock().setNow(kServerStart + 100);
    server.addComment(kBob, roses, QStringLiteral("<b>Please</b> water them before noon"));
    rest->itemLoop()->processItemDictionaryFromWebSocket(*server.items().find(roses));
    const QString commentTitle = QStringLiteral("Bob Smith: 'Please water them before noon'");
    ASSERT_TRUE(testsupport::waitUntil([&] { return delivered(commentTitle).has_value(); })) << titles().join(" | ").toStdString();
    testsupport::spinEventLoop(std::chrono::milliseconds(100));
    EXPECT_EQ(titles().count(commentTitle), 1);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return service->shown().size() == center->deliveredNotifications().size()
            && std::any_of(service->shown().cbegin(), service->shown().cend(),
                           [](const auto& shown) { return shown.summary.startsWith(QStringLiteral("Bob Smith:")); });
    }));
    EXPECT_TRUE(manager->isAttentionNeeded(item));

    // The attention-needed window lists it.
    mainWindowStandIn.showAttentionNeeded();
    ASSERT_TRUE(attention->window()->isVisible());
    EXPECT_EQ(listedInWindow(), QStringList{QStringLiteral("Water the roses")});
    keep(attention->window()->grab(), QStringLiteral("attention-needed-window.png"));

    // A click on the notification reaches the main window with the item, and withdraws it.
    uint commentOnService = 0;
    for (const auto& shown : service->shown())
        if (shown.summary.startsWith(QStringLiteral("Bob Smith:")))
            commentOnService = shown.id;
    service->invokeAction(commentOnService, QStringLiteral("default"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return mainWindowStandIn.calls.contains(QStringLiteral("item %1").arg(roses)); }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !delivered(commentTitle).has_value(); }));

    // Until Ann has read it (here on another device) it stays listed.
    time.advanceSeconds(QXNotificationManager::kConsistencySeconds);
    EXPECT_EQ(listedInWindow(), QStringList{QStringLiteral("Water the roses")});
    server.comments().seed({{"author", double(myID())},
                            {"is_read", true},
                            {"item", server.items().uriFor(roses)},
                            {"timestamp", kServerStart + 200}});
    time.advanceSeconds(QXNotificationManager::kConsistencySeconds);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !manager->isAttentionNeeded(item); }));
    EXPECT_TRUE(listedInWindow().isEmpty());

    // The people menu of the item shows Ann and Bob with their pictures once they have arrived.
    bool loaded = false;
    collaboration->getCollaborators([&](const QList<User>&) { loaded = true; }, {}, true);
    collaboration->getOwnersForProject(garden, {}, {}, {}, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return loaded && !collaboration->getCachedOwnersForProject(garden).isEmpty(); }));
    const ContextMenuHelper people(*collaboration, *account);
    PeopleMenuTarget target;
    QMenu invite;
    people.buildMenuForInvitingItem(&invite, item, &target);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !avatars->isDownloading(kMe) && !avatars->isDownloading(kBob); }));
    people.buildMenuForInvitingItem(&invite, item, &target);
    QHash<QString, QColor> pictures;
    for (QAction* entry : invite.actions())
        if (entry->data().isValid())
            pictures.insert(entry->data().toString(), entry->icon().pixmap(40, 40).toImage().pixelColor(20, 20));
    EXPECT_EQ(pictures.value(kMe), QColor(Qt::green));
    EXPECT_EQ(pictures.value(kBob), QColor(Qt::red));
    invite.popup(QPoint(10, 10));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&invite));
    keep(invite.grab(), QStringLiteral("user-menu.png"));
    invite.close();
}

} // namespace
