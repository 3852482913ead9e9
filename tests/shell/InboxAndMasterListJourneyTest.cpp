// The inbox and the master list as a user meets them, in the test's process with the whole
// program's wiring, signed in to the fake sync server: three items typed into the inbox one after
// another, one of them dragged over a project in the project list and into its quadrant (and found
// there on the server), then the
// master list of every quadrant narrowed by the date-range slider and a search text, put in two
// orders, narrowed by a premade filter and cleared again; the inbox's context menu and keys: a new
// item, files and a screenshot as items, the secret inbox address copied and e-mailed, opening and
// moving to the trash, text dropped from another program, double clicks on a row and below the
// rows. Pictures of both views are kept in the build folder's test-artifacts.
#include "tests/shell/WindowProgram.h"
#include "tests/support/TestSupport.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"
#include "platform/widgets/DoubleSlider.h"
#include "platform/widgets/Popover.h"
#include "shell/MainWindowWiring.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "shell/ShellDefaults.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/shell/WindowMenus.h"
#include "tests/support/ScriptedScreenCapture.h"
#include "tests/support/MouseDrag.h"
#include "ui/item/AdvancedFilterView.h"
#include "ui/item/AdvancedFilterViewController.h"
#include "ui/lists/DateRangeSliderView.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/ItemCustomCell.h"
#include "ui/lists/ItemMainTableCellView.h"
#include "ui/lists/ItemStateCell.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListTableView.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/lists/TimeFilterRange.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/QXSearchField.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>

#include <algorithm>

namespace {

using namespace std::chrono_literals;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kLaunch = 2001;

// Addresses the program hands to the desktop.
class HandedOver : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl& url) { urls.append(url); }
};

class InboxAndMasterListJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        shelltest::seedProject(server, kLaunch, QStringLiteral("Launch"), kEmail);
        keepSessionOn(server, kEmail);

        saveStore(kEmail, [&](MyDocument& store) {
            shelltest::syncedProject(store, kLaunch, QStringLiteral("Launch"), kEmail);
        });
    }

    static QStringList namesOf(const ArrayController& list)
    {
        QStringList shown;
        for (ManagedObject* object : list.arrangedObjects())
            if (!MasterListDataSource::isProjectRow(object))
                shown << static_cast<TODOItem*>(object)->name();
        return shown;
    }
    static QStringList sorted(QStringList names)
    {
        names.sort();
        return names;
    }
    static void chooseRow(MainWindowController& window, int row)
    {
        ChoicesTableView* choices = window.choicesTableViewController().tableView();
        QTest::mouseClick(choices->viewport(), Qt::LeftButton, {},
                          choices->visualRect(choices->model()->index(row, 0)).center());
    }
    // Text of another program dragged over the middle of the inbox's rows and let go there, as the
    // desktop delivers it: entering, moving, dropping. The inbox takes each.
    static void dropTextOnTheRows(QTableView& table, const QString& title)
    {
        QMimeData text;
        text.setText(title);
        const QPoint over = table.viewport()->rect().center();
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(over, actions, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table.viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDragMoveEvent move(over, actions, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table.viewport(), &move);
        EXPECT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(over), actions, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table.viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
    }
    // Types into the focused row editor and ends with Return; the next entry opens on a later turn.
    static void typeEntry(const QString& title)
    {
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, title);
        QTest::keyClick(editor, Qt::Key_Return);
        for (int turn = 0; turn < 3; ++turn)
            testsupport::spinEventLoop();
    }
    // Picks an entry of a pop-up with the keyboard, as far down or up as the entry lies.
    static void pick(QComboBox& popUp, const QString& title)
    {
        const int wanted = popUp.findText(title);
        ASSERT_GE(wanted, 0) << title.toStdString();
        popUp.setFocus();
        while (popUp.currentIndex() != wanted)
            QTest::keyClick(&popUp, popUp.currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
    static void savePicture(QWidget& widget, const QString& name)
    {
        const QString artifacts = testsupport::artifactsDirectory();
        QDir().mkpath(artifacts);
        EXPECT_TRUE(widget.grab().save(artifacts + QLatin1Char('/') + name));
    }
    TODOItem* dueItem(TODOList* project, const QString& name, int quadrant, int daysFromToday)
    {
        TODOItem* item = document().newItemForProject(project, name, quadrant);
        if (daysFromToday >= 0)
            item->setDueDate(QDateTime(QDate::currentDate().addDays(daysFromToday), QTime(12, 0)));
        return item;
    }

    fakeserver::FakeSyncServer server;
};

TEST_F(InboxAndMasterListJourneyTest, ItemsTypedIntoTheInboxReachAProjectAndTheMasterListNarrowsAndOrdersThem)
{
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    TODOList* launch = TODOList::findWithID(kLaunch, document().managedObjectContext());
    ASSERT_NE(launch, nullptr);

    // ---- Three items typed into the inbox, one after another ----
    chooseRow(window, MainWindowController::InboxView);
    ASSERT_TRUE(window.isShowingInbox());
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    inbox->tableView()->setFocus();
    QTest::keyClick(inbox->tableView(), Qt::Key_N, Qt::ControlModifier);
    typeEntry(QStringLiteral("Alpha task"));
    typeEntry(QStringLiteral("Beta task"));
    typeEntry(QStringLiteral("Gamma task"));
    // The fourth entry, left empty, goes.
    ASSERT_NE(inbox->addingItem(), nullptr);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    for (int turn = 0; turn < 3; ++turn)
        testsupport::spinEventLoop();
    EXPECT_EQ(inbox->addingItem(), nullptr);
    EXPECT_EQ(sorted(namesOf(inbox->arrayController())), (QStringList{"Alpha task", "Beta task", "Gamma task"}));
    EXPECT_EQ(window.choicesTableViewController().inboxCount(), 3u);
    savePicture(*inbox->widget(), QStringLiteral("inbox-journey.png"));

    TODOItem* beta = nullptr;
    for (TODOItem* item : window.getAllTODOItemsInInbox())
        if (item->name() == QLatin1String("Beta task"))
            beta = item;
    ASSERT_NE(beta, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return beta->serverID() > 0; }, 20s));

    // ---- Beta dragged out of the inbox: over Launch's row in the project list, which shows the
    // project, and on into its second quadrant ----
    auto* projects = window.findChild<QAbstractItemView*>(QStringLiteral("projectsTableView"));
    ASSERT_NE(projects, nullptr);
    const QModelIndex launchRow = projects->model()->match(projects->model()->index(0, NSTableProjects::kNameColumn),
                                                           Qt::DisplayRole, QStringLiteral("Launch"), 1, Qt::MatchExactly)
                                      .value(0);
    ASSERT_TRUE(launchRow.isValid());
    bool dropped = false;
    bool heldWhileDragged = false;
    inbox->tableView()->setDragPerformer([&](QDrag& drag) {
        heldWhileDragged = QXRestManager::sharedInstance().isObjectBeingEditing(beta);
        const QPoint overLaunch = projects->visualRect(launchRow).center();
        QDragEnterEvent enter(overLaunch, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(projects->viewport(), &enter);
        QDragMoveEvent move(overLaunch, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(projects->viewport(), &move);
        QDragLeaveEvent leave;
        QApplication::sendEvent(projects->viewport(), &leave);
        if (!window.isShowingTotalView() || window.getSelectedProject() != launch)
            return Qt::IgnoreAction;
        QuadrantView& second = *dynamic_cast<QuadrantTables&>(window.quadrantsView()).table(1);
        const QPoint at(second.viewport()->width() / 2, second.viewport()->height() / 2);
        QDragEnterEvent enterQuadrant(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(second.viewport(), &enterQuadrant);
        QDragMoveEvent moveQuadrant(at, Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(second.viewport(), &moveQuadrant);
        QDropEvent drop(QPointF(at), Qt::MoveAction, drag.mimeData(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(second.viewport(), &drop);
        dropped = drop.isAccepted();
        return dropped ? Qt::MoveAction : Qt::IgnoreAction;
    });
    const QPoint start =
        inbox->tableView()->visualRect(inbox->tableView()->model()->index(inbox->arrayController().indexOf(beta), 0)).center();
    testsupport::dragWithTheMouse(*inbox->tableView()->viewport(), start, {start + QPoint(0, 12), start + QPoint(0, 40)});
    inbox->tableView()->setDragPerformer({});
    EXPECT_TRUE(heldWhileDragged) << "a merge could change the item while it travels";
    EXPECT_FALSE(QXRestManager::sharedInstance().isObjectBeingEditing(beta));
    ASSERT_TRUE(dropped);
    EXPECT_EQ(beta->list(), launch);
    EXPECT_EQ(beta->quadrant(), 1);
    EXPECT_EQ(namesOf(*window.controllerForQuadrant(1)), (QStringList{"Beta task"}));
    // The inbox lets the item go once the change is through.
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return sorted(namesOf(inbox->arrayController())) == QStringList{"Alpha task", "Gamma task"}; }));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            const std::optional<QJsonObject> onServer = server.items().find(beta->serverID());
            return onServer && onServer->value(QStringLiteral("quadrant")).toInt() == 1
                && onServer->value(QStringLiteral("projects")).toArray().contains(QStringLiteral("/api/v1/project/%1/").arg(kLaunch));
        },
        20s));

    // More of the project's items, with due dates for the master list.
    dueItem(launch, QStringLiteral("Call printer"), 0, 0);
    dueItem(launch, QStringLiteral("Review notes"), 0, 2);
    dueItem(launch, QStringLiteral("Review budget"), 2, 5);
    dueItem(launch, QStringLiteral("Plan launch"), 3, 20);
    dueItem(launch, QStringLiteral("Old idea"), 3, -1);

    // ---- The master list of every quadrant ----
    chooseRow(window, MainWindowController::MasterListView);
    ASSERT_TRUE(window.isShowingMasterList());
    auto* masterList = qobject_cast<MasterListViewController*>(window.centreView(CentreSlot::MasterList));
    ASSERT_NE(masterList, nullptr);
    EXPECT_EQ(masterList->optionsButton()->currentText(), QStringLiteral("Quadrant 1"));
    EXPECT_EQ(sorted(namesOf(masterList->dataSource())), (QStringList{"Call printer", "Review notes"}));
    pick(*masterList->optionsButton(), QStringLiteral("All Quadrants"));
    const QStringList everything{"Beta task", "Call printer", "Old idea", "Plan launch", "Review budget", "Review notes"};
    EXPECT_EQ(sorted(namesOf(masterList->dataSource())), everything);

    // The dated modes count whole days from today's start: within it, within seven, before it
    // (none of these items is due before today).
    const std::pair<const char*, QStringList> datedModes[] = {
        {"Today", {"Call printer"}},
        {"This Week", {"Call printer", "Review budget", "Review notes"}},
        {"Overdue", {}},
    };
    for (const auto& [mode, shown] : datedModes) {
        pick(*masterList->optionsButton(), QString::fromLatin1(mode));
        EXPECT_TRUE(testsupport::waitUntil([&] { return sorted(namesOf(masterList->dataSource())) == shown; }))
            << mode << ": " << sorted(namesOf(masterList->dataSource())).join(QStringLiteral(", ")).toStdString();
    }
    pick(*masterList->optionsButton(), QStringLiteral("All Quadrants"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return sorted(namesOf(masterList->dataSource())) == everything; }));

    // The slider of the filter, on due dates: from the past up to a week ahead.
    auto* filter = qobject_cast<AdvancedFilterViewController*>(&window.itemFilter());
    ASSERT_NE(filter, nullptr);
    window.gotoFindField();
    ASSERT_TRUE(testsupport::waitUntil([&] { return filter->popover().isShown(); }));
    AdvancedFilterView& filterView = filter->view();
    pick(*filterView.timeMode(), QStringLiteral("Due"));
    DoubleSlider* slider = filterView.dateRangeSlider()->slider();
    slider->setFocus(Qt::BacktabFocusReason);
    ASSERT_EQ(slider->focusedKnob(), DoubleSlider::Knob::High);
    while (slider->highValue() > 20) // "+1 week"
        QTest::keyClick(slider, Qt::Key_Left);
    EXPECT_EQ(filterView.dateRangeSlider()->rightLabel()->text(), QStringLiteral("+1 week"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return sorted(namesOf(masterList->dataSource())) == QStringList{"Call printer", "Review budget", "Review notes"};
    }));
    // Shift+Tab goes to the low knob: from today on keeps the same items, as none is overdue; the
    // knob's place is kept for the next start.
    QTest::keyClick(slider, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(slider->focusedKnob(), DoubleSlider::Knob::Low);
    while (filterView.dateRangeSlider()->leftLabel()->text() != QLatin1String("Today") && slider->lowValue() < slider->highValue())
        QTest::keyClick(slider, Qt::Key_Right);
    EXPECT_EQ(filterView.dateRangeSlider()->leftLabel()->text(), QStringLiteral("Today"));
    EXPECT_EQ(window.services().defaults->integerValue(TimeFilterRange::kLoKnobKey), slider->lowValue());
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return sorted(namesOf(masterList->dataSource())) == QStringList{"Call printer", "Review budget", "Review notes"};
    }));

    // A search text narrows it further.
    QXSearchField* search = window.searchField();
    search->setFocus();
    QTest::keyClicks(search, QStringLiteral("Review"));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return sorted(namesOf(masterList->dataSource())) == QStringList{"Review budget", "Review notes"}; }));

    // Two orders.
    auto* sortPopUp = window.findChild<QComboBox*>(QStringLiteral("sortPopUp"));
    ASSERT_NE(sortPopUp, nullptr);
    pick(*sortPopUp, QStringLiteral("Title"));
    EXPECT_EQ(namesOf(masterList->dataSource()), (QStringList{"Review budget", "Review notes"}));
    pick(*sortPopUp, QStringLiteral("Due Date, Earliest First"));
    EXPECT_EQ(namesOf(masterList->dataSource()), (QStringList{"Review notes", "Review budget"}));

    // Without the search text, in the same order.
    search->setFocus();
    search->selectAll();
    QTest::keyClick(search, Qt::Key_Backspace);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return namesOf(masterList->dataSource()) == QStringList{"Call printer", "Review notes", "Review budget"};
    }));
    savePicture(*masterList->widget(), QStringLiteral("master-list-journey.png"));

    // A premade filter, then the filters cleared.
    window.gotoFindField();
    pick(*filterView.premadeFilter(), QStringLiteral("Due Today or Tomorrow"));
    EXPECT_EQ(namesOf(masterList->dataSource()), (QStringList{"Call printer"}));
    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("clearFiltersAction"));
    EXPECT_EQ(sorted(namesOf(masterList->dataSource())), everything);
    // The counts under the project list follow the store a second later at most: the picture shows
    // them once they have caught up with the items listed.
    auto* counts = window.findChild<QLabel*>(QStringLiteral("projectCounts"));
    ASSERT_NE(counts, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return counts->text().contains(QLatin1String(", 6 open items")); }))
        << counts->text().toStdString();
    savePicture(window, QStringLiteral("inbox-and-master-list-journey.png"));
}

// An entry left empty leaves no step behind: one Ctrl+Z after it takes back the item typed before
// it (here and on the server), and neither undo nor redo ever brings back an untitled item, which
// would reach the server as one.
TEST_F(InboxAndMasterListJourneyTest, AnItemTypedIntoTheInboxIsTakenBackByOneUndoAndItsEmptyNextEntryNeverComesBack)
{
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    chooseRow(window, MainWindowController::InboxView);
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    const auto untitled = [&] {
        QStringList found;
        for (TODOItem* item : document().managedObjectContext()->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName())))
            if (item->state() != 3 && item->name().trimmed().isEmpty())
                found << item->objectID().toString();
        for (const QJsonObject& item : server.items().objects())
            if (item.value(QStringLiteral("name")).toString().trimmed().isEmpty())
                found << QStringLiteral("server item %1").arg(item.value(QStringLiteral("id")).toInteger());
        return found.join(QLatin1Char(' ')).toStdString();
    };
    const auto stateOnServer = [&](qint64 id) {
        const std::optional<QJsonObject> item = server.items().find(id);
        return item ? item->value(QStringLiteral("state")).toInt() : -1;
    };

    inbox->tableView()->setFocus();
    QTest::keyClick(inbox->tableView(), Qt::Key_N, Qt::ControlModifier);
    typeEntry(QStringLiteral("Call the plumber"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return inbox->addingItem() && inbox->tableView()->isEditingTitle(); }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inbox->addingItem() == nullptr; }));
    ASSERT_EQ(namesOf(inbox->arrayController()), QStringList{"Call the plumber"});
    const ObjectHandle<TODOItem> typed = static_cast<TODOItem*>(inbox->arrayController().objectAt(0));
    ASSERT_TRUE(testsupport::waitUntil([&] { return typed && typed->serverID() > 0 && stateOnServer(typed->serverID()) == 0; }, 20s))
        << "server id " << (typed ? typed->serverID() : -1) << ", edited " << (typed ? typed->edited_since() : -1)
        << ", items on the server " << server.items().objects().size();
    const qint64 serverID = typed->serverID();

    QTest::keyClick(inbox->tableView(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] { return namesOf(inbox->arrayController()).isEmpty(); }))
        << namesOf(inbox->arrayController()).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return stateOnServer(serverID) == 2; }, 20s)) << stateOnServer(serverID);
    EXPECT_EQ(untitled(), "");

    QTest::keyClick(inbox->tableView(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] { return namesOf(inbox->arrayController()) == QStringList{"Call the plumber"}; }))
        << namesOf(inbox->arrayController()).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(testsupport::waitUntil([&] { return stateOnServer(serverID) == 0; }, 20s)) << stateOnServer(serverID);
    EXPECT_EQ(untitled(), "");
    EXPECT_EQ(server.items().objects().size(), 1);
}

} // namespace

namespace {

TEST_F(InboxAndMasterListJourneyTest, TheRowCommandsOfTheInboxAndTheMasterListAreTheWindowsItemCommands)
{
    // The assignee's picture on a row comes with the account's team features, which the server has on.
    server.restConfig().collaborationEnabled = true;
    defaults.setValue(QStringLiteral("kIsShowingStar"), true);
    defaults.setValue(MasterListViewController::kLastSelectedMasterListKey, 8); // all quadrants
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    TODOItem* errand = document().newItemForProject(nullptr, QStringLiteral("Post the letter"));
    errand->setIcon(QStringLiteral("blue_envelope128.png"));
    TODOList* launch = TODOList::findWithID(kLaunch, window.managedObjectContext());
    ASSERT_NE(launch, nullptr);
    TODOItem* venue = document().newItemForProject(launch, QStringLiteral("Book the venue"), 1);
    document().managedObjectContext()->processPendingChanges();

    // In the inbox, a click on the row's star stars it; a click on its check box, answered "Yes",
    // completes it.
    chooseRow(window, MainWindowController::InboxView);
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return inbox->arrayController().indexOf(errand) >= 0; }));
    InboxTableView* inboxTable = inbox->tableView();
    const auto errandCell = [&](int column) {
        return inboxTable->visualRect(inboxTable->model()->index(inbox->arrayController().indexOf(errand), column));
    };
    auto* cell = qobject_cast<ItemCustomCell*>(inboxTable->itemDelegateForColumn(InboxViewController::kNameAndDescriptionColumn));
    ASSERT_NE(cell, nullptr);
    // The row is picked first, with a click on its middle unless it is picked already (a click on a
    // picked row would open its title a moment later); the star is clicked where the table shows it
    // once the table shows that row as the only one selected.
    if (inbox->arrayController().selectedObjects() != QList<ManagedObject*>{errand})
        QTest::mouseClick(inboxTable->viewport(), Qt::LeftButton, {}, errandCell(InboxViewController::kNameAndDescriptionColumn).center());
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QModelIndexList rows = inboxTable->selectionModel()->selectedRows();
        return rows.size() == 1 && rows.first().row() == inbox->arrayController().indexOf(errand);
    }));
    // With the team features the item panel loads the picked row's conversation, whose page starts
    // the web engine and holds the window for seconds on a loaded machine: the clicks come after it.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return window.findChild<QWidget*>(QStringLiteral("conversationWebView")) != nullptr; }, 20s));
    const QRectF star = cell->layout(errandCell(InboxViewController::kNameAndDescriptionColumn), cell->contentForItem(*errand)).star;
    ASSERT_TRUE(QRectF(inboxTable->viewport()->rect()).contains(star));
    QTest::mouseClick(inboxTable->viewport(), Qt::LeftButton, {}, star.center().toPoint());
    ASSERT_TRUE(testsupport::waitUntil([&] { return errand->starred(); }));

    // A click on the row's icon opens the icon picker, whose choice is the item's icon; a click on
    // the assignee's picture opens the menu of people to hand the item to.
    const auto errandLayout = [&] {
        return cell->layout(errandCell(InboxViewController::kNameAndDescriptionColumn), cell->contentForItem(*errand));
    };
    ASSERT_NO_FATAL_FAILURE(
        shelltest::pickAnotherIcon(window, *inboxTable->viewport(), errandLayout().icon.center().toPoint(), *errand));
    const QRectF avatar = errandLayout().avatar;
    ASSERT_FALSE(avatar.isEmpty()) << "the assignee's picture shows while signed in";
    QString menuShown;
    EXPECT_TRUE(shelltest::readMenuOpenedBy(
        [&] { QTest::mouseClick(inboxTable->viewport(), Qt::LeftButton, {}, avatar.center().toPoint()); },
        [&](QMenu& menu) { menuShown = menu.objectName(); }));
    EXPECT_EQ(menuShown, QStringLiteral("delegationMenu"));
    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    QStyleOptionViewItem stateCell;
    stateCell.initFrom(inboxTable);
    stateCell.rect = errandCell(InboxViewController::kStateColumn);
    QTest::mouseClick(inboxTable->viewport(), Qt::LeftButton, {}, ItemStateCell::checkBoxRect(stateCell).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return errand->completionPercentage() == 100; }));

    // The master list's check box, on the row a click picked, asks the same.
    chooseRow(window, MainWindowController::MasterListView);
    auto* masterList = qobject_cast<MasterListViewController*>(window.centreView(CentreSlot::MasterList));
    ASSERT_NE(masterList, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return masterList->dataSource().indexOf(venue) >= 0; }));
    MasterListTableView* masterTable = masterList->table();
    const QRect venueRow = masterTable->visualRect(masterTable->model()->index(masterList->dataSource().indexOf(venue), 0));
    // A click on a row already selected would open its title a moment later, over the check box.
    if (masterList->dataSource().selectedObjects() != QList<ManagedObject*>{venue})
        QTest::mouseClick(masterTable->viewport(), Qt::LeftButton, {}, venueRow.center());
    ASSERT_EQ(masterList->dataSource().selectedObjects(), QList<ManagedObject*>{venue});
    auto* masterCell = static_cast<ItemMainTableCellView*>(masterTable->itemDelegate());
    // The check box shows once the table shows the row as the only one selected.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QModelIndexList rows = masterTable->selectionModel()->selectedRows();
        return rows.size() == 1 && rows.first().row() == masterList->dataSource().indexOf(venue);
    }));
    alerts.answers = {AlertPresenter::kSecondButton};
    QTest::mouseClick(masterTable->viewport(), Qt::LeftButton, {}, masterCell->layout(venueRow, *venue).checkbox.center().toPoint());
    EXPECT_TRUE(testsupport::waitUntil([&] { return venue->completionPercentage() == 100; }));
}

// A master list row: a click on the selected row opens its title, a click on its star flips the
// star of that row alone, and a double click shows the item selected in its project's quadrant.
TEST_F(InboxAndMasterListJourneyTest, AMasterListRowIsRetitledAndStarredByClicksAndADoubleClickOpensItInItsProject)
{
    defaults.setValue(QStringLiteral("kIsShowingStar"), true);
    defaults.setValue(MasterListViewController::kLastSelectedMasterListKey, 8); // all quadrants
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    {
        TODOList* launch = TODOList::findWithID(kLaunch, window.managedObjectContext());
        ASSERT_NE(launch, nullptr);
        document().newItemForProject(launch, QStringLiteral("Book the venue"), 1);
        document().newItemForProject(launch, QStringLiteral("Print the flyers"), 2);
        document().managedObjectContext()->processPendingChanges();
    }
    chooseRow(window, MainWindowController::MasterListView);
    auto* masterList = qobject_cast<MasterListViewController*>(window.centreView(CentreSlot::MasterList));
    ASSERT_NE(masterList, nullptr);
    MasterListTableView* table = masterList->table();
    const auto itemAt = [&](int row) { return dynamic_cast<TODOItem*>(masterList->dataSource().objectAt(row)); };
    const auto rowOf = [&](const QString& name) {
        for (int row = 0; row < masterList->dataSource().count(); ++row)
            if (TODOItem* item = itemAt(row); item && item->name() == name)
                return row;
        return -1;
    };
    const auto rowCentre = [&](int row) { return table->visualRect(table->model()->index(row, 0)).center(); };
    // Whether a row's title is open for typing, also while the list is not shown.
    const auto titleOpen = [&] {
        const QList<QLineEdit*> editors = table->findChildren<QLineEdit*>();
        return std::any_of(editors.begin(), editors.end(), [&](QLineEdit* editor) { return editor->isVisibleTo(table); });
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf(QStringLiteral("Book the venue")) >= 0 && rowOf(QStringLiteral("Print the flyers")) >= 0; }));

    // The first click selects the row, the second opens its title for typing.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCentre(rowOf(QStringLiteral("Book the venue"))));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rowCentre(rowOf(QStringLiteral("Book the venue"))));
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && table->isAncestorOf(editor);
    }));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Book the hall"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowOf(QStringLiteral("Book the hall")) >= 0; }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !titleOpen(); }));

    // A click on the star of a row not selected selects that row alone and stars its item.
    const int flyers = rowOf(QStringLiteral("Print the flyers"));
    auto* cell = static_cast<ItemMainTableCellView*>(table->itemDelegate());
    const QRect flyersRect = table->visualRect(table->model()->index(flyers, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell->layout(flyersRect, *itemAt(flyers)).star.center().toPoint());
    ASSERT_TRUE(testsupport::waitUntil([&] { return itemAt(rowOf(QStringLiteral("Print the flyers")))->starred(); }));
    EXPECT_FALSE(itemAt(rowOf(QStringLiteral("Book the hall")))->starred());
    EXPECT_EQ(masterList->dataSource().selectionIndexes(), QList<int>{rowOf(QStringLiteral("Print the flyers"))});

    // A double click on the other row shows its project with the item selected in its quadrant,
    // and leaves no title open behind it.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rowCentre(rowOf(QStringLiteral("Book the hall"))));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const TODOList* shown = window.getSelectedProject();
        return !window.isShowingMasterList() && shown && shown->id_() == kLaunch;
    }));
    ArrayController* quadrant = window.controllerForQuadrant(1);
    ASSERT_NE(quadrant, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QList<ManagedObject*> selected = quadrant->selectedObjects();
        return selected.size() == 1 && static_cast<TODOItem*>(selected.first())->name() == QStringLiteral("Book the hall");
    }));
    EXPECT_TRUE(testsupport::waitUntil([&] { return !titleOpen(); }));
}

// The inbox's context menu opened with a right click on `row` (below the rows when -1), and its
// command `name` clicked.
void chooseFromInboxMenu(QWidget& window, InboxViewController& inbox, int row, const QString& name)
{
    QTableView* table = inbox.tableView();
    const QPoint at = row >= 0 ? table->visualRect(table->model()->index(row, InboxViewController::kNameAndDescriptionColumn)).center()
                               : QPoint(table->viewport()->width() / 2, table->viewport()->height() - 4);
    QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, table->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table->viewport(), &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no menu for " << name.toStdString();
    QAction* action = nullptr;
    for (QAction* candidate : menu->actions())
        if (candidate->objectName() == name)
            action = candidate;
    ASSERT_NE(action, nullptr) << name.toStdString();
    ASSERT_TRUE(action->isEnabled()) << name.toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
    ASSERT_TRUE(testsupport::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
    // The offscreen platform leaves the closed menu the active window (its own activation arrives
    // late); a desktop hands the activation back to the window, and with it the keys to the widget
    // the command focused. Asked for after the menu's, the window's activation comes last.
    window.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return QGuiApplication::focusWindow() == window.windowHandle() && QApplication::activeWindow() == &window;
    }));
}

// Text dragged from another program over the view choices beside the project list: the row under
// the pointer shows its view, the inbox's row offers the move and the master list's refuses it, and
// the list itself takes nothing let go over it; over the inbox's rows the text becomes an item.
// Content that is neither text, addresses nor a colour is refused as it enters.
TEST_F(InboxAndMasterListJourneyTest, TextDraggedOverTheViewChoicesShowsTheirViewsAndLandsOnlyInTheInboxsRows)
{
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    shelltest::clickProject(window, QStringLiteral("Launch"));
    ASSERT_TRUE(window.isShowingQuadrants());
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    const auto rowCentre = [&](int row) { return choices->visualRect(choices->model()->index(row, 0)).center(); };
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;

    QMimeData unknown;
    unknown.setData(QStringLiteral("application/x-other-program"), "data");
    QDragEnterEvent refused(rowCentre(MainWindowController::InboxView), actions, &unknown, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(choices->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    EXPECT_TRUE(window.isShowingQuadrants());

    QMimeData text;
    text.setText(QStringLiteral("Renew the passport"));
    QDragEnterEvent enter(rowCentre(MainWindowController::InboxView), actions, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(choices->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    struct Hover
    {
        MainWindowController::ViewType row;
        bool accepted;
    };
    for (const Hover& hover : {Hover{MainWindowController::MasterListView, false}, Hover{MainWindowController::InboxView, true}}) {
        SCOPED_TRACE(int(hover.row));
        QDragMoveEvent move(rowCentre(hover.row), actions, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(choices->viewport(), &move);
        EXPECT_EQ(move.isAccepted(), hover.accepted);
        if (hover.accepted) {
            EXPECT_EQ(move.dropAction(), Qt::MoveAction);
        }
        EXPECT_EQ(window.viewType(), int(hover.row));
    }
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    const auto names = [&] { return sorted(namesOf(inbox->arrayController())); };
    const QStringList before = names();
    QDropEvent onChoices(QPointF(rowCentre(MainWindowController::InboxView)), actions, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(choices->viewport(), &onChoices);
    EXPECT_FALSE(onChoices.isAccepted());
    testsupport::spinEventLoop();
    EXPECT_EQ(names(), before);

    // The inbox it opened takes the text on its rows.
    ASSERT_NO_FATAL_FAILURE(dropTextOnTheRows(*inbox->tableView(), QStringLiteral("Renew the passport")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return names().contains(QStringLiteral("Renew the passport")); }))
        << names().join(QLatin1Char('|')).toStdString();
}

TEST_F(InboxAndMasterListJourneyTest, TheInboxsContextMenuAndKeysMakeOpenAndTrashItems)
{
    QJsonObject user{{"email", kEmail}, {"full_name", "Tess Ter"}};
    user.insert(QStringLiteral("user_profile"), QJsonObject{{"userhash", "h4sh"}});
    server.setUser(user);
    defaults.setValue(ShellDefaults::kEmailInDomain, QStringLiteral("in.example.com"));
    ScriptedScreenCapture capture;
    HandedOver handedOver;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &handedOver, "open");
    struct Unregister
    {
        ~Unregister() { QDesktopServices::unsetUrlHandler(QStringLiteral("mailto")); }
    } unregister;
    MainWindowController& window = startProgram();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    ASSERT_TRUE(testsupport::waitUntil([] {
        const std::optional<User> me = AccountManager::sharedInstance().signedInUser();
        return me && me->user_profile && me->user_profile->contains(QStringLiteral("userhash"));
    }, 20s));
    chooseRow(window, MainWindowController::InboxView);
    auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
    ASSERT_NE(inbox, nullptr);
    const auto names = [&] { return sorted(namesOf(inbox->arrayController())); };

    // "New Item" below the rows opens a row for the title; Escape in it, left empty, takes the row
    // away: at once, and after a title ended with Return has opened the next one.
    const auto escapeFromEmptyRow = [&] {
        ASSERT_TRUE(testsupport::waitUntil([&] { return inbox->addingItem() && inbox->tableView()->isEditingTitle(); }));
        auto* row = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->text().isEmpty());
        QTest::keyClick(row, Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitUntil([&] { return inbox->addingItem() == nullptr; }));
    };
    chooseFromInboxMenu(window, *inbox, -1, QStringLiteral("inboxNewItemAction"));
    escapeFromEmptyRow();
    EXPECT_TRUE(names().isEmpty());
    chooseFromInboxMenu(window, *inbox, -1, QStringLiteral("inboxNewItemAction"));
    typeEntry(QStringLiteral("Call the plumber"));
    escapeFromEmptyRow();
    EXPECT_EQ(names(), QStringList{"Call the plumber"});

    // A file chosen in the dialog and a screenshot each become an item named after the file.
    const QString invoice = home.file(QStringLiteral("invoice.pdf"));
    {
        QFile file(invoice);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF");
    }
    shelltest::answerFileDialog(invoice);
    chooseFromInboxMenu(window, *inbox, -1, QStringLiteral("inboxAddFilesAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return names().contains(QStringLiteral("invoice.pdf")); }, 10s))
        << names().join(QLatin1Char('|')).toStdString();
    chooseFromInboxMenu(window, *inbox, -1, QStringLiteral("inboxAddScreenshotAction"));
    ASSERT_EQ(capture.pendingCount(), 1);
    QImage area(20, 20, QImage::Format_RGB32);
    area.fill(Qt::yellow);
    ASSERT_TRUE(capture.answer({area}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return names().size() == 3; }));
    EXPECT_TRUE(names().filter(QRegularExpression(QStringLiteral("\\.png$"))).size() == 1) << names().join(QLatin1Char('|')).toStdString();

    // The secret inbox address: copied, with a word of it; and e-mailed.
    const QString address = QStringLiteral("inbox+h4sh@in.example.com");
    chooseFromInboxMenu(window, *inbox, -1, QStringLiteral("inboxCopySecretInboxAddressAction"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), address);
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Secret inbox address copied")));
    chooseFromInboxMenu(window, *inbox, -1, QStringLiteral("inboxEmailSecretInboxAction"));
    ASSERT_EQ(handedOver.urls.size(), 1);
    EXPECT_EQ(handedOver.urls.first(), QUrl(QStringLiteral("mailto:") + address));
    // Each quadrant of a project has an address of its own, copied from the quadrant's menu.
    shelltest::clickProject(window, QStringLiteral("Launch"));
    auto* second = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable1"));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return second->isVisible(); }));
    ASSERT_TRUE(shelltest::chooseFromContextMenu(second, QPoint(second->viewport()->width() / 2, second->viewport()->height() - 4),
                                                 QStringLiteral("copyEmailAddressAction")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("p+h4sh%1%2@in.example.com").arg(kLaunch).arg(1));
    chooseRow(window, MainWindowController::InboxView);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isShowingInbox(); }));
    window.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return QGuiApplication::focusWindow() == window.windowHandle() && QApplication::activeWindow() == &window;
    }));

    // "Open" on a row shows the item's panel.
    const int plumber = [&] {
        for (ManagedObject* object : inbox->arrayController().arrangedObjects())
            if (static_cast<TODOItem*>(object)->name() == QLatin1String("Call the plumber"))
                return int(inbox->arrayController().indexOf(object));
        return -1;
    }();
    ASSERT_GE(plumber, 0);
    if (window.isShowingDetail())
        window.toggleShowDetail();
    chooseFromInboxMenu(window, *inbox, plumber, QStringLiteral("inboxOpenAction"));
    EXPECT_TRUE(window.isShowingDetail());
    EXPECT_EQ(window.getSelectedItem()->name(), QStringLiteral("Call the plumber"));

    // "Move to Trash" asks first; Delete on the selected row does the same.
    alerts.answers = {AlertPresenter::kFirstButton}; // "OK"
    chooseFromInboxMenu(window, *inbox, plumber, QStringLiteral("inboxMoveToTrashAction"));
    EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Confirm item deletion")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return names().size() == 2; }));
    EXPECT_FALSE(names().contains(QStringLiteral("Call the plumber")));
    QTableView* table = inbox->tableView();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(0, InboxViewController::kNameAndDescriptionColumn)).center());
    alerts.answers = {AlertPresenter::kFirstButton};
    QTest::keyClick(inbox->tableView(), Qt::Key_Delete);
    EXPECT_TRUE(testsupport::waitUntil([&] { return names().size() == 1; }));

    // Text dragged from another program and let go over the rows becomes an item.
    ASSERT_NO_FATAL_FAILURE(dropTextOnTheRows(*table, QStringLiteral("Renew the passport")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return names().contains(QStringLiteral("Renew the passport")); }))
        << names().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(names().size(), 2);

    // A double click on its row shows it in the item panel; one below the rows opens a new row.
    if (window.isShowingDetail())
        window.toggleShowDetail();
    const int passport = [&] {
        for (ManagedObject* object : inbox->arrayController().arrangedObjects())
            if (static_cast<TODOItem*>(object)->name() == QLatin1String("Renew the passport"))
                return int(inbox->arrayController().indexOf(object));
        return -1;
    }();
    ASSERT_GE(passport, 0);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                       table->visualRect(table->model()->index(passport, InboxViewController::kNameAndDescriptionColumn)).center());
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.isShowingDetail(); }));
    ASSERT_NE(window.getSelectedItem(), nullptr);
    EXPECT_EQ(window.getSelectedItem()->name(), QStringLiteral("Renew the passport"));
    const QRect last = table->visualRect(table->model()->index(table->model()->rowCount() - 1, 0));
    const QPoint below(table->viewport()->width() / 2, last.bottom() + 20);
    ASSERT_LT(below.y(), table->viewport()->height()) << "no empty space below the rows";
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, below);
    escapeFromEmptyRow();
    EXPECT_EQ(names().size(), 2);
}

} // namespace

#include "InboxAndMasterListJourneyTest.moc"
