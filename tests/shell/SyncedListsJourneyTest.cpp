// What the sync server sends and what the project list sends back, in the test's process with the
// whole program's wiring, signed in to the fake sync server with a desktop notification service of
// the test's own: items that name no quadrant are listed in one; a project shared over the change
// channel is told at once; projects the server sent without an order are dragged into one, and
// the window and the server end with the same order.
#include "tests/shell/WindowProgram.h"

#include "support/FakeNotificationService.h"
#include "support/PrivateSessionBus.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/ArrayController.h"
#include "shell/ProjectsWiring.h"
#include "sync/AccountManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectsTableView.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/MainWindowController.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QJsonArray>
#include <QMimeData>
#include <QTest>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

const QString kAnn = QStringLiteral("ann@example.com");
const QString kBob = QStringLiteral("bob@example.com");
constexpr qint64 kHome = 4001;

class SyncedListsJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning()) << "no private message bus (dbus-daemon)";
        qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
        service = std::make_unique<testsupport::FakeNotificationService>(bus.address());
        ASSERT_TRUE(service->isReady());

        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true;
        server.setUser({{"email", kAnn}, {"full_name", "Ann Lee"}});
        server.setUser({{"email", kBob}, {"full_name", "Bob Smith"}});
        server.collaboration().collaborators.insert(kAnn, {kBob});
        keepSessionOn(server, kAnn);

        // Ann's project with an item of the second quadrant.
        server.projects().seed({{"idd", kHome}, {"name", "Home"}, {"state", 0}, {"creator_username", kAnn}, {"index", 0}});
        rent = server.items()
                   .seed({{"name", "Pay the rent"},
                          {"state", 0},
                          {"idd", 1},
                          {"quadrant", 1},
                          {"creator_username", kAnn},
                          {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kHome)}}})
                   .value(QStringLiteral("id"))
                   .toInteger();

        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        MyDocument store(storePath());
        ASSERT_TRUE(store.isOpen());
        AccountManager account;
        account.setMoc(store.managedObjectContext());
        account.setUserWithEmail(kAnn);
        ASSERT_TRUE(store.saveContext());
        account.setMoc(nullptr);
    }

    MainWindowController& startOnline()
    {
        MainWindowController& window = startProgram();
        window.resize(1200, 760);
        QApplication::setActiveWindow(&window);
        QXRestManager& rest = QXRestManager::sharedInstance();
        EXPECT_TRUE(testsupport::waitUntil([&] { return rest.isOn() && rest.collaborationEnabled(); }, 20s));
        EXPECT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() > 0; }, 20s))
            << "the change channel is open";
        return window;
    }

    NSTableProjects& list() const { return *wiring->projects().projectList(); }
    QStringList shownProjects() const
    {
        QStringList names;
        for (const TODOList* project : list().displayedProjects())
            names << project->name();
        return names;
    }
    // The live projects on the server in their order: the greatest index first.
    QStringList serverProjects()
    {
        QList<QJsonObject> projects;
        for (const QJsonObject& project : server.projects().objects())
            if (project.value(QStringLiteral("state")).toInt() == 0)
                projects.append(project);
        std::stable_sort(projects.begin(), projects.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return a.value(QStringLiteral("index")).toInteger() > b.value(QStringLiteral("index")).toInteger();
        });
        QStringList names;
        for (const QJsonObject& project : projects)
            names << project.value(QStringLiteral("name")).toString();
        return names;
    }
    static QStringList quadrantNames(MainWindowController& window, int quadrant)
    {
        QStringList names;
        for (ManagedObject* object : window.controllerForQuadrant(quadrant)->arrangedObjects())
            names << static_cast<TODOItem*>(object)->name();
        return names;
    }
    QStringList shownSummaries() const
    {
        QStringList summaries;
        for (const auto& shown : service->shown())
            summaries.append(shown.summary);
        return summaries;
    }

    testsupport::PrivateSessionBus bus;
    std::unique_ptr<testsupport::FakeNotificationService> service;
    fakeserver::FakeSyncServer server;
    qint64 rent = 0;
};

TEST_F(SyncedListsJourneyTest, ItemsThatNameNoQuadrantAreListedInOne)
{
    MainWindowController& window = startOnline();
    ObjectContext* context = document().managedObjectContext();
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOList::findWithID(kHome, context) != nullptr; }, 20s));
    window.selectProject(TODOList::findWithID(kHome, context));
    ASSERT_TRUE(testsupport::waitUntil([&] { return quadrantNames(window, 1).contains(QStringLiteral("Pay the rent")); }, 20s));

    // The server changes the item and sends it without its quadrant: it stays where it was.
    QJsonObject changed = *server.items().find(rent);
    changed.remove(QStringLiteral("quadrant"));
    changed.insert(QStringLiteral("name"), QStringLiteral("Pay the rent today"));
    changed.insert(QStringLiteral("version_id"), changed.value(QStringLiteral("version_id")).toInteger() + 1);
    server.items().seed(changed);
    ASSERT_GT(server.realtime().pushItem(rent), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOItem::findWithID(rent, context)->name() == QLatin1String("Pay the rent today"); }));
    EXPECT_EQ(quadrantNames(window, 1), QStringList{"Pay the rent today"});

    // A new item without a quadrant, and one with a quadrant no table has: both in the first.
    for (const auto& [name, quadrant] : {std::pair{"Water the plants", QJsonValue()}, std::pair{"Fix the tap", QJsonValue(9)}}) {
        QJsonObject item{{"name", name},
                         {"state", 0},
                         {"creator_username", kBob},
                         {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kHome)}}};
        if (!quadrant.isNull())
            item.insert(QStringLiteral("quadrant"), quadrant);
        ASSERT_GT(server.realtime().pushItem(server.items().seed(item).value(QStringLiteral("id")).toInteger()), 0);
    }
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const QStringList first = quadrantNames(window, 0);
        return first.contains(QStringLiteral("Water the plants")) && first.contains(QStringLiteral("Fix the tap"));
    })) << quadrantNames(window, 0).join(", ").toStdString();
}

TEST_F(SyncedListsJourneyTest, AProjectSharedOverTheChangeChannelIsToldAtOnce)
{
    MainWindowController& window = startOnline();
    ObjectContext* context = document().managedObjectContext();
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOList::findWithID(kHome, context) != nullptr; }, 20s));

    // Bob makes a project for both of them; the change channel brings it.
    constexpr qint64 kGarden = 4002;
    server.projects().seed({{"idd", kGarden}, {"name", "Garden"}, {"state", 0}, {"creator_username", kBob}, {"index", 0}});
    server.collaboration().owners.insert(kGarden, {kBob, kAnn});
    ASSERT_GT(server.realtime().pushProject(kGarden), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return TODOList::findWithID(kGarden, context) != nullptr; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownSummaries().contains(QStringLiteral("New project: Garden")); }, 3s))
        << shownSummaries().join(" | ").toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownProjects().contains(QStringLiteral("Garden")); }));
    Q_UNUSED(window);
}

TEST_F(SyncedListsJourneyTest, DraggingAProjectOfAnUnorderedListPutsTheWindowAndTheServerInTheSameOrder)
{
    server.projects().seed({{"idd", 4011}, {"name", "Alpha"}, {"state", 0}, {"creator_username", kAnn}, {"index", 0}});
    server.projects().seed({{"idd", 4012}, {"name", "Beta"}, {"state", 0}, {"creator_username", kAnn}, {"index", 0}});
    MainWindowController& window = startOnline();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProjects().size() == 3; }, 20s)) << shownProjects().join(", ").toStdString();
    const QStringList before = shownProjects();

    // The last row dragged onto the first one: it goes before it, the others keep their order.
    ProjectsTableView& table = *list().tableView();
    std::unique_ptr<QMimeData> drag(list().dragData({2}));
    const QPoint onFirst = table.visualRect(table.model()->index(0, NSTableProjects::kNameColumn)).center();
    QDragEnterEvent enter(onFirst, Qt::MoveAction, drag.get(), Qt::LeftButton, {});
    QApplication::sendEvent(table.viewport(), &enter);
    QDragMoveEvent move(onFirst, Qt::MoveAction, drag.get(), Qt::LeftButton, {});
    QApplication::sendEvent(table.viewport(), &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(onFirst), Qt::MoveAction, drag.get(), Qt::LeftButton, {});
    QApplication::sendEvent(table.viewport(), &drop);
    const QStringList expected{before[2], before[0], before[1]};
    EXPECT_EQ(shownProjects(), expected);

    EXPECT_TRUE(testsupport::waitUntil([&] { return serverProjects() == expected; }, 20s))
        << serverProjects().join(", ").toStdString();
    testsupport::spinEventLoop(300ms);
    EXPECT_EQ(shownProjects(), expected) << "the server's replies leave the order alone";
    Q_UNUSED(window);
}

} // namespace
