// Where one view of the window hands work to another, in the test's process with the whole
// program's wiring, signed in to the fake sync server: a dragged item takes its files into the
// other project, a clone stands beside its source, the master list never selects a project's
// header, and a sign-out ends the members panel's wait.
#include "tests/shell/WindowProgram.h"

#include "collaboration/CapManager.h"
#include "collaboration/SimpleCollaboratorsController.h"
#include "model/ItemFile.h"
#include "model/ItemTag.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "model/TagManager.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"
#include "platform/widgets/Popover.h"
#include "platform/widgets/TokenField.h"
#include "shell/MainWindowPages.h"
#include "shell/ProjectsWiring.h"
#include "shell/SignInCommands.h"
#include "sync/AccountManager.h"
#include "tests/support/ScriptedScreenCapture.h"
#include "ui/item/ItemViewController.h"
#include "ui/item/ProjectTagFilterViewController.h"
#include "ui/item/TagSelectionViewController.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListTableView.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/ProjectsTableView.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/lists/RestoreChecklistModel.h"
#include "ui/lists/UndeleteViewController.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/TokenCollectionView.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;
constexpr qint64 kGarden = 2002;
constexpr qint64 kAttic = 2003; // deleted for everybody: in the trash, never in the list

class ViewsHandOverJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.restConfig().collaborationEnabled = true;
        server.setUser({{"email", kEmail}, {"full_name", "Tess Ter"}});
        for (const auto& [id, name, index, state] :
             {std::tuple{kLaunch, "Launch", 5000, 0}, {kGarden, "Garden", 5002, 0}, {kAttic, "Attic", 4000, 1}}) {
            server.projects().seed({{"idd", id}, {"name", name}, {"state", state}, {"creator_username", kEmail},
                                    {"index", index}});
            if (id != kGarden) // nobody: the members panel has no rows while it loads
                server.collaboration().owners.insert(id, {kEmail});
        }
        keepSessionOn(server, kEmail);

        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        MyDocument store(storePath());
        ASSERT_TRUE(store.isOpen());
        AccountManager account;
        account.setMoc(store.managedObjectContext());
        account.setUserWithEmail(kEmail);
        for (const auto& [id, name, index, state] :
             {std::tuple{kLaunch, "Launch", 5000, 0}, {kGarden, "Garden", 5002, 0}, {kAttic, "Attic", 4000, 1}}) {
            TODOList* project = store.newProject();
            project->setName(QString::fromLatin1(name));
            project->setId_(id);
            project->setIndex(index);
            project->setState(state);
            project->setCreatorUsername(kEmail);
            if (id == kLaunch)
                store.newTagWithName(QStringLiteral("work"), project);
        }
        ASSERT_TRUE(store.saveContext());
        account.setMoc(nullptr);
        // The manual order, new items below the last row, open items only, nothing asked at quit.
        defaults.setValue(ItemFilter::kItemSortingState, 0);
        defaults.setValue(QString::fromLatin1(ItemAdder::kAddNewItemsToTopKey), false);
        defaults.setValue(ItemFilter::kItemFilterState, 1);
    }

    MainWindowController& startOnline()
    {
        MainWindowController& window = startProgram();
        window.resize(1400, 900);
        if (!window.isShowingDetail())
            window.toggleShowDetail();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
        return window;
    }

    TODOList* project(qint64 id) { return TODOList::findWithID(id, document().managedObjectContext()); }
    NSTableProjects& list() const { return *wiring->projects().projectList(); }
    static QuadrantView& table(MainWindowController& window, int quadrant)
    {
        return *dynamic_cast<QuadrantTables&>(window.quadrantsView()).table(quadrant);
    }
    static ItemViewController& panelOf(MainWindowController& window)
    {
        return dynamic_cast<ItemViewController&>(window.itemPanel());
    }
    static QStringList shownNames(MainWindowController& window, int quadrant)
    {
        QStringList names;
        for (ManagedObject* object : table(window, quadrant).itemsArrayController().arrangedObjects())
            names << static_cast<TODOItem*>(object)->name();
        return names;
    }
    QStringList shownProjects() const
    {
        QStringList names;
        for (const TODOList* shown : list().displayedProjects())
            names << shown->name();
        return names;
    }
    static QPoint rowCentre(QAbstractItemView& view, int row, int column = 0)
    {
        return view.visualRect(view.model()->index(row, column)).center();
    }
    static QPoint belowRows(QuadrantView& view)
    {
        return QPoint(view.viewport()->width() / 2, view.viewport()->height() - 5);
    }
    void clickProject(const QString& name)
    {
        ProjectsTableView& projects = *list().tableView();
        for (int row = 0; row < projects.model()->rowCount(); ++row)
            if (list().getProjectAtRow(row)->name() == name) {
                QTest::mouseClick(projects.viewport(), Qt::LeftButton, {},
                                  rowCentre(projects, row, NSTableProjects::kNameColumn));
                return;
            }
        FAIL() << "no project " << name.toStdString();
    }
    void clickItem(MainWindowController& window, TODOItem* item)
    {
        QuadrantView& view = table(window, item->quadrant());
        const auto rowOf = [&] { return int(view.itemsArrayController().arrangedObjects().indexOf(item)); };
        ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf() >= 0; })) << item->name().toStdString();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowCentre(view, rowOf(), QuadrantView::kNameAndDescriptionColumn));
    }
    // A right click at a point of a widget, then a click on the entry of the menu it opened (which
    // may run its own event loop until it closes).
    static void chooseFromContextMenu(QWidget& widget, const QPoint& at, QMenu& menu, const QString& entry)
    {
        QAction* action = menu.findChild<QAction*>(entry);
        ASSERT_NE(action, nullptr) << entry.toStdString();
        bool chosen = false;
        QTimer clicker;
        clicker.setInterval(20);
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            if (chosen || !menu.isVisible())
                return;
            chosen = true;
            EXPECT_TRUE(action->isEnabled()) << entry.toStdString();
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
            menu.close();
        });
        clicker.start();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, at, widget.mapToGlobal(at));
        QApplication::sendEvent(&widget, &rightClick);
        ASSERT_TRUE(testsupport::waitUntil([&] { return chosen && !menu.isVisible(); }));
    }
    // The user types into the window's search field.
    static void search(MainWindowController& window, const QString& text)
    {
        auto* field = window.findChild<QLineEdit*>(QStringLiteral("searchField"));
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    // An item made here, once the server has it.
    TODOItem* syncedItem(TODOList* in, const QString& name, int quadrant = 0, int index = 0)
    {
        TODOItem* item = document().newItemForProject(in, name, quadrant, index);
        EXPECT_TRUE(testsupport::waitUntil([&] { return item->serverID() > 0 && item->edited_since() == 0; }, 20s))
            << name.toStdString();
        return item;
    }
    int stateOnServer(qint64 serverID)
    {
        const std::optional<QJsonObject> item = server.items().find(serverID);
        return item ? item->value(QStringLiteral("state")).toInt() : -1;
    }
    static QString link(const QString& path) { return QStringLiteral("quexel://127.0.0.1:9") + path; }

    fakeserver::FakeSyncServer server;
};

TEST_F(ViewsHandOverJourneyTest, AnItemDraggedIntoAnotherProjectTakesItsFilesAlong)
{
    MainWindowController& window = startOnline();
    TODOItem* contract = syncedItem(project(kLaunch), QStringLiteral("Sign the contract"));
    ItemFile* scan = document().newFileForItem(contract);
    scan->setIdd(31);
    scan->setFilename(QStringLiteral("contract.pdf"));
    clickProject(QStringLiteral("Launch"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0) == QStringList{"Sign the contract"}; }));

    // The row is dragged over Garden in the project list, which shows Garden, then onto its third
    // quadrant.
    QuadrantTables& tables = dynamic_cast<QuadrantTables&>(window.quadrantsView());
    ProjectsTableView& projects = *list().tableView();
    bool dropped = false;
    tables.setDragPerformer([&](QDrag& drag) {
        const QPoint onGarden = rowCentre(projects, int(list().displayedProjects().indexOf(project(kGarden))),
                                          NSTableProjects::kNameColumn);
        QDragEnterEvent enter(onGarden, Qt::MoveAction | Qt::CopyAction, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(projects.viewport(), &enter);
        QDragMoveEvent hover(onGarden, Qt::MoveAction | Qt::CopyAction, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(projects.viewport(), &hover);
        QDragLeaveEvent leave;
        QApplication::sendEvent(projects.viewport(), &leave);
        EXPECT_EQ(window.getSelectedProject(), project(kGarden));
        QuadrantView& target = table(window, 2);
        const QPoint at = belowRows(target);
        QDragEnterEvent enterTarget(at, Qt::MoveAction | Qt::CopyAction, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(target.viewport(), &enterTarget);
        QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(target.viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, drag.mimeData(), Qt::LeftButton, {});
        QApplication::sendEvent(target.viewport(), &drop);
        dropped = drop.isAccepted();
        return dropped ? Qt::MoveAction : Qt::IgnoreAction;
    });
    QWidget* rows = table(window, 0).viewport();
    const QPoint start = rowCentre(table(window, 0), 0, QuadrantView::kNameAndDescriptionColumn);
    QTest::mousePress(rows, Qt::LeftButton, {}, start);
    for (const QPoint& step : {start + QPoint(0, 12), start + QPoint(0, 40)}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(step), rows->mapToGlobal(QPointF(step)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(rows, &move);
    }
    QTest::mouseRelease(rows, Qt::LeftButton, {}, start + QPoint(0, 40));
    tables.setDragPerformer({});
    ASSERT_TRUE(dropped);

    ASSERT_EQ(shownNames(window, 2), QStringList{"Sign the contract"});
    auto* copy = static_cast<TODOItem*>(table(window, 2).itemsArrayController().objectAt(0));
    EXPECT_EQ(copy->list(), project(kGarden));
    EXPECT_EQ(contract->state(), 2) << "the original is in Launch's trash";
    ASSERT_EQ(copy->files().size(), 1);
    EXPECT_EQ(copy->files().first()->filename(), QStringLiteral("contract.pdf"));
    EXPECT_TRUE(contract->files().isEmpty());
}

TEST_F(ViewsHandOverJourneyTest, AClonedProjectStandsRightAboveItsSourceAndNoTwoProjectsShareAPlace)
{
    startOnline();
    TODOList* launch = project(kLaunch);
    TODOList* garden = project(kGarden);
    ASSERT_EQ(list().displayedProjects(), (QList<TODOList*>{garden, launch}));
    ASSERT_EQ(garden->index(), launch->index() + 2) << "the place a clone of Launch used to take";

    ProjectsTableView& projects = *list().tableView();
    chooseFromContextMenu(*projects.viewport(), rowCentre(projects, 1, NSTableProjects::kNameColumn),
                          *projects.findChild<QMenu*>(QStringLiteral("projectListMenu")),
                          QStringLiteral("cloneProjectAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return list().displayedProjects().size() == 3; }));
    if (QWidget* editor = QApplication::focusWidget())
        QTest::keyClick(editor, Qt::Key_Return); // the copy's name, kept as it is

    const QList<TODOList*> shown = list().displayedProjects();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0], garden);
    EXPECT_NE(shown[1], launch);
    EXPECT_EQ(shown[1]->name(), QStringLiteral("Launch"));
    EXPECT_EQ(shown[2], launch);
    EXPECT_GT(shown[0]->index(), shown[1]->index());
    EXPECT_GT(shown[1]->index(), shown[2]->index());
}

TEST_F(ViewsHandOverJourneyTest, CompletingAnItemOfTheGroupedMasterListSelectsAnItemNeverAHeader)
{
    MainWindowController& window = startOnline();
    TODOList* garden = project(kGarden);
    document().newItemForProject(garden, QStringLiteral("Plant roses"), 0, 200);
    TODOItem* mow = document().newItemForProject(garden, QStringLiteral("Mow"), 0, 100);
    TODOItem* flyers = document().newItemForProject(project(kLaunch), QStringLiteral("Print flyers"), 0, 100);

    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, rowCentre(*choices, MainWindowController::MasterListView));
    ASSERT_TRUE(window.isShowingMasterList());
    auto* masterList = qobject_cast<MasterListViewController*>(window.centreView(CentreSlot::MasterList));
    ASSERT_NE(masterList, nullptr);
    if (!masterList->groupButton()->isChecked())
        QTest::mouseClick(masterList->groupButton(), Qt::LeftButton, {}, QPoint(8, masterList->groupButton()->height() / 2));
    ArrayController& rows = masterList->dataSource();
    const auto rowOf = [&](ManagedObject* object) { return int(rows.arrangedObjects().indexOf(object)); };
    // Garden's header, its two items, Launch's header, its item.
    ASSERT_TRUE(testsupport::waitUntil([&] { return rows.count() == 5; })) << rows.count();
    ASSERT_TRUE(MasterListDataSource::isProjectRow(rows.objectAt(3)));

    QTableView* view = masterList->table();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowCentre(*view, rowOf(mow)));
    ASSERT_EQ(window.getSelectedItem(), mow);
    alerts.answers = {AlertPresenter::kFirstButton};
    QTest::keyClick(view, Qt::Key_D, Qt::ControlModifier); // Mark as Completed
    ASSERT_EQ(mow->state(), 1);
    // Where the completed row was, Launch's header now stands: its item is selected instead.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedItem() == flyers; }))
        << rows.selectionIndexes().value(0, -1);
    EXPECT_EQ(rows.selectedObjects(), ArrayController::Objects{flyers});
    EXPECT_EQ(window.shownItem(), flyers);
}

TEST_F(ViewsHandOverJourneyTest, SigningOutWhileTheMembersPanelLoadsEndsItsWait)
{
    // Every load of the members, owners and invitations hangs for longer than the test runs, so the
    // panel stays empty and loading whichever request it waits for: a quick owners' reply would fill
    // it and end the wait before the test sees it.
    for (const QString& path : {QStringLiteral("me/collaborators/*"), QStringLiteral("project/*/owners/*"),
                                QStringLiteral("sharing_request/*")})
        server.failures().delayNext("GET", path, 60s, 10);
    MainWindowController& window = startOnline();
    clickProject(QStringLiteral("Garden"));
    auto* members = window.findChild<SimpleCollaboratorsController*>();
    ASSERT_NE(members, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->isBusy(); }, 20s)) << "the members are loading";

    bool signedOut = false;
    wiring->signInCommands()->signOut([&] { signedOut = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return signedOut; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !members->isBusy(); }, 2s)) << "well before the slow reply";
    EXPECT_FALSE(members->progressIndicator()->isVisible());
}

} // namespace
