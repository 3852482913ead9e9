// Where one view of the window hands work to another, in the test's process with the whole
// program's wiring, signed in to the fake sync server: the tag picker follows the selection, items
// added from a screen capture are made like every new item, a dragged item takes its files into
// the other project, "Clear" empties the restore sheet for good, a clone stands beside its source,
// the master list never selects a project's header, the pages list the projects the list shows,
// a sign-out ends the members panel's wait, links reach items and projects that filters hide, and
// a window quit at once stays quiet.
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

TEST_F(ViewsHandOverJourneyTest, TheTagPickerTagsTheItemsSelectedNowAndIsIdleWithoutASelection)
{
    MainWindowController& window = startOnline();
    TODOList* launch = project(kLaunch);
    TODOItem* venue = document().newItemForProject(launch, QStringLiteral("Book the venue"), 0, 200);
    document().newTagWithName(QStringLiteral("red"), venue);
    TODOItem* caterer = document().newItemForProject(launch, QStringLiteral("Call the caterer"), 0, 100);
    document().newTagWithName(QStringLiteral("blue"), caterer);
    clickProject(QStringLiteral("Launch"));
    ItemViewController& panel = panelOf(window);
    TagSelectionViewController& picker = *panel.tagSelector();

    // The first item clicked, then the next one with the Down key: the picker tags the second.
    clickItem(window, venue);
    ASSERT_EQ(panel.getItem(), venue);
    QTest::keyClick(&table(window, 0), Qt::Key_Down);
    ASSERT_EQ(panel.getItem(), caterer);
    QTest::mouseClick(panel.tagsButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return picker.isVisible(); }));
    EXPECT_EQ(picker.tagNamesOfSelectedObjects(), QStringList{"blue"});
    EXPECT_EQ(panel.tagField()->tokens(), QStringList{"blue"});

    // "red" ticked: the field shows it at once, the item has it once the picker closes.
    ManagedObject* redTag =
        TagManager::sharedInstance().getItemTagForName(QStringLiteral("red"), document().managedObjectContext());
    const int red = int(picker.tagsArrayController().arrangedObjects().indexOf(redTag));
    ASSERT_GE(red, 0);
    TokenCollectionView& tokens = *picker.collectionView();
    QTest::mouseClick(tokens.viewport(), Qt::LeftButton, {}, rowCentre(tokens, red));
    EXPECT_EQ(panel.tagField()->tokens(), (QStringList{"blue", "red"}));
    auto* popover = window.findChild<Popover*>(QStringLiteral("tagsPopover"));
    ASSERT_NE(popover, nullptr);
    QTest::keyClick(popover, Qt::Key_Escape);
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(caterer->getTagNames(), (QStringList{"blue", "red"}));
    EXPECT_EQ(venue->getTagNames(), QStringList{"red"}) << "the item selected before is left alone";

    // Nothing selected: the picker has nothing to tag.
    QTest::mouseClick(table(window, 0).viewport(), Qt::LeftButton, {}, belowRows(table(window, 0)));
    ASSERT_EQ(panel.getItem(), nullptr);
    EXPECT_FALSE(picker.isItemMode());
    EXPECT_FALSE(picker.isProjectMode());
}

TEST_F(ViewsHandOverJourneyTest, AScreenCaptureAddedToAQuadrantIsANewItemLikeAnyOtherUndoneHereAndOnTheServer)
{
    ScriptedScreenCapture capture;
    MainWindowController& window = startOnline();
    ASSERT_TRUE(testsupport::waitUntil([] { return CapManager::sharedInstance().hasCapability(CapManager::kCollaborationCap); }));
    TODOList* launch = project(kLaunch);
    document().newItemForProject(launch, QStringLiteral("First"), 1, 200);
    document().newItemForProject(launch, QStringLiteral("Second"), 1, 100);
    clickProject(QStringLiteral("Launch"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 1).size() == 2; }));
    // A search hides the quadrant's items.
    search(window, QStringLiteral("zzz"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 1).isEmpty(); }));

    QuadrantView& quadrant = table(window, 1);
    chooseFromContextMenu(*quadrant.viewport(), belowRows(quadrant), *quadrant.quadrantMenu(),
                          QStringLiteral("addScreenshotAction"));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(capture.answer({picture}));

    // The search made way for it; it stands below the last row, as new items are set to, and is
    // the selected item.
    EXPECT_FALSE(window.isFiltering());
    const QStringList names = shownNames(window, 1);
    ASSERT_EQ(names.size(), 3) << names.join(", ").toStdString();
    EXPECT_EQ(names.mid(0, 2), (QStringList{"First", "Second"}));
    auto* shot = static_cast<TODOItem*>(quadrant.itemsArrayController().objectAt(2));
    EXPECT_TRUE(shot->name().endsWith(QStringLiteral(".png"))) << shot->name().toStdString();
    EXPECT_EQ(quadrant.itemsArrayController().selectedObjects(), ArrayController::Objects{shot});
    EXPECT_EQ(shot->icon(), QuadrantView::kScreenshotIcon);

    // Undone once the server has it: it goes to the trash here and there.
    ASSERT_TRUE(testsupport::waitUntil([&] { return shot->serverID() > 0 && shot->edited_since() == 0; }, 20s));
    QTest::keyClick(&quadrant, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(shot->state(), 2);
    EXPECT_TRUE(testsupport::waitUntil([&] { return stateOnServer(shot->serverID()) == 2; }, 20s));
}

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

TEST_F(ViewsHandOverJourneyTest, ClearEmptiesTheItemRestoreSheetForGoodHereAndOnTheServer)
{
    MainWindowController& window = startOnline();
    TODOItem* idea = syncedItem(project(kLaunch), QStringLiteral("Old idea"), 2);
    const qint64 serverID = idea->serverID();
    clickProject(QStringLiteral("Launch"));
    clickItem(window, idea);
    alerts.answers = {AlertPresenter::kFirstButton}; // "OK" to the deletion
    QTest::keyClick(&table(window, 2), Qt::Key_Delete);
    ASSERT_EQ(idea->state(), 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return stateOnServer(serverID) == 2; }, 20s));

    // Delete with nothing selected opens the restore sheet, which lists the trashed item.
    QTest::keyClick(&table(window, 2), Qt::Key_Delete);
    auto* sheet = window.findChild<UndeleteViewController*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
    ASSERT_EQ(sheet->tableView()->model()->rowCount(), 1);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsClear")), Qt::LeftButton);
    EXPECT_EQ(sheet->tableView()->model()->rowCount(), 0) << "the sheet is empty at once";

    EXPECT_TRUE(testsupport::waitUntil([&] { return stateOnServer(serverID) == 3; }, 20s)) << "deleted on the server";
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return TODOItem::findWithID(serverID, document().managedObjectContext()) == nullptr; }))
        << "and gone from the store";
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsCancel")), Qt::LeftButton);
    QTest::keyClick(&table(window, 2), Qt::Key_Delete);
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet->isVisible(); }));
    EXPECT_EQ(sheet->tableView()->model()->rowCount(), 0) << "opened again, the sheet stays empty";
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsCancel")), Qt::LeftButton);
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

TEST_F(ViewsHandOverJourneyTest, ThePagesOfAllProjectsListTheProjectsTheListShowsInItsOrder)
{
    MainWindowController& window = startOnline();
    MainWindowPages& pages = MainWindowPages::of(window);
    TODOList* launch = project(kLaunch);
    TODOList* garden = project(kGarden);
    ASSERT_EQ(list().displayedProjects(), (QList<TODOList*>{garden, launch}));
    EXPECT_EQ(pages.listedProjects(), (QList<TODOList*>{garden, launch}));

    // The list narrowed to the projects tagged "work".
    TokenField& tags = *list().projectFilterTokenField();
    tags.editor()->setFocus();
    QTest::keyClicks(tags.editor(), QStringLiteral("work"));
    QTest::keyClick(tags.editor(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return list().displayedProjects() == QList<TODOList*>{launch}; }));
    EXPECT_EQ(pages.listedProjects(), QList<TODOList*>{launch});
    EXPECT_EQ(window.getAllProjects().size(), 2) << "the other project is still there";

    // Projects archived are listed only while the list shows them.
    TagManager::sharedInstance().addTagName(ProjectTagFilterViewController::kArchivedTagName, garden);
    QToolButton* work = tags.chip(0);
    work->setFocus();
    QTest::keyClick(work, Qt::Key_Delete);
    ASSERT_TRUE(testsupport::waitUntil([&] { return list().displayedProjects() == QList<TODOList*>{launch}; }))
        << shownProjects().join(", ").toStdString();
    EXPECT_EQ(pages.listedProjects(), QList<TODOList*>{launch});
    QTest::mouseClick(list().toggleArchiveButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return list().displayedProjects().contains(garden); }));
    EXPECT_EQ(pages.listedProjects(), list().displayedProjects());
}

TEST_F(ViewsHandOverJourneyTest, SigningOutWhileTheMembersPanelLoadsEndsItsWait)
{
    server.failures().delayNext("GET", QStringLiteral("me/collaborators/*"), 8s);
    MainWindowController& window = startOnline();
    clickProject(QStringLiteral("Garden"));
    auto* members = window.findChild<SimpleCollaboratorsController*>();
    ASSERT_NE(members, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return members->isBusy(); }, 10s)) << "the members are loading";

    bool signedOut = false;
    wiring->signInCommands()->signOut([&] { signedOut = true; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return signedOut; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !members->isBusy(); }, 2s)) << "well before the slow reply";
    EXPECT_FALSE(members->progressIndicator()->isVisible());
}

TEST_F(ViewsHandOverJourneyTest, LinksReachAnInboxItemThatAFilterHidesAndKeepTheTagsOfAListThatCannotShowTheProject)
{
    MainWindowController& window = startOnline();
    TODOItem* milk = syncedItem(nullptr, QStringLiteral("Buy milk"));
    syncedItem(nullptr, QStringLiteral("Bake bread"));
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, rowCentre(*choices, MainWindowController::InboxView));
    ASSERT_TRUE(window.isShowingInbox());
    search(window, QStringLiteral("bread"));
    ArrayController& inbox = *window.centreView(CentreSlot::Inbox)->itemsController();
    ASSERT_TRUE(testsupport::waitUntil([&] { return inbox.indexOf(milk) < 0 && inbox.count() == 1; }));

    delegate->handleURLEvent(link(QStringLiteral("/api/v1/item/%1/").arg(milk->serverID())));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedItem() == milk; }));
    EXPECT_FALSE(window.isFiltering()) << "the search made way for the item";
    EXPECT_GE(inbox.indexOf(milk), 0);

    // The list filtered by the user's tag; a link to a project in the trash shows nothing and leaves
    // the filter as it was.
    TokenField& tags = *list().projectFilterTokenField();
    tags.editor()->setFocus();
    QTest::keyClicks(tags.editor(), QStringLiteral("work"));
    QTest::keyClick(tags.editor(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProjects() == QStringList{"Launch"}; }));
    const int alertsBefore = int(alerts.messages().size());
    delegate->handleURLEvent(link(QStringLiteral("/api/v1/project/%1/").arg(kAttic)));
    testsupport::spinEventLoop(300ms);
    EXPECT_EQ(tags.tokens(), QStringList{"work"});
    EXPECT_EQ(shownProjects(), QStringList{"Launch"});
    EXPECT_EQ(alerts.messages().size(), alertsBefore);
}

// Quit within the first second: the sync engine's status never reaches the window afterwards. The
// same start left running shows it, so the test can see the difference.
TEST_F(ViewsHandOverJourneyTest, AWindowQuitWithinItsFirstSecondStaysQuiet)
{
    for (const bool quitAtOnce : {false, true}) {
        SCOPED_TRACE(quitAtOnce ? "quit at once" : "left running");
        MainWindowController& window = startProgram();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        if (quitAtOnce)
            QTest::keyClick(&window, Qt::Key_Q, Qt::ControlModifier);
        testsupport::spinEventLoop(1500ms);
        EXPECT_EQ(quits, quitAtOnce ? 1 : 0);
        const QString status = QStringLiteral("Sending 3 items");
        QXRestManager::sharedInstance().setStatusMessage(status);
        EXPECT_EQ(window.statusBarMessage() == status, !quitAtOnce);
        QXRestManager::sharedInstance().setStatusMessage(QString());
        quits = 0;
    }
}

} // namespace
