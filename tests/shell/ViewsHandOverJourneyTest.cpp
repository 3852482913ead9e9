// Where one view of the window hands work to another, in the test's process with the whole
// program's wiring, signed in to the fake sync server: a dragged item takes its files into the
// other project, a clone stands beside its source, the master list never selects a project's
// header, a sign-out ends the members panel's wait, the tag picker tags what is selected when it
// opens, a screenshot or file added to a quadrant is made like any new item, a new item (added or
// typed) is taken back by one undo, one click on Clear in the restore sheet erases for good (a
// refusal is told and can be cleared again, a clear during a send waits for it, and a sign-out
// meanwhile refuses it), a link shows what the filters hide, and the reports and the Gantt chart of
// all projects show the projects the list shows.
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/webapps/pages/PageTestSupport.h"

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
#include "sync/ItemUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "ui/signin/SyncViewController.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "tests/support/ScriptedScreenCapture.h"
#include "tests/support/MouseDrag.h"
#include "ui/item/ItemViewController.h"
#include "ui/item/ProjectTagFilterViewController.h"
#include "ui/item/TagSelectionViewController.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/InboxViewController.h"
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
#include "webapps/EmbeddedPageView.h"
#include "webapps/ReportsViewController.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

using namespace std::chrono_literals;

// What the program changes reaches the server at its next send tick, every 15 s once the change
// channel is open, and a loaded machine can miss a tick while an earlier send is on its way.
constexpr auto kSentWait = 60s;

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
            // The server holds Launch's tag too, so the first poll keeps it wherever the test stands.
            QJsonObject more{{"state", state}, {"index", index}};
            if (id == kLaunch)
                more.insert("tags", QJsonArray{QJsonObject{{"name", "work"}}});
            shelltest::seedProject(server, id, QString::fromLatin1(name), kEmail, more);
            if (id != kGarden) // nobody: the members panel has no rows while it loads
                server.collaboration().owners.insert(id, {kEmail});
        }
        keepSessionOn(server, kEmail);

        saveStore(kEmail, [&](MyDocument& store) {
            for (const auto& [id, name, index, state] :
                 {std::tuple{kLaunch, "Launch", 5000, 0}, {kGarden, "Garden", 5002, 0}, {kAttic, "Attic", 4000, 1}}) {
                TODOList* project = shelltest::syncedProject(store, id, QString::fromLatin1(name), kEmail);
                project->setIndex(index);
                project->setState(state);
                if (id == kLaunch)
                    store.newTagWithName(QStringLiteral("work"), project);
            }
        });
        // The manual order, new items below the last row, open items only, nothing asked at quit.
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
    // The project list's tag filter opened with its button, a click on the tag, Escape.
    static void filterProjectsByTag(MainWindowController& window, const QString& name)
    {
        QListView* tags = shelltest::openProjectTagFilter(window);
        ASSERT_NE(tags, nullptr) << "the tag filter opens with its list";
        const auto rowOf = [&] {
            for (int row = 0; row < tags->model()->rowCount(); ++row)
                if (tags->model()->index(row, 0).data().toString() == name)
                    return row;
            return -1;
        };
        ASSERT_GE(rowOf(), 0) << name.toStdString();
        QTest::mouseClick(tags->viewport(), Qt::LeftButton, {}, rowCentre(*tags, rowOf()));
        QTest::keyClick(tags, Qt::Key_Escape);
    }
    // An item made here, once the server has it.
    TODOItem* syncedItem(TODOList* in, const QString& name, int quadrant = 0, int index = 0)
    {
        TODOItem* item = document().newItemForProject(in, name, quadrant, index);
        EXPECT_TRUE(testsupport::waitUntil([&] { return item->serverID() > 0 && item->edited_since() == 0; }, kSentWait))
            << name.toStdString();
        return item;
    }
    int stateOnServer(qint64 serverID)
    {
        const std::optional<QJsonObject> item = server.items().find(serverID);
        return item ? item->value(QStringLiteral("state")).toInt() : -1;
    }
    QString nameOnServer(qint64 serverID)
    {
        const std::optional<QJsonObject> item = server.items().find(serverID);
        return item ? item->value(QStringLiteral("name")).toString() : QString();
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
    const QPoint start = rowCentre(table(window, 0), 0, QuadrantView::kNameAndDescriptionColumn);
    testsupport::dragWithTheMouse(*table(window, 0).viewport(), start, {start + QPoint(0, 12), start + QPoint(0, 40)});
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

    shelltest::chooseFromMenuBar(window, QStringLiteral("accountMenu"), QStringLiteral("signOutAction"));
    ASSERT_FALSE(AccountManager::sharedInstance().isLoggedIn());
    // The sign-in the command offers next is put away.
    SyncViewController& sheet = wiring->signInCommands()->sheet();
    if (sheet.isVisible())
        QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !members->isBusy(); }, 2s)) << "well before the slow reply";
    EXPECT_FALSE(members->progressIndicator()->isVisible());
}

// The row of a list of tags that shows `name` (-1 for none).
int tokenRow(QAbstractItemView& tokens, const QString& name)
{
    for (int row = 0; row < tokens.model()->rowCount(); ++row)
        if (tokens.model()->index(row, 0).data().toString() == name)
            return row;
    return -1;
}

QStringList sortedTagNames(const TODOItem* item)
{
    QStringList names = item->getTagNames();
    names.sort();
    return names;
}

TEST_F(ViewsHandOverJourneyTest, TheTagPickerTagsTheItemsSelectedWhenItOpensNeverTheEarlierOnes)
{
    MainWindowController& window = startOnline();
    syncedItem(project(kLaunch), QStringLiteral("Draft the plan"), 0, 200);
    syncedItem(project(kLaunch), QStringLiteral("Review the plan"), 0, 100);
    TODOItem* errand = syncedItem(nullptr, QStringLiteral("Post the letter"));
    clickProject(QStringLiteral("Launch"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == 2; }));
    // The first row and the one below it.
    auto* draft = static_cast<TODOItem*>(table(window, 0).itemsArrayController().objectAt(0));
    auto* review = static_cast<TODOItem*>(table(window, 0).itemsArrayController().objectAt(1));
    TagManager::sharedInstance().setTagNames({QStringLiteral("urgent")}, draft);
    TagManager::sharedInstance().setTagNames({QStringLiteral("later")}, review);
    ItemViewController& panel = panelOf(window);
    auto* tagField = panel.widget()->findChild<TokenField*>(QStringLiteral("itemTagField"));
    auto* tagsButton = panel.widget()->findChild<QToolButton*>(QStringLiteral("tagsButton"));
    ASSERT_NE(tagField, nullptr);
    ASSERT_NE(tagsButton, nullptr);
    // The tags button opens the picker on what is selected now; a click on a tag ticks or unticks
    // it, and Escape closes the picker, which then tags the items.
    const auto pickTag = [&](const QString& name) {
        QTest::mouseClick(tagsButton, Qt::LeftButton);
        auto* tokens = panel.widget()->findChild<TokenCollectionView*>(QStringLiteral("tagPickerTokens"));
        ASSERT_NE(tokens, nullptr);
        ASSERT_TRUE(testsupport::waitUntil([&] { return tokens->isVisible() && tokenRow(*tokens, name) >= 0; }))
            << name.toStdString();
        QTest::mouseClick(tokens->viewport(), Qt::LeftButton, {}, rowCentre(*tokens, tokenRow(*tokens, name)));
        QTest::keyClick(tokens, Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !tokens->isVisible(); }));
    };

    // The first row clicked; a merge of another's rename of the second row rearranges the quadrant;
    // Down then moves to the second row: the field and the picker are the second's.
    clickItem(window, draft);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tagField->tokens() == QStringList{"urgent"}; }));
    // Once the tags are on the server, another device renames the second row.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QXRestManager& rest = QXRestManager::sharedInstance();
        return review->edited_since() == 0 && rest.syncingObjectsCount() == 0 && rest.manager().requestsInFlight() == 0;
    }, kSentWait));
    QJsonObject renamed = *server.items().find(review->serverID());
    renamed.insert(QStringLiteral("name"), QStringLiteral("Review the plan twice"));
    renamed.insert(QStringLiteral("version_id"), renamed.value(QStringLiteral("version_id")).toInteger() + 1);
    server.items().seed(renamed);
    ASSERT_GT(server.realtime().pushItem(review->serverID()), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return shownNames(window, 0) == QStringList{"Draft the plan", "Review the plan twice"};
    }, 20s)) << shownNames(window, 0).join(", ").toStdString();
    ASSERT_EQ(window.getSelectedItem(), draft);
    QTest::keyClick(&table(window, 0), Qt::Key_Down);
    ASSERT_EQ(window.getSelectedItem(), review);
    EXPECT_TRUE(testsupport::waitUntil([&] { return tagField->tokens() == QStringList{"later"}; }))
        << tagField->tokens().join(", ").toStdString();
    pickTag(QStringLiteral("urgent"));
    EXPECT_EQ(sortedTagNames(review), (QStringList{"later", "urgent"}));
    EXPECT_EQ(sortedTagNames(draft), QStringList{"urgent"}) << "the item selected before is left alone";

    // An item of the inbox clicked: the picker tags it, and nothing of the project.
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, rowCentre(*choices, MainWindowController::InboxView));
    ASSERT_TRUE(window.isShowingInbox());
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inbox->arrayController().indexOf(errand) >= 0; }));
    QTest::mouseClick(inbox->tableView()->viewport(), Qt::LeftButton, {},
                      rowCentre(*inbox->tableView(), inbox->arrayController().indexOf(errand)));
    ASSERT_EQ(window.getSelectedItem(), errand);
    EXPECT_TRUE(testsupport::waitUntil([&] { return tagField->tokens().isEmpty(); }));
    pickTag(QStringLiteral("later"));
    EXPECT_EQ(sortedTagNames(errand), QStringList{"later"});
    EXPECT_EQ(sortedTagNames(review), (QStringList{"later", "urgent"}));
    EXPECT_EQ(sortedTagNames(draft), QStringList{"urgent"});
}

TEST_F(ViewsHandOverJourneyTest, AScreenshotOrAFileAddedToAQuadrantIsMadeLikeAnyNewItem)
{
    defaults.setValue(QString::fromLatin1(ItemAdder::kAddNewItemsToTopKey), true);
    ScriptedScreenCapture capture;
    const QString budget = home.file(QStringLiteral("budget.ods"));
    {
        QFile file(budget);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sheet");
    }
    MainWindowController& window = startOnline();
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().collaborationEnabled(); }, 20s));
    TODOItem* alpha = syncedItem(project(kLaunch), QStringLiteral("Alpha"), 0, 200);
    syncedItem(project(kLaunch), QStringLiteral("Beta"), 0, 100);
    clickProject(QStringLiteral("Launch"));

    struct Case
    {
        const char* command;
        QString title;
        std::function<void()> answer; // the user's answer to what the command asks
    };
    const QList<Case> cases{
        {"addScreenshotMenu", {}, [&] { ASSERT_TRUE(testsupport::waitUntil([&] { return capture.pendingCount() == 1; }));
                                        QImage area(40, 30, QImage::Format_RGB32);
                                        area.fill(Qt::darkCyan);
                                        capture.answer({area}); }},
        {"addFileMenu", QStringLiteral("budget.ods"), [] {}},
    };
    qsizetype listed = 2; // Alpha and Beta
    for (const Case& step : cases) {
        SCOPED_TRACE(step.command);
        // The search hides Beta; the first quadrant is the active one.
        search(window, QStringLiteral("Alpha"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0) == QStringList{"Alpha"}; }))
            << shownNames(window, 0).join(", ").toStdString();
        clickItem(window, alpha);
        if (step.title == QLatin1String("budget.ods"))
            shelltest::answerFileDialog(budget);
        shelltest::chooseFromMenuBar(window, QStringLiteral("editMenu"), QString::fromLatin1(step.command));
        step.answer();

        // The new item stands at the top, selected, with the search cleared so that it shows.
        ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == listed + 1; }))
            << shownNames(window, 0).join(", ").toStdString();
        ++listed;
        auto* added = static_cast<TODOItem*>(table(window, 0).itemsArrayController().objectAt(0));
        // One title rule: the file's name.
        EXPECT_TRUE(step.title.isEmpty() ? added->name().endsWith(QStringLiteral(".png")) : added->name() == step.title)
            << added->name().toStdString();
        EXPECT_EQ(window.getSelectedItem(), added);
        EXPECT_TRUE(window.findChild<QLineEdit*>(QStringLiteral("searchField"))->text().isEmpty());
        ASSERT_TRUE(testsupport::waitUntil([&] { return added->serverID() > 0 && stateOnServer(added->serverID()) == 0; }, kSentWait));

        // One Ctrl+Z in the quadrant takes the new item back, here and on the server; Ctrl+Shift+Z
        // brings it back.
        // (A desktop gives the window its activation back once the menu has closed; the test's
        // display, which has no window manager, leaves it with the closed menu.)
        const qint64 serverID = added->serverID();
        if (QApplication::activeWindow() != &window) {
            window.activateWindow();
            ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == &window; }));
        }
        QTest::keyClick(&table(window, 0), Qt::Key_Z, Qt::ControlModifier);
        EXPECT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == listed - 1; }))
            << shownNames(window, 0).join(", ").toStdString();
        EXPECT_TRUE(testsupport::waitUntil([&] { return stateOnServer(serverID) == 2; }, kSentWait)) << stateOnServer(serverID);
        QTest::keyClick(&table(window, 0), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == listed; }))
            << shownNames(window, 0).join(", ").toStdString();
        EXPECT_TRUE(testsupport::waitUntil([&] { return stateOnServer(serverID) == 0; }, kSentWait)) << stateOnServer(serverID);
    }
}

TEST_F(ViewsHandOverJourneyTest, AnItemTypedIntoAQuadrantIsTakenBackByOneUndo)
{
    MainWindowController& window = startOnline();
    syncedItem(project(kLaunch), QStringLiteral("Alpha"), 0, 200);
    clickProject(QStringLiteral("Launch"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0) == QStringList{"Alpha"}; }));

    // Ctrl+1 opens a new row; its title typed, Return; Escape leaves the next empty row.
    QTest::mouseClick(table(window, 0).viewport(), Qt::LeftButton, {}, belowRows(table(window, 0)));
    QTest::keyClick(&table(window, 0), Qt::Key_1, Qt::ControlModifier);
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())); }));
    QTest::keyClicks(editor, QStringLiteral("Typed"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Return always opens the next row, later on a busy machine: Escape must reach that row, or it
    // stays among the shown ones.
    // The first row's editor is held by a guarded pointer: the next one may be made at its address.
    const QPointer<QLineEdit> first(editor);
    QLineEdit* next = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] { return (next = qobject_cast<QLineEdit*>(QApplication::focusWidget())) && next != first; }));
    QTest::keyClick(next, Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0).size() == 2; })) << shownNames(window, 0).join(", ").toStdString();
    TODOItem* typed = nullptr;
    for (ManagedObject* shown : table(window, 0).itemsArrayController().arrangedObjects())
        if (static_cast<TODOItem*>(shown)->name() == QLatin1String("Typed"))
            typed = static_cast<TODOItem*>(shown);
    ASSERT_NE(typed, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return typed->serverID() > 0 && stateOnServer(typed->serverID()) == 0; }, kSentWait));
    const qint64 serverID = typed->serverID();

    // The panel's visit of the new item is no step of its own: one Ctrl+Z takes the item back.
    QTest::keyClick(&table(window, 0), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shownNames(window, 0) == QStringList{"Alpha"}; }))
        << shownNames(window, 0).join(", ").toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return stateOnServer(serverID) == 2; }, kSentWait)) << stateOnServer(serverID);

    // It goes to the trash with the title it was given, here and on the server, and the restore
    // sheet offers it by that title.
    const TODOItem* trashed = TODOItem::findWithID(serverID, document().managedObjectContext());
    ASSERT_NE(trashed, nullptr);
    EXPECT_EQ(trashed->name(), QStringLiteral("Typed"));
    EXPECT_EQ(nameOnServer(serverID), QStringLiteral("Typed"));
    shelltest::chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showUndeleteWindowAction"));
    UndeleteViewController* sheet = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (auto* shown : window.findChildren<UndeleteViewController*>())
            if (shown->isVisible())
                sheet = shown;
        return sheet != nullptr;
    }));
    const QAbstractItemModel* rows = sheet->tableView()->model();
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->data(rows->index(0, 0)).toString(), QStringLiteral("Typed"));
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsCancel")), Qt::LeftButton);
}

TEST_F(ViewsHandOverJourneyTest, ClearInTheRestoreSheetEmptiesItAndErasesTheItemsHereAndOnTheServer)
{
    MainWindowController& window = startOnline();
    TODOItem* draft = syncedItem(project(kLaunch), QStringLiteral("Old draft"));
    const qint64 draftID = draft->serverID();
    draft->setState(2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return stateOnServer(draftID) == 2; }, kSentWait));
    TODOItem* scratch = document().newItemForProject(project(kLaunch), QStringLiteral("Scratch"), 0, 50);
    scratch->setState(2);
    const QUrl scratchURI = scratch->objectID();
    syncedItem(project(kLaunch), QStringLiteral("Keep me"));
    clickProject(QStringLiteral("Launch"));

    const auto openSheet = [&]() -> UndeleteViewController* {
        shelltest::chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showUndeleteWindowAction"));
        UndeleteViewController* shown = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            for (auto* sheet : window.findChildren<UndeleteViewController*>())
                if (sheet->isVisible())
                    shown = sheet;
            return shown != nullptr;
        }));
        return shown;
    };
    UndeleteViewController* sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    ASSERT_EQ(sheet->tableView()->model()->rowCount(), 2);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsClear")), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return sheet->tableView()->model()->rowCount() == 0; }, 20s))
        << sheet->tableView()->model()->rowCount();
    ObjectContext* context = document().managedObjectContext();
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return !TODOItem::findWithID(draftID, context) && !TODOItem::findWithObjectID(scratchURI, context);
    }));
    EXPECT_EQ(stateOnServer(draftID), 3);
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsCancel")), Qt::LeftButton);

    // Opened again, the sheet has nothing to offer; the open item is untouched.
    sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->tableView()->model()->rowCount(), 0);
    EXPECT_EQ(shownNames(window, 0), QStringList{"Keep me"});
    QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsCancel")), Qt::LeftButton);

    // One click on Clear does it. A clear the server refuses leaves the row, here and on the server
    // as it was, and says so; the next click sends it again at once. A clear clicked while the sync
    // engine still sends the item's earlier change goes out once that send is done, unless the user
    // signs out first: then it is refused as well, and the item stays as it was.
    enum class Server { Takes, Refuses, StillSendsTheTrashing, StillSendsTheTrashingAtTheSignOut };
    const struct
    {
        const char* name;
        Server server;
    } cases[] = {
        {"Old notes", Server::Takes},
        {"Old minutes", Server::Refuses},
        {"Old agenda", Server::StillSendsTheTrashing},
        {"Old plans", Server::StillSendsTheTrashingAtTheSignOut}, // signed out from here on
    };
    QXRestManager& rest = *window.services().rest;
    for (const auto& [name, answer] : cases) {
        SCOPED_TRACE(name);
        TODOItem* trashed = syncedItem(project(kLaunch), QString::fromLatin1(name));
        const qint64 trashedID = trashed->serverID();
        const QString resource = QStringLiteral("item/%1/*").arg(trashedID);
        if (answer == Server::StillSendsTheTrashing)
            server.failures().delayReplyNext("PUT", resource, 5s);
        if (answer == Server::StillSendsTheTrashingAtTheSignOut)
            server.failures().delayReplyNext("PUT", resource, 60s); // past the test's end
        trashed->setState(2);
        ASSERT_TRUE(testsupport::waitUntil([&] { return stateOnServer(trashedID) == 2; }, kSentWait));
        if (answer == Server::Refuses)
            server.failures().failNext("PUT", resource, 500);
        sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        QAbstractItemModel* rows = sheet->tableView()->model();
        ASSERT_EQ(rows->rowCount(), 1);
        if (answer == Server::StillSendsTheTrashing || answer == Server::StillSendsTheTrashingAtTheSignOut) {
            ASSERT_TRUE(rest.itemLoop()->objectsBeingSent().contains(trashed)) << "the trashing's reply is on its way";
        }
        const qsizetype told = alerts.shown.size();
        auto* clear = sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsClear"));
        QTest::mouseClick(clear, Qt::LeftButton);
        const QString shownName = QString::fromLatin1(name);
        const auto refusalTold = [&] {
            for (qsizetype alert = told; alert < alerts.shown.size(); ++alert)
                if (alerts.shown.at(alert).message == QStringLiteral("Items not cleared"))
                    return alerts.shown.at(alert).informativeText.contains(shownName);
            return false;
        };
        if (answer == Server::StillSendsTheTrashingAtTheSignOut) {
            // The clear waits, unlisted, for the trashing's reply; the sheet is put away and the
            // user signs out before the reply comes.
            ASSERT_EQ(rows->rowCount(), 0);
            QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsCancel")), Qt::LeftButton);
            shelltest::chooseFromMenuBar(window, QStringLiteral("accountMenu"), QStringLiteral("signOutAction"));
            ASSERT_FALSE(AccountManager::sharedInstance().isLoggedIn());
            SyncViewController& signIn = wiring->signInCommands()->sheet();
            if (signIn.isVisible())
                QTest::keyClick(&signIn, Qt::Key_Escape);
            EXPECT_TRUE(testsupport::waitUntil(refusalTold, 5s)) << "told well before the trashing's reply";
            const TODOItem* kept = TODOItem::findWithID(trashedID, context);
            ASSERT_NE(kept, nullptr);
            EXPECT_EQ(kept->state(), 2);
            EXPECT_EQ(stateOnServer(trashedID), 2);
            sheet = openSheet();
            ASSERT_NE(sheet, nullptr);
            rows = sheet->tableView()->model();
            ASSERT_EQ(rows->rowCount(), 1) << "listed again";
            EXPECT_EQ(rows->index(0, 0).data().toString(), QLatin1String(name));
            QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsCancel")), Qt::LeftButton);
            continue;
        }
        if (answer == Server::Refuses) {
            ASSERT_TRUE(testsupport::waitUntil(refusalTold, 20s)) << "the refusal is told";
            ASSERT_EQ(rows->rowCount(), 1);
            EXPECT_EQ(rows->index(0, 0).data().toString(), QLatin1String(name));
            EXPECT_NE(TODOItem::findWithID(trashedID, context), nullptr);
            EXPECT_EQ(stateOnServer(trashedID), 2);
            EXPECT_TRUE(clear->isEnabled());
            QTest::mouseClick(clear, Qt::LeftButton);
        }
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return stateOnServer(trashedID) == 3 && !TODOItem::findWithID(trashedID, context); }, kSentWait))
            << "state on the server: " << stateOnServer(trashedID);
        EXPECT_EQ(rows->rowCount(), 0);
        EXPECT_EQ(alerts.shown.size(), told + (answer == Server::Refuses ? 1 : 0));
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsCancel")), Qt::LeftButton);
    }
}

TEST_F(ViewsHandOverJourneyTest, ALinkShowsAnItemOrProjectTheFiltersHideAndKeepsTheFiltersItCannotHelp)
{
    MainWindowController& window = startOnline();
    TODOItem* errand = syncedItem(nullptr, QStringLiteral("Call the bank"));

    // The inbox searched for something else hides the errand; its link shows it.
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, rowCentre(*choices, MainWindowController::InboxView));
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    search(window, QStringLiteral("groceries"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return inbox->arrayController().indexOf(errand) < 0; }));
    delegate->handleURLEvent(link(QStringLiteral("/api/v1/item/%1/").arg(errand->serverID())));
    EXPECT_TRUE(window.isShowingInbox());
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedItem() == errand; }));
    EXPECT_GE(inbox->arrayController().indexOf(errand), 0);
    EXPECT_TRUE(window.findChild<QLineEdit*>(QStringLiteral("searchField"))->text().isEmpty());

    // The project list narrowed to the tag "work" shows Launch alone.
    filterProjectsByTag(window, QStringLiteral("work"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProjects() == QStringList{"Launch"}; }))
        << shownProjects().join(", ").toStdString();

    // A project in the trash cannot be shown: the list stays as the user narrowed it.
    delegate->handleURLEvent(link(QStringLiteral("/api/v1/project/%1/").arg(kAttic)));
    EXPECT_EQ(shownProjects(), QStringList{"Launch"});
    // Garden can, once the tag no longer narrows the list.
    delegate->handleURLEvent(link(QStringLiteral("/api/v1/project/%1/").arg(kGarden)));
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() == project(kGarden); }));
    EXPECT_TRUE(shownProjects().contains(QStringLiteral("Garden")));

    // Delete on the tag in the list's tag filter takes it from every project once asked.
    QListView* tags = shelltest::openProjectTagFilter(window);
    ASSERT_NE(tags, nullptr) << "the tag filter opens with its list";
    const auto workRow = [&] {
        return tags->model()->match(tags->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("work"), 1, Qt::MatchExactly).value(0).row();
    };
    ASSERT_GE(workRow(), 0);
    QTest::mouseClick(tags->viewport(), Qt::LeftButton, {}, rowCentre(*tags, workRow()));
    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    QTest::keyClick(tags, Qt::Key_Delete);
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Removing project tags")));
    EXPECT_FALSE(project(kLaunch)->getTagNames().contains(QStringLiteral("work")));
    EXPECT_FALSE(project(kGarden)->getTagNames().contains(QStringLiteral("work")));
    QTest::keyClick(tags, Qt::Key_Escape);
}

TEST_F(ViewsHandOverJourneyTest, TheReportsAndTheGanttChartOfAllProjectsShowTheProjectsTheListShows)
{
    MainWindowController& window = startOnline();
    ASSERT_EQ(shownProjects(), (QStringList{"Garden", "Launch"}));

    // The tag "work" narrows the list to Launch; the reports count the one project.
    filterProjectsByTag(window, QStringLiteral("work"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProjects() == QStringList{"Launch"}; }))
        << shownProjects().join(", ").toStdString();
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, rowCentre(*choices, MainWindowController::ReportsView));
    ASSERT_TRUE(window.isShowingReports());
    MainWindowPages& pages = MainWindowPages::of(window);
    EXPECT_TRUE(pagetest::waitForScript(pages.reports().webView(),
                                        QStringLiteral("document.getElementById('subtitle')?.innerText.startsWith('1 project ')")))
        << pagetest::evaluate(pages.reports().webView(), QStringLiteral("document.getElementById('subtitle')?.innerText"))
               .toString()
               .toStdString();

    // The Gantt chart of all projects is handed the projects in the list's order.
    filterProjectsByTag(window, QStringLiteral("work"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownProjects().size() == 2; }));
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, rowCentre(*choices, MainWindowController::GlobalGanttView));
    ASSERT_TRUE(window.isShowingGlobalGantt());
    EXPECT_EQ(pages.listedProjects(), list().displayedProjects());
}

} // namespace
