// The item panel and the rows picked in the window's lists, in the test's process with the whole
// program's wiring, signed in to the fake sync server: several rows picked with Ctrl or Shift in a
// project's quadrant, the grouped master list and the inbox are what the panel shows and edits, also
// after another device deletes one of them; an item opened from the recent items window or through
// its link is selected in its quadrant and shown in the panel also while the search hides its project.
#include "tests/fakeserver/RealtimeChannel.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/ArrayController.h"
#include "shell/ProjectsWiring.h"
#include "shell/RecentItemsManager.h"
#include "shell/RecentItemsViewController.h"
#include "shell/RecentItemsWindowController.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "ui/item/ItemTitleEditor.h"
#include "ui/item/ItemViewController.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListTableView.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectsTableView.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/QXSearchField.h"

#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;
constexpr auto kSentWait = 60s;
const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;
constexpr qint64 kGarden = 2002;

class SelectedItemsJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.setUser({{"email", kEmail}, {"full_name", "Tess Ter"}});
        for (const auto& [id, name, index] : {std::tuple{kLaunch, "Launch", 5000}, {kGarden, "Garden", 5002}}) {
            shelltest::seedProject(server, id, QString::fromLatin1(name), kEmail, {{"index", index}});
            server.collaboration().owners.insert(id, {kEmail});
        }
        keepSessionOn(server, kEmail);
        saveStore(kEmail, [&](MyDocument& store) {
            for (const auto& [id, name, index] : {std::tuple{kLaunch, "Launch", 5000}, {kGarden, "Garden", 5002}})
                shelltest::syncedProject(store, id, QString::fromLatin1(name), kEmail)->setIndex(index);
        });
        defaults.setValue(ItemFilter::kItemSortingState, 0);
        defaults.setValue(QString::fromLatin1(ItemAdder::kAddNewItemsToTopKey), false);
        defaults.setValue(ItemFilter::kItemFilterState, 1);
    }

    MainWindowController& startOnline()
    {
        MainWindowController& window = startActiveWindow();
        waitForSyncOn();
        return window;
    }
    TODOList* project(qint64 id) { return TODOList::findWithID(id, document().managedObjectContext()); }
    TODOItem* syncedItem(TODOList* in, const QString& name, int quadrant = 0, int index = 0)
    {
        TODOItem* item = document().newItemForProject(in, name, quadrant, index);
        EXPECT_TRUE(testsupport::waitUntil([&] { return item->serverID() > 0 && item->edited_since() == 0; }, kSentWait))
            << name.toStdString();
        return item;
    }
    static ItemViewController& panelOf(MainWindowController& window)
    {
        return dynamic_cast<ItemViewController&>(window.itemPanel());
    }
    static QuadrantView& table(MainWindowController& window, int quadrant)
    {
        return *dynamic_cast<QuadrantTables&>(window.quadrantsView()).table(quadrant);
    }
    // The items the panel was handed, in their list's order: the rows selected in the list it
    // stands for. "<inspector>" while the project inspector shows in its place.
    static QStringList panelItems(MainWindowController& window)
    {
        ItemViewController& panel = panelOf(window);
        if (!panel.widget()->isVisible())
            return {QStringLiteral("<inspector>")};
        QStringList names;
        const ArrayController* list = panel.representedObject();
        if (list)
            for (ManagedObject* object : list->selectedObjects())
                if (auto* item = dynamic_cast<TODOItem*>(object))
                    names << item->name();
        return names;
    }
    // A click on a row of a list, with the keys held; the click's queued work runs before the next.
    static void clickRow(QAbstractItemView& view, int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        ASSERT_GE(row, 0);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, modifiers, view.visualRect(view.model()->index(row, column)).center());
        testsupport::spinEventLoop();
    }
    void clickItem(MainWindowController& window, TODOItem* item, Qt::KeyboardModifiers modifiers = {})
    {
        QuadrantView& view = table(window, item->quadrant());
        const auto rowOf = [&] { return int(view.itemsArrayController().arrangedObjects().indexOf(item)); };
        ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf() >= 0; })) << item->name().toStdString();
        clickRow(view, rowOf(), QuadrantView::kNameAndDescriptionColumn, modifiers);
    }
    void clickProject(const QString& name)
    {
        NSTableProjects& list = *wiring->projects().projectList();
        ProjectsTableView& projects = *list.tableView();
        for (int row = 0; row < projects.model()->rowCount(); ++row)
            if (list.getProjectAtRow(row)->name() == name) {
                clickRow(projects, row, NSTableProjects::kNameColumn);
                return;
            }
        FAIL() << "no project " << name.toStdString();
    }
    static void chooseView(MainWindowController& window, int view)
    {
        ChoicesTableView* choices = window.choicesTableViewController().tableView();
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualRect(choices->model()->index(view, 0)).center());
        testsupport::spinEventLoop();
    }
    static void clickStar(MainWindowController& window)
    {
        QTest::mouseClick(panelOf(window).starButton(), Qt::LeftButton);
        testsupport::spinEventLoop();
    }
    // The names of those of the items that are starred, sorted.
    static QStringList starred(const QList<TODOItem*>& items)
    {
        QStringList names;
        for (const TODOItem* item : items)
            if (item->starred())
                names << item->name();
        return sorted(names);
    }
    static QStringList sorted(QStringList names)
    {
        names.sort();
        names.removeDuplicates();
        return names;
    }

    QStringList shownProjects() const
    {
        QStringList names;
        for (const TODOList* shown : wiring->projects().projectList()->displayedProjects())
            names << shown->name();
        return names;
    }

    fakeserver::FakeSyncServer server;
};

// In each list the user picks rows with Ctrl or Shift held: the panel edits exactly those items (a
// project's header row in the grouped master list is never one of them), and the star clicked there
// reaches them and no others. In the master list another device then deletes one of them: the panel
// goes on with the rest, and its next star reaches only those.
TEST_F(SelectedItemsJourneyTest, ThePanelEditsExactlyTheItemsPickedInEachList)
{
    defaults.setValue(MasterListDataSource::kMasterGroupByProject, true);
    defaults.setValue(MasterListViewController::kLastSelectedMasterListKey, int(MasterListDataSource::AllQuadrants));
    MainWindowController& window = startOnline();
    TODOItem* alpha = syncedItem(project(kLaunch), QStringLiteral("Alpha"), 0, 1);
    TODOItem* bravo = syncedItem(project(kLaunch), QStringLiteral("Bravo"), 0, 2);
    TODOItem* charlie = syncedItem(project(kLaunch), QStringLiteral("Charlie"), 0, 3);
    TODOItem* golf = syncedItem(project(kGarden), QStringLiteral("Golf"), 1, 1);
    TODOItem* hotel = syncedItem(project(kGarden), QStringLiteral("Hotel"), 2, 1);
    TODOItem* first = syncedItem(nullptr, QStringLiteral("Inbox one"));
    TODOItem* second = syncedItem(nullptr, QStringLiteral("Inbox two"));
    TODOItem* third = syncedItem(nullptr, QStringLiteral("Inbox three"));
    const QList<TODOItem*> everything{alpha, bravo, charlie, golf, hotel, first, second, third};

    clickProject(QStringLiteral("Launch"));
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    auto* master = qobject_cast<MasterListViewController*>(window.centreView(CentreSlot::MasterList));
    ASSERT_NE(inbox, nullptr);
    ASSERT_NE(master, nullptr);
    // The rows are clicked in the list that shows them, on a later turn of the event loop each, as
    // a person's clicks come.
    const auto pick = [&](TODOItem* item, Qt::KeyboardModifiers modifiers) {
        if (window.isShowingQuadrants()) {
            clickItem(window, item, modifiers);
        } else if (window.isShowingInbox()) {
            ASSERT_TRUE(testsupport::waitUntil([&] { return inbox->arrayController().indexOf(item) >= 0; }));
            clickRow(*inbox->tableView(), inbox->arrayController().indexOf(item), InboxViewController::kNameAndDescriptionColumn,
                     modifiers);
        } else {
            ASSERT_TRUE(testsupport::waitUntil([&] { return master->dataSource().indexOf(item) >= 0; }));
            clickRow(*master->table(), master->dataSource().indexOf(item), 0, modifiers);
        }
    };
    const struct
    {
        const char* list;
        int view; // a row of the view choices; none: the project's quadrants
        TODOItem* clicked;
        TODOItem* extendedTo;
        Qt::KeyboardModifier extending;
        QStringList picked; // in the list's order
    } cases[] = {
        {"quadrant", -1, charlie, alpha, Qt::ControlModifier, {"Charlie", "Alpha"}},
        {"inbox", MainWindowController::InboxView, first, third, Qt::ControlModifier, {"Inbox three", "Inbox one"}},
        // Garden's rows are above Launch's; the range from Bravo up to Golf takes in Charlie and
        // passes Launch's header.
        {"master list", MainWindowController::MasterListView, bravo, golf, Qt::ShiftModifier, {"Golf", "Charlie", "Bravo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        if (c.view >= 0)
            chooseView(window, c.view);
        const QStringList starredBefore = starred(everything);
        pick(c.clicked, {});
        pick(c.extendedTo, c.extending);
        EXPECT_EQ(panelItems(window), c.picked);
        EXPECT_EQ(panelOf(window).nameTextView()->toPlainText(), c.picked.first());
        clickStar(window);
        EXPECT_EQ(starred(everything), sorted(starredBefore + c.picked));
    }

    // Another device deletes Bravo, picked last in the master list, where every picked item is
    // starred now: the panel goes on with the other two, and the star unstars them and leaves Bravo.
    // The device deletes it once the stars have reached the server.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bravo->edited_since() == 0 && !QXRestManager::sharedInstance().itemLoop()->objectsBeingSent().contains(bravo); }, kSentWait));
    ASSERT_TRUE(server.items().edit(bravo->serverID(), {{"state", 3}}));
    ASSERT_GT(server.realtime().pushItem(bravo->serverID()), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return bravo->state() == 3 && panelItems(window).size() == 2; }, 20s))
        << panelItems(window).join(", ").toStdString() << " state " << bravo->state();
    EXPECT_EQ(panelItems(window), (QStringList{"Golf", "Charlie"}));
    EXPECT_EQ(panelOf(window).nameTextView()->toPlainText(), QStringLiteral("Golf"));
    const QStringList starredBefore = starred(everything);
    clickStar(window);
    QStringList unstarred = starredBefore;
    unstarred.removeAll(QStringLiteral("Golf"));
    unstarred.removeAll(QStringLiteral("Charlie"));
    EXPECT_EQ(starred(everything), unstarred);
    EXPECT_TRUE(bravo->starred());
}

// With empty projects hidden, a search leaves in the project list only the projects with items it
// finds. An item of another project, opened from the recent items window or through its link, is
// shown all the same: the search that hides its project is cleared, as for an item the search hides
// in its quadrant.
TEST_F(SelectedItemsJourneyTest, AnItemOpenedFromElsewhereIsShownWhenTheSearchHidesItsProject)
{
    defaults.setValue(NSTableProjects::kHideEmptyProjects, true);
    MainWindowController& window = startOnline();
    TODOItem* alpha = syncedItem(project(kLaunch), QStringLiteral("Alpha"), 0, 1);
    TODOItem* golf = syncedItem(project(kGarden), QStringLiteral("Golf"), 1, 1);
    const auto lookedAtLast = [](TODOItem* item) {
        return testsupport::waitUntil(
            [&] { return RecentItemsManager::shared().recentItemsArrayController().arrangedObjects().value(0) == item; });
    };
    // Alpha is looked at, so that the recent items list it.
    clickProject(QStringLiteral("Launch"));
    clickItem(window, alpha);
    ASSERT_TRUE(lookedAtLast(alpha));

    const struct
    {
        const char* way;
        std::function<void()> open;
    } ways[] = {
        {"recent items", [&] {
             shelltest::chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showRecentItemsAction"));
             QTableView* rows = RecentItemsWindowController::sharedInstance().ctrl()->table();
             ASSERT_TRUE(testsupport::waitUntil([&] { return rows->isVisible(); }));
             // Golf, looked at last, is the first row; Alpha is the next.
             ASSERT_EQ(rows->model()->index(1, 0).data().toString(), QStringLiteral("Alpha"));
             QTest::keyClick(rows, Qt::Key_Down);
             QTest::keyClick(rows, Qt::Key_Return);
         }},
        {"link", [&] { delegate->handleURLEvent(QStringLiteral("quexel://127.0.0.1:9/api/v1/item/%1/").arg(alpha->serverID())); }},
    };
    for (const auto& [way, open] : ways) {
        SCOPED_TRACE(way);
        // Golf is found in Garden, which the list shows alone.
        clickProject(QStringLiteral("Garden"));
        clickItem(window, golf);
        ASSERT_TRUE(lookedAtLast(golf));
        QXSearchField* field = window.searchField();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("Golf"));
        QTest::keyClick(field, Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return shownProjects() == QStringList{"Garden"}; }))
            << shownProjects().join(", ").toStdString();

        open();
        EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedItem() == alpha; }));
        EXPECT_EQ(window.getSelectedProject(), project(kLaunch));
        EXPECT_TRUE(window.isShowingQuadrants());
        EXPECT_EQ(panelItems(window), QStringList{"Alpha"});
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_TRUE(shownProjects().contains(QStringLiteral("Launch")));
    }

    // A link to Launch itself shows it the same way.
    clickProject(QStringLiteral("Garden"));
    QXSearchField* field = window.searchField();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("Golf"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProjects() == QStringList{"Garden"}; }));
    delegate->handleURLEvent(QStringLiteral("quexel://127.0.0.1:9/api/v1/project/%1/").arg(kLaunch));
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == project(kLaunch); }));
    EXPECT_TRUE(window.isShowingQuadrants());
    EXPECT_TRUE(field->text().isEmpty());
}

} // namespace
