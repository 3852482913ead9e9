// Working together as a user meets it, in the test's process with the whole program's wiring,
// signed in to the fake sync server as Ann, with a desktop notification service of the test's own:
// Bob has shared his project with Ann and comments on the item he gave her. Ann finds the invitation
// next to the window and accepts it, which brings the project in; Bob's next comment raises one
// desktop notification, the attention-needed window lists the item until Ann has looked at it
// (her click on the notification shows it in the window), and the Assign menu of an item of the
// project offers both of them with their pictures. Pictures of the invitations, the
// attention-needed window, the window and the Assign menu are kept in the build folder's
// test-artifacts.
#include "tests/shell/NotificationBus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/support/ManualScheduler.h"
#include "tests/support/PngBytes.h"
#include "tests/support/TestSupport.h"

#include "support/FakeNotificationService.h"
#include "support/ScopedEnvironmentVariable.h"

#include "collaboration/AttentionNeededWindowController.h"
#include "collaboration/CollaborationManager.h"
#include "collaboration/CompanyAccountController.h"
#include "collaboration/PendingSharingRequestsViewController.h"
#include "collaboration/QXNotificationManager.h"
#include "collaboration/SharingRequest.h"
#include "collaboration/SharingRequestTableModel.h"
#include "model/ItemReminder.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/User.h"
#include "platform/MemoryCalendarStore.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/Popover.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowWiring.h"
#include "shell/SharingRequestsPopover.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "sync/SyncController.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "tests/shell/WindowMenus.h"
#include "ui/item/ItemOwnerController.h"
#include "ui/lists/CreateProjectViewController.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ClickableTextField.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/PanelSegmentedControl.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMap>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <optional>

namespace {

using namespace std::chrono_literals;

const QString kAnn = QStringLiteral("ann@example.com");
const QString kBob = QStringLiteral("bob@example.com");
constexpr qint64 kGarden = 2002;

class SharedProjectJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        // The program's notifications go to the test's service.
        const QString bus = shelltest::NotificationBus::address();
        ASSERT_FALSE(bus.isEmpty()) << "no message bus (dbus-daemon)";
        busAddress.emplace("DBUS_SESSION_BUS_ADDRESS", bus.toUtf8());
        service = std::make_unique<testsupport::FakeNotificationService>(bus);
        ASSERT_TRUE(service->isReady());

        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true;
        server.setUser({{"email", kAnn}, {"full_name", "Ann Lee"}});
        server.setUser({{"email", kBob}, {"full_name", "Bob Smith"}});
        server.collaboration().collaborators.insert(kAnn, {kBob});
        server.collaboration().teammates.insert(kAnn, {kBob});
        server.collaboration().avatars.insert(kAnn, testsupport::pngOf(Qt::green));
        server.collaboration().avatars.insert(kBob, testsupport::pngOf(Qt::red));
        keepSessionOn(server, kAnn);

        // Bob's project, with an item he gave Ann and had talked about before.
        shelltest::seedProject(server, kGarden, QStringLiteral("Garden"), kBob);
        server.collaboration().owners.insert(kGarden, {kBob});
        roses = server.items()
                    .seed({{"name", "Water the roses"},
                           {"state", 0},
                           {"idd", 1},
                           {"quadrant", 0},
                           {"owner_username", kAnn},
                           {"creator_username", kBob},
                           {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kGarden)}}})
                    .value(QStringLiteral("id"))
                    .toInteger();
        server.addComment(kBob, roses, QStringLiteral("Roses need water daily"));
        server.items().seed({{"name", "Mow the lawn"},
                             {"state", 0},
                             {"idd", 2},
                             {"quadrant", 0},
                             {"creator_username", kBob},
                             {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kGarden)}}});

        // A store of Ann's, signed in.
        saveStore(kAnn);
    }

    MainWindowController& startProgram()
    {
        return WindowProgram::startProgram([](MainWindowWiring& w) {
            w.setCalendarStoreOpener([](QString*) { return std::make_unique<MemoryCalendarStore>(); });
        });
    }

    // The window's invitations, once the program is online with the team's features; nothing when
    // it does not get there.
    static SharingRequestsPopover* invitationsOnceOnline(MainWindowController& window)
    {
        QXRestManager& rest = QXRestManager::sharedInstance();
        if (!testsupport::waitUntil([&] { return rest.isOn() && rest.collaborationEnabled(); }, 20s)) {
            ADD_FAILURE() << "the program is not online with the team's features";
            return nullptr;
        }
        return qobject_cast<SharingRequestsPopover*>(&window.sharingRequests());
    }

    // Whether `done` comes true within 30 s while the window checks for invitations: a check is
    // asked again whenever none runs, as the window's own timer would, and one that runs already
    // (the one after connecting) takes no second one meanwhile.
    static bool checkForInvitationsUntil(MainWindowController& window, SharingRequestsPopover& invitations,
                                         const std::function<bool()>& done)
    {
        return testsupport::waitUntil([&] {
            if (done())
                return true;
            if (!invitations.panel().isReloading()) {
                window.checkForSharingRequests();
                testsupport::spinEventLoop(100ms);
            }
            return false;
        }, 30s);
    }

    // Bob, on his own device, invites Ann to his project.
    void bobSharesGardenWithAnn() { bobSharesWithAnn(kGarden); }

    void bobSharesWithAnn(qint64 project)
    {
        QNetworkAccessManager network;
        QNetworkRequest request(server.apiBaseUrl().resolved(QUrl(QStringLiteral("sharing_request/"))));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        request.setHeader(QNetworkRequest::CookieHeader,
                          QVariant::fromValue(QList<QNetworkCookie>{
                              QNetworkCookie("sessionid", server.createSession(kBob).toUtf8())}));
        for (const QString& header : fakeserver::FakeSyncServer::clientHeaderNames())
            request.setRawHeader(header.toUtf8(), header == QLatin1String("qx_user") ? kBob.toUtf8() : "1");
        const QJsonObject invitation{{"target_username", kAnn},
                                     {"project", fakeserver::FakeSyncServer::projectUri(project)},
                                     {"status", "init"}};
        QNetworkReply* reply = network.post(request, QJsonDocument(invitation).toJson());
        ASSERT_TRUE(testsupport::waitUntil([&] { return reply->isFinished(); }));
        ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201)
            << reply->readAll().toStdString();
        delete reply;
    }

    // Ann's program, online, on a store that knows Bob's project, of which she is a member.
    MainWindowController& startAnnInGarden()
    {
        server.collaboration().owners.insert(kGarden, {kBob, kAnn});
        saveStore(kAnn, [](MyDocument& store) {
            shelltest::syncedProject(store, kGarden, QStringLiteral("Garden"), kBob)->setEdited_since(0);
        });
        MainWindowController& window = startProgram();
        QApplication::setActiveWindow(&window);
        waitForSyncOn();
        return window;
    }

    // Bob, on his own device, gives Ann new items of his project, of which she is a member, all at
    // once while her program runs; their server ids by name. Her program's next look at the server
    // brings them in one batch.
    QHash<QString, qint64> bobAssignsToAnn(const QStringList& names, double when)
    {
        QHash<QString, qint64> serverIDs;
        qint64 idd = 10;
        for (const QString& name : names)
            serverIDs.insert(name, server.items()
                                       .seed({{"name", name},
                                              {"state", 0},
                                              {"idd", ++idd},
                                              {"quadrant", 0},
                                              {"owner_username", kAnn},
                                              {"creator_username", kBob},
                                              {"delegated_by_username", kBob},
                                              {"delegationTimestamp", when},
                                              {"last_attention", when},
                                              {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kGarden)}}})
                                       .value(QStringLiteral("id"))
                                       .toInteger());
        return serverIDs;
    }

    // What the service shows now.
    QStringList shownSummaries() const
    {
        QStringList summaries;
        for (const auto& shown : service->shown())
            summaries.append(shown.summary);
        return summaries;
    }

    static QStringList rowsOf(const QAbstractItemView& view)
    {
        QStringList names;
        QAbstractItemModel* rows = view.model();
        for (int row = 0; row < rows->rowCount(); ++row)
            names.append(rows->index(row, 0).data().toString());
        return names;
    }

    // The titles of the columns too narrow for their title or one of their values.
    static QStringList cutColumns(const QTableView& table)
    {
        QStringList cut;
        const QAbstractItemView& cells = table;
        for (int column = 0; column < table.model()->columnCount(); ++column)
            if (table.columnWidth(column) < std::max(table.horizontalHeader()->sectionSizeHint(column), cells.sizeHintForColumn(column)))
                cut.append(table.model()->headerData(column, Qt::Horizontal).toString());
        return cut;
    }

    static void keep(QWidget& widget, const QString& name)
    {
        QDir().mkpath(testsupport::artifactsDirectory());
        EXPECT_TRUE(widget.grab().save(testsupport::artifactsDirectory() + QStringLiteral("/") + name)) << name.toStdString();
    }

    // The process's own session bus address comes back when the test ends.
    std::optional<ScopedEnvironmentVariable> busAddress;
    std::unique_ptr<testsupport::FakeNotificationService> service;
    fakeserver::FakeSyncServer server;
    qint64 roses = 0;
};

TEST_F(SharedProjectJourneyTest, BobSharesAProjectAndHisCommentIsToldUntilAnnHasLookedAtIt)
{
    bobSharesGardenWithAnn();
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    auto* invitations = invitationsOnceOnline(window);
    ASSERT_NE(invitations, nullptr);

    // Bob's invitation comes with the window's check and is offered next to the window.
    ASSERT_TRUE(checkForInvitationsUntil(window, *invitations, [&] { return invitations->popover().isShown(); }));
    PendingSharingRequestsViewController& panel = invitations->panel();
    ASSERT_EQ(panel.requests().size(), 1);
    EXPECT_EQ(panel.table()->model()->index(0, SharingRequestTableModel::ProjectColumn).data().toString(),
              QStringLiteral("Garden"));
    EXPECT_TRUE(window.isShowingSharedAlert());
    // The Team button of the toolbar carries the invitation as a red badge.
    auto* panels = window.findChild<PanelSegmentedControl*>(QStringLiteral("panelSegmentedControl"));
    ASSERT_NE(panels, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !panels->segment(2)->icon().isNull(); }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownSummaries().contains(QStringLiteral("Invited to project: Garden")); }))
        << shownSummaries().join(" | ").toStdString();
    keep(*panel.window(), QStringLiteral("shared-project-journey-invitations.png"));
    // Every column is as wide as its title and its values need: the inviter's address is not cut.
    EXPECT_EQ(cutColumns(*panel.table()), QStringList());

    // Put away with Escape, the invitations open again from the strip above the project list.
    QTest::keyClick(&invitations->popover(), Qt::Key_Escape);
    ASSERT_FALSE(invitations->popover().isShown());
    ASSERT_FALSE(window.pendingRequestsStrip().isHidden());
    QTest::mouseClick(&window.pendingRequestsStrip(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return invitations->popover().isShown(); }, 10s));

    // Ann picks it and accepts: the project comes in with its item and is selected.
    QTest::mouseClick(panel.table()->viewport(), Qt::LeftButton, {},
                      panel.table()->visualRect(panel.table()->model()->index(0, 0)).center());
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("pendingSharingRequestsAcceptButton")), Qt::LeftButton);
    EXPECT_FALSE(invitations->popover().isShown());
    ObjectContext* context = document().managedObjectContext();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        TODOList* garden = TODOList::findWithID(kGarden, context);
        return garden && window.getSelectedProject() == garden;
    }, 10s));
    TODOList* garden = TODOList::findWithID(kGarden, context);
    TODOItem* item = TODOItem::findWithID(roses, context);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->list(), garden);
    EXPECT_TRUE(server.collaboration().owners.value(kGarden).contains(kAnn));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.isShowingSharedAlert(); }));
    EXPECT_TRUE(panels->segment(2)->icon().isNull()) << "no invitation left, no badge";
    EXPECT_TRUE(testsupport::waitUntil([&] { return !shownSummaries().contains(QStringLiteral("Invited to project: Garden")); }))
        << shownSummaries().join(" | ").toStdString();

    // Bob comments again; the change channel brings the item and one notification tells it.
    const int notifiedBefore = service->notifyCount();
    server.addComment(kBob, roses, QStringLiteral("<b>Please</b> water them before noon"));
    ASSERT_GT(server.realtime().pushItem(roses), 0);
    const QString commentTitle = QStringLiteral("Bob Smith: 'Please water them before noon'");
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownSummaries().contains(commentTitle); }, 10s))
        << shownSummaries().join(" | ").toStdString();
    testsupport::spinEventLoop(200ms);
    EXPECT_EQ(service->notifyCount() - notifiedBefore, 1) << shownSummaries().join(" | ").toStdString();
    QXNotificationManager& notifications = QXNotificationManager::sharedInstance();
    EXPECT_TRUE(notifications.isAttentionNeeded(item));

    // The counter of the toolbar opens the attention-needed window, which lists the item.
    auto* counter = window.findChild<QToolButton*>(QStringLiteral("attentionNeededButton"));
    ASSERT_NE(counter, nullptr);
    QTest::mouseClick(counter, Qt::LeftButton);
    AttentionNeededWindowController& attention = AttentionNeededWindowController::sharedInstance();
    ASSERT_TRUE(attention.window()->isVisible());
    EXPECT_EQ(rowsOf(*attention.ctrl().table()), QStringList{QStringLiteral("Water the roses")});
    keep(*attention.window(), QStringLiteral("shared-project-journey-attention-needed.png"));

    // A click on the notification shows the item in the window; once looked at it is no longer listed.
    uint commentOnService = 0;
    for (const auto& shown : service->shown())
        if (shown.summary == commentTitle)
            commentOnService = shown.id;
    service->invokeAction(commentOnService, QStringLiteral("default"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedItem() == item; }, 10s));
    EXPECT_EQ(window.getSelectedProject(), garden);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !notifications.isAttentionNeeded(item); }));
    EXPECT_TRUE(rowsOf(*attention.ctrl().table()).isEmpty());
    EXPECT_FALSE(shownSummaries().contains(commentTitle)) << shownSummaries().join(" | ").toStdString();
    attention.close();
    // The footer under the project list counts the accepted project and its items; it follows the
    // store a second after a change at the latest.
    auto* counts = window.findChild<QLabel*>(QStringLiteral("projectCounts"));
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return counts->text() == QLatin1String("2 projects, 2 open items"); }, 5s))
        << counts->text().toStdString();
    // Nothing left to attend to: the toolbar's counter goes instead of showing a nought.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !counter->isVisible(); })) << counter->text().toStdString();
    // Signed in with collaboration on, the item's conversation takes comments.
    auto* commentPrompt = window.findChild<QLabel*>(QStringLiteral("commentPlaceholder"));
    ASSERT_NE(commentPrompt, nullptr);
    EXPECT_TRUE(commentPrompt->isVisible());
    EXPECT_EQ(commentPrompt->text(), QStringLiteral("Enter a comment (Ctrl+R)"));
    keep(window, QStringLiteral("shared-project-journey.png"));

    // The row menu of the item nobody has taken offers both of them, with their pictures.
    QuadrantView* firstQuadrant = dynamic_cast<QuadrantTables&>(window.quadrantsView()).table(0);
    TODOItem* lawn = nullptr;
    for (ManagedObject* object : window.controllerForQuadrant(0)->arrangedObjects())
        if (static_cast<TODOItem*>(object)->name() == QLatin1String("Mow the lawn"))
            lawn = static_cast<TODOItem*>(object);
    ASSERT_NE(lawn, nullptr);
    const QPoint onLawn = firstQuadrant->visualRect(
        firstQuadrant->model()->index(window.controllerForQuadrant(0)->indexOf(lawn), 0)).center();
    QHash<QString, QColor> pictures;
    // The members of the project and the pictures arrive once the menu has asked for them: the Assign
    // submenu of the row's context menu is opened again until they are there.
    const auto picturesArrived = [&] {
        return pictures.value(kAnn) == QColor(Qt::green) && pictures.value(kBob) == QColor(Qt::red);
    };
    testsupport::waitUntil([&] {
        const bool opened = shelltest::readContextSubmenu(firstQuadrant, onLawn, QStringLiteral("assignMenu"), [&](QMenu& assign) {
            pictures.clear();
            for (QAction* entry : assign.actions())
                if (entry->data().isValid())
                    pictures.insert(entry->data().toString(),
                                    entry->icon().pixmap(QSize(40, 40), QIcon::Normal).toImage().pixelColor(20, 20));
            if (picturesArrived())
                keep(assign, QStringLiteral("shared-project-journey-user-menu.png"));
        });
        EXPECT_TRUE(opened) << "the Assign entry of the row's menu cannot be clicked";
        return !opened || picturesArrived();
    }, 10s);
    ASSERT_TRUE(picturesArrived()) << pictures.keys().join(", ").toStdString();
    EXPECT_EQ(window.getSelectedItem(), lawn) << "the right click selects its row";
}

// An invitation sent while Ann's program runs is fetched by the window's check of every minute, with
// nothing asked by Ann: with no control to show it at, the check fills the list behind the strip
// above the project list, which then opens it with the space bar.
TEST_F(SharedProjectJourneyTest, AnInvitationSentWhileTheProgramRunsComesWithTheMinutesCheck)
{
    ManualScheduler minutes; // the window's waits run when the test moves time on
    MainWindowController& window = WindowProgram::startProgram([&](MainWindowWiring& w) {
        w.setCalendarStoreOpener([](QString*) { return std::make_unique<MemoryCalendarStore>(); });
        w.setScheduler(minutes);
    });
    QApplication::setActiveWindow(&window);
    auto* invitations = invitationsOnceOnline(window);
    ASSERT_NE(invitations, nullptr);
    // The start's own waits run; whatever they ask finds no invitation. The connection they make
    // asks for invitations and the shown project's requests once it is back; on a slow machine
    // those come after the panel was last seen idle, so the journey waits for the connection's end.
    minutes.advance(5s);
    QXRestManager& rest = QXRestManager::sharedInstance();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return !rest.isReconnecting() && rest.manager().requestsInFlight() == 0 && !invitations->panel().isReloading()
            && server.requestLog().count("GET", QStringLiteral("/api/v1/sharing_request/*")) > 0;
    }, 20s));
    ASSERT_FALSE(invitations->popover().isShown());
    const int checks = server.requestLog().count("GET", QStringLiteral("/api/v1/sharing_request/*"));

    bobSharesGardenWithAnn();
    minutes.advance(54s);
    testsupport::spinEventLoop(200ms);
    EXPECT_EQ(server.requestLog().count("GET", QStringLiteral("/api/v1/sharing_request/*")), checks) << "not before the minute";
    EXPECT_FALSE(invitations->popover().isShown());
    ClickableTextField& strip = window.pendingRequestsStrip();
    EXPECT_FALSE(strip.isVisible());
    minutes.advance(1s);
    ASSERT_TRUE(testsupport::waitUntil([&] { return invitations->panel().requests().size() == 1; }, 20s));
    EXPECT_EQ(invitations->panel().table()->model()->index(0, SharingRequestTableModel::ProjectColumn).data().toString(),
              QStringLiteral("Garden"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return strip.isVisible(); }));
    EXPECT_FALSE(invitations->popover().isShown());
    strip.setFocus(Qt::TabFocusReason); // a stop of the Tab chain
    QTest::keyClick(&strip, Qt::Key_Space);
    EXPECT_TRUE(testsupport::waitUntil([&] { return invitations->popover().isShown(); }, 10s));
    QTest::keyClick(&invitations->popover(), Qt::Key_Escape);
}

// Four invitations of Bob's: one accepted from the Accept button of its desktop notification,
// which brings its project in and takes the notification away, one accepted with a click on its
// Accept cell, one declined with a click on its Decline cell, the last picked and declined with the
// Decline button, which puts the invitations away.
TEST_F(SharedProjectJourneyTest, InvitationsAreAnsweredFromTheirCellsAndTheDeclineButton)
{
    constexpr qint64 kShed = 2003;
    constexpr qint64 kPond = 2004;
    constexpr qint64 kBarn = 2005;
    // Bob made these two long before he invites Ann: the changes since her store's last sync, which
    // this fake server would list to anyone, do not hold them.
    server.clock().advance(-3600);
    for (const auto& [id, name] : {std::pair{kShed, "Shed"}, std::pair{kPond, "Pond"}, std::pair{kBarn, "Barn"}}) {
        shelltest::seedProject(server, id, QLatin1String(name), kBob);
        server.collaboration().owners.insert(id, {kBob});
    }
    server.clock().advance(3600);
    for (qint64 project : {kGarden, kShed, kPond, kBarn})
        bobSharesWithAnn(project);
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    auto* invitations = invitationsOnceOnline(window);
    ASSERT_NE(invitations, nullptr);
    PendingSharingRequestsViewController& panel = invitations->panel();
    // At a bigger text size the invitations still fit their columns.
    QFont bigger = invitations->popover().font();
    bigger.setPointSizeF(bigger.pointSizeF() * 1.5);
    invitations->popover().setFont(bigger);
    ASSERT_TRUE(checkForInvitationsUntil(window, *invitations,
                                         [&] { return invitations->popover().isShown() && panel.requests().size() == 4; }));
    QTableView* table = panel.table();
    EXPECT_EQ(cutColumns(*table), QStringList());
    keep(*panel.window(), QStringLiteral("shared-project-journey-invitations-bigger-text.png"));
    const auto cellOf = [&](const QString& project, int column) {
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (table->model()->index(row, SharingRequestTableModel::ProjectColumn).data().toString() == project)
                return table->visualRect(table->model()->index(row, column)).center();
        ADD_FAILURE() << "no invitation to " << project.toStdString();
        return QPoint();
    };
    const auto statusOf = [&](qint64 project) {
        for (const QJsonObject& request : server.sharingRequests().objects())
            if (request.value("project").toString() == fakeserver::FakeSyncServer::projectUri(project))
                return request.value("status").toString();
        return QString();
    };

    ObjectContext* context = document().managedObjectContext();
    // Accept, on the desktop's notification of the barn's invitation: the project comes in and is
    // selected, and the notification goes.
    const QString barnInvitation = QStringLiteral("Invited to project: Barn");
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownSummaries().contains(barnInvitation); }, 10s))
        << shownSummaries().join(" | ").toStdString();
    for (const auto& shown : service->shown())
        if (shown.summary == barnInvitation) {
            EXPECT_EQ(shown.actions.mid(2, 2), (QStringList{"action", "Accept"}));
            service->invokeAction(shown.id, QStringLiteral("action"));
        }
    ASSERT_TRUE(testsupport::waitUntil([&] { return statusOf(kBarn) == QStringLiteral("accepted"); }));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        TODOList* barn = TODOList::findWithID(kBarn, context);
        return barn && window.getSelectedProject() == barn;
    }, 10s));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !shownSummaries().contains(barnInvitation); }))
        << shownSummaries().join(" | ").toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel.isReloading() && rowsOf(*table).size() == 3; }, 10s))
        << rowsOf(*table).join(", ").toStdString();
    if (!invitations->popover().isShown())
        QTest::mouseClick(&window.pendingRequestsStrip(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return invitations->popover().isShown(); }));

    // Accept, in the garden's row: the project comes in and is selected.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellOf(QStringLiteral("Garden"), SharingRequestTableModel::AcceptedColumn));
    ASSERT_TRUE(testsupport::waitUntil([&] { return statusOf(kGarden) == QStringLiteral("accepted"); }));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        TODOList* garden = TODOList::findWithID(kGarden, context);
        return garden && window.getSelectedProject() == garden;
    }, 10s));
    EXPECT_TRUE(server.collaboration().owners.value(kGarden).contains(kAnn));

    // Decline, in the shed's row, once the list has been loaded again.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel.isReloading() && rowsOf(*table).size() == 2; }, 10s))
        << rowsOf(*table).join(", ").toStdString();
    if (!invitations->popover().isShown())
        QTest::mouseClick(&window.pendingRequestsStrip(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return invitations->popover().isShown(); }));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellOf(QStringLiteral("Shed"), SharingRequestTableModel::RejectedColumn));
    ASSERT_TRUE(testsupport::waitUntil([&] { return statusOf(kShed) == QStringLiteral("rejected"); }));
    EXPECT_EQ(TODOList::findWithID(kShed, context), nullptr);

    // The pond's row picked and declined with the button, which puts the invitations away.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel.isReloading() && rowsOf(*table) == QStringList{QStringLiteral("Pond")}; }, 10s))
        << rowsOf(*table).join(", ").toStdString();
    if (!invitations->popover().isShown())
        QTest::mouseClick(&window.pendingRequestsStrip(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return invitations->popover().isShown(); }));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellOf(QStringLiteral("Pond"), SharingRequestTableModel::ProjectColumn));
    QTest::mouseClick(panel.findChild<QPushButton*>(QStringLiteral("pendingSharingRequestsDeclineButton")), Qt::LeftButton);
    EXPECT_FALSE(invitations->popover().isShown());
    ASSERT_TRUE(testsupport::waitUntil([&] { return statusOf(kPond) == QStringLiteral("rejected"); }));
    EXPECT_EQ(TODOList::findWithID(kPond, context), nullptr);
    EXPECT_EQ(statusOf(kGarden), QStringLiteral("accepted"));
}

// Answers the server does not take: an acceptance it refuses shows the invitation waiting again,
// to be accepted with a second click; an acceptance it takes, whose project it then fails to send,
// stays accepted there, and the window shows no half-fetched project.
TEST_F(SharedProjectJourneyTest, AnAcceptanceTheServerRefusesCanBeMadeAgain)
{
    constexpr qint64 kShed = 2003;
    server.clock().advance(-3600);
    shelltest::seedProject(server, kShed, QStringLiteral("Shed"), kBob);
    server.collaboration().owners.insert(kShed, {kBob});
    server.clock().advance(3600);
    bobSharesGardenWithAnn();
    bobSharesWithAnn(kShed);
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    auto* invitations = invitationsOnceOnline(window);
    ASSERT_NE(invitations, nullptr);
    PendingSharingRequestsViewController& panel = invitations->panel();
    QTableView* table = panel.table();
    auto* progress = panel.findChild<QWidget*>(QStringLiteral("pendingSharingRequestsProgress"));
    ASSERT_NE(progress, nullptr);
    const auto showInvitations = [&](int count) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return !panel.isReloading() && rowsOf(*table).size() == count; }, 10s))
            << rowsOf(*table).join(", ").toStdString();
        if (!invitations->popover().isShown())
            QTest::mouseClick(&window.pendingRequestsStrip(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return invitations->popover().isShown(); }));
    };
    const auto accept = [&](const QString& project) {
        for (int row = 0; row < table->model()->rowCount(); ++row)
            if (table->model()->index(row, SharingRequestTableModel::ProjectColumn).data().toString() == project) {
                QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                                  table->visualRect(table->model()->index(row, SharingRequestTableModel::AcceptedColumn)).center());
                return;
            }
        ADD_FAILURE() << "no invitation to " << project.toStdString();
    };
    const auto statusOf = [&](qint64 project) {
        for (const QJsonObject& request : server.sharingRequests().objects())
            if (request.value("project").toString() == fakeserver::FakeSyncServer::projectUri(project))
                return request.value("status").toString();
        return QString();
    };
    ASSERT_TRUE(checkForInvitationsUntil(window, *invitations, [&] { return panel.requests().size() == 2; }));
    ObjectContext* context = document().managedObjectContext();
    const QString sentAnswers = QStringLiteral("/api/v1/sharing_request/*");

    // The status of a project's row as the panel shows it, once no answer or reload is under way.
    const auto settledRowOf = [&](const QString& project) {
        if (panel.isReloading() || progress->isVisible())
            return QStringLiteral("(busy)");
        for (const SharingRequest& request : panel.requests())
            if (request.projectName == project)
                return request.status;
        return QString();
    };

    // Refused: the row waits for an answer again once the list has been loaded anew.
    showInvitations(2);
    server.failures().failNext("PUT", QStringLiteral("sharing_request/*"), 500);
    accept(QStringLiteral("Shed"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("PUT", sentAnswers) == 1; }, 10s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledRowOf(QStringLiteral("Shed")) == QStringLiteral("init"); }, 10s))
        << settledRowOf(QStringLiteral("Shed")).toStdString();
    EXPECT_EQ(statusOf(kShed), QStringLiteral("init"));
    EXPECT_EQ(TODOList::findWithID(kShed, context), nullptr);
    showInvitations(2);
    accept(QStringLiteral("Shed"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return statusOf(kShed) == QStringLiteral("accepted"); }, 10s));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        TODOList* shed = TODOList::findWithID(kShed, context);
        return shed && window.getSelectedProject() == shed;
    }, 10s));

    // Accepted, but the project does not come: the acceptance stands and nothing of it is selected.
    showInvitations(1);
    server.failures().failNext("GET", QStringLiteral("project/%1/").arg(kGarden), 500);
    accept(QStringLiteral("Garden"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return statusOf(kGarden) == QStringLiteral("accepted"); }, 10s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("GET", QStringLiteral("/api/v1/project/%1/").arg(kGarden)) == 1; }, 10s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !panel.isReloading() && rowsOf(*table).isEmpty(); }, 10s))
        << rowsOf(*table).join(", ").toStdString();
    testsupport::spinEventLoop(300ms);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_EQ(window.getSelectedProject(), TODOList::findWithID(kShed, context));
    EXPECT_TRUE(server.collaboration().owners.value(kGarden).contains(kAnn));
}

// A new comment that the server will not send raises no notification and stops nothing: Bob's next
// comment, sent, is told.
TEST_F(SharedProjectJourneyTest, ACommentTheServerWillNotSendIsNotToldAndTheNextOneIs)
{
    startAnnInGarden();
    ObjectContext* context = document().managedObjectContext();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() > 0; }, 20s));
    ASSERT_GT(server.realtime().pushItem(roses), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOItem::findWithID(roses, context) != nullptr; }, 20s));
    testsupport::spinEventLoop(500ms);
    const qint64 refused = server.addComment(kBob, roses, QStringLiteral("First thoughts")).value(QStringLiteral("id")).toInteger();
    const QString refusedPath = QStringLiteral("comment/%1/").arg(refused);
    server.failures().failNext("GET", refusedPath, 500);
    ASSERT_GT(server.realtime().pushItem(roses), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestLog().count("GET", QStringLiteral("/api/v1/") + refusedPath) == 1; }, 10s));
    testsupport::spinEventLoop(300ms);
    EXPECT_FALSE(shownSummaries().contains(QStringLiteral("Bob Smith: 'First thoughts'"))) << shownSummaries().join(" | ").toStdString();

    server.addComment(kBob, roses, QStringLiteral("Second thoughts"));
    ASSERT_GT(server.realtime().pushItem(roses), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownSummaries().contains(QStringLiteral("Bob Smith: 'Second thoughts'")); }, 10s))
        << shownSummaries().join(" | ").toStdString();
}

// Ann's own dated items are told on the desktop when their date comes, once the program has
// looked through the store after its start: the start of one, the due date of another and the
// reminder of a third, each with its date, and each item then needs her attention. Bob's item and a
// completed one stay untold.
TEST_F(SharedProjectJourneyTest, AnnsDatedItemsAreToldOnTheDesktopWhenTheirDateComes)
{
    constexpr qint64 kChores = 2005;
    shelltest::seedProject(server, kChores, QStringLiteral("Chores"), kAnn);
    server.collaboration().owners.insert(kChores, {kAnn});
    // Past the program's first look through the store, 20 s after its start.
    const QDateTime soon = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + 28);
    struct DatedItem
    {
        QString name;
        QString owner;
        int state;
        QDateTime start;
        QDateTime due;
        QDateTime remindAt = {};
    };
    const QList<DatedItem> dated{{QStringLiteral("Call the plumber"), kAnn, 0, {}, soon},
                                 {QStringLiteral("Paint the fence"), kAnn, 0, soon, soon.addDays(1)},
                                 {QStringLiteral("Water the lawn"), kAnn, 0, {}, soon.addDays(7), soon},
                                 {QStringLiteral("Fix the gate"), kBob, 0, {}, soon},
                                 {QStringLiteral("Buy seeds"), kAnn, 1, {}, soon}};
    QHash<QString, qint64> serverIDs;
    // The store as the last sync left it, a moment ago.
    saveStore(kAnn, [&](MyDocument& store) {
        TODOList* chores = shelltest::syncedProject(store, kChores, QStringLiteral("Chores"), kAnn);
        chores->setEdited_since(0);
        qint64 idd = 10;
        for (const DatedItem& seeded : dated) {
            QJsonObject onServer{{"name", seeded.name}, {"idd", ++idd}, {"state", seeded.state}, {"quadrant", 0},
                                 {"owner_username", seeded.owner}, {"creator_username", kAnn},
                                 {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kChores)}},
                                 {"dueDate", seeded.due.toSecsSinceEpoch()}};
            if (seeded.start.isValid())
                onServer.insert("startDate", seeded.start.toSecsSinceEpoch());
            if (seeded.remindAt.isValid())
                onServer.insert("reminder", QJsonObject{{"id", 500 + idd}, {"enabled", true}, {"repeat_after", 0},
                                                        {"reminder_date", seeded.remindAt.toSecsSinceEpoch()}});
            onServer = server.items().seed(onServer);
            TODOItem* item = store.newItemForProject(chores, seeded.name, 0);
            item->setId_(idd);
            item->setServerID(onServer.value(QStringLiteral("id")).toInteger());
            item->setVersionID(onServer.value(QStringLiteral("version_id")).toInteger());
            item->setTimestamp(onServer.value(QStringLiteral("timestamp")).toInteger());
            item->setState(seeded.state);
            item->setOwnerUsername(seeded.owner);
            item->setDueDate(seeded.due);
            if (seeded.start.isValid())
                item->setStartDate(seeded.start);
            if (seeded.remindAt.isValid()) {
                ItemReminder* reminder = ItemReminder::reminderForItem(item, seeded.remindAt.addSecs(-60));
                reminder->setIdentifier(500 + idd);
                reminder->setEnabled(true);
                reminder->setReminder_date(seeded.remindAt);
                reminder->setEdited_since(0);
            }
            item->setEdited_since(0);
            serverIDs.insert(seeded.name, item->serverID());
        }
    });
    UserDefaults::standardUserDefaults().setValue(SyncController::kLastSyncTimeKey, QDateTime::currentDateTime());
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);

    const auto shownFor = [&](const QString& name) -> std::optional<testsupport::FakeNotificationService::Shown> {
        for (const auto& shown : service->shown())
            if (shown.summary == name)
                return shown;
        return std::nullopt;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return shownFor(QStringLiteral("Call the plumber")) && shownFor(QStringLiteral("Paint the fence"))
               && shownFor(QStringLiteral("Water the lawn"));
    }, 60s)) << shownSummaries().join(" | ").toStdString();
    const QString when = QLocale(QLocale::English, QLocale::UnitedStates).toString(soon, QStringLiteral("MMM d, yyyy 'at' h:mm:ss AP"));
    EXPECT_TRUE(shownFor(QStringLiteral("Call the plumber"))->body.contains(QStringLiteral("Due on ") + when))
        << shownFor(QStringLiteral("Call the plumber"))->body.toStdString();
    EXPECT_TRUE(shownFor(QStringLiteral("Paint the fence"))->body.contains(QStringLiteral("Started on ") + when))
        << shownFor(QStringLiteral("Paint the fence"))->body.toStdString();
    EXPECT_TRUE(shownFor(QStringLiteral("Water the lawn"))->body.contains(QStringLiteral("Reminder on ") + when))
        << shownFor(QStringLiteral("Water the lawn"))->body.toStdString();

    QXNotificationManager& notifications = QXNotificationManager::sharedInstance();
    ObjectContext* context = document().managedObjectContext();
    const auto stored = [&](const QString& name) { return TODOItem::findWithID(serverIDs.value(name), context); };
    EXPECT_TRUE(notifications.isAttentionNeeded(stored(QStringLiteral("Call the plumber"))));
    EXPECT_TRUE(notifications.isAttentionNeeded(stored(QStringLiteral("Paint the fence"))));
    EXPECT_TRUE(notifications.isAttentionNeeded(stored(QStringLiteral("Water the lawn"))));
    testsupport::spinEventLoop(500ms);
    EXPECT_FALSE(shownFor(QStringLiteral("Fix the gate"))) << "Bob's item is his to be told";
    EXPECT_FALSE(shownFor(QStringLiteral("Buy seeds"))) << "a completed item is not told";

    // Ann has moved on to her inbox and put the window away; a click on the reminder brings the
    // window back with the lawn's item picked in Chores and open in the item panel.
    shelltest::clickView(window, MainWindowController::InboxView);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isShowingInbox(); }));
    window.showMinimized();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isMinimized(); }));
    service->invokeAction(shownFor(QStringLiteral("Water the lawn"))->id, QStringLiteral("default"));
    TODOItem* lawn = stored(QStringLiteral("Water the lawn"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedItem() == lawn; }, 20s))
        << "shown: " << (window.getSelectedProject() ? window.getSelectedProject()->name().toStdString() : "no project") << ", "
        << (window.getSelectedItem() ? window.getSelectedItem()->name().toStdString() : "no item")
        << "; alerts: " << alerts.messages().join(" | ").toStdString() << "; status: " << window.statusBarMessage().toStdString()
        << "; on the desktop: " << shownSummaries().join(" | ").toStdString();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isShowingQuadrants());
    EXPECT_EQ(window.getSelectedProject(), TODOList::findWithID(kChores, context));
    EXPECT_EQ(window.shownItem(), lawn);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !shownFor(QStringLiteral("Water the lawn")); }))
        << "the clicked notification goes";
}

// Bob gives Ann four items of his project while her program is closed: her next start tells them in
// one notification rather than four, and lists each of them for her attention. Two of them she then
// reads on another device: the attention-needed window, opened from the toolbar's counter, lists
// only the other two; a click on the notification opens that window again.
TEST_F(SharedProjectJourneyTest, ItemsAssignedTogetherAreToldOnceAndThoseReadElsewhereLeaveTheList)
{
    MainWindowController& window = startAnnInGarden();
    const double now = double(QDateTime::currentSecsSinceEpoch());
    const QStringList assigned{QStringLiteral("Prune the hedge"), QStringLiteral("Rake the leaves"),
                               QStringLiteral("Sow the beans"), QStringLiteral("Stake the tomatoes")};
    const QHash<QString, qint64> serverIDs = bobAssignsToAnn(assigned, now);

    const QString grouped = QStringLiteral("4 Assigned Items");
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownSummaries().contains(grouped); }, 20s))
        << shownSummaries().join(" | ").toStdString();
    testsupport::spinEventLoop(300ms);
    for (const QString& name : assigned)
        EXPECT_FALSE(shownSummaries().contains(QStringLiteral("Assigned: ") + name)) << name.toStdString();
    QXNotificationManager& notifications = QXNotificationManager::sharedInstance();
    ObjectContext* context = document().managedObjectContext();
    const auto stored = [&](const QString& name) { return TODOItem::findWithID(serverIDs.value(name), context); };
    for (const QString& name : assigned)
        EXPECT_TRUE(notifications.isAttentionNeeded(stored(name))) << name.toStdString();

    // Read on Ann's phone a minute later.
    const double annID = server.user(kAnn).value(QStringLiteral("id")).toDouble();
    for (const QString& name : {assigned.at(0), assigned.at(2)})
        server.comments().seed({{"author", annID},
                                {"is_read", true},
                                {"item", server.items().uriFor(serverIDs.value(name))},
                                {"timestamp", now + 60}});
    auto* counter = window.findChild<QToolButton*>(QStringLiteral("attentionNeededButton"));
    ASSERT_NE(counter, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return counter->isVisible(); }));
    QTest::mouseClick(counter, Qt::LeftButton);
    AttentionNeededWindowController& attention = AttentionNeededWindowController::sharedInstance();
    ASSERT_TRUE(attention.window()->isVisible());
    const auto listed = [&] {
        QStringList names = rowsOf(*attention.ctrl().table());
        names.sort();
        return names;
    };
    EXPECT_TRUE(testsupport::waitUntil([&] { return listed() == QStringList({assigned.at(1), assigned.at(3)}); }, 10s))
        << listed().join(" | ").toStdString();
    EXPECT_FALSE(notifications.isAttentionNeeded(stored(assigned.at(0))));
    EXPECT_EQ(stored(assigned.at(0))->lastRead(), qint64(now) + 60);

    attention.close();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !attention.window()->isVisible(); }));
    for (const auto& shown : service->shown())
        if (shown.summary == grouped)
            service->invokeAction(shown.id, QStringLiteral("default"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return attention.window()->isVisible(); }, 10s));
    EXPECT_EQ(listed(), QStringList({assigned.at(1), assigned.at(3)}));
    attention.close();
}

// Fewer than four items assigned together are told one by one, each with who assigned it and where.
TEST_F(SharedProjectJourneyTest, ThreeItemsAssignedTogetherAreToldOneByOne)
{
    startAnnInGarden();
    const QStringList assigned{QStringLiteral("Prune the hedge"), QStringLiteral("Rake the leaves"),
                               QStringLiteral("Sow the beans")};
    bobAssignsToAnn(assigned, double(QDateTime::currentSecsSinceEpoch()));
    const auto told = [&](const QString& name) -> std::optional<testsupport::FakeNotificationService::Shown> {
        for (const auto& shown : service->shown())
            if (shown.summary == QStringLiteral("Assigned: ") + name)
                return shown;
        return std::nullopt;
    };
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return std::all_of(assigned.cbegin(), assigned.cend(), [&](const QString& name) { return told(name).has_value(); });
    }, 20s)) << shownSummaries().join(" | ").toStdString();
    for (const QString& name : assigned) {
        EXPECT_TRUE(told(name)->body.contains(QStringLiteral("By: Bob Smith"))) << told(name)->body.toStdString();
        EXPECT_TRUE(told(name)->body.contains(QStringLiteral("In project: Garden"))) << told(name)->body.toStdString();
    }
    EXPECT_FALSE(shownSummaries().contains(QStringLiteral("3 Assigned Items")));
    EXPECT_EQ(QXNotificationManager::sharedInstance().attentionNeededArrayController().count(), assigned.size());
}

// Eleven changes or more in one sync are told as one notification of modified items, whatever their
// kinds; each item is listed for attention.
TEST_F(SharedProjectJourneyTest, ElevenItemsAssignedTogetherAreToldAsModifiedItems)
{
    QStringList assigned;
    for (int number = 1; number <= QXNotificationManager::kGroupAllAt; ++number)
        assigned << QStringLiteral("Bed %1").arg(number);
    startAnnInGarden();
    bobAssignsToAnn(assigned, double(QDateTime::currentSecsSinceEpoch()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownSummaries().contains(QStringLiteral("11 Modified Items")); }, 20s))
        << shownSummaries().join(" | ").toStdString();
    testsupport::spinEventLoop(300ms);
    EXPECT_FALSE(shownSummaries().contains(QStringLiteral("11 Assigned Items")));
    EXPECT_EQ(QXNotificationManager::sharedInstance().attentionNeededArrayController().count(), assigned.size());
}

// With the project list closed, the invitations that the window offers (on connecting, or from the
// Project menu's Check for Sharing Requests) show over the window rather than at the hidden strip or
// list they belong to.
TEST_F(SharedProjectJourneyTest, InvitationsShowOverTheWindowWhileTheProjectListIsClosed)
{
    bobSharesGardenWithAnn();
    defaults.setValue(MainWindowController::kShowingProjects, false);
    MainWindowController& window = startProgram();
    window.resize(1000, 700);
    window.move(300, 200);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(window.isPaneCollapsed(MainWindowController::ProjectsPane));
    auto* invitations = invitationsOnceOnline(window);
    ASSERT_NE(invitations, nullptr);
    Popover& popover = invitations->popover();
    const auto overTheWindow = [&] {
        return window.frameGeometry().contains(popover.frameGeometry().center());
    };

    // Offered on connecting, at the pending-invitations strip of the closed list, or else asked for
    // from the Project menu, at the closed list itself; the second time from the menu for sure.
    const auto offered = [&] {
        return testsupport::waitUntil([&] {
            if (popover.isShown())
                return true;
            if (!invitations->panel().isReloading())
                shelltest::chooseFromMenuBar(window, QStringLiteral("projectMenu"), QStringLiteral("checkForSharingRequestsAction"));
            return false;
        }, 20s);
    };
    for (int time = 0; time < 2; ++time) {
        ASSERT_TRUE(offered()) << time;
        EXPECT_TRUE(overTheWindow()) << "window " << window.frameGeometry().x() << "," << window.frameGeometry().y()
                                     << ", popover " << popover.frameGeometry().x() << "," << popover.frameGeometry().y();
        if (time == 0) {
            QTest::keyClick(&popover, Qt::Key_Escape);
            ASSERT_FALSE(popover.isShown());
        }
    }
    keep(window, QStringLiteral("shared-project-journey-invitations-closed-list.png"));
}

// Ann gives items of three of her projects to Bob, who is in none of them, from the owner button of
// the item panel; each time the program asks whether to invite him. "Yes" sends the invitation to
// the project of the item she gave him, even when she has moved on to another project's item while
// the program asked the server for the members; "No" invites nobody, and "No, don't ask again"
// invites nobody and asks no more. Bob owns each item whatever the answer. The projects' members are
// not known beforehand (the server failed to list them), so that the choice asks the server again.
TEST_F(SharedProjectJourneyTest, EachAnswerToInviteToProjectDoesWhatItSays)
{
    struct Project
    {
        qint64 id;
        QString name;
        QString item;
    };
    const QList<Project> projects{{2006, QStringLiteral("Chores"), QStringLiteral("Paint the shed")},
                                  {2007, QStringLiteral("Attic"), QStringLiteral("Sort the boxes")},
                                  {2008, QStringLiteral("Porch"), QStringLiteral("Fix the step")}};
    QHash<QString, qint64> itemIDs;
    for (const Project& project : projects) {
        shelltest::seedProject(server, project.id, project.name, kAnn);
        server.collaboration().owners.insert(project.id, {kAnn});
        itemIDs.insert(project.item, server.items()
                                         .seed({{"name", project.item}, {"state", 0}, {"idd", 1}, {"quadrant", 0},
                                                {"creator_username", kAnn},
                                                {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(project.id)}}})
                                         .value(QStringLiteral("id"))
                                         .toInteger());
    }
    saveStore(kAnn, [&](MyDocument& store) {
        for (const Project& project : projects) {
            TODOList* list = shelltest::syncedProject(store, project.id, project.name, kAnn);
            shelltest::syncedItem(store, list, project.item, 0, 0, itemIDs.value(project.item), 1);
        }
    });
    // The members of a project stay unknown until the test lets the server list them.
    const auto membersUnknownOf = [&](qsizetype from) {
        for (const Project& project : projects.mid(from))
            server.failures().failNext("GET", QStringLiteral("project/%1/owners/").arg(project.id), 500, 1000);
    };
    membersUnknownOf(0);

    MainWindowController& window = startActiveWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QXRestManager::sharedInstance().isOn(); }, 20s));
    // Bob is among Ann's collaborators, whom the owner button's menu offers.
    ASSERT_TRUE(testsupport::waitUntil([] {
        const QList<User> known = CollaborationManager::sharedInstance().getCachedCollaborators();
        return std::any_of(known.cbegin(), known.cend(), [](const User& user) { return user.email == kBob; });
    }, 20s));
    ObjectContext* context = document().managedObjectContext();
    const auto itemNamed = [&](const QString& name) { return TODOItem::findWithID(itemIDs.value(name), context); };
    const auto pick = [&](const Project& project) {
        shelltest::clickProject(window, project.name);
        ASSERT_TRUE(testsupport::waitUntil([&] { return window.controllerForQuadrant(0)->indexOf(itemNamed(project.item)) >= 0; }, 20s));
        QuadrantView* quadrant = dynamic_cast<QuadrantTables&>(window.quadrantsView()).table(0);
        const int row = window.controllerForQuadrant(0)->indexOf(itemNamed(project.item));
        QTest::mouseClick(quadrant->viewport(), Qt::LeftButton, {}, quadrant->visualRect(quadrant->model()->index(row, 0)).center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return window.shownItem() == itemNamed(project.item); }, 20s));
    };
    // Bob chosen from the owner button's menu; the server lists the members of the projects from
    // `known` on from then on, and takes `membersWait` to answer for the first of them.
    const auto giveToBob = [&](qsizetype known, std::chrono::milliseconds membersWait) {
        auto* owner = window.findChild<QToolButton*>(QStringLiteral("avatarImageView"));
        ASSERT_NE(owner, nullptr);
        shelltest::chooseFromMenuOpenedBy([&] { QTest::mouseClick(owner, Qt::LeftButton); },
                                          [&](QAction* entry) {
                                              if (entry->data().toString() != kBob)
                                                  return false;
                                              server.failures().clear();
                                              membersUnknownOf(known + 1);
                                              if (membersWait > 0ms)
                                                  server.failures().delayReplyNext(
                                                      "GET", QStringLiteral("project/%1/owners/").arg(projects[known].id), membersWait);
                                              return true;
                                          },
                                          kBob);
    };
    const auto invitationsTo = [&](qint64 projectID) {
        QStringList invited;
        for (const QJsonObject& request : server.sharingRequests().objects())
            if (request.value(QStringLiteral("project")).toString().endsWith(QStringLiteral("/project/%1/").arg(projectID)))
                invited.append(request.value(QStringLiteral("target_username")).toString());
        return invited;
    };
    const auto asked = [&] { return alerts.messages().count(QStringLiteral("Invite to project?")); };

    // "Yes" for the shed, answered once Ann is on the attic's item already.
    pick(projects[0]);
    alerts.answers = {AlertPresenter::kFirstButton};
    giveToBob(0, 1500ms);
    EXPECT_EQ(itemNamed(QStringLiteral("Paint the shed"))->ownerUsername(), kBob);
    pick(projects[1]);
    ASSERT_TRUE(testsupport::waitUntil([&] { return asked() == 1; }, 20s));
    const auto question = std::find_if(alerts.shown.cbegin(), alerts.shown.cend(),
                                       [](const Alert& alert) { return alert.message == QLatin1String("Invite to project?"); });
    ASSERT_NE(question, alerts.shown.cend());
    EXPECT_TRUE(question->informativeText.contains(QStringLiteral("to project 'Chores'"))) << question->informativeText.toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return invitationsTo(projects[0].id) == QStringList{kBob}; }, 20s))
        << "invited to Attic: " << invitationsTo(projects[1].id).join(", ").toStdString();
    EXPECT_EQ(invitationsTo(projects[1].id), QStringList());
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.messages().contains(QStringLiteral("Successfully invited %1").arg(kBob)); }, 20s));

    // "No" for the attic's boxes: nobody is invited, and the question stays on.
    alerts.answers = {AlertPresenter::kThirdButton};
    giveToBob(1, 0ms);
    ASSERT_TRUE(testsupport::waitUntil([&] { return asked() == 2; }, 20s));
    EXPECT_EQ(itemNamed(QStringLiteral("Sort the boxes"))->ownerUsername(), kBob);

    // "No, don't ask again" for the porch: nobody is invited, and the question is off from now on.
    pick(projects[2]);
    alerts.answers = {AlertPresenter::kSecondButton};
    giveToBob(2, 0ms);
    ASSERT_TRUE(testsupport::waitUntil([&] { return asked() == 3; }, 20s));
    EXPECT_EQ(itemNamed(QStringLiteral("Fix the step"))->ownerUsername(), kBob);
    EXPECT_FALSE(defaults.boolValue(ItemOwnerController::kAskToInviteKey));
    testsupport::spinEventLoop(500ms);
    EXPECT_EQ(invitationsTo(projects[1].id), QStringList());
    EXPECT_EQ(invitationsTo(projects[2].id), QStringList());
    EXPECT_EQ(invitationsTo(projects[0].id), QStringList{kBob});
}

// Ann's company logo, named in her profile on the server, is loaded from the server once she is
// signed in, and loaded once only; the new project's sheet shows it on its "my team" link.
TEST_F(SharedProjectJourneyTest, TheCompanyLogoOfAnnsProfileIsLoadedFromTheServerAndShownOnHerTeamsLink)
{
    const QByteArray bytes = testsupport::pngOf(Qt::blue, QSize(30, 20));
    server.state().media.insert(QStringLiteral("acme.png"), {QByteArrayLiteral("image/png"), bytes});
    server.setUser({{"email", kAnn},
                    {"full_name", "Ann Lee"},
                    {"user_profile", QJsonObject{{"company_logo", server.baseUrl().toString() + QStringLiteral("/media/acme.png")}}}});
    CompanyAccountController& company = CompanyAccountController::shared();
    EXPECT_EQ(company.companyLogoImage(), CompanyAccountController::userGroupImage());

    MainWindowController& window = startProgram();
    window.resize(1200, 800);
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(testsupport::waitUntil([&] { return company.companyLogoImage().size() == QSize(30, 20); }, 20s))
        << company.companyLogoURL().toStdString();
    EXPECT_EQ(company.companyLogoImage().pixelColor(10, 10), QColor(Qt::blue));
    testsupport::spinEventLoop(500ms);
    EXPECT_EQ(server.requestLog().count("GET", "/media/*"), 1);

    // The File menu's new project: the sheet's "my team" link carries the logo.
    shelltest::chooseFromMenuBar(window, QStringLiteral("fileMenu"), QStringLiteral("newProjectAction"));
    auto* sheet = window.findChild<CreateProjectViewController*>(QStringLiteral("createProjectSheet"));
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
    auto* team = sheet->findChild<QPushButton*>(QStringLiteral("myTeamButton"));
    ASSERT_NE(team, nullptr);
    const QImage shown = team->icon().pixmap(team->iconSize()).toImage();
    ASSERT_FALSE(shown.isNull()) << "no picture on my team";
    EXPECT_EQ(shown.pixelColor(shown.width() / 2, shown.height() / 2), QColor(Qt::blue));
    keep(*sheet, QStringLiteral("shared-project-journey-team-logo.png"));
    alerts.answers = {AlertPresenter::kSecondButton}; // leave without saving
    sheet->activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->nameField()->hasFocus(); }));
    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible(); }));
}


// Neither Ann nor Bob has a picture on the server. The window shows them where it redraws often (the
// account button, the owner on Ann's row, the project's members, the item panel's owner and
// followers); clicks on the rows and a resized window redraw them again and again, yet each person
// is asked for once. Their pictures, put on the server later, come with the program's next
// connection: here after the connection dropped while Ann's new item was on its way.
TEST_F(SharedProjectJourneyTest, PeopleWithoutAPictureAreAskedForOnceNotAtEveryPaintAndTheirPicturesComeLater)
{
    server.collaboration().avatars.clear();
    server.collaboration().owners.insert(kGarden, {kBob, kAnn});
    // Ann's store knows the project's items as the server has them.
    saveStore(kAnn, [&](MyDocument& store) {
        TODOList* garden = shelltest::syncedProject(store, kGarden, QStringLiteral("Garden"), kBob);
        garden->setEdited_since(0);
        for (const QJsonObject& onServer : server.items().objects()) {
            TODOItem* item = store.newItemForProject(garden, onServer.value(QStringLiteral("name")).toString(), 0);
            item->setId_(onServer.value(QStringLiteral("idd")).toInteger());
            item->setServerID(onServer.value(QStringLiteral("id")).toInteger());
            item->setOwnerUsername(onServer.value(QStringLiteral("owner_username")).toString());
            item->setEdited_since(0);
        }
    });
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    waitForSyncOn();
    shelltest::clickProject(window, QStringLiteral("Garden"));
    ObjectContext* context = document().managedObjectContext();
    const auto rowOf = [&](const QString& name) {
        const QList<ManagedObject*> shown = window.controllerForQuadrant(0)->arrangedObjects();
        for (int row = 0; row < shown.size(); ++row)
            if (static_cast<TODOItem*>(shown.at(row))->name() == name)
                return row;
        return -1;
    };
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return rowOf(QStringLiteral("Water the roses")) >= 0 && rowOf(QStringLiteral("Mow the lawn")) >= 0; }, 20s));
    QuadrantView* firstQuadrant = dynamic_cast<QuadrantTables&>(window.quadrantsView()).table(0);
    const auto clickRow = [&](const QString& name) {
        QTest::mouseClick(firstQuadrant->viewport(), Qt::LeftButton, {},
                          firstQuadrant->visualRect(firstQuadrant->model()->index(rowOf(name), 0)).center());
        testsupport::spinEventLoop(150ms);
    };
    const auto askedFor = [&] {
        QMap<QString, int> times;
        for (const fakeserver::RecordedRequest& request : server.requestLog().matching("GET", QStringLiteral("/avatar/*")))
            ++times[request.path()];
        return times;
    };
    const QString annsPicture = QStringLiteral("/avatar/%1/").arg(kAnn);
    ASSERT_TRUE(testsupport::waitUntil([&] { return askedFor().contains(annsPicture); }, 20s));

    const QSize size = window.size();
    for (int round = 0; round < 4; ++round) {
        clickRow(QStringLiteral("Water the roses"));
        clickRow(QStringLiteral("Mow the lawn"));
        window.resize(size + QSize(0, round % 2 == 0 ? 40 : 0));
        testsupport::spinEventLoop(150ms);
    }
    clickRow(QStringLiteral("Water the roses"));
    testsupport::spinEventLoop(300ms);
    const QMap<QString, int> asked = askedFor();
    for (auto person = asked.cbegin(); person != asked.cend(); ++person)
        EXPECT_EQ(person.value(), 1) << person.key().toStdString() << " was asked for at each paint";

    // Ann's row shows the placeholder at the owner's place until her picture has come.
    TODOItem* item = TODOItem::findWithID(roses, context);
    ASSERT_NE(item, nullptr);
    const auto ownerOnRow = [&] {
        const QRect row = firstQuadrant->visualRect(firstQuadrant->model()->index(rowOf(item->name()), 0));
        const QRectF avatar = firstQuadrant->itemCell().layout(row, firstQuadrant->itemCell().contentForItem(*item)).avatar;
        return avatar.isEmpty() ? QColor() : firstQuadrant->viewport()->grab().toImage().pixelColor(avatar.center().toPoint());
    };
    ASSERT_TRUE(ownerOnRow().isValid()) << "the row shows no owner";
    EXPECT_NE(ownerOnRow(), QColor(Qt::green));

    // The pictures arrive on the server; Ann's new item is on its way when the connection drops.
    server.collaboration().avatars.insert(kAnn, testsupport::pngOf(Qt::green));
    server.collaboration().avatars.insert(kBob, testsupport::pngOf(Qt::red));
    server.failures().dropNext("POST", QStringLiteral("item/"), 2); // Qt sends once more on a kept connection
    QTest::mouseDClick(firstQuadrant->viewport(), Qt::LeftButton, {},
                       QPoint(firstQuadrant->viewport()->width() / 2, firstQuadrant->viewport()->height() - 5));
    QPointer<QLineEdit> previous;
    for (const QString& text : {QStringLiteral("Buy seeds"), QString()}) {
        QLineEdit* editor = nullptr;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor && editor != previous && firstQuadrant->isAncestorOf(editor);
        })) << "a row is open for the title";
        previous = editor;
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QXRestManager& rest = QXRestManager::sharedInstance();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !rest.isOnline(); }, 15s)) << "the connection did not drop";
    ASSERT_TRUE(testsupport::waitUntil([&] { return rest.isOnline(); }, 20s)) << "no reconnection";
    EXPECT_TRUE(testsupport::waitUntil([&] { return ownerOnRow() == QColor(Qt::green); }, 10s));
    auto* account = window.findChild<QToolButton*>(QStringLiteral("loginStatusButton"));
    ASSERT_NE(account, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const QImage shown = account->icon().pixmap(account->iconSize()).toImage();
        return !shown.isNull() && shown.pixelColor(shown.width() / 2, shown.height() / 2) == QColor(Qt::green);
    }, 10s)) << "the account button shows Ann's picture";
    keep(window, QStringLiteral("shared-project-journey-pictures-later.png"));
    EXPECT_EQ(askedFor().value(annsPicture), 2);
}

} // namespace
