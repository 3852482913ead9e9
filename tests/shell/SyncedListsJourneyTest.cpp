// What the sync server sends and what the project list sends back, in the test's process with the
// whole program's wiring, signed in to the fake sync server with a desktop notification service of
// the test's own where it matters: an item the server sends without a quadrant is listed in one and can be worked
// on there; one it sends without its local id takes one here, so that an edit made here is sent; a project shared over the change channel is listed and told at once; a project
// dragged with the mouse puts the window and the server in the same order; the shown project deleted
// on another device, or removed by a full sync, leaves the first row selected and the keys in the
// project list; the server's welcome page after the first full sync, put away, leaves the keys
// where they were.
#include "tests/shell/ServerDataSet.h"
#include "tests/shell/NotificationBus.h"
#include "tests/shell/WindowProgram.h"

#include "support/FakeNotificationService.h"
#include "support/ScopedEnvironmentVariable.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"
#include "shell/OnboardingWindowController.h"
#include "shell/ProjectsWiring.h"
#include "shell/SignInCommands.h"
#include "sync/AccountManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "tests/support/MouseDrag.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectsTableView.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"
#include "ui/signin/SyncViewController.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDrag>
#include <QDropEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <optional>

namespace {

using namespace std::chrono_literals;

// What the program changes reaches the server at its next send tick, every 15 s once the change
// channel is open, and a loaded machine can miss a tick while an earlier send is on its way.
constexpr auto kSentWait = 60s;

const QString kAnn = QStringLiteral("ann@example.com");
const QString kBob = QStringLiteral("bob@example.com");
constexpr qint64 kHome = 4001;

struct SeededProject
{
    qint64 idd;
    const char* name;
    int index;
};

class SyncedListsJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true;
        server.setUser({{"email", kAnn}, {"full_name", "Ann Lee"}});
        server.setUser({{"email", kBob}, {"full_name", "Bob Smith"}});
        server.collaboration().collaborators.insert(kAnn, {kBob});
        keepSessionOn(server, kAnn);
        defaults.setValue(ItemFilter::kItemSortingState, 0);
        defaults.setValue(ItemFilter::kItemFilterState, 1);
    }

    // The store as the last run left it, signed in as Ann with `projects`, each known to the
    // server as well.
    void makeStore(const QList<SeededProject>& projects, const QList<QJsonObject>& items = {})
    {
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        MyDocument store(storePath());
        ASSERT_TRUE(store.isOpen());
        AccountManager account;
        account.setMoc(store.managedObjectContext());
        account.setUserWithEmail(kAnn);
        for (const SeededProject& seeded : projects) {
            shelltest::seedProject(server, seeded.idd, QString::fromLatin1(seeded.name), kAnn, {{"index", seeded.index}});
            TODOList* project = shelltest::syncedProject(store, seeded.idd, QString::fromLatin1(seeded.name), kAnn);
            project->setIndex(seeded.index);
            project->setEdited_since(0);
        }
        for (const QJsonObject& seeded : items) {
            const QJsonObject onServer = server.items().seed(seeded);
            TODOList* project = TODOList::findWithID(shelltest::projectOf(onServer), store.managedObjectContext());
            TODOItem* item = shelltest::syncedItem(store, project, onServer.value(QStringLiteral("name")).toString(),
                                                   onServer.value(QStringLiteral("quadrant")).toInt(),
                                                   onServer.value(QStringLiteral("index")).toInt(),
                                                   onServer.value(QStringLiteral("id")).toInteger(),
                                                   onServer.value(QStringLiteral("idd")).toInteger());
            item->setVersionID(onServer.value(QStringLiteral("version_id")).toInteger());
            item->setTimestamp(onServer.value(QStringLiteral("timestamp")).toInteger());
        }
        ASSERT_TRUE(store.saveContext());
        account.setMoc(nullptr);
    }

    // The program's desktop notifications go to the test's service.
    void listenForNotifications()
    {
        const QString bus = shelltest::NotificationBus::address();
        ASSERT_FALSE(bus.isEmpty()) << "no message bus (dbus-daemon)";
        busAddress.emplace("DBUS_SESSION_BUS_ADDRESS", bus.toUtf8());
        service = std::make_unique<testsupport::FakeNotificationService>(bus);
        ASSERT_TRUE(service->isReady());
    }

    // One item in the first quadrant of each project: "Task of " and the project's name.
    static QList<QJsonObject> aTaskInEach(const QList<SeededProject>& projects)
    {
        QList<QJsonObject> items;
        for (const SeededProject& project : projects)
            items.append({{"name", QStringLiteral("Task of ") + QLatin1String(project.name)}, {"state", 0}, {"idd", 1},
                          {"quadrant", 0}, {"index", 100}, {"creator_username", kAnn},
                          {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(project.idd)}}});
        return items;
    }
    static qint64 idOfNamed(const QList<SeededProject>& projects, const QString& name)
    {
        for (const SeededProject& project : projects)
            if (name == QLatin1String(project.name))
                return project.idd;
        return 0;
    }

    MainWindowController& startOnline()
    {
        MainWindowController& window = startActiveWindow({1400, 900}, ItemPanel::AsSaved);
        QXRestManager& rest = QXRestManager::sharedInstance();
        EXPECT_TRUE(testsupport::waitUntil([&] { return rest.isOn() && rest.collaborationEnabled(); }, 20s));
        EXPECT_TRUE(testsupport::waitUntil([&] { return server.realtime().openCount() > 0; }, 20s))
            << "the change channel is open";
        return window;
    }

    NSTableProjects& list() const { return *wiring->projects().projectList(); }
    ObjectContext* context() { return document().managedObjectContext(); }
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
    static QuadrantView& table(MainWindowController& window, int quadrant)
    {
        return *dynamic_cast<QuadrantTables&>(window.quadrantsView()).table(quadrant);
    }
    static QStringList shownNames(MainWindowController& window, int quadrant)
    {
        QStringList names;
        for (ManagedObject* object : table(window, quadrant).itemsArrayController().arrangedObjects())
            names << static_cast<TODOItem*>(object)->name();
        return names;
    }
    static QPoint rowCentre(QAbstractItemView& view, int row, int column = 0)
    {
        return view.visualRect(view.model()->index(row, column)).center();
    }
    int projectRow(const QString& name) const
    {
        const QList<TODOList*> shown = list().displayedProjects();
        for (int row = 0; row < shown.size(); ++row)
            if (shown[row]->name() == name)
                return row;
        return -1;
    }
    void clickProject(const QString& name)
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return projectRow(name) >= 0; })) << name.toStdString();
        ProjectsTableView& projects = *list().tableView();
        QTest::mouseClick(projects.viewport(), Qt::LeftButton, {},
                          rowCentre(projects, projectRow(name), NSTableProjects::kNameColumn));
    }
    void clickItem(MainWindowController& window, int quadrant, const QString& name)
    {
        ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, quadrant).contains(name); }))
            << name.toStdString() << " in " << quadrant;
        QuadrantView& view = table(window, quadrant);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                          rowCentre(view, int(shownNames(window, quadrant).indexOf(name)), QuadrantView::kNameAndDescriptionColumn));
    }
    QString selectedProjectName(const MainWindowController& window) const
    {
        const TODOList* project = window.getSelectedProject();
        return project ? project->name() : QString();
    }
    // The shown project has gone: the list selects `first`, its first row (none when the list is
    // empty), and holds the keys, so that the next arrow press works there without a click.
    void expectFirstRowSelectedWithTheKeys(MainWindowController& window, const QString& first)
    {
        EXPECT_TRUE(testsupport::waitUntil([&] { return selectedProjectName(window) == first; }))
            << selectedProjectName(window).toStdString();
        testsupport::spinEventLoop(300ms); // the inspector follows the selection once it has settled
        EXPECT_EQ(selectedProjectName(window), first);
        ProjectsTableView& projects = *list().tableView();
        const QWidget* focused = QApplication::focusWidget();
        ASSERT_EQ(focused, &projects) << "the keys went to "
            << (focused ? focused->metaObject()->className() + (" " + focused->objectName().toStdString()) : std::string("nowhere"));

        if (first.isEmpty()) {
            // Down on an empty list goes on to the views above it: the inbox.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_TRUE(testsupport::waitUntil([&] { return window.viewType() == MainWindowController::InboxView; }));
        } else {
            // Down moves the selection to the row below, and the quadrants show that project.
            ASSERT_EQ(projectRow(first), 0);
            const QString below = list().displayedProjects().at(1)->name();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            EXPECT_EQ(selectedProjectName(window), below);
            EXPECT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0) == QStringList{QStringLiteral("Task of ") + below}; }))
                << shownNames(window, 0).join(", ").toStdString();
        }
    }
    QStringList shownSummaries() const
    {
        QStringList summaries;
        for (const auto& shown : service->shown())
            summaries.append(shown.summary);
        return summaries;
    }
    std::optional<QJsonObject> serverItemNamed(const QString& name)
    {
        for (const QJsonObject& item : server.items().objects())
            if (item.value(QStringLiteral("name")).toString() == name)
                return item;
        return std::nullopt;
    }
    // Nothing of this program waits to be sent, nor is on its way.
    bool settledHere()
    {
        QXRestManager& rest = QXRestManager::sharedInstance();
        if (rest.syncingObjectsCount() != 0 || rest.manager().requestsInFlight() != 0)
            return false;
        for (TODOItem* item : context()->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName())))
            if (item->edited_since() != 0)
                return false;
        for (TODOList* project : context()->fetchObjects<TODOList>(FetchRequest(TODOList::entityName())))
            if (project->edited_since() != 0)
                return false;
        return true;
    }

    // The process's own session bus address comes back when the test ends.
    std::optional<ScopedEnvironmentVariable> busAddress;
    std::unique_ptr<testsupport::FakeNotificationService> service;
    fakeserver::FakeSyncServer server;
};

TEST_F(SyncedListsJourneyTest, AnItemTheServerSendsWithoutAQuadrantIsListedInOneAndWorkedOnThere)
{
    const QJsonArray inHome{fakeserver::FakeSyncServer::projectUri(kHome)};
    makeStore({{kHome, "Home", 1000}}, {{{"name", "Pay the rent"}, {"state", 0}, {"idd", 1}, {"quadrant", 1},
                                         {"index", 100}, {"creator_username", kAnn}, {"projects", inHome}}});
    const qint64 rent = server.items().objects().first().value(QStringLiteral("id")).toInteger();
    MainWindowController& window = startOnline();
    clickProject(QStringLiteral("Home"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 1) == QStringList{"Pay the rent"}; }, 20s))
        << shownNames(window, 1).join(", ").toStdString();

    // Bob renames the item; the server sends it without its quadrant: it stays where it was.
    QJsonObject renamed = *server.items().find(rent);
    renamed.remove(QStringLiteral("quadrant"));
    renamed.insert(QStringLiteral("name"), QStringLiteral("Pay the rent today"));
    renamed.insert(QStringLiteral("version_id"), renamed.value(QStringLiteral("version_id")).toInteger() + 1);
    server.items().seed(renamed);
    ASSERT_GT(server.realtime().pushItem(rent), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 1) == QStringList{"Pay the rent today"}; }))
        << shownNames(window, 1).join(", ").toStdString();

    // New items of Bob's: one names no quadrant, one a quadrant no table has. Both are listed in
    // the first quadrant, where new items start.
    qint64 idd = 10;
    for (const auto& [name, quadrant] : {std::pair{"Water the plants", QJsonValue()}, std::pair{"Fix the tap", QJsonValue(9)}}) {
        QJsonObject item{{"name", name}, {"idd", ++idd}, {"state", 0}, {"creator_username", kBob}, {"projects", inHome}};
        if (!quadrant.isNull())
            item.insert(QStringLiteral("quadrant"), quadrant);
        ASSERT_GT(server.realtime().pushItem(server.items().seed(item).value(QStringLiteral("id")).toInteger()), 0);
    }
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QStringList first = shownNames(window, 0);
        return first.contains(QStringLiteral("Water the plants")) && first.contains(QStringLiteral("Fix the tap"));
    })) << shownNames(window, 0).join(", ").toStdString();

    // Clicked and completed with Ctrl+D there, each is sent with the quadrant it is shown in.
    for (const QString& name : {QStringLiteral("Water the plants"), QStringLiteral("Fix the tap")}) {
        SCOPED_TRACE(name.toStdString());
        clickItem(window, 0, name);
        TODOItem* item = window.getSelectedItem();
        ASSERT_EQ(item ? item->name() : QString(), name);
        const qint64 serverID = item->serverID();
        alerts.answers = {AlertPresenter::kFirstButton};
        QTest::keyClick(&table(window, 0), Qt::Key_D, Qt::ControlModifier);
        EXPECT_TRUE(testsupport::waitUntil([&] {
            const std::optional<QJsonObject> stored = serverItemNamed(name);
            return stored && stored->value(QStringLiteral("state")).toInt() == 1 && settledHere();
        }, kSentWait)) << "here: state " << TODOItem::findWithID(serverID, context())->state() << ", edited "
                 << TODOItem::findWithID(serverID, context())->edited_since()
                 << "; on the server: " << QJsonDocument(serverItemNamed(name).value_or(QJsonObject())).toJson().toStdString();
        const std::optional<QJsonObject> stored = serverItemNamed(name);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->value(QStringLiteral("quadrant")).toInt(-1), 0);
    }
    EXPECT_EQ(server.items().find(rent)->value(QStringLiteral("name")).toString(), QStringLiteral("Pay the rent today"));
}

TEST_F(SyncedListsJourneyTest, AnItemTheServerSendsWithoutItsLocalIdTakesOneHereSoThatItsEditsAreSent)
{
    const QJsonArray inHome{fakeserver::FakeSyncServer::projectUri(kHome)};
    makeStore({{kHome, "Home", 1000}});
    MainWindowController& window = startOnline();
    clickProject(QStringLiteral("Home"));

    // Bob's new item comes without its local id, and so does his rename of it later.
    const qint64 path = server.items()
                            .seed({{"name", "Sweep the path"}, {"state", 0}, {"quadrant", 2}, {"index", 10},
                                   {"creator_username", kBob}, {"projects", inHome}})
                            .value(QStringLiteral("id"))
                            .toInteger();
    ASSERT_GT(server.realtime().pushItem(path), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 2) == QStringList{"Sweep the path"}; }, 20s))
        << shownNames(window, 2).join(", ").toStdString();
    QJsonObject renamed = *server.items().find(path);
    ASSERT_FALSE(renamed.contains(QStringLiteral("idd")));
    renamed.insert(QStringLiteral("name"), QStringLiteral("Sweep the garden path"));
    renamed.insert(QStringLiteral("version_id"), renamed.value(QStringLiteral("version_id")).toInteger() + 1);
    server.items().seed(renamed);
    ASSERT_GT(server.realtime().pushItem(path), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 2) == QStringList{"Sweep the garden path"}; }))
        << shownNames(window, 2).join(", ").toStdString();

    // Completed here with Ctrl+D, it reaches the server, which learns the id it has here.
    clickItem(window, 2, QStringLiteral("Sweep the garden path"));
    ASSERT_EQ(window.getSelectedItem(), TODOItem::findWithID(path, context()));
    alerts.answers = {AlertPresenter::kFirstButton};
    QTest::keyClick(&table(window, 2), Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return server.items().find(path)->value(QStringLiteral("state")).toInt() == 1 && settledHere();
    }, kSentWait)) << QJsonDocument(*server.items().find(path)).toJson().toStdString();
    const TODOItem* swept = TODOItem::findWithID(path, context());
    ASSERT_NE(swept, nullptr);
    EXPECT_NE(swept->id_(), 0);
    EXPECT_EQ(server.items().find(path)->value(QStringLiteral("idd")).toInteger(), swept->id_());
}

TEST_F(SyncedListsJourneyTest, AProjectSharedOverTheChangeChannelIsListedAndToldAtOnce)
{
    listenForNotifications();
    makeStore({{kHome, "Home", 1000}});
    MainWindowController& window = startOnline();
    clickProject(QStringLiteral("Home"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 20s));
    const int putsBefore = server.requestLog().count("PUT", QStringLiteral("project/*/"));

    // Bob makes a project for both of them with an item; the change channel brings the project
    // alone, and no item delivery follows.
    constexpr qint64 kGarden = 4002;
    shelltest::seedProject(server, kGarden, QStringLiteral("Garden"), kBob, {{"index", 2000}});
    server.collaboration().owners.insert(kGarden, {kBob, kAnn});
    server.items().seed({{"name", "Dig the beds"}, {"state", 0}, {"quadrant", 2}, {"creator_username", kBob},
                         {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(kGarden)}}});
    ASSERT_GT(server.realtime().pushProject(kGarden), 0);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownSummaries().contains(QStringLiteral("New project: Garden")); }, 3s))
        << shownSummaries().join(" | ").toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProjects().contains(QStringLiteral("Garden")); }))
        << shownProjects().join(", ").toStdString();

    // Clicked in the list, it shows with its item.
    clickProject(QStringLiteral("Garden"));
    EXPECT_EQ(window.getSelectedProject(), TODOList::findWithID(kGarden, context()));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 2) == QStringList{"Dig the beds"}; }, 20s))
        << shownNames(window, 2).join(", ").toStdString();
    EXPECT_EQ(shownSummaries().count(QStringLiteral("New project: Garden")), 1);
    // The server keeps Bob's project as he made it.
    EXPECT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, kSentWait));
    EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("project/*/")), putsBefore);
    EXPECT_EQ(server.projects().find(kGarden)->value(QStringLiteral("name")).toString(), QStringLiteral("Garden"));
}

// ---- The shown project deleted on another device ----------------------------------------------

struct DeletedElsewhereCase
{
    const char* name;
    QList<SeededProject> projects;
    const char* deleted;  // the shown project, its item's row holding the keys
    int state;            // what the other device leaves it in
    const char* selected; // the project selected afterwards; none when the list is empty
};

void PrintTo(const DeletedElsewhereCase& c, std::ostream* out)
{
    *out << c.name;
}

class AShownProjectDeletedElsewhere : public SyncedListsJourneyTest, public ::testing::WithParamInterface<DeletedElsewhereCase>
{
};

// The user works in a quadrant of the shown project when another device deletes it. The list then
// selects its first row, as whenever the selected project is no longer listed, and the keys go to
// the project list: the next arrow press moves there without a click.
TEST_P(AShownProjectDeletedElsewhere, LeavesTheFirstRowSelectedAndTheKeysInTheProjectList)
{
    const DeletedElsewhereCase& c = GetParam();
    makeStore(c.projects, aTaskInEach(c.projects));
    MainWindowController& window = startOnline();
    const QString deleted = QString::fromLatin1(c.deleted);
    clickProject(deleted);
    clickItem(window, 0, QStringLiteral("Task of ") + deleted);
    ASSERT_EQ(QApplication::focusWidget(), &table(window, 0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 20s));
    const int putsBefore = server.requestLog().count("PUT", QStringLiteral("project/*/"));

    const qint64 idd = idOfNamed(c.projects, deleted);
    ASSERT_TRUE(server.projects().edit(idd, {{"state", c.state}}));
    ASSERT_GT(server.realtime().pushProject(idd), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return projectRow(deleted) < 0; }, 20s)) << "the deleted project is still listed";

    ASSERT_NO_FATAL_FAILURE(expectFirstRowSelectedWithTheKeys(window, QString::fromLatin1(c.selected)));
    // The deletion came from the server: nothing of it goes back.
    testsupport::spinEventLoop(500ms);
    EXPECT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 20s));
    EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("project/*/")), putsBefore);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AShownProjectDeletedElsewhere,
    ::testing::Values(
        DeletedElsewhereCase{"middle", {{4011, "Alpha", 3000}, {4012, "Beta", 2000}, {4013, "Gamma", 1000}}, "Beta", 1, "Alpha"},
        DeletedElsewhereCase{"last", {{4011, "Alpha", 3000}, {4012, "Beta", 2000}, {4013, "Gamma", 1000}}, "Gamma", 2, "Alpha"},
        DeletedElsewhereCase{"only", {{4012, "Beta", 2000}}, "Beta", 1, ""}),
    [](const ::testing::TestParamInfo<DeletedElsewhereCase>& info) { return std::string(info.param.name); });

// ---- The shown project removed by a full sync -------------------------------------------------

enum class KeysIn { QuadrantRow, ProjectList };

struct RemovedByFullSyncCase
{
    const char* name;
    QList<SeededProject> projects;
    const char* removed;  // the shown project, gone from the server's data set
    KeysIn keys;          // where the keys are as the user starts the sync with F5
    const char* selected; // the project selected afterwards; none when the list is empty
};

void PrintTo(const RemovedByFullSyncCase& c, std::ostream* out)
{
    *out << c.name;
}

class AShownProjectRemovedByAFullSync : public SyncedListsJourneyTest,
                                        public ::testing::WithParamInterface<RemovedByFullSyncCase>
{
};

// The server's data set no longer holds the shown project (deleted on another device and erased
// since), so the full sync drops it from the store instead of marking it. The window ends as after
// a deletion marked elsewhere: the first row selected and the keys in the project list.
TEST_P(AShownProjectRemovedByAFullSync, LeavesTheFirstRowSelectedAndTheKeysInTheProjectList)
{
    const RemovedByFullSyncCase& c = GetParam();
    // A returning user: the tutorial and the server's welcome sheet that end a first full sync
    // were seen long ago.
    OnboardingWindowController::setShowOnStart(defaults, false);
    defaults.setValue(SyncViewController::kShowedLoggedInScreenKey, true);
    makeStore(c.projects, aTaskInEach(c.projects));
    MainWindowController& window = startOnline();
    const QString removed = QString::fromLatin1(c.removed);
    clickProject(removed);
    if (c.keys == KeysIn::QuadrantRow) {
        clickItem(window, 0, QStringLiteral("Task of ") + removed);
        ASSERT_EQ(QApplication::focusWidget(), &table(window, 0));
    } else {
        ASSERT_EQ(QApplication::focusWidget(), list().tableView());
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 20s));

    const qint64 idd = idOfNamed(c.projects, removed);
    for (const QJsonObject& item : server.items().objects()) {
        if (shelltest::projectOf(item) == idd) {
            ASSERT_TRUE(server.items().remove(item.value(QStringLiteral("id")).toInteger()));
        }
    }
    ASSERT_TRUE(server.projects().remove(idd));
    // An account left with nothing is answered "<>", nothing to merge, which keeps the project: the
    // account keeps an inbox item, so that the data set leaves the project out.
    server.items().seed({{"name", "Read the post"}, {"state", 0}, {"creator_username", kAnn}});
    ASSERT_TRUE(shelltest::forceFullSyncWithF5(server, alerts));
    ASSERT_EQ(TODOList::findWithID(idd, context()), nullptr) << "the full sync kept the removed project";
    ASSERT_LT(projectRow(removed), 0) << "the removed project is still listed";

    ASSERT_NO_FATAL_FAILURE(expectFirstRowSelectedWithTheKeys(window, QString::fromLatin1(c.selected)));
    // The removal came from the server: the project does not go back as new.
    testsupport::spinEventLoop(500ms);
    EXPECT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 20s));
    EXPECT_FALSE(server.projects().find(idd).has_value());
}

const QList<SeededProject> kThreeProjects{{4011, "Alpha", 3000}, {4012, "Beta", 2000}, {4013, "Gamma", 1000}};

INSTANTIATE_TEST_SUITE_P(
    Rows, AShownProjectRemovedByAFullSync,
    ::testing::Values(
        RemovedByFullSyncCase{"middle_keysInARow", kThreeProjects, "Beta", KeysIn::QuadrantRow, "Alpha"},
        RemovedByFullSyncCase{"last_keysInARow", kThreeProjects, "Gamma", KeysIn::QuadrantRow, "Alpha"},
        RemovedByFullSyncCase{"only_keysInARow", {{4012, "Beta", 2000}}, "Beta", KeysIn::QuadrantRow, ""},
        RemovedByFullSyncCase{"middle_keysInTheList", kThreeProjects, "Beta", KeysIn::ProjectList, "Alpha"},
        RemovedByFullSyncCase{"first_keysInTheList", kThreeProjects, "Alpha", KeysIn::ProjectList, "Beta"},
        RemovedByFullSyncCase{"only_keysInTheList", {{4012, "Beta", 2000}}, "Beta", KeysIn::ProjectList, ""}),
    [](const ::testing::TestParamInfo<RemovedByFullSyncCase>& info) { return std::string(info.param.name); });

// ---- The server's welcome page after the first full sync --------------------------------------

enum class PutAway { Escape, CancelButton };

struct WelcomePageCase
{
    const char* name;
    PutAway by;
};

void PrintTo(const WelcomePageCase& c, std::ostream* out)
{
    *out << c.name;
}

class TheWelcomePageAfterTheFirstFullSync : public SyncedListsJourneyTest,
                                            public ::testing::WithParamInterface<WelcomePageCase>
{
};

// A machine that has never shown the server's welcome page shows it over the window once its
// first full sync has succeeded. Put away, however that is done, it leaves the keys where they
// were as F5 started the sync: in the quadrant row, so that the next Down moves the selection
// there without a click.
TEST_P(TheWelcomePageAfterTheFirstFullSync, GivesTheKeysBackToTheRowThatHadThemWhenPutAway)
{
    // The tutorial that may follow a first full sync is not wanted at the start.
    OnboardingWindowController::setShowOnStart(defaults, false);
    defaults.removeValue(SyncViewController::kShowedLoggedInScreenKey);
    const QList<SeededProject> projects{{4011, "Alpha", 3000}};
    QList<QJsonObject> tasks;
    for (const auto& [idd, name] : {std::pair{1, "Call the bank"}, std::pair{2, "Pay the rent"}})
        tasks.append({{"name", name}, {"state", 0}, {"idd", idd}, {"quadrant", 0}, {"index", 100 * idd},
                      {"creator_username", kAnn}, {"projects", QJsonArray{fakeserver::FakeSyncServer::projectUri(4011)}}});
    makeStore(projects, tasks);
    MainWindowController& window = startOnline();
    clickProject(QStringLiteral("Alpha"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == 2; }))
        << shownNames(window, 0).join(", ").toStdString();
    const QStringList rows = shownNames(window, 0);
    QuadrantView& quadrant = table(window, 0);
    clickItem(window, 0, rows.first());
    ASSERT_EQ(QApplication::focusWidget(), &quadrant);
    ASSERT_TRUE(testsupport::waitUntil([&] { return settledHere(); }, 20s));

    ASSERT_TRUE(shelltest::forceFullSyncWithF5(server, alerts));
    SyncViewController& sheet = wiring->signInCommands()->sheet();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return sheet.isVisible() && sheet.webView() && sheet.webView()->url().path() == "/isloggedindesktopnodismiss"; },
        20s))
        << "the welcome page did not show";
    switch (GetParam().by) {
    case PutAway::Escape:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    case PutAway::CancelButton:
        QTest::mouseClick(sheet.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel), Qt::LeftButton);
        break;
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sheet.isVisible(); })) << "the welcome page stayed";

    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == &quadrant; }))
        << "the keys went to "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nowhere");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    const ArrayController::Objects selected = quadrant.itemsArrayController().selectedObjects();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(static_cast<TODOItem*>(selected.first())->name(), rows.at(1));
    EXPECT_FALSE(window.isShowingGrayOverlay());
}

INSTANTIATE_TEST_SUITE_P(
    Sheet, TheWelcomePageAfterTheFirstFullSync,
    ::testing::Values(WelcomePageCase{"escape", PutAway::Escape},
                      WelcomePageCase{"cancelButton", PutAway::CancelButton}),
    [](const ::testing::TestParamInfo<WelcomePageCase>& info) { return std::string(info.param.name); });

struct DragCase
{
    const char* name;
    int indexes[3]; // of Alpha, Beta and Gamma, as the server holds them
};

void PrintTo(const DragCase& c, std::ostream* out)
{
    *out << c.name;
}

class DraggingAProject : public SyncedListsJourneyTest, public ::testing::WithParamInterface<DragCase>
{
};

TEST_P(DraggingAProject, PutsTheWindowAndTheServerInTheOrderOfTheDrop)
{
    const DragCase& c = GetParam();
    makeStore({{4011, "Alpha", c.indexes[0]}, {4012, "Beta", c.indexes[1]}, {4013, "Gamma", c.indexes[2]}});
    startOnline();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProjects().size() == 3 && settledHere(); }, 20s))
        << shownProjects().join(", ").toStdString();
    const QStringList before = shownProjects();

    // The last row is pressed and dragged with the mouse above the first one, and let go there.
    ProjectsTableView& table = *list().tableView();
    bool dropped = false;
    table.setDragPerformer([&](QDrag& drag) {
        const QRect first = table.visualRect(table.model()->index(0, NSTableProjects::kNameColumn));
        const QPoint aboveFirst(first.center().x(), first.top() + 2);
        QDragEnterEvent enter(aboveFirst, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(table.viewport(), &enter);
        QDragMoveEvent move(aboveFirst, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(table.viewport(), &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(aboveFirst), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(table.viewport(), &drop);
        dropped = drop.isAccepted();
        return dropped ? Qt::MoveAction : Qt::IgnoreAction;
    });
    const QPoint start = rowCentre(table, 2, NSTableProjects::kNameColumn);
    testsupport::dragWithTheMouse(*table.viewport(), start, {start - QPoint(0, 12), start - QPoint(0, 60)});
    table.setDragPerformer({});
    ASSERT_TRUE(dropped);

    const QStringList expected{before[2], before[0], before[1]};
    EXPECT_EQ(shownProjects(), expected);
    EXPECT_TRUE(testsupport::waitUntil([&] { return serverProjects() == expected && settledHere(); }, kSentWait))
        << serverProjects().join(", ").toStdString();
    testsupport::spinEventLoop(300ms);
    EXPECT_EQ(shownProjects(), expected) << "the server's replies leave the order alone";
}

INSTANTIATE_TEST_SUITE_P(Orders, DraggingAProject,
                         ::testing::Values(DragCase{"apart", {3000, 2000, 1000}}, DragCase{"adjacent", {2, 1, 0}},
                                           DragCase{"unordered", {0, 0, 0}}),
                         [](const ::testing::TestParamInfo<DragCase>& info) { return std::string(info.param.name); });

} // namespace
