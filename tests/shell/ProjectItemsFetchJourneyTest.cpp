// A project whose items the store does not hold yet, as a user meets it in the whole program signed
// in to the fake sync server: clicked in the project list, its quadrants say that it is being
// fetched until the items are in; a fetch the server refuses says so and leaves the project to be
// fetched on a later visit. The line under the project list counts the projects, the open items and
// the overdue ones, and follows the fetched items. The inspector's statistics count items or, with
// its switch, effort hours. While a filter hides projects, the counter above
// the list says how many it shows, and its menu shows them all again.
#include "tests/shell/OpenedLinks.h"
#include "tests/shell/WindowProgram.h"
#include "tests/support/TestSupport.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/Utils.h"
#include "model/TagManager.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/AlertPresenter.h"
#include "shell/AppDelegate.h"
#include "platform/widgets/TokenField.h"
#include "shell/MainWindowWiring.h"
#include "shell/ProjectsWiring.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/support/CheckBoxClick.h"
#include "ui/lists/ProjectStatsViewController.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectsTableView.h"
#include "ui/main/MainWindowController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCompleter>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QToolButton>
#include <QTest>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kHome = 2001;
constexpr qint64 kLaunch = 2002;
constexpr qint64 kGarden = 2003;

class ProjectItemsFetchJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        const struct
        {
            qint64 idd;
            const char* name;
            int index;
        } projects[] = {{kHome, "Home", 9000}, {kLaunch, "Launch", 5000}, {kGarden, "Garden", 1000}};
        for (const auto& project : projects)
            shelltest::seedProject(server, project.idd, QString::fromLatin1(project.name), kEmail, {{"index", project.index}});
        // Launch's items wait on the server: one of them was due yesterday.
        const QString launchUri = fakeserver::FakeSyncServer::projectUri(kLaunch);
        server.items().seed({{"name", "Draft the plan"}, {"idd", 11}, {"state", 0}, {"quadrant", 0},
                             {"projects", QJsonArray{launchUri}},
                             {"dueDate", QDateTime::currentDateTime().addDays(-1).toSecsSinceEpoch()}});
        server.items().seed({{"name", "Book the venue"}, {"idd", 12}, {"state", 0}, {"quadrant", 1},
                             {"projects", QJsonArray{launchUri}}});
        keepSessionOn(server, kEmail);

        // The store holds the three projects, Home with its items, the other two without theirs.
        saveStore(kEmail, [&](MyDocument& store) {
            for (const auto& seeded : projects) {
                TODOList* project = shelltest::syncedProject(store, seeded.idd, QString::fromLatin1(seeded.name), kEmail);
                project->setIndex(seeded.index);
                project->setLazyFetch(seeded.idd != kHome);
                project->setEdited_since(0);
                if (seeded.idd == kHome) {
                    TODOItem* open = store.newItemForProject(project, QStringLiteral("Water the plants"), 0, 1);
                    open->setEstimatedEffort(120);
                    open->setCompletionPercentage(50);
                    open->setEdited_since(0);
                    TODOItem* done = store.newItemForProject(project, QStringLiteral("Fix the gate"), 2, 1);
                    done->setState(1);
                    done->setEstimatedEffort(60);
                    done->setEdited_since(0);
                }
            }
        });
    }

    NSTableProjects& list() const { return *wiring->projects().projectList(); }
    TODOList* project(qint64 id) { return TODOList::findWithID(id, document().managedObjectContext()); }

    void clickProject(qint64 id)
    {
        ProjectsTableView& table = *list().tableView();
        const int row = int(list().displayedProjects().indexOf(project(id)));
        ASSERT_GE(row, 0) << id;
        QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                          table.visualRect(table.model()->index(row, NSTableProjects::kNameColumn)).center());
        ASSERT_EQ(window->getSelectedProject(), project(id));
    }

    fakeserver::FakeSyncServer server;
    MainWindowController* window = nullptr;
};

TEST_F(ProjectItemsFetchJourneyTest, QuadrantsTellTheFetchAndTheCountsFollowTheItems)
{
    window = &startProgram();
    window->resize(1280, 800);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    auto* message = window->findChild<QLabel*>(QStringLiteral("noQuadrantsMessage"));
    auto* counts = window->findChild<QLabel*>(QStringLiteral("projectCounts"));
    ASSERT_NE(message, nullptr);
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(counts->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return counts->text() == QStringLiteral("3 projects, 1 open item"); }))
        << counts->text().toStdString();

    // A slow server: the quadrants say what is on its way until the items are in.
    server.failures().delayNext("GET", QStringLiteral("project/%1/*").arg(kLaunch), 1500ms);
    clickProject(kLaunch);
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Fetching project \"Launch\""));
    EXPECT_EQ(window->fetchingMessage(), message->text());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !project(kLaunch)->lazyFetch(); }, 10s));
    EXPECT_FALSE(message->isVisible());
    QStringList names;
    for (TODOItem* item : document().getAllItemsForTODOList(project(kLaunch), Predicate()))
        names << item->name();
    names.sort();
    EXPECT_EQ(names, (QStringList{"Book the venue", "Draft the plan"}));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return counts->text() == QStringLiteral("3 projects, 3 open items, 1 overdue"); }, 5s))
        << counts->text().toStdString();

    // A refused fetch says so; the project is fetched again on a later visit.
    server.failures().failNext("GET", QStringLiteral("project/%1/*").arg(kGarden), 500);
    clickProject(kGarden);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return message->text() == QStringLiteral("At this moment, we cannot fetch project \"Garden\"");
    }));
    EXPECT_TRUE(message->isVisible());
    EXPECT_TRUE(project(kGarden)->lazyFetch());
    // Another project leaves the message behind.
    clickProject(kHome);
    EXPECT_FALSE(message->isVisible());
    clickProject(kGarden);
    EXPECT_EQ(message->text(), QStringLiteral("Fetching project \"Garden\""));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !project(kGarden)->lazyFetch(); }, 10s));
    EXPECT_FALSE(message->isVisible());

    // The inspector takes the selection once it has settled; the picture shows it with Garden.
    auto* inspectedName = window->findChild<QLineEdit*>(QStringLiteral("projectNameField"));
    ASSERT_NE(inspectedName, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return inspectedName->text() == QStringLiteral("Garden"); }, 10s))
        << inspectedName->text().toStdString();
    const QString artifacts = testsupport::artifactsDirectory();
    QDir().mkpath(artifacts);
    EXPECT_TRUE(window->grab().save(artifacts + QStringLiteral("/project-items-fetch-journey.png")));
}

TEST_F(ProjectItemsFetchJourneyTest, TheCounterTellsWhileFiltersHideProjectsAndItsMenuShowsThemAgain)
{
    window = &startProgram();
    window->resize(1280, 800);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    auto* counter = window->findChild<QToolButton*>(QStringLiteral("projectCounterButton"));
    ASSERT_NE(counter, nullptr);
    EXPECT_FALSE(counter->isVisible());

    // The project tag typed in the list's filter field leaves Home alone in the list.
    project(kHome)->addTagsObject(
        TagManager::sharedInstance().getListTagForName(QStringLiteral("errands"), document().managedObjectContext()));
    auto* tags = window->findChild<TokenField*>(QStringLiteral("projectFilterTokenField"));
    ASSERT_NE(tags, nullptr);
    QTest::mouseClick(tags->editor(), Qt::LeftButton);
    QTest::keyClicks(tags->editor(), QStringLiteral("erra"));
    // The field offers the tag in its list; the arrow picks it and Return makes it the filter.
    QAbstractItemView* offered = tags->completer()->popup();
    ASSERT_TRUE(offered->isVisible());
    QTest::keyClick(offered, Qt::Key_Down);
    QTest::keyClick(offered, Qt::Key_Return);
    EXPECT_EQ(tags->tokens(), QStringList{"errands"});
    ASSERT_TRUE(testsupport::waitUntil([&] { return counter->isVisible(); }));
    EXPECT_EQ(list().displayedProjects(), QList<TODOList*>{project(kHome)});
    EXPECT_EQ(counter->text(), QStringLiteral("Showing 1 out of 3"));

    // Its menu, opened with a click and worked with the keys, resets the filters.
    QTest::mouseClick(counter, Qt::LeftButton);
    QMenu* menu = counter->menu();
    ASSERT_TRUE(testsupport::waitUntil([&] { return menu->isVisible(); }));
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !counter->isVisible(); }));
    EXPECT_EQ(list().displayedProjects().size(), 3);

    // The tag chosen again, then taken off with the list's clear button: the field keeps the focus
    // for the next tag.
    QTest::mouseClick(tags->editor(), Qt::LeftButton);
    QTest::keyClicks(tags->editor(), QStringLiteral("erra"));
    ASSERT_TRUE(offered->isVisible());
    QTest::keyClick(offered, Qt::Key_Down);
    QTest::keyClick(offered, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return counter->isVisible(); }));
    QTest::mouseClick(window->findChild<QToolButton*>(QStringLiteral("clearProjectTagsButton")), Qt::LeftButton);
    EXPECT_TRUE(tags->tokens().isEmpty()) << tags->tokens().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !counter->isVisible(); }));
    EXPECT_EQ(list().displayedProjects().size(), 3);
    EXPECT_TRUE(tags->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == tags);
}

// Links to what the store lacks, handed to the running program: an item of a project whose items are
// not fetched yet comes from the server and is selected a moment later; a project link whose fetch
// the server refuses says that the project was not found, and nothing is selected in its place; an
// item the user may not see is opened in the browser, unless the link came from there.
TEST_F(ProjectItemsFetchJourneyTest, LinksToWhatTheStoreLacksFetchItOrSayThatTheServerHasNone)
{
    window = &startProgram();
    window->resize(1280, 800);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    clickProject(kHome);
    const auto link = [&](const QString& path) {
        delegate->handleURLEvent(QStringLiteral("quexel://") + server.baseUrl().authority() + path);
    };

    qint64 venue = 0;
    for (const QJsonObject& seeded : server.items().objects())
        if (seeded.value(QStringLiteral("name")).toString() == QLatin1String("Book the venue"))
            venue = seeded.value(QStringLiteral("id")).toInteger();
    ASSERT_GT(venue, 0);
    ASSERT_EQ(TODOItem::findWithID(venue, document().managedObjectContext()), nullptr);
    link(QStringLiteral("/api/v1/item/%1/").arg(venue));
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Syncing and searching for item..."));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        TODOItem* selected = window->getSelectedItem();
        return selected && selected->serverID() == venue;
    }, 10s));
    EXPECT_EQ(window->getSelectedProject(), project(kLaunch));
    EXPECT_TRUE(window->statusBarMessage().isEmpty());

    constexpr qint64 kRefused = 2999;
    server.failures().failNext("GET", QStringLiteral("project/%1/*").arg(kRefused), 500);
    link(QStringLiteral("/api/v1/project/%1/").arg(kRefused));
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Syncing and searching for project..."));
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.messages().contains(QStringLiteral("Not found")); }, 10s));
    EXPECT_EQ(alerts.shown.last().informativeText, QStringLiteral("The project was not found"));
    EXPECT_TRUE(window->statusBarMessage().isEmpty());
    EXPECT_EQ(window->getSelectedProject(), project(kLaunch));
    EXPECT_EQ(TODOList::findWithID(kRefused, document().managedObjectContext()), nullptr);

    // An item of a project the user has no access to: said so, and the item's page opens in the
    // browser instead; with "noredirect" (the link came from that page) the item is just not found,
    // so that no page opens again.
    shelltest::OpenedLinks browser;
    constexpr qint64 kForbidden = 3999;
    const QJsonDocument refusal(QJsonObject{{"error", "no access"}});
    server.failures().replyNext("GET", QStringLiteral("item/%1/").arg(kForbidden), 401, refusal);
    link(QStringLiteral("/api/v1/item/%1/").arg(kForbidden));
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Syncing and searching for item..."));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return alerts.messages().contains(QStringLiteral("You don't have access to the project")); }, 10s));
    EXPECT_EQ(alerts.shown.last().informativeText, QStringLiteral("Opening in your browser instead..."));
    EXPECT_EQ(browser.links, QStringList{Utils::webUrlForItemServerID(kForbidden, true).toString()});
    EXPECT_TRUE(window->statusBarMessage().isEmpty());

    const qsizetype told = alerts.shown.size();
    server.failures().replyNext("GET", QStringLiteral("item/%1/").arg(kForbidden), 401, refusal);
    link(QStringLiteral("/api/v1/item/%1/?noredirect").arg(kForbidden));
    ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.shown.size() > told; }, 10s));
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Not found"));
    EXPECT_EQ(browser.links.size(), 1);
    EXPECT_TRUE(window->statusBarMessage().isEmpty());
    ASSERT_NE(window->getSelectedItem(), nullptr);
    EXPECT_EQ(window->getSelectedItem()->serverID(), venue);
}

// Two project tags picked in the list's tag filter, the later one first, go with the Delete key:
// the questions come in the order the filter lists the tags, "No" keeps the first one and "Yes"
// takes the second from every project that has it.
TEST_F(ProjectItemsFetchJourneyTest, ProjectTagsPickedInTheTagFilterAreAskedAboutInTheListsOrderAndDeleted)
{
    window = &startProgram();
    window->resize(1280, 800);
    QApplication::setActiveWindow(window);
    ObjectContext* context = document().managedObjectContext();
    TagManager& tagManager = TagManager::sharedInstance();
    project(kHome)->addTagsObject(tagManager.getListTagForName(QStringLiteral("errands"), context));
    project(kLaunch)->addTagsObject(tagManager.getListTagForName(QStringLiteral("weekly"), context));
    project(kGarden)->addTagsObject(tagManager.getListTagForName(QStringLiteral("weekly"), context));

    QListView* tags = shelltest::openProjectTagFilter(*window);
    ASSERT_NE(tags, nullptr) << "the tag filter opens with its list";
    const auto click = [&](const QString& name) {
        const QModelIndexList rows = tags->model()->match(tags->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << name.toStdString();
        QTest::mouseClick(tags->viewport(), Qt::LeftButton, {}, tags->visualRect(rows.first()).center());
    };
    click(QStringLiteral("weekly"));
    click(QStringLiteral("errands"));
    alerts.answers = {AlertPresenter::kFirstButton, AlertPresenter::kThirdButton}; // "No", then "Yes"
    const qsizetype asked = alerts.shown.size();
    QTest::keyClick(tags, Qt::Key_Delete);
    ASSERT_EQ(alerts.shown.size(), asked + 2);
    EXPECT_EQ(alerts.shown.at(asked).message, QStringLiteral("Removing project tags"));
    EXPECT_TRUE(alerts.shown.at(asked).informativeText.startsWith(QStringLiteral("Do you want to remove tag 'errands'?")))
        << alerts.shown.at(asked).informativeText.toStdString();
    EXPECT_EQ(alerts.shown.at(asked + 1).informativeText,
              QStringLiteral("Do you want to remove tag 'weekly'?\nThis operation will affect 2 projects"));
    EXPECT_EQ(project(kHome)->getTagNames(), QStringList{"errands"});
    EXPECT_TRUE(project(kLaunch)->getTagNames().isEmpty());
    EXPECT_TRUE(project(kGarden)->getTagNames().isEmpty());
}

TEST_F(ProjectItemsFetchJourneyTest, TheInspectorsSwitchCountsEffortHoursInPlaceOfItems)
{
    window = &startProgram();
    window->resize(1280, 800);
    QApplication::setActiveWindow(window);
    clickProject(kHome);
    auto* stats = window->findChild<ProjectStatsViewController*>();
    ASSERT_NE(stats, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return stats->isVisible() && stats->representedObject() == project(kHome); }));
    QCheckBox* effort = stats->effortSwitch();
    ASSERT_TRUE(effort->isVisible());
    EXPECT_FALSE(effort->isChecked());
    EXPECT_EQ(stats->mainLabel()->text(), QStringLiteral("1 / 2"));

    // An hour of the open item's two is done, and the completed item's hour: 2 of 3 hours.
    testsupport::clickCheckBox(effort);
    EXPECT_EQ(stats->mainLabel()->text(), QStringLiteral("2 / 3"));
    EXPECT_TRUE(defaults.boolValue(ProjectStatsViewController::kShowEffortStats));
    effort->setFocus();
    QTest::keyClick(effort, Qt::Key_Space);
    EXPECT_EQ(stats->mainLabel()->text(), QStringLiteral("1 / 2"));
    EXPECT_FALSE(defaults.boolValue(ProjectStatsViewController::kShowEffortStats));
}

} // namespace
