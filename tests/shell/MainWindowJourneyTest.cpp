// The main window as a user meets it, in the test's process with the whole program's wiring.
// A first start: an empty store, the main window with its panels and "My Project" selected; the
// user resizes the window and moves the split, quits and starts again: the layout is as it was
// left, and no second project is made.
// Getting around, signed in to the fake sync server: the views and projects chosen with the
// keyboard, back and forward through the history, a side panel closed and opened again, a search
// and a premade filter from the filter popover, then cleared; a project a notification names is
// fetched from the server; after a restart the project, view and filter are the ones kept.
// Pictures of the window are kept in the build folder's test-artifacts.
#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/ui_signin/MemoryKeychain.h"
#include "tests/support/CheckBoxClick.h"
#include "tests/support/TestSupport.h"

#include "collaboration/QXNotificationManager.h"
#include "model/TODOItem.h"
#include "model/TagManager.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/DoubleSlider.h"
#include "platform/widgets/Popover.h"
#include "shell/MainWindowWiring.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "ui/item/AdvancedFilterView.h"
#include "ui/item/AdvancedFilterViewController.h"
#include "ui/lists/DateRangeSliderView.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/MasterListDataSource.h"
#include "ui/lists/MasterListTableView.h"
#include "ui/lists/MasterListViewController.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/GrayedOutPopUpButton.h"
#include "ui/main/MainSplitView.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/NavigationController.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/QXSearchField.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QMouseEvent>
#include <QSplitterHandle>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {

class MainWindowJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override { withoutSyncServer(); }

    QList<TODOList*> projects()
    {
        return document().managedObjectContext()->fetchObjects<TODOList>(FetchRequest(TODOList::entityName()));
    }

    // Drags a divider of the split view sideways with the mouse.
    static void dragDivider(MainSplitView& split, int divider, int dx)
    {
        QSplitterHandle* handle = split.handle(divider + 1);
        const QPointF start(0, handle->height() / 2.0);
        const QPointF end = start + QPointF(dx, 0);
        QMouseEvent press(QEvent::MouseButtonPress, start, handle->mapToGlobal(start), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(handle, &press);
        QMouseEvent move(QEvent::MouseMove, end, handle->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, end, handle->mapToGlobal(end), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(handle, &release);
    }

    // The titles of the items among `objects` (a list's selection), in their order.
    static QStringList namesOf(const QList<ManagedObject*>& objects)
    {
        QStringList names;
        for (ManagedObject* object : objects)
            if (auto* item = dynamic_cast<TODOItem*>(object))
                names << item->name();
        return names;
    }

    static void savePicture(QWidget& window, const QString& name)
    {
        const QString artifacts = testsupport::artifactsDirectory();
        QDir().mkpath(artifacts);
        EXPECT_TRUE(window.grab().save(artifacts + QLatin1Char('/') + name));
    }

    // What a person would see cut off in `window`: a shown pane not wholly inside the window's
    // content, a project inspector whose content is wider than its room, a control of the bottom
    // bar outside the bar or narrower than its text. Empty when all is whole.
    static QStringList cutOffParts(MainWindowController& window)
    {
        QStringList faults;
        const auto rectIn = [&window](const QWidget* widget) { return QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()); };
        const auto describe = [](const QRect& rect) {
            return QStringLiteral("%1..%2 x %3..%4").arg(rect.left()).arg(rect.right()).arg(rect.top()).arg(rect.bottom());
        };
        const QRect content = rectIn(window.centralWidget());
        MainSplitView& split = *window.splitView();
        for (int pane = 0; pane < split.count(); ++pane)
            if (!split.isCollapsed(pane) && !content.contains(rectIn(split.widget(pane))))
                faults << QStringLiteral("pane %1 at %2 is not inside the content at %3")
                              .arg(pane)
                              .arg(describe(rectIn(split.widget(pane))), describe(content));

        auto* inspector = qobject_cast<QScrollArea*>(window.projectInspector().widget());
        if (!inspector || !inspector->isVisible())
            faults << QStringLiteral("the project inspector is not shown");
        else if (inspector->widget()->width() > inspector->viewport()->width())
            faults << QStringLiteral("the inspector's content is %1 wide in a room of %2")
                          .arg(inspector->widget()->width())
                          .arg(inspector->viewport()->width());

        auto* bar = window.findChild<QWidget*>(QStringLiteral("statusView"));
        if (!bar)
            return faults << QStringLiteral("no bottom bar");
        const QRect barRect = rectIn(bar);
        const QList<QWidget*> parts = bar->findChildren<QWidget*>();
        for (QWidget* part : parts) {
            if (!part->isVisible())
                continue;
            const QString name = part->objectName();
            if (!barRect.contains(rectIn(part)))
                faults << QStringLiteral("%1 at %2 is not inside the bottom bar at %3").arg(name, describe(rectIn(part)), describe(barRect));
            if (auto* popUp = qobject_cast<GrayedOutPopUpButton*>(part); popUp && popUp->isElided())
                faults << QStringLiteral("%1 shows \"%2\" shortened in %3").arg(name, popUp->currentText()).arg(popUp->width());
        }
        // Last: asking a button for its size hint can set a stale layout right.
        for (QWidget* part : parts)
            if (auto* button = qobject_cast<QToolButton*>(part); button && button->isVisible() && button->width() < button->sizeHint().width())
                faults << QStringLiteral("%1 is %2 wide for a text that needs %3")
                              .arg(part->objectName())
                              .arg(button->width())
                              .arg(button->sizeHint().width());
        return faults;
    }

    // The project inspector's content taller than its pane has a scroll bar, and wheeling down as
    // far as it goes, over an empty strip of the content as a person would, brings the lowest of
    // its buttons into sight.
    static void expectInspectorScrollsToItsEnd(QScrollArea& inspector)
    {
        QWidget* content = inspector.widget();
        QWidget* room = inspector.viewport();
        QScrollBar& bar = *inspector.verticalScrollBar();
        if (content->height() > room->height()) {
            EXPECT_TRUE(bar.isVisible()) << "the inspector's content is " << content->height() << " high in a room of "
                                         << room->height() << " without a scroll bar";
        }

        const auto rectInRoom = [room](const QWidget* widget) { return QRect(widget->mapTo(room, QPoint(0, 0)), widget->size()); };
        const QAbstractButton* lowest = nullptr;
        for (const QAbstractButton* button : content->findChildren<QAbstractButton*>())
            if (button->isVisible() && (!lowest || rectInRoom(button).bottom() > rectInRoom(lowest).bottom()))
                lowest = button;
        ASSERT_NE(lowest, nullptr);
        // Over the content's left margin no control takes the wheel for itself: the turn goes on to
        // the viewport, where it is sent at once (a made-up wheel event is not passed on to parents).
        const QPoint margin(1, room->height() / 2);
        ASSERT_EQ(content->childAt(content->mapFrom(room, margin)), nullptr);
        for (int turn = 0; turn < 100 && bar.value() < bar.maximum(); ++turn) {
            QWheelEvent wheel(margin, room->mapToGlobal(margin), QPoint(), QPoint(0, -QWheelEvent::DefaultDeltasPerStep),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(room, &wheel);
        }
        EXPECT_TRUE(room->rect().contains(rectInRoom(lowest)))
            << lowest->objectName().toStdString() << " lies at " << rectInRoom(lowest).top() << ".."
            << rectInRoom(lowest).bottom() << " of a room " << room->height() << " high, scrolled to " << bar.value()
            << " of " << bar.maximum();
    }

    // Nothing is cut off in the window as it is first laid out, checked before anything else lays
    // it out again, and the project inspector can be scrolled to its end. Keeps a picture of each,
    // named after `picture` (without its ".png").
    static void expectWholeLayout(MainWindowController& window, const QString& picture)
    {
        EXPECT_EQ(cutOffParts(window), QStringList());
        auto* inspector = qobject_cast<QScrollArea*>(window.projectInspector().widget());
        ASSERT_NE(inspector, nullptr);
        // A scroll area shows or hides its bars in a call it queues when their range changes, which
        // runs before the window is first painted; only that call is let through.
        QCoreApplication::sendPostedEvents(inspector, QEvent::MetaCall);
        savePicture(window, picture + QStringLiteral(".png"));
        expectInspectorScrollsToItsEnd(*inspector);
        savePicture(window, picture + QStringLiteral("-inspector-end.png"));
    }
};

TEST_F(MainWindowJourneyTest, AFirstStartShowsMyProjectAndTheLayoutTheUserLeftComesBackAfterARestart)
{
    MainWindowController& window = startOnFirstProject();
    ASSERT_TRUE(window.isVisible());
    EXPECT_EQ(window.getSelectedProject()->name(), QStringLiteral("My Project"));
    EXPECT_EQ(window.viewType(), MainWindowController::ProjectView);
    EXPECT_FALSE(window.isPaneCollapsed(MainWindowController::ProjectsPane));
    EXPECT_FALSE(window.isPaneCollapsed(MainWindowController::DetailPane));
    EXPECT_TRUE(window.isPaneCollapsed(MainWindowController::FeedPane));

    window.resize(1100, 720);
    QCoreApplication::processEvents();
    const int projectsBefore = int(window.paneWidth(MainWindowController::ProjectsPane));
    dragDivider(*window.splitView(), MainWindowController::ProjectsPane, 60);
    const QList<int> left = window.splitView()->paneWidths();
    EXPECT_NEAR(left.at(MainWindowController::ProjectsPane), projectsBefore + 60, 3);
    const QSize size = window.size();

    quit();
    EXPECT_EQ(quits, 1);

    MainWindowController& again = startOnFirstProject();
    EXPECT_EQ(again.size(), size);
    EXPECT_EQ(again.splitView()->paneWidths(), left);
    EXPECT_TRUE(again.isPaneCollapsed(MainWindowController::FeedPane));
    ASSERT_EQ(projects().size(), 1);
    EXPECT_EQ(again.getSelectedProject(), projects().first());

    // The inspector follows the selection once it has settled (0.2 s).
    auto* inspector = dynamic_cast<ProjectViewController*>(&again.projectInspector());
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return inspector->project() == again.getSelectedProject(); }, std::chrono::seconds(20)))
        << "the inspector did not show the selected project";
    expectWholeLayout(again, QStringLiteral("main-window-journey"));
}

// Panes shaped in a wide window come back in a narrower one (a smaller screen) in the same
// proportions, each inside the window, none under its minimum width.
TEST_F(MainWindowJourneyTest, ALayoutLeftInAWideWindowFitsTheNarrowerWindowOfTheNextStart)
{
    MainWindowController& window = startOnFirstProject();
    window.resize(1600, 900);
    QCoreApplication::processEvents();
    dragDivider(*window.splitView(), MainWindowController::ProjectsPane, 100);
    dragDivider(*window.splitView(), MainWindowController::CentrePane, -300);
    const QList<int> wide = window.splitView()->paneWidths();
    const int wideSplit = window.splitView()->width();
    ASSERT_GE(wide.at(MainWindowController::DetailPane), 500) << "the detail panel was not widened";
    quit();

    // The window's place as a smaller screen leaves it.
    QWidget narrower;
    narrower.resize(1000, 720);
    defaults.setValue(MainWindowController::kMainWindowGeometry, narrower.saveGeometry());

    MainWindowController& again = startOnFirstProject();
    EXPECT_EQ(again.width(), 1000);
    auto* inspector = dynamic_cast<ProjectViewController*>(&again.projectInspector());
    ASSERT_NE(inspector, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return inspector->project() == again.getSelectedProject(); }, std::chrono::seconds(20)))
        << "the inspector did not show the selected project";
    expectWholeLayout(again, QStringLiteral("main-window-restarted-narrower"));

    MainSplitView& split = *again.splitView();
    const QList<int> widths = split.paneWidths();
    const double scale = double(split.width()) / wideSplit;
    EXPECT_NEAR(widths.at(MainWindowController::DetailPane), wide.at(MainWindowController::DetailPane) * scale, 3);
    EXPECT_TRUE(split.isCollapsed(MainWindowController::FeedPane));
    for (int pane : {MainWindowController::ProjectsPane, MainWindowController::CentrePane, MainWindowController::DetailPane})
        EXPECT_GE(widths.at(pane), split.widget(pane)->minimumWidth()) << "pane " << pane;
}

// A double click on a divider folds the panel beside it, and another brings it back. In place of the
// folded project list a button slides in at the centre's left edge; its click opens the list again,
// and the button slides out and goes.
TEST_F(MainWindowJourneyTest, ADoubleClickOnADividerFoldsItsPanelAndTheOpenProjectsButtonBringsTheListBack)
{
    MainWindowController& window = startOnFirstProject();
    window.resize(1100, 720);
    QCoreApplication::processEvents();
    ASSERT_FALSE(window.isPaneCollapsed(MainWindowController::DetailPane));
    MainSplitView& split = *window.splitView();
    auto* openProjects = window.findChild<QToolButton*>(QStringLiteral("openProjectsButton"));
    ASSERT_NE(openProjects, nullptr);
    const auto slidOver = [&] {
        return testsupport::waitUntil([&] { return window.findChild<QVariantAnimation*>(QStringLiteral("openProjectsAnimation")) == nullptr; },
                                      std::chrono::seconds(5));
    };

    QTest::mouseDClick(split.handle(MainWindowController::DetailPane), Qt::LeftButton);
    EXPECT_TRUE(window.isPaneCollapsed(MainWindowController::DetailPane));
    QTest::mouseDClick(split.handle(MainWindowController::DetailPane), Qt::LeftButton);
    EXPECT_FALSE(window.isPaneCollapsed(MainWindowController::DetailPane));

    QTest::mouseDClick(split.handle(MainWindowController::ProjectsPane + 1), Qt::LeftButton);
    EXPECT_TRUE(window.isPaneCollapsed(MainWindowController::ProjectsPane));
    EXPECT_FALSE(window.isPaneCollapsed(MainWindowController::DetailPane)) << "only the panel beside the divider";
    ASSERT_TRUE(slidOver());
    ASSERT_TRUE(openProjects->isVisible());

    QTest::mouseClick(openProjects, Qt::LeftButton);
    EXPECT_FALSE(window.isPaneCollapsed(MainWindowController::ProjectsPane));
    ASSERT_TRUE(slidOver());
    EXPECT_FALSE(openProjects->isVisible());
}

// Signed in to the fake sync server, on a store that holds three projects and two inbox items.
class NavigationJourneyTest : public MainWindowJourneyTest
{
protected:
    static inline const QString kEmail = QStringLiteral("tester@example.com");

    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        keepSessionOn(server, kEmail);
        saveStore(kEmail, [&](MyDocument& store) {
            int index = 30;
            for (const char* name : {"Alpha", "Bravo", "Charlie"}) {
                TODOList* project = NewProjectFactory({&store, {}}).addNewProject(QString::fromLatin1(name));
                project->setState(0);
                project->setIndex(index -= 10);
            }
            store.newItemForProject(nullptr, QStringLiteral("buy milk"));
            store.newItemForProject(nullptr, QStringLiteral("call Bob"));
        });
    }
    void TearDown() override
    {
        MainWindowJourneyTest::TearDown();
        UserDefaults::standardUserDefaults().removeValue(QXRestManager::kCurrentSessionIDKey);
    }

    QString selectedName(MainWindowController& window) const
    {
        TODOList* project = window.getSelectedProject();
        return project ? project->name() : QStringLiteral("none");
    }
    QString inboxRow(MainWindowController& window) const
    {
        return window.choicesTableViewController().tableView()->model()->index(0, 0).data().toString();
    }
    static AdvancedFilterViewController& filterOf(MainWindowController& window)
    {
        return dynamic_cast<AdvancedFilterViewController&>(window.itemFilter());
    }
    QStringList pings() const
    {
        QStringList paths;
        for (const auto& ping : server.requestLog().matching("GET", QStringLiteral("/qx_tracking/")))
            paths.append(ping.queryValue(QStringLiteral("address")));
        return paths;
    }

    fakeserver::FakeSyncServer server;
};

TEST_F(NavigationJourneyTest, TheUserGetsAroundWithTheKeyboardHistoryPanelsAndFiltersAndARestartKeepsTheirPlace)
{
    MainWindowController& window = startOnFirstProject();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    EXPECT_EQ(selectedName(window), QStringLiteral("Alpha"));
    EXPECT_EQ(inboxRow(window), QStringLiteral("Inbox (2)"));
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QWidget* projects = window.projectList().widget();

    // Into the choices with the keyboard: the inbox, then each view below it.
    choices->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isShowingInbox(); }));
    EXPECT_EQ(selectedName(window), QStringLiteral("none"));
    for (int row = 1; row <= 4; ++row)
        QTest::keyClick(choices, Qt::Key_Down);
    EXPECT_TRUE(window.isShowingGlobalCalendar());
    // On to the projects: each one shown in the project view as the arrow reaches it.
    QTest::keyClick(choices, Qt::Key_Down);
    ASSERT_TRUE(projects->hasFocus());
    EXPECT_EQ(selectedName(window), QStringLiteral("Alpha"));
    EXPECT_TRUE(window.isShowingQuadrants());
    for (const char* name : {"Bravo", "Charlie"}) {
        QTest::keyClick(projects, Qt::Key_Down);
        EXPECT_EQ(selectedName(window), QLatin1String(name));
        EXPECT_TRUE(window.isShowingQuadrants());
    }

    // Back twice and forward once.
    QTest::keyClick(projects, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(selectedName(window), QStringLiteral("Bravo"));
    QTest::keyClick(projects, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(selectedName(window), QStringLiteral("Alpha"));
    QTest::keyClick(projects, Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(selectedName(window), QStringLiteral("Bravo"));

    // Another view with the mouse, and back to the project by a click on it.
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualRect(choices->model()->index(2, 0)).center());
    QCoreApplication::processEvents(); // what the click queued runs before the next one
    EXPECT_TRUE(window.isShowingReports());
    auto* projectRows = qobject_cast<QAbstractItemView*>(projects);
    ASSERT_NE(projectRows, nullptr);
    QTest::mouseClick(projectRows->viewport(), Qt::LeftButton, {},
                      projectRows->visualRect(projectRows->model()->index(1, 0)).center());
    EXPECT_EQ(selectedName(window), QStringLiteral("Bravo"));
    EXPECT_TRUE(window.isShowingQuadrants());
    EXPECT_EQ(window.viewType(), MainWindowController::ProjectView);

    // The detail panel closed and opened again from the keyboard.
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(window.isPaneCollapsed(MainWindowController::DetailPane));
    QTest::keyClick(&window, Qt::Key_2, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_FALSE(window.isPaneCollapsed(MainWindowController::DetailPane));

    // A search typed into the field, which opens the filter popover; then a premade filter in it.
    AdvancedFilterViewController& filter = filterOf(window);
    QXSearchField* search = window.searchField();
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_TRUE(filter.popover().isShown());
    QTest::keyClicks(search, QStringLiteral("milk"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return inboxRow(window) == QLatin1String("Inbox (1)"); }));
    const QString artifacts = testsupport::artifactsDirectory();
    QDir().mkpath(artifacts);
    EXPECT_TRUE(filter.popover().grab().save(artifacts + QStringLiteral("/filter-popover-journey.png")));
    QComboBox* premade = filter.view().premadeFilter();
    premade->setFocus();
    while (premade->currentText() != QLatin1String("Due Today or Tomorrow"))
        QTest::keyClick(premade, Qt::Key_Down);
    EXPECT_EQ(filter.premadeFilterState(), 8u);
    EXPECT_EQ(inboxRow(window), QStringLiteral("Inbox")); // nothing in the inbox is due

    // Both cleared with the command: the search text goes, the filter shows open items again.
    shelltest::chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("clearFiltersAction"));
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_FALSE(filter.popover().isShown());
    EXPECT_EQ(filter.premadeFilterState(), 0u);
    EXPECT_EQ(inboxRow(window), QStringLiteral("Inbox (2)"));
    testsupport::spinEventLoop(std::chrono::milliseconds(100));

    // A notification about a project shared on the server: fetched with its items and shown.
    const qint64 shared = server.projects().nextId();
    shelltest::seedProject(server, shared, QStringLiteral("Shared"), kEmail);
    UserNotification click;
    click.userInfo = {{QXNotificationManager::kTypeKey, QXNotificationManager::kTypeNewProject},
                      {QXNotificationManager::kServerIDKey, shared}};
    QXNotificationManager::sharedInstance().didActivateNotification(click);
    EXPECT_EQ(window.statusBarMessage(), QStringLiteral("Syncing and searching for project..."));
    ASSERT_TRUE(testsupport::waitUntil([&] { return selectedName(window) == QLatin1String("Shared"); }));
    EXPECT_TRUE(window.isShowingQuadrants());
    EXPECT_TRUE(window.statusBarMessage().isEmpty());

    // Each view of no project reported its use to the server once per switch.
    ASSERT_TRUE(testsupport::waitUntil([&] { return pings().size() >= 6; }));
    EXPECT_EQ(pings(), (QStringList{"/key/inbox", "/key/master_list", "/key/reports_global", "/key/gantt_global",
                                    "/key/calendar_global", "/key/reports_global"}));

    // The user leaves Bravo shown with completed items only, and quits.
    QTest::keyClick(projects, Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(selectedName(window), QStringLiteral("Bravo"));
    auto* status = window.findChild<QComboBox*>(QStringLiteral("itemFilterPopUp"));
    status->setFocus();
    while (status->currentText() != QLatin1String("Completed Items"))
        QTest::keyClick(status, Qt::Key_Down);
    quit();

    MainWindowController& again = startOnFirstProject();
    EXPECT_EQ(selectedName(again), QStringLiteral("Bravo"));
    EXPECT_TRUE(again.isShowingQuadrants());
    EXPECT_EQ(again.findChild<QComboBox*>(QStringLiteral("itemFilterPopUp"))->currentText(), QStringLiteral("Completed Items"));
    EXPECT_EQ(filterOf(again).premadeFilterState(), 1u); // a premade filter changed by hand comes back as custom
    EXPECT_TRUE(again.searchField()->text().isEmpty());
    EXPECT_EQ(inboxRow(again), QStringLiteral("Inbox"));
    testsupport::spinEventLoop(std::chrono::milliseconds(300));
    // The restarted window connects as the first run did: the banner its connection slid down goes
    // once the connection is made, with nothing of it left above the tabs, and the centre has its
    // whole height back.
    auto* banner = again.findChild<QWidget*>(QStringLiteral("bannerContainerView"));
    ASSERT_NE(banner, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOnline(); }, std::chrono::seconds(20)))
        << "the restarted program does not connect";
    ASSERT_TRUE(testsupport::waitUntil([&] { return !banner->isVisible(); }, std::chrono::seconds(10)));
    const QWidget* centre = again.findChild<QWidget*>(QStringLiteral("mainContainerView"));
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->geometry().top(), 0);
    EXPECT_EQ(centre->geometry().height(), centre->parentWidget()->height());
    savePicture(again, QStringLiteral("navigation-journey.png"));
}

// The arrow keys at the edges of the lists move into the choices above the projects: Up on the first
// project selects the last view there (no view is chosen while a project shows), Down on the last one
// the inbox, so that the arrows go round the choices and the projects; Right in the choices moves into
// the inbox's or the master list's table, Left there gives the focus back to the choices and keeps
// the view they show.
TEST_F(NavigationJourneyTest, TheArrowsAtTheListsEdgesMoveTheFocusIntoTheViewChoices)
{
    MainWindowController& window = startOnFirstProject();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QWidget* projects = window.projectList().widget();
    const auto chosenRow = [&] {
        const QModelIndexList rows = choices->selectionModel()->selectedRows();
        return rows.size() == 1 ? rows.first().row() : -1;
    };

    shelltest::clickProject(window, QStringLiteral("Alpha"));
    ASSERT_TRUE(projects->hasFocus());
    ASSERT_EQ(chosenRow(), -1);
    QTest::keyClick(projects, Qt::Key_Up);
    EXPECT_TRUE(choices->hasFocus());
    EXPECT_EQ(chosenRow(), int(MainWindowController::GlobalCalendarView));
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.isShowingGlobalCalendar(); }));

    // Back down through the projects with the keyboard, and on past the last one.
    QTest::keyClick(choices, Qt::Key_Down);
    ASSERT_TRUE(projects->hasFocus());
    EXPECT_EQ(selectedName(window), QStringLiteral("Alpha"));
    QTest::keyClick(projects, Qt::Key_Down);
    QTest::keyClick(projects, Qt::Key_Down);
    ASSERT_EQ(selectedName(window), QStringLiteral("Charlie"));
    ASSERT_EQ(chosenRow(), -1);
    QTest::keyClick(projects, Qt::Key_Down);
    EXPECT_TRUE(choices->hasFocus());
    EXPECT_EQ(chosenRow(), int(MainWindowController::InboxView));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isShowingInbox(); }));

    // Right in the choices moves into the list they show and selects its first item (in the master
    // list the first item below its project's heading); typing the start of a title there selects
    // that item; Left gives the focus back to the choices and keeps the view. Each list is made at
    // its first show: its table is looked for once the view shows.
    TODOList* alpha = nullptr;
    for (TODOList* project : MainWindowJourneyTest::projects())
        if (project->name() == QLatin1String("Alpha"))
            alpha = project;
    ASSERT_NE(alpha, nullptr);
    document().newItemForProject(alpha, QStringLiteral("plan the trip"), 0, 1);
    document().newItemForProject(alpha, QStringLiteral("book the hotel"), 0, 2);
    document().managedObjectContext()->processPendingChanges();
    for (const MainWindowController::ViewType view : {MainWindowController::InboxView, MainWindowController::MasterListView}) {
        SCOPED_TRACE(int(view));
        shelltest::clickView(window, view);
        QAbstractItemView* table = nullptr;
        // The list's item rows in their order, and the items selected there.
        std::function<QStringList()> itemRows;
        std::function<QStringList()> selectedItems;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            if (view == MainWindowController::InboxView) {
                auto* inbox = qobject_cast<InboxViewController*>(window.centreView(CentreSlot::Inbox));
                table = inbox ? inbox->tableView() : nullptr;
                itemRows = [inbox] { return namesOf(inbox->arrayController().arrangedObjects()); };
                selectedItems = [inbox] { return namesOf(inbox->arrayController().selectedObjects()); };
            } else {
                auto* list = qobject_cast<MasterListViewController*>(window.centreView(CentreSlot::MasterList));
                table = list ? list->table() : nullptr;
                itemRows = [list] { return namesOf(list->dataSource().arrangedObjects()); };
                selectedItems = [list] { return namesOf(list->dataSource().selectedObjects()); };
            }
            return table && table->isVisible() && itemRows().size() == 2;
        }));
        ASSERT_TRUE(choices->hasFocus());
        ASSERT_TRUE(selectedItems().isEmpty());
        const QStringList rows = itemRows();
        QTest::keyClick(choices, Qt::Key_Right);
        ASSERT_TRUE(table->hasFocus());
        EXPECT_EQ(selectedItems(), QStringList{rows.first()});
        QTest::keyClicks(table, rows.last().left(1));
        EXPECT_EQ(selectedItems(), QStringList{rows.last()});
        QTest::keyClick(table, Qt::Key_Left);
        EXPECT_TRUE(choices->hasFocus());
        EXPECT_EQ(chosenRow(), int(view));
        EXPECT_EQ(window.viewType(), int(view));
    }
}

// A click on a project while another view fills the centre brings the project view back and leaves
// the keyboard in the project list, as a click does while the project view shows: Down and Up then
// move through the projects.
TEST_F(NavigationJourneyTest, AProjectClickedFromAnotherViewKeepsTheKeyboardInTheProjectList)
{
    MainWindowController& window = startOnFirstProject();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* projects = window.projectList().widget();

    for (const MainWindowController::ViewType view :
         {MainWindowController::MasterListView, MainWindowController::GlobalCalendarView, MainWindowController::ReportsView}) {
        SCOPED_TRACE(int(view));
        shelltest::clickView(window, view);
        ASSERT_TRUE(testsupport::waitUntil([&] { return window.viewType() == int(view) && !window.isShowingTotalView(); }));
        shelltest::clickProject(window, QStringLiteral("Alpha"));
        ASSERT_TRUE(window.isShowingTotalView());
        ASSERT_EQ(selectedName(window), QStringLiteral("Alpha"));
        EXPECT_TRUE(projects->hasFocus()) << (QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName())
                                                                          : "no focus");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        EXPECT_EQ(selectedName(window), QStringLiteral("Bravo"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_EQ(selectedName(window), QStringLiteral("Alpha"));
        EXPECT_TRUE(window.isShowingQuadrants());
    }
}

// The filter's creator and completer pop-ups, chosen with the keyboard in the filter popover: a
// collaborator narrows the project's items to those he made or completed (completed ones shown
// then), "Anybody" widens them again.
TEST_F(NavigationJourneyTest, TheFiltersCreatorAndCompleterPopUpsNarrowTheItemsToThosePeople)
{
    const QString bob = QStringLiteral("bob@example.com");
    server.setUser({{"email", bob}, {"full_name", "Bob Smith"}});
    server.collaboration().collaborators.insert(kEmail, {bob});
    MainWindowController& window = startOnFirstProject();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    waitForSyncOn();
    TODOList* alpha = window.getSelectedProject();
    ASSERT_EQ(alpha->name(), QStringLiteral("Alpha"));
    struct Made
    {
        const char* name;
        QString creator;
        QString completer; // open when empty
    };
    for (const Made& made : {Made{"Mine", kEmail, {}}, Made{"Bob's", bob, {}}, Made{"Done by me", kEmail, kEmail},
                             Made{"Done by Bob", kEmail, bob}}) {
        TODOItem* item = document().newItemForProject(alpha, QString::fromLatin1(made.name), 0, 1);
        item->setCreatorUsername(made.creator);
        if (!made.completer.isEmpty()) {
            item->setState(1);
            item->setCompletedByUsername(made.completer);
        }
    }
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    const auto shown = [&] { return shelltest::sortedShownNames(*quadrant); };

    AdvancedFilterViewController& filter = filterOf(window);
    QTest::mouseClick(window.searchField(), Qt::LeftButton);
    ASSERT_TRUE(filter.popover().isShown());
    QComboBox* creator = filter.view().creator();
    QComboBox* completer = filter.view().completer();
    // The collaborators come with the load that follows the connection.
    ASSERT_TRUE(testsupport::waitUntil([&] { return creator->findData(bob, Qt::ToolTipRole) >= 0; }));
    const int anybody = creator->findText(QStringLiteral("Anybody"));
    ASSERT_GE(anybody, 0);

    shelltest::chooseFromPopUp(*creator, creator->findData(bob, Qt::ToolTipRole));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"Bob's"}; })) << shown().join(", ").toStdString();
    shelltest::chooseFromPopUp(*creator, anybody);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown().contains("Mine") && shown().contains("Bob's"); }))
        << shown().join(", ").toStdString();

    shelltest::chooseFromPopUp(*completer, completer->findData(bob, Qt::ToolTipRole));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"Done by Bob"}; })) << shown().join(", ").toStdString();
    shelltest::chooseFromPopUp(*completer, anybody);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return shown() == QStringList{"Bob's", "Done by Bob", "Done by me", "Mine"};
    })) << shown().join(", ").toStdString();
}

// The filter's owner pop-up lists the team by name; a person chosen there narrows the project's items
// to those delegated to him, and its "not" box to the others. The status bar's time pop-up then
// narrows them by the time the popover's mode names (here the due date) and makes the filter custom.
TEST_F(NavigationJourneyTest, TheOwnerPopUpItsNegationAndTheStatusBarsTimePopUpNarrowTheItems)
{
    const QString bob = QStringLiteral("bob@example.com");
    const QString ann = QStringLiteral("ann@example.com");
    server.setUser({{"email", bob}, {"full_name", "Bob Smith"}});
    server.setUser({{"email", ann}, {"full_name", "Ann Lee"}});
    server.collaboration().collaborators.insert(kEmail, {bob, ann});
    MainWindowController& window = startOnFirstProject();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    waitForSyncOn();
    TODOList* alpha = window.getSelectedProject();
    const QDateTime today(QDate::currentDate(), QTime(12, 0));
    struct Made
    {
        const char* name;
        QString owner;
        QDateTime due;
    };
    for (const Made& made : {Made{"For Bob", bob, today}, Made{"For Ann", ann, today.addMonths(1)},
                             Made{"Mine", QString(), today}}) {
        TODOItem* item = document().newItemForProject(alpha, QString::fromLatin1(made.name), 0, 1);
        item->setOwnerUsername(made.owner);
        item->setDueDate(made.due);
    }
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    const auto shown = [&] { return shelltest::sortedShownNames(*quadrant); };
    const QStringList all{"For Ann", "For Bob", "Mine"};
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown() == all; })) << shown().join(", ").toStdString();

    AdvancedFilterViewController& filter = filterOf(window);
    QTest::mouseClick(window.searchField(), Qt::LeftButton);
    ASSERT_TRUE(filter.popover().isShown());
    QComboBox* owner = filter.view().owner();
    ASSERT_TRUE(testsupport::waitUntil([&] { return owner->findData(bob, Qt::ToolTipRole) >= 0 && owner->findData(ann, Qt::ToolTipRole) >= 0; }));
    EXPECT_LT(owner->findData(ann, Qt::ToolTipRole), owner->findData(bob, Qt::ToolTipRole)) << "Ann Lee before Bob Smith";

    shelltest::chooseFromPopUp(*owner, owner->findData(bob, Qt::ToolTipRole));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"For Bob"}; })) << shown().join(", ").toStdString();
    testsupport::clickCheckBox(filter.view().notOwner());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !shown().contains("For Bob") && shown().contains("For Ann"); }))
        << shown().join(", ").toStdString();
    testsupport::clickCheckBox(filter.view().notOwner());
    shelltest::chooseFromPopUp(*owner, owner->findText(QStringLiteral("Anybody")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == all; })) << shown().join(", ").toStdString();

    // The due date decides; the status bar's pop-up picks the range.
    shelltest::chooseFromPopUp(*filter.view().timeMode(), filter.view().timeMode()->findData(2)); // Due
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !filter.popover().isShown(); }));
    auto* timePopUp = window.findChild<QComboBox*>(QStringLiteral("timeFilterPopUp"));
    ASSERT_NE(timePopUp, nullptr);
    shelltest::chooseFromPopUp(*timePopUp, timePopUp->findData(6)); // Today
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList({"For Bob", "Mine"}); })) << shown().join(", ").toStdString();
    EXPECT_EQ(filter.view().premadeFilter()->currentText(), QStringLiteral("Custom Filter"));
    EXPECT_EQ(filter.view().timeRange()->currentText(), QStringLiteral("Today")) << "the popover shows the same range";
    shelltest::chooseFromPopUp(*timePopUp, timePopUp->findData(0)); // Any Time
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == all; })) << shown().join(", ").toStdString();
}

// The filter popover's own pop-ups of the status, the followed items and the time range, chosen with
// the keyboard: each choice narrows the quadrant at once and makes the premade filter custom; once the
// popover is closed, the window's control of the same setting (the status bar's pop-up, the toolbar's
// Followed menu) shows it, and the popover opened again from the search field still shows it, with
// the same rows. The time range's slider follows the presets, and its knob moved with the keys makes
// a custom range.
TEST_F(MainWindowJourneyTest, TheFilterPopoversOwnPopUpsNarrowTheQuadrantsAndKeepTheirChoice)
{
    MainWindowController& window = startActiveWindow({1400, 900}, ItemPanel::AsSaved);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
    TODOList* project = window.getSelectedProject();
    const QDateTime noon(QDate::currentDate(), QTime(12, 0));
    struct Made
    {
        const char* name;
        bool completed;
        bool followed;
        QDateTime due;
    };
    const Made items[] = {
        {"Open", false, false, {}},
        {"Done", true, false, {}},
        {"Followed", false, true, {}},
        {"Due today", false, false, noon},
        {"Due in three weeks", false, false, noon.addDays(20)},
        {"Due five days ago", false, false, noon.addDays(-5)},
    };
    for (const Made& made : items) {
        TODOItem* item = document().newItemForProject(project, QString::fromLatin1(made.name), 0, 1);
        item->setState(made.completed ? 1 : 0);
        item->setFollowing(made.followed);
        if (made.due.isValid())
            item->setDueDate(made.due);
    }
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    const auto shown = [&] { return shelltest::sortedShownNames(*quadrant); };
    const QStringList open{"Due five days ago", "Due in three weeks", "Due today", "Followed", "Open"};
    const QStringList dated{"Due five days ago", "Due in three weeks", "Due today"};
    const QStringList all{"Done", "Due five days ago", "Due in three weeks", "Due today", "Followed", "Open"};

    auto& filter = dynamic_cast<AdvancedFilterViewController&>(window.itemFilter());
    QTest::mouseClick(window.searchField(), Qt::LeftButton);
    ASSERT_TRUE(filter.popover().isShown());
    AdvancedFilterView& view = filter.view();
    QComboBox* premade = view.premadeFilter();
    const auto isCustom = [&] { return premade->currentText() == QLatin1String("Custom Filter"); };
    const auto choose = [&](QComboBox* popUp, const char* entry, const QStringList& rows) {
        shelltest::chooseFromPopUp(*popUp, popUp->findText(QString::fromLatin1(entry)));
        EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == rows; })) << entry << ": " << shown().join(", ").toStdString();
    };
    const auto focused = [] {
        QWidget* widget = QApplication::focusWidget();
        EXPECT_NE(widget, nullptr) << "no widget has the keys";
        return widget;
    };
    const auto closePopover = [&] {
        QTest::keyClick(focused(), Qt::Key_Escape);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !filter.popover().isShown(); }));
    };
    const auto reopen = [&] {
        QTest::mouseClick(window.searchField(), Qt::LeftButton);
        ASSERT_TRUE(testsupport::waitUntil([&] { return filter.popover().isShown(); }));
    };
    const auto statusBarPopUp = [&](const char* name) {
        auto* popUp = window.findChild<QComboBox*>(QString::fromLatin1(name));
        return [popUp] { return popUp ? popUp->currentText() : QStringLiteral("no pop-up"); };
    };
    // The toolbar's Followed menu, opened with a click and left with Escape: its checked entry.
    const auto followedMenu = [&] {
        QString checked = QStringLiteral("no entry checked");
        auto* button = window.findChild<QToolButton*>(QStringLiteral("quickFollowedButton"));
        EXPECT_NE(button, nullptr);
        if (!button)
            return checked;
        QTest::mouseClick(button, Qt::LeftButton);
        QMenu* menu = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] { return (menu = shelltest::shownPopupMenu()) != nullptr; }));
        if (!menu)
            return checked;
        for (QAction* action : menu->actions())
            if (action->isChecked())
                checked = action->text();
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_TRUE(testsupport::waitUntil([] { return shelltest::shownPopupMenu() == nullptr; }));
        return checked;
    };
    const auto slider = [&] { return view.dateRangeSlider()->slider()->accessibleDescription(); };

    struct Choice
    {
        const char* entry;
        QStringList rows;
        const char* range; // what the slider reads then, for the time ranges
    };
    struct PopUp
    {
        QComboBox* control;
        const char* premade; // chosen first: the pop-up's first choice makes the filter custom
        QStringList premadeRows;
        std::function<QString()> windowShows; // read while the popover is closed
        QList<Choice> choices;
    };
    const PopUp popUps[] = {
        {view.itemState(), "No Filter", open, statusBarPopUp("itemFilterPopUp"),
         {{"Completed Items", {"Done"}, nullptr},
          {"All Items", all, nullptr},
          {"Open Items", open, nullptr},
          {"Open Items with a Due Date", dated, nullptr}}},
        {view.followedItems(), "No Filter", open, followedMenu,
         {{"Followed Items", {"Followed"}, nullptr}, {"All Items", open, nullptr}}},
        // The premade filter picks the due date and the open items that have one.
        {view.timeRange(), "Due in the Next Week", {"Due today"}, statusBarPopUp("timeFilterPopUp"),
         {{"Next Month", {"Due in three weeks", "Due today"}, "From Today to +1 month"},
          {"Any Time", dated, "From Past to Future"},
          {"Last Week", {"Due five days ago", "Due today"}, "From -1 week to Today"},
          {"Today", {"Due today"}, "From Today to Today"}}},
    };
    for (const PopUp& popUp : popUps) {
        SCOPED_TRACE(popUp.control->objectName().toStdString());
        choose(premade, popUp.premade, popUp.premadeRows);
        ASSERT_FALSE(isCustom());
        for (const Choice& choice : popUp.choices) {
            SCOPED_TRACE(choice.entry);
            choose(popUp.control, choice.entry, choice.rows);
            EXPECT_TRUE(isCustom());
            if (choice.range) {
                EXPECT_EQ(slider(), QLatin1String(choice.range));
            }
            ASSERT_NO_FATAL_FAILURE(closePopover());
            EXPECT_EQ(popUp.windowShows(), QLatin1String(choice.entry));
            ASSERT_NO_FATAL_FAILURE(reopen());
            EXPECT_EQ(popUp.control->currentText(), QLatin1String(choice.entry));
            EXPECT_TRUE(isCustom());
            EXPECT_EQ(shown(), choice.rows);
        }
    }

    // From today and tomorrow on due dates, the slider's high knob reached with Tab and moved to the
    // end with the keyboard: from today on, a custom range.
    choose(premade, "Due Today or Tomorrow", {"Due today"});
    ASSERT_FALSE(isCustom());
    DoubleSlider* knobs = view.dateRangeSlider()->slider();
    for (int tabs = 0; tabs < 8 && !knobs->hasFocus(); ++tabs)
        QTest::keyClick(focused(), Qt::Key_Tab);
    ASSERT_TRUE(knobs->hasFocus());
    QTest::keyClick(knobs, Qt::Key_Tab);
    ASSERT_EQ(knobs->focusedKnob(), DoubleSlider::Knob::High);
    QTest::keyClick(knobs, Qt::Key_End);
    const QStringList fromToday{"Due in three weeks", "Due today"};
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == fromToday; })) << shown().join(", ").toStdString();
    EXPECT_TRUE(isCustom());
    EXPECT_EQ(slider(), QStringLiteral("From Today to Future"));
    EXPECT_EQ(view.timeRange()->currentText(), QStringLiteral("Custom Range"));
    ASSERT_NO_FATAL_FAILURE(closePopover());
    EXPECT_EQ(statusBarPopUp("timeFilterPopUp")(), QStringLiteral("Custom Range"));
    ASSERT_NO_FATAL_FAILURE(reopen());
    EXPECT_EQ(slider(), QStringLiteral("From Today to Future"));
    EXPECT_TRUE(isCustom());
    EXPECT_EQ(shown(), fromToday);
}

// The tags of the filter popover: a click on one narrows the quadrants to its items, the clear
// button widens them again, and the Delete key removes the tag from every item after a question.
TEST_F(MainWindowJourneyTest, TheFilterPopoversTagsNarrowTheQuadrantsClearAndGoWithTheDeleteKey)
{
    MainWindowController& window = startActiveWindow({1400, 900}, ItemPanel::AsSaved);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
    TODOList* project = window.getSelectedProject();
    for (const char* name : {"Milk", "Bread", "Call"}) {
        TODOItem* item = document().newItemForProject(project, QString::fromLatin1(name), 0, 1);
        if (qstrcmp(name, "Call") != 0)
            TagManager::sharedInstance().addTagName(QStringLiteral("shop"), item); // one tag for both
    }
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    const auto shown = [&] { return shelltest::sortedShownNames(*quadrant); };
    const QStringList all{"Bread", "Call", "Milk"};
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown() == all; })) << shown().join(", ").toStdString();

    auto& filter = dynamic_cast<AdvancedFilterViewController&>(window.itemFilter());
    QTest::mouseClick(window.searchField(), Qt::LeftButton);
    ASSERT_TRUE(filter.popover().isShown());
    QListView* tags = filter.view().tags();
    const auto clickTag = [&](const QString& name) {
        const QModelIndexList rows = tags->model()->match(tags->model()->index(0, 0), Qt::DisplayRole, name, 1, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1) << name.toStdString();
        QTest::mouseClick(tags->viewport(), Qt::LeftButton, {}, tags->visualRect(rows.first()).center());
    };
    clickTag(QStringLiteral("shop"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"Bread", "Milk"}; })) << shown().join(", ").toStdString();
    EXPECT_TRUE(window.searchField()->text().contains(QStringLiteral("shop"))) << window.searchField()->text().toStdString();

    QTest::mouseClick(filter.view().clearTags(), Qt::LeftButton);
    EXPECT_TRUE(filter.selectedTags().isEmpty());
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == all; })) << shown().join(", ").toStdString();

    // With the tag picked, its rule decides: none of the tags, then any of them.
    clickTag(QStringLiteral("shop"));
    QComboBox* rule = filter.view().tagRule();
    const auto chooseRule = [&](int value) { shelltest::chooseFromPopUp(*rule, rule->findData(value)); };
    chooseRule(2); // None of the Selected Tags
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"Call"}; })) << shown().join(", ").toStdString();
    chooseRule(1); // Any Selected Tag
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"Bread", "Milk"}; })) << shown().join(", ").toStdString();
    chooseRule(0);
    QTest::mouseClick(filter.view().clearTags(), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == all; })) << shown().join(", ").toStdString();

    // Delete asks once for the tag; No keeps it, Yes takes it from both items.
    clickTag(QStringLiteral("shop"));
    alerts.answers = {AlertPresenter::kFirstButton};
    QTest::keyClick(tags, Qt::Key_Delete);
    ASSERT_EQ(alerts.messages().count(QStringLiteral("Removing item tags")), 1);
    EXPECT_TRUE(alerts.shown.last().informativeText.contains(QStringLiteral("Do you want to remove tag 'shop'?")));
    EXPECT_TRUE(alerts.shown.last().informativeText.contains(QStringLiteral("This operation will affect 2 items")))
        << alerts.shown.last().informativeText.toStdString();
    const auto tagged = [&] {
        int count = 0;
        for (TODOItem* item : window.getAllTODOItemsForTODOList(project))
            count += item->getTagNames().contains(QStringLiteral("shop"));
        return count;
    };
    EXPECT_EQ(tagged(), 2) << "No keeps the tag";
    alerts.answers = {AlertPresenter::kSecondButton};
    QTest::keyClick(tags, Qt::Key_Delete);
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return tags->model()->match(tags->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("shop"), 1, Qt::MatchExactly).isEmpty();
    }));
    EXPECT_EQ(tagged(), 0);
}

} // namespace

