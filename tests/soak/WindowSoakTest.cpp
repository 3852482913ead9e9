// A long, seeded walk of a person's actions through the whole program, signed in to the fake sync
// server, over a store of a few hundred items in several projects and the inbox. Each step is a key
// press, a click, a menu command, a drag or a change another device makes on the server; after
// every step nothing is left open that should not be, and every list shows what the store holds.
// At the end, once everything is sent and a full sync has run, the store holds what the server holds.
//
// The walk is chosen by a seed: QUEXEL_SOAK_SEED (a new one when unset, printed), and it runs for
// QUEXEL_SOAK_SECONDS (default 30) or QUEXEL_SOAK_STEPS steps. The same seed takes the same choices
// again; the program's own timing (replies, timers) may still differ between runs.
#include "tests/shell/ServerDataSet.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/support/WebViewScript.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/Clock.h"
#include "platform/ObjectContext.h"
#include "platform/widgets/ArrayController.h"
#include "shell/SignInCommands.h"
#include "sync/AccountManager.h"
#include "sync/ItemUpdaterLoop.h"
#include "sync/ResubmitPool.h"
#include "sync/ProjectUpdaterLoop.h"
#include "sync/QXRestManager.h"
#include "sync/SyncController.h"
#include "tests/fakeserver/FullSyncEndpoint.h"
#include "tests/fakeserver/RealtimeChannel.h"
#include "ui/lists/InboxTableView.h"
#include "ui/lists/InboxViewController.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/ProjectListView.h"
#include "ui/main/QXSearchField.h"
#include "ui/signin/SyncViewController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDrag>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMap>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QRandomGenerator>
#include <QTabBar>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <iostream>
#include <optional>
#include <random>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const QString kEmail = QStringLiteral("walker@example.com");
const QString kPassword = QStringLiteral("walking");
constexpr int kProjects = 5;
constexpr int kItemsPerProject = 60;
constexpr int kInboxItems = 40;

struct WalkSettings
{
    quint64 seed = 0;
    std::chrono::seconds duration{30};
    long maxSteps = -1;

    static WalkSettings fromEnvironment()
    {
        WalkSettings settings;
        bool ok = false;
        settings.seed = qEnvironmentVariable("QUEXEL_SOAK_SEED").toULongLong(&ok);
        if (!ok)
            settings.seed = QRandomGenerator::global()->generate();
        if (const int seconds = qEnvironmentVariableIntValue("QUEXEL_SOAK_SECONDS", &ok); ok && seconds > 0)
            settings.duration = std::chrono::seconds(seconds);
        if (const int steps = qEnvironmentVariableIntValue("QUEXEL_SOAK_STEPS", &ok); ok && steps > 0)
            settings.maxSteps = steps;
        return settings;
    }
};

// One item as the store and the server both can tell it: project (0: inbox), quadrant, title, state.
QString describe(qint64 project, int quadrant, const QString& name, int state)
{
    return QStringLiteral("%1/Q%2 %3 [%4]").arg(project).arg(quadrant).arg(name).arg(state);
}

class WindowSoakTest : public shelltest::WindowProgram
{
protected:
    void TearDown() override
    {
        WindowProgram::TearDown();
        UserDefaults::standardUserDefaults().removeValue(SyncViewController::kShowedLoggedInScreenKey);
    }

    void SetUp() override
    {
        settings = WalkSettings::fromEnvironment();
        random.seed(settings.seed);
        std::cout << "Soak seed " << settings.seed << " for " << settings.duration.count() << " s"
                  << " (again: QUEXEL_SOAK_SEED=" << settings.seed << ")" << std::endl;
        RecordProperty("seed", std::to_string(settings.seed));
        ASSERT_TRUE(server.start());
        keepSessionOn(server, kEmail);
        server.state().passwords.insert(kEmail, kPassword);
        seedStoreAndServer();
        // A full sync gets the server's data set as it stands when the upload arrives (a full sync
        // that did not start leaves no stale answer behind for the next one).
        server.fullSync().answerWith([this] { return shelltest::fullSyncAnswer(server); });
        defaults.setValue(ItemFilter::kItemSortingState, 0);
        defaults.setValue(ItemFilter::kItemFilterState, 1);
        defaults.setValue(MainWindowController::kAddedMyProject, true);
        // No sheet about the browser extension or the tutorial comes up by itself during the walk,
        // nor the server's signed-in page that a first full sync on a machine shows once.
        defaults.setValue(QStringLiteral("ASK_CHROME_EXTENSION"), true);
        UserDefaults::standardUserDefaults().setValue(SyncViewController::kShowedLoggedInScreenKey, true);
    }

    // The same projects and items on the server and in the store, as after an earlier sync.
    void seedStoreAndServer()
    {
        std::mt19937_64 names(settings.seed ^ 0x5eed);
        saveStore(kEmail, [&](MyDocument& store) {
            const auto mirrorItem = [&](TODOList* project, qint64 projectId, int quadrant, int index, int number) {
                const QString name = QStringLiteral("Task %1").arg(number);
                const int state = names() % 7 == 0 ? 1 : 0;
                QJsonObject json{{"name", name}, {"state", state}, {"quadrant", quadrant}, {"index", index},
                                 {"idd", number}, {"creator_username", kEmail}};
                if (projectId)
                    json.insert(QStringLiteral("projects"), QJsonArray{fakeserver::FakeSyncServer::projectUri(projectId)});
                const QJsonObject seeded = server.items().seed(json);
                TODOItem* item = store.newItemForProject(project, name, quadrant, index);
                item->setId_(number);
                item->setState(state);
                item->setServerID(seeded.value(QStringLiteral("id")).toInteger());
                item->setVersionID(seeded.value(QStringLiteral("version_id")).toInteger());
                item->setTimestamp(seeded.value(QStringLiteral("timestamp")).toInteger());
                item->setEdited_since(0);
            };
            int number = 1;
            for (int p = 0; p < kProjects; ++p) {
                const qint64 id = 3001 + p;
                const QString name = QStringLiteral("Project %1").arg(p + 1);
                const QJsonObject seeded = server.projects().seed(
                    {{"idd", id}, {"name", name}, {"state", 0}, {"index", 100 - p}, {"creator_username", kEmail}});
                TODOList* project = store.newProject();
                project->setName(name);
                project->setId_(id);
                project->setState(0);
                project->setIndex(100 - p);
                project->setCreatorUsername(kEmail);
                project->setVersionID(seeded.value(QStringLiteral("version_id")).toInteger());
                project->setEdited_since(0);
                for (int i = 0; i < kItemsPerProject; ++i)
                    mirrorItem(project, id, int(names() % 4), int(names() % 1000), number++);
            }
            for (int i = 0; i < kInboxItems; ++i)
                mirrorItem(nullptr, 0, 0, int(names() % 1000), number++);
        });
    }

    // ---- Reading the window -------------------------------------------------------------------

    ObjectContext* context() { return document().managedObjectContext(); }
    QuadrantTables& tables() { return dynamic_cast<QuadrantTables&>(window->quadrantsView()); }
    QuadrantView& table(int quadrant) { return *tables().table(quadrant); }
    QAbstractItemView* projectsTable() { return window->findChild<QAbstractItemView*>(QStringLiteral("projectsTableView")); }
    InboxViewController* inbox() { return qobject_cast<InboxViewController*>(window->centreView(CentreSlot::Inbox)); }
    QList<TODOItem*> storeItems()
    {
        return context()->fetchObjects<TODOItem>(FetchRequest(TODOItem::entityName()));
    }
    int pick(int count) { return count <= 0 ? -1 : int(random() % quint64(count)); }
    bool chance(int percent) { return int(random() % 100) < percent; }
    QString randomTitle()
    {
        static const char* words[] = {"call", "write", "plan", "buy", "fix", "send", "read", "book", "ask", "clean"};
        return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(words[pick(10)]), QString::fromLatin1(words[pick(10)])).arg(pick(1000));
    }

    // Lets the window finish what the step started (queued calls, short timers, replies on loopback).
    static void settle() { testsupport::spinEventLoop(30ms); }

    // ---- A person's means -----------------------------------------------------------------------

    QWidget* focused()
    {
        QWidget* focus = QApplication::focusWidget();
        // A closed popover or menu can stay the active window, with the focus or without, where no
        // window manager gives the activation back to the window (and its shortcuts answer only
        // while it is active); a person would click into the window first.
        QWidget* active = QApplication::activeWindow();
        if ((focus && !focus->window()->isVisible()) || (active && !active->isVisible()) || (!focus && active != window)) {
            QApplication::setActiveWindow(window.data());
            focus = window->focusWidget();
        }
        return focus ? focus : window.data();
    }
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(focused(), key, modifiers); }
    // A press of the mouse in a window that does not have the keyboard (the tutorial beside it has)
    // gives it the keyboard first, as a window manager does.
    static void activateWindowOf(QWidget* target)
    {
        if (QApplication::activeWindow() != target->window())
            QApplication::setActiveWindow(target->window());
    }
    static void click(QWidget* target, const QPoint& at = {}, Qt::KeyboardModifiers modifiers = {})
    {
        activateWindowOf(target);
        QTest::mouseClick(target, Qt::LeftButton, modifiers, at);
    }
    void clickRow(QAbstractItemView& view, int row, int column = 0, Qt::KeyboardModifiers modifiers = {})
    {
        const QModelIndex index = view.model()->index(row, column);
        view.scrollTo(index);
        click(view.viewport(), view.visualRect(index).center(), modifiers);
    }
    // Opens a menu of the menu bar with a click on its title and clicks one of its commands; one
    // that cannot be chosen now is passed over, as a person would.
    void chooseMenuCommand(const QString& menuName, const QString& actionName)
    {
        shelltest::clickMenuBarCommand(*window, menuName, actionName);
    }
    static bool dropOn(QWidget* target, const QPoint& at, const QMimeData* data)
    {
        const Qt::DropActions actions = Qt::MoveAction | Qt::CopyAction;
        QDragEnterEvent enter(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted())
            return false;
        QDragMoveEvent move(at, actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        if (!move.isAccepted())
            return false;
        QDropEvent drop(QPointF(at), actions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted();
    }
    // Drags a row of a quadrant with the mouse and lets it go over `target` at `to` (viewport
    // coordinates of the target).
    void dragRow(int quadrant, int row, QWidget* target, const QPoint& to)
    {
        QPointer<QWidget> guard(target);
        tables().setDragPerformer([&](QDrag& drag) {
            return guard && dropOn(guard, to, drag.mimeData()) ? Qt::MoveAction : Qt::IgnoreAction;
        });
        QuadrantView& view = table(quadrant);
        const QModelIndex index = view.model()->index(row, QuadrantView::kNameAndDescriptionColumn);
        view.scrollTo(index);
        QWidget* rows = view.viewport();
        const QPoint start = view.visualRect(index).center();
        activateWindowOf(rows);
        QTest::mousePress(rows, Qt::LeftButton, {}, start);
        for (const QPoint& step : {start + QPoint(0, 12), start + QPoint(0, 40)}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(step), rows->mapToGlobal(QPointF(step)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(rows, &move);
        }
        QTest::mouseRelease(rows, Qt::LeftButton, {}, start + QPoint(0, 40));
        tables().setDragPerformer({});
    }

    // ---- The steps of the walk ------------------------------------------------------------------

    struct Step
    {
        const char* name;
        int weight;
        std::function<QString()> run; // what it did, for the trail
    };

    QList<Step> steps()
    {
        return {
            {"pick a project", 6, [this] { return pickProject(); }},
            {"click a row", 14, [this] { return clickQuadrantRow(); }},
            {"arrow key", 8, [this] {
                 const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right};
                 const Qt::Key key = keys[pick(4)];
                 press(key, chance(20) ? Qt::ShiftModifier : Qt::NoModifier);
                 // Down in the search field opens the filter popover; a person closes it again.
                 if (QApplication::activePopupWidget())
                     press(Qt::Key_Escape);
                 return QStringLiteral("key %1").arg(int(key), 0, 16);
             }},
            {"add items", 8, [this] { return addItems(); }},
            {"edit a title", 5, [this] { return editTitle(); }},
            {"complete", 4, [this] { return itemCommand(Qt::Key_D, Qt::ControlModifier); }},
            {"trash", 4, [this] { return itemCommand(Qt::Key_Delete, Qt::NoModifier); }},
            {"undo", 5, [this] {
                 press(Qt::Key_Z, Qt::ControlModifier);
                 return QString();
             }},
            {"redo", 3, [this] {
                 press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
                 return QString();
             }},
            {"drag within the quadrants", 5, [this] { return dragWithinQuadrants(); }},
            {"drag to a project", 3, [this] { return dragToProject(); }},
            {"cut and paste", 2, [this] { return cutAndPaste(); }},
            {"item menu", 4, [this] { return itemMenuCommand(); }},
            {"switch view", 4, [this] { return switchView(); }},
            {"switch panels", 3, [this] { return switchPanel(); }},
            {"search", 3, [this] { return search(); }},
            {"filter", 3, [this] { return filterCommand(); }},
            {"inbox entry", 3, [this] { return inboxEntry(); }},
            {"another device edits", 8, [this] { return otherDeviceEdits(); }},
            {"another device makes items", 3, [this] { return otherDeviceCreates(); }},
            {"another device deletes", 3, [this] { return otherDeviceDeletes(); }},
            {"full sync that drops objects", 1, [this] { return fullSyncDroppingObjects(); }},
            {"popover", 3, [this] { return openAndClosePopover(); }},
            {"restore sheets", 1, [this] { return openAndCloseRestoreSheet(); }},
            {"sign out and in", 1, [this] { return signOutAndIn(); }},
        };
    }

    QString pickProject()
    {
        QAbstractItemView* projects = projectsTable();
        if (!projects || !projects->isVisible() || projects->model()->rowCount() == 0)
            return QStringLiteral("no project list");
        const int row = pick(projects->model()->rowCount());
        clickRow(*projects, row, projects->model()->columnCount() - 1);
        return QStringLiteral("row %1").arg(row);
    }

    // A quadrant when the quadrants show, else -1.
    int shownQuadrant()
    {
        if (!window->isShowingQuadrants() || !window->getSelectedProject())
            return -1;
        return pick(4);
    }

    QString clickQuadrantRow()
    {
        const int quadrant = shownQuadrant();
        if (quadrant < 0)
            return QStringLiteral("no quadrants");
        QuadrantView& view = table(quadrant);
        const int rows = view.model()->rowCount();
        if (rows == 0) {
            click(view.viewport(), QPoint(view.viewport()->width() / 2, view.viewport()->height() - 4));
            return QStringLiteral("Q%1 empty").arg(quadrant);
        }
        const int row = pick(rows);
        const Qt::KeyboardModifiers modifiers = chance(15) ? Qt::ControlModifier : chance(10) ? Qt::ShiftModifier : Qt::NoModifier;
        clickRow(view, row, QuadrantView::kNameAndDescriptionColumn, modifiers);
        return QStringLiteral("Q%1 row %2 mods %3").arg(quadrant).arg(row).arg(int(modifiers));
    }

    // Ctrl+1..4 opens a new row for its title; a few are typed, each Return opening the next, and the
    // run ends with Escape or Return on an empty row (which makes no item).
    QString addItems()
    {
        if (!window->isShowingQuadrants() || !window->getSelectedProject())
            return QStringLiteral("no quadrants");
        const int quadrant = pick(4);
        press(Qt::Key(Qt::Key_1 + quadrant), Qt::ControlModifier);
        const int count = pick(3);
        QStringList typed;
        for (int i = 0; i <= count; ++i) {
            const bool last = i == count;
            if (!testsupport::waitUntil([] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }, 1s))
                return QStringLiteral("Q%1 no row opened after %2").arg(quadrant).arg(typed.join(QLatin1Char(',')));
            QWidget* editor = QApplication::focusWidget();
            if (!last) {
                const QString title = randomTitle();
                QTest::keyClicks(editor, title);
                typed << title;
            }
            QTest::keyClick(editor, last && chance(50) ? Qt::Key_Escape : Qt::Key_Return);
            settle();
            if (last)
                break;
        }
        return QStringLiteral("Q%1 %2").arg(quadrant).arg(typed.join(QLatin1Char(',')));
    }

    QString editTitle()
    {
        const QString clicked = clickQuadrantRow();
        if (!clicked.contains(QStringLiteral("row")))
            return clicked;
        press(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!editor)
            return clicked + QStringLiteral(", no editor");
        editor->selectAll();
        const QString title = randomTitle();
        QTest::keyClicks(editor, title);
        QTest::keyClick(editor, chance(85) ? Qt::Key_Return : Qt::Key_Escape);
        return clicked + QStringLiteral(" -> ") + title;
    }

    QString itemCommand(Qt::Key key, Qt::KeyboardModifiers modifiers)
    {
        const QString clicked = clickQuadrantRow();
        press(key, modifiers);
        closeRestoreSheet();
        return clicked;
    }

    // Trashing with no item selected opens the restore sheet of deleted items; a person who did not
    // mean to closes it with Escape.
    void closeRestoreSheet()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal->objectName() == QLatin1String("undeleteItemsSheet")) {
            QTest::keyClick(modal, Qt::Key_Escape);
            testsupport::waitUntil([] { return QApplication::activeModalWidget() == nullptr; }, 5s);
        }
    }

    QString dragWithinQuadrants()
    {
        const int from = shownQuadrant();
        if (from < 0 || table(from).model()->rowCount() == 0)
            return QStringLiteral("nothing to drag");
        const int row = pick(table(from).model()->rowCount());
        const int to = pick(4);
        QuadrantView& target = table(to);
        const int targetRows = target.model()->rowCount();
        QPoint at(target.viewport()->width() / 2, target.viewport()->height() - 5);
        if (targetRows > 0 && chance(60)) {
            const QModelIndex index = target.model()->index(pick(targetRows), 0);
            target.scrollTo(index);
            at = target.visualRect(index).center() - QPoint(0, 4);
        }
        dragRow(from, row, target.viewport(), at);
        return QStringLiteral("Q%1 row %2 to Q%3").arg(from).arg(row).arg(to);
    }

    QString dragToProject()
    {
        const int from = shownQuadrant();
        QAbstractItemView* projects = projectsTable();
        if (from < 0 || table(from).model()->rowCount() == 0 || !projects || !projects->isVisible())
            return QStringLiteral("nothing to drag");
        const int row = pick(table(from).model()->rowCount());
        const int projectRow = pick(projects->model()->rowCount());
        const QModelIndex index = projects->model()->index(projectRow, 0);
        projects->scrollTo(index);
        dragRow(from, row, projects->viewport(), projects->visualRect(index).center());
        return QStringLiteral("Q%1 row %2 to project row %3").arg(from).arg(row).arg(projectRow);
    }

    QString cutAndPaste()
    {
        const QString clicked = clickQuadrantRow();
        if (!clicked.contains(QStringLiteral("row")))
            return clicked;
        press(Qt::Key_X, Qt::ControlModifier);
        const QString project = pickProject();
        const int quadrant = shownQuadrant();
        if (quadrant < 0)
            return clicked + QStringLiteral(", cut, no quadrants to paste into");
        QuadrantView& view = table(quadrant);
        click(view.viewport(), QPoint(view.viewport()->width() / 2, view.viewport()->height() - 4));
        press(Qt::Key_V, Qt::ControlModifier);
        return QStringLiteral("%1, pasted into %2 Q%3").arg(clicked, project).arg(quadrant);
    }

    QString itemMenuCommand()
    {
        const QString clicked = chance(70) ? clickQuadrantRow() : QStringLiteral("no click");
        const char* commands[] = {"toggleStarAction", "moveToTopAction", "moveToBottomAction", "markAsCompletedAction",
                                  "moveToTrashAction", "editSelectedRowAction"};
        const QString command = QString::fromLatin1(commands[pick(6)]);
        chooseMenuCommand(QStringLiteral("itemMenu"), command);
        closeRestoreSheet();
        // An opened title editor is left as a person would: Escape.
        if (qobject_cast<QLineEdit*>(QApplication::focusWidget()) && command == QLatin1String("editSelectedRowAction"))
            press(Qt::Key_Escape);
        return clicked + QStringLiteral(", ") + command;
    }

    QString switchView()
    {
        if (chance(50)) {
            ChoicesTableView* choices = window->choicesTableViewController().tableView();
            if (!choices || !choices->isVisible())
                return QStringLiteral("no choices");
            // The inbox and the master list most of the time; the pages of the web engine now and then.
            const int row = chance(80) ? pick(2) : pick(choices->model()->rowCount());
            clickRow(*choices, row);
            return QStringLiteral("choice row %1").arg(row);
        }
        auto* modes = window->findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl"));
        if (!modes || !modes->isVisible())
            return pickProject();
        const int mode = chance(70) ? 0 : pick(modes->count());
        click(modes, modes->tabRect(mode).center());
        return QStringLiteral("project mode %1").arg(mode);
    }

    QString switchPanel()
    {
        const int panel = pick(3);
        press(Qt::Key(Qt::Key_1 + panel), Qt::ControlModifier | Qt::AltModifier);
        return QStringLiteral("panel %1").arg(panel + 1);
    }

    QString search()
    {
        QXSearchField* field = window->searchField();
        if (!field || !field->isVisible())
            return QStringLiteral("no search field");
        click(field);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QString text;
        if (chance(70)) {
            text = QStringLiteral("Task %1").arg(pick(10));
            QTest::keyClicks(field, text);
        }
        testsupport::spinEventLoop(std::chrono::milliseconds(150));
        // The popover the field opened goes again with Escape.
        press(Qt::Key_Escape);
        return QStringLiteral("'%1'").arg(text);
    }

    QString filterCommand()
    {
        const char* commands[] = {"showUnfinishedItemsOnlyAction", "showFinishedItemsOnlyAction", "clearFiltersAction",
                                  "clearFiltersAction"};
        const QString command = QString::fromLatin1(commands[pick(4)]);
        chooseMenuCommand(QStringLiteral("viewMenu"), command);
        return command;
    }

    QString inboxEntry()
    {
        ChoicesTableView* choices = window->choicesTableViewController().tableView();
        if (!choices || !choices->isVisible())
            return QStringLiteral("no choices");
        clickRow(*choices, MainWindowController::InboxView);
        InboxViewController* list = inbox();
        if (!list || !window->isShowingInbox())
            return QStringLiteral("no inbox");
        if (list->tableView()->model()->rowCount() > 0 && chance(50)) {
            const int row = pick(list->tableView()->model()->rowCount());
            clickRow(*list->tableView(), row);
            if (chance(40))
                press(Qt::Key_Delete);
            return QStringLiteral("inbox row %1").arg(row);
        }
        list->tableView()->setFocus();
        press(Qt::Key_N, Qt::ControlModifier);
        QWidget* editor = QApplication::focusWidget();
        if (!qobject_cast<QLineEdit*>(editor))
            return QStringLiteral("inbox: no entry row");
        const QString title = randomTitle();
        QTest::keyClicks(editor, title);
        const QPointer<QWidget> typedInto(editor);
        QTest::keyClick(editor, Qt::Key_Return);
        // Return opens the next entry row, on a busy machine a while later; a person sees it come and
        // leaves it with Escape. Left open, its edit would hold every list still for the rest of the walk.
        const auto nextEntry = [&typedInto] {
            auto* entry = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return entry != typedInto.data() ? entry : nullptr;
        };
        if (testsupport::waitUntil([&] { return nextEntry() != nullptr; }, 2s))
            QTest::keyClick(nextEntry(), Qt::Key_Escape);
        return QStringLiteral("inbox: ") + title;
    }

    // The filter's popover from Find (Ctrl+F), or the add menu's button; each closed with Escape.
    QString openAndClosePopover()
    {
        if (chance(60)) {
            press(Qt::Key_F, Qt::ControlModifier);
            settle();
            press(Qt::Key_Escape);
            return QStringLiteral("filter popover");
        }
        auto* add = window->findChild<QToolButton*>(QStringLiteral("addItemPopUpButton"));
        if (!add || !add->isVisible())
            return QStringLiteral("no add button");
        // Its menu runs a loop of its own until it closes: Escape comes once it is up.
        QTimer::singleShot(200ms, [] {
            if (QWidget* menu = QApplication::activePopupWidget())
                QTest::keyClick(menu, Qt::Key_Escape);
        });
        click(add);
        return QStringLiteral("add menu");
    }

    QString openAndCloseRestoreSheet()
    {
        const bool items = chance(50);
        chooseMenuCommand(QStringLiteral("windowMenu"),
                          items ? QStringLiteral("showUndeleteWindowAction") : QStringLiteral("showUndeleteProjectSheetAction"));
        const QString name = items ? QStringLiteral("undeleteItemsSheet") : QStringLiteral("undeleteProjectsSheet");
        auto* sheet = window->findChild<QDialog*>(name);
        if (!sheet || !testsupport::waitUntil([&] { return sheet->isVisible(); }, 2s))
            return name + QStringLiteral(" not shown");
        // Cancel, as a person who only looked.
        if (auto* cancel = sheet->findChild<QPushButton*>(items ? QStringLiteral("undeleteItemsCancel") : QStringLiteral("undeleteProjectsCancel")))
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            QTest::keyClick(sheet, Qt::Key_Escape);
        testsupport::waitUntil([&] { return !sheet->isVisible(); }, 2s);
        return name;
    }

    // Sign Out from the account menu; the sign-in sheet comes, the user signs in again on its page,
    // and the first full sync brings the server's data set. Runs once the store has sent everything.
    QString signOutAndIn()
    {
        if (!testsupport::waitUntil([&] { return nothingOnItsWay(); }, 5s))
            return QStringLiteral("not everything sent yet");
        const qsizetype before = server.fullSync().uploads().size();
        chooseMenuCommand(QStringLiteral("accountMenu"), QStringLiteral("signOutAction"));
        SyncViewController& sheet = wiring->signInCommands()->sheet();
        if (!testsupport::waitUntil([&] {
                return sheet.isVisible() && sheet.webView() && sheet.webView()->url().path() == QLatin1String("/desktoplogin")
                    && !sheet.webView()->isLoading();
            }, 30s))
            return QStringLiteral("no sign-in page (sheet %1, page %2%3, syncing objects %4, last alert '%5')")
                .arg(sheet.isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"),
                     sheet.webView() ? sheet.webView()->url().toString() : QStringLiteral("none"),
                     sheet.webView() && sheet.webView()->isLoading() ? QStringLiteral(", loading") : QString())
                .arg(QXRestManager::sharedInstance().syncingObjectsCount())
                .arg(alerts.shown.isEmpty() ? QString() : alerts.shown.last().message);
        testsupport::evaluate(*sheet.webView(),
                              QStringLiteral("window.setEmail(%1); window.setPassword(%2); window.login();")
                                  .arg(jsString(kEmail), jsString(kPassword)));
        if (!testsupport::waitUntil([&] { return server.fullSync().uploads().size() > before; }, 30s))
            return QStringLiteral("signed in, no full sync");
        testsupport::waitUntil([&] { return !sheet.isVisible() && QXRestManager::sharedInstance().isOn(); }, 30s);
        return QStringLiteral("signed in again");
    }
    static QString jsString(const QString& text) { return QLatin1Char('\'') + text + QLatin1Char('\''); }

    // ---- Another device, through the server -------------------------------------------------------

    QList<QJsonObject> liveServerItems()
    {
        QList<QJsonObject> live;
        for (const QJsonObject& item : server.items().objects())
            if (item.value(QStringLiteral("state")).toInt() != 3)
                live.append(item);
        return live;
    }
    QList<qint64> liveServerProjects()
    {
        QList<qint64> ids;
        for (const QJsonObject& project : server.projects().objects())
            if (project.value(QStringLiteral("state")).toInt() == 0)
                ids.append(project.value(QStringLiteral("idd")).toInteger());
        return ids;
    }

    QString otherDeviceEdits()
    {
        const QList<QJsonObject> live = liveServerItems();
        if (live.isEmpty())
            return QStringLiteral("no items");
        const QJsonObject item = live.at(pick(int(live.size())));
        const qint64 id = item.value(QStringLiteral("id")).toInteger();
        QJsonObject changes;
        switch (pick(4)) {
        case 0: changes.insert(QStringLiteral("name"), randomTitle()); break;
        case 1: changes.insert(QStringLiteral("quadrant"), pick(4)); break;
        case 2: changes.insert(QStringLiteral("state"), item.value(QStringLiteral("state")).toInt() == 0 ? 1 : 0); break;
        default: {
            const QList<qint64> projects = liveServerProjects();
            if (!projects.isEmpty())
                changes.insert(QStringLiteral("projects"),
                               QJsonArray{fakeserver::FakeSyncServer::projectUri(projects.at(pick(int(projects.size()))))});
        }
        }
        server.clock().advance(1);
        server.items().edit(id, changes);
        server.realtime().pushItem(id);
        return QStringLiteral("item %1 %2").arg(id).arg(QString::fromUtf8(QJsonDocument(changes).toJson(QJsonDocument::Compact)));
    }

    QString otherDeviceCreates()
    {
        const QList<qint64> projects = liveServerProjects();
        QStringList made;
        for (int i = pick(3); i >= 0; --i) {
            QJsonObject json{{"name", randomTitle()}, {"state", 0}, {"quadrant", pick(4)}, {"index", pick(1000)},
                             {"idd", ++lastOtherDeviceIdd}, {"creator_username", kEmail}};
            if (!projects.isEmpty() && chance(80))
                json.insert(QStringLiteral("projects"),
                            QJsonArray{fakeserver::FakeSyncServer::projectUri(projects.at(pick(int(projects.size()))))});
            server.clock().advance(1);
            const qint64 id = server.items().seed(json).value(QStringLiteral("id")).toInteger();
            server.realtime().pushItem(id);
            made << QString::number(id);
        }
        return made.join(QLatin1Char(','));
    }

    // Another device deletes an item (its state becomes "deleted", as the server keeps it).
    QString otherDeviceDeletes()
    {
        const QList<QJsonObject> live = liveServerItems();
        if (live.isEmpty())
            return QStringLiteral("no items");
        const qint64 id = live.at(pick(int(live.size()))).value(QStringLiteral("id")).toInteger();
        server.clock().advance(1);
        server.items().edit(id, {{"state", 3}});
        server.realtime().pushItem(id);
        return QStringLiteral("item %1").arg(id);
    }

    // Another device removed items (and now and then a whole project) from the server; the user asks
    // for a full sync, whose answer no longer holds them. Runs only once the store has sent
    // everything, as the real server would merge what the full sync uploads first.
    QString fullSyncDroppingObjects()
    {
        if (!testsupport::waitUntil([&] { return nothingOnItsWay(); }, 5s))
            return QStringLiteral("not everything sent yet");
        QStringList dropped;
        QSet<qint64> droppedIds;
        const QList<QJsonObject> items = server.items().objects();
        for (int i = 1 + pick(4); i > 0 && !items.isEmpty(); --i) {
            const qint64 id = items.at(pick(int(items.size()))).value(QStringLiteral("id")).toInteger();
            if (server.items().remove(id)) {
                dropped << QStringLiteral("item %1").arg(id);
                droppedIds.insert(id);
            }
        }
        const QList<qint64> projects = liveServerProjects();
        if (projects.size() > 2 && chance(30)) {
            const qint64 project = projects.at(pick(int(projects.size())));
            for (const QJsonObject& item : server.items().objects())
                if (shelltest::projectOf(item) == project)
                    server.items().remove(item.value(QStringLiteral("id")).toInteger());
            server.projects().remove(project);
            dropped << QStringLiteral("project %1").arg(project);
        }
        const qsizetype before = server.fullSync().uploads().size();
        alerts.answers = {AlertPresenter::kThirdButton}; // "Force full sync, just now"
        const qsizetype alertsBefore = alerts.shown.size();
        press(Qt::Key_F5);
        alerts.answers.clear();
        if (!testsupport::waitUntil([&] { return server.fullSync().uploads().size() > before; }, 20s))
            return dropped.join(QLatin1Char(',')) + QStringLiteral(", no full sync started (alerts: %1; %2)")
                .arg(alerts.messages().mid(alertsBefore).join(QLatin1Char('|')), whereInput());
        // The full sync has ended once instant sync runs again.
        if (!testsupport::waitUntil([&] { return !QApplication::activeModalWidget() && QXRestManager::sharedInstance().isOn(); }, 30s))
            return dropped.join(QLatin1Char(',')) + QStringLiteral(", the full sync did not end (objects being edited: %1, focus %2)")
                .arg(QXRestManager::sharedInstance().hasObjectsBeingEditing())
                .arg(QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) + QLatin1Char(' ') + QApplication::focusWidget()->objectName() : QStringLiteral("none"));
        // What the server no longer holds has gone from the store too.
        QStringList kept;
        for (TODOItem* item : storeItems())
            if (item->state() != 3 && droppedIds.contains(item->serverID()))
                kept << QStringLiteral("item %1 '%2'").arg(item->serverID()).arg(item->name());
        return dropped.join(QLatin1Char(',')) + (kept.isEmpty() ? QString() : QStringLiteral(", still in the store: ") + kept.join(QLatin1Char(',')));
    }

    // Where key presses go and what holds sync back, for failure messages.
    static QString whereInput()
    {
        QWidget* focus = QApplication::focusWidget();
        QXRestManager& rest = QXRestManager::sharedInstance();
        return QStringLiteral("focus %1 '%2', active window '%3', held by '%4'%5, syncing objects %6")
            .arg(focus ? QString::fromLatin1(focus->metaObject()->className()) : QStringLiteral("none"),
                 focus ? focus->objectName() : QString(),
                 QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QStringLiteral("none"),
                 rest.editingComponentName())
            .arg(rest.hasObjectsBeingEditing() ? QStringLiteral(" (objects held)") : QString())
            .arg(rest.syncingObjectsCount());
    }

    // ---- What must hold after every step --------------------------------------------------------

    // Everything sent and answered: a full sync asked for now starts (one is refused while sends
    // are on their way).
    bool nothingOnItsWay() { return allSent() && QXRestManager::sharedInstance().syncingObjectsCount() == 0; }

    bool allSent() { return unsentCount() == 0; }
    int unsentCount()
    {
        int count = 0;
        for (TODOItem* item : storeItems())
            if (item->state() != 3 && (item->serverID() <= 0 || item->edited_since() != 0))
                ++count;
        return count;
    }

    // The latest time at which an unsent item whose sends failed before is tried again (none when no
    // unsent item waits for its retry), as the item loop's back-off has it now.
    std::optional<QDateTime> lastResubmitTime()
    {
        const ResubmitPool& pool = QXRestManager::sharedInstance().itemLoop()->resubmitPool();
        std::optional<QDateTime> latest;
        for (TODOItem* item : storeItems()) {
            if (item->state() == 3 || (item->serverID() > 0 && item->edited_since() == 0))
                continue;
            if (const auto record = pool.recordFor(item)) {
                const QDateTime due = record->lastSubmission.addSecs(record->delaySeconds);
                if (!latest || due > *latest)
                    latest = due;
            }
        }
        return latest;
    }

    // Why the store has not sent everything, for failure messages. The first line says it all for a
    // summary that shows only the start: how many items wait and what holds them, the sends on their
    // way, and whether sync can run at all; one line per waiting item follows.
    std::string unsent()
    {
        QXRestManager& rest = QXRestManager::sharedInstance();
        ItemUpdaterLoop& loop = *rest.itemLoop();
        const QDateTime now = rest.clock().now();
        QMap<QString, int> holds;
        QStringList lines;
        int waiting = 0;
        for (TODOItem* item : storeItems()) {
            if (item->state() == 3 || (item->serverID() > 0 && item->edited_since() == 0))
                continue;
            ++waiting;
            // Each reason by its kind, counted for the first line, and told in full on the item's line.
            QStringList held;
            const auto hold = [&](const QString& kind, const QString& detail = {}) {
                ++holds[kind];
                held << (detail.isEmpty() ? kind : kind + QLatin1Char(' ') + detail);
            };
            if (rest.isObjectBeingEditing(item))
                hold(QStringLiteral("being edited"));
            if (item->list() && rest.isObjectBeingEditing(item->list()))
                hold(QStringLiteral("project being edited"));
            if (item->list() && (item->list()->id_() <= 0 || item->list()->state() != 0))
                hold(QStringLiteral("project not sendable"),
                     QStringLiteral("(id %1, state %2)").arg(item->list()->id_()).arg(item->list()->state()));
            if (loop.isBlocked(item))
                hold(QStringLiteral("held back"));
            if (loop.objectsBeingSent().contains(item))
                hold(QStringLiteral("being sent"));
            if (const auto record = loop.resubmitPool().recordFor(item); record && !loop.resubmitPool().shouldResubmit(item))
                hold(QStringLiteral("waiting to resubmit"),
                     QStringLiteral("(%1 s more, after %2 failures)")
                         .arg(now.secsTo(record->lastSubmission.addSecs(record->delaySeconds)))
                         .arg(record->numRetries));
            if (item->edited_since() == 0)
                hold(QStringLiteral("not marked edited"));
            if (held.isEmpty())
                hold(QStringLiteral("nothing holding it back"));
            // How the server answered the item's own uploads: a refusal it repeats keeps the item
            // backing off for good.
            if (item->serverID() > 0) {
                QMap<int, int> answers;
                for (const fakeserver::RecordedRequest& put :
                     server.requestLog().matching("PUT", QStringLiteral("item/%1/").arg(item->serverID())))
                    ++answers[put.status];
                QStringList told;
                for (auto answer = answers.cbegin(); answer != answers.cend(); ++answer)
                    told << QStringLiteral("%1 x%2").arg(answer.key()).arg(answer.value());
                if (!told.isEmpty())
                    held << QStringLiteral("its own PUTs answered %1").arg(told.join(QStringLiteral(", ")));
            }
            lines << QStringLiteral("  '%1' %2 (server id %3, local id %4, edited %5, state %6, project %7): %8")
                         .arg(item->name(), item->objectID().toString())
                         .arg(item->serverID())
                         .arg(item->id_())
                         .arg(item->edited_since())
                         .arg(item->state())
                         .arg(item->list() ? item->list()->id_() : 0)
                         .arg(held.join(QStringLiteral(", ")));
        }
        QStringList holdCounts;
        for (auto it = holds.cbegin(); it != holds.cend(); ++it)
            holdCounts << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
        // What keeps sync from sending anything at all.
        QStringList syncState{rest.isOn() ? QStringLiteral("sync on") : QStringLiteral("sync OFF")};
        if (!rest.isValidSessionID())
            syncState << QStringLiteral("no valid session");
        if (rest.isSessionRefused())
            syncState << QStringLiteral("session refused");
        if (!rest.isOnline())
            syncState << QStringLiteral("offline");
        if (rest.workingOfflineOnly())
            syncState << QStringLiteral("set to work offline");
        if (!rest.getServerSecondsSince1970())
            syncState << QStringLiteral("no server clock");
        if (rest.isReconnecting())
            syncState << QStringLiteral("reconnecting after %1 failed attempts").arg(rest.failedReconnectionAttempts());
        if (SyncController::sharedInstance().isSyncing())
            syncState << QStringLiteral("full sync running");
        if (rest.hasObjectsBeingEditing())
            syncState << QStringLiteral("edit held by '%1'").arg(rest.editingComponentName());
        if (const QString open = leftOpen(); !open.isEmpty())
            syncState << open;
        // The count of sends on their way against the objects the loops hold as being sent: a count
        // that stays above them is a send whose end was never counted.
        ProjectUpdaterLoop* projects = rest.projectUpdaterLoop();
        const QString summary = QStringLiteral("%1 items not sent (%2), %3 sends on their way (%4 items and %5 projects being sent); %6")
                                    .arg(waiting)
                                    .arg(holdCounts.isEmpty() ? QStringLiteral("none held") : holdCounts.join(QStringLiteral(", ")))
                                    .arg(rest.syncingObjectsCount())
                                    .arg(loop.objectsBeingSent().size())
                                    .arg(projects ? projects->objectsBeingSent().size() : 0)
                                    .arg(syncState.join(QStringLiteral(", ")));
        lines.prepend(summary);
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    // The rows a list shows against the objects of the store it should show; empty when they agree.
    QString quadrantMismatch()
    {
        if (!window->isShowingQuadrants())
            return {};
        TODOList* project = window->getSelectedProject();
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            const ArrayController& controller = table(quadrant).itemsArrayController();
            QSet<ManagedObject*> expected;
            const QSet<ManagedObject*>& contains = project ? project->objectsAt(TODOList::containsRelationship)
                                                           : QSet<ManagedObject*>();
            if (project)
                for (ManagedObject* object : ArrayController::filteredObjects(ArrayController::Objects(contains.begin(), contains.end()),
                                                                              controller.filterPredicate())) {
                    const auto* item = static_cast<const TODOItem*>(object);
                    if (item->quadrant() == quadrant && item->state() != 2 && item->state() != 3)
                        expected.insert(object);
                }
            const QList<ManagedObject*>& shown = controller.arrangedObjects();
            const QSet<ManagedObject*> shownSet(shown.begin(), shown.end());
            if (shownSet != expected || shown.size() != shownSet.size()) {
                QStringList odd;
                for (ManagedObject* object : (shownSet - expected) + (expected - shownSet)) {
                    const auto* item = static_cast<const TODOItem*>(object);
                    odd << QStringLiteral("%1 '%2' (%3, state %4, quadrant %5%6%7)")
                               .arg(shownSet.contains(object) ? QStringLiteral("shown only") : QStringLiteral("stored only"))
                               .arg(object->isDeleted() ? QString() : item->name())
                               .arg(object->isDeleted() ? QStringLiteral("deleted") : QStringLiteral("live"))
                               .arg(object->isDeleted() ? -1 : item->state())
                               .arg(object->isDeleted() ? -1 : item->quadrant())
                               .arg(!object->isDeleted() && item->list() != project ? QStringLiteral(", other project") : QString())
                               .arg(QXRestManager::sharedInstance().isObjectBeingEditing(object) ? QStringLiteral(", being edited") : QString());
                }
                // Whether an edit holds the lists still (they follow merges once it ends).
                const QXRestManager& rest = QXRestManager::sharedInstance();
                return QStringLiteral("Q%1 shows %2 rows, the store has %3 (%4 in both): %5%6")
                    .arg(quadrant).arg(shown.size()).arg(expected.size()).arg((shownSet & expected).size()).arg(odd.join(QStringLiteral("; ")))
                    .arg(rest.hasObjectsBeingEditing() ? QStringLiteral(" [edit held by %1]").arg(rest.editingComponentName()) : QString());
            }
            if (table(quadrant).model()->rowCount() != shown.size())
                return QStringLiteral("Q%1 table has %2 rows, its list %3").arg(quadrant).arg(table(quadrant).model()->rowCount()).arg(shown.size());
        }
        return {};
    }

    QString inboxMismatch()
    {
        InboxViewController* list = inbox();
        if (!list || !window->isShowingInbox())
            return {};
        const ArrayController& controller = list->arrayController();
        QList<ManagedObject*> candidates;
        for (TODOItem* item : storeItems())
            if (!item->list() && item->state() != 2 && item->state() != 3)
                candidates << item;
        const QList<ManagedObject*> filtered = ArrayController::filteredObjects(candidates, controller.filterPredicate());
        const QSet<ManagedObject*> expected(filtered.begin(), filtered.end());
        const QSet<ManagedObject*> shown(controller.arrangedObjects().begin(), controller.arrangedObjects().end());
        // The row being typed is shown before it is an item of the inbox with a title.
        const QSet<ManagedObject*> typing = list->addingItem() ? QSet<ManagedObject*>{list->addingItem()} : QSet<ManagedObject*>{};
        if (shown - typing == expected - typing)
            return {};
        // Which rows differ, and whether an edit holds the lists still (they follow merges once it ends).
        QStringList odd;
        for (ManagedObject* object : ((shown - expected) + (expected - shown)) - typing) {
            const auto* item = static_cast<const TODOItem*>(object);
            odd << QStringLiteral("%1 '%2' (%3%4)")
                       .arg(shown.contains(object) ? QStringLiteral("shown only") : QStringLiteral("stored only"))
                       .arg(object->isDeleted() ? QString() : item->name())
                       .arg(object->isDeleted() ? QStringLiteral("deleted")
                                                : QStringLiteral("state %1, project %2").arg(item->state()).arg(item->list() ? item->list()->id_() : 0))
                       .arg(QXRestManager::sharedInstance().isObjectBeingEditing(object) ? QStringLiteral(", being edited") : QString());
        }
        const QXRestManager& rest = QXRestManager::sharedInstance();
        return QStringLiteral("inbox shows %1 rows, the store has %2: %3%4")
            .arg(shown.size())
            .arg(expected.size())
            .arg(odd.join(QStringLiteral("; ")))
            .arg(rest.hasObjectsBeingEditing() ? QStringLiteral(" [edit held by %1]").arg(rest.editingComponentName()) : QString());
    }

    // Every list of the window shows only live objects of the store.
    QString deletedObjectShown()
    {
        for (ArrayController* controller : window->findChildren<ArrayController*>())
            for (ManagedObject* object : controller->arrangedObjects())
                if (object->isDeleted())
                    return QStringLiteral("a list named '%1' shows a deleted object").arg(controller->objectName());
        return {};
    }

    // One server id, one item of the store: a second copy would be merged by neither a full sync
    // nor a change of another device.
    // What tells where each copy of a shared server id came from.
    static QString sharedServerIDCopy(TODOItem* item)
    {
        return QStringLiteral("'%1' %2 (state %3, project %4, local id %5, version %6, edited %7, by device '%8')")
            .arg(item->name(), item->objectID().toString())
            .arg(item->state())
            .arg(item->list() ? item->list()->id_() : 0)
            .arg(item->id_())
            .arg(item->versionID())
            .arg(item->edited_since())
            .arg(item->editedByDevice());
    }
    QString sharedServerID()
    {
        QHash<qint64, TODOItem*> byServerID;
        for (TODOItem* item : storeItems()) {
            if (item->state() == 3 || item->serverID() <= 0)
                continue;
            if (TODOItem* first = byServerID.value(item->serverID()))
                return QStringLiteral("two items of the store have server id %1: %2 and %3")
                    .arg(item->serverID())
                    .arg(sharedServerIDCopy(first), sharedServerIDCopy(item));
            byServerID.insert(item->serverID(), item);
        }
        return {};
    }

    QString leftOpen()
    {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // The sign-in sheet tells which of its pages it shows.
            const SyncViewController& sheet = wiring->signInCommands()->sheet();
            const QString page = modal == &sheet && sheet.webView() ? QStringLiteral(" at %1").arg(sheet.webView()->url().toString())
                                                                     : QString();
            return QStringLiteral("a modal window is open: %1 '%2'%3").arg(modal->objectName(), modal->windowTitle(), page);
        }
        if (QWidget* popup = QApplication::activePopupWidget())
            return QStringLiteral("a pop-up is open: %1").arg(popup->objectName());
        return {};
    }

    QString brokenInvariant()
    {
        QString broken;
        const bool settled = testsupport::waitUntil(
            [&] {
                broken = leftOpen();
                if (broken.isEmpty())
                    broken = deletedObjectShown();
                if (broken.isEmpty())
                    broken = sharedServerID();
                if (broken.isEmpty())
                    broken = quadrantMismatch();
                if (broken.isEmpty())
                    broken = inboxMismatch();
                return broken.isEmpty();
            },
            5s);
        return settled ? QString() : broken;
    }

    QStringList storeRows()
    {
        QStringList rows;
        for (TODOItem* item : storeItems())
            if (item->state() != 3 && !item->isDeleted())
                rows << describe(item->list() ? item->list()->id_() : 0, item->quadrant(), item->name(), item->state());
        rows.sort();
        return rows;
    }
    // The items only one side holds, told by server id, for failure messages: what each is and
    // what held it when the last full sync merged.
    std::string storeAgainstServer()
    {
        QHash<qint64, QJsonObject> onServer;
        for (const QJsonObject& item : server.items().objects())
            onServer.insert(item.value(QStringLiteral("id")).toInteger(), item);
        QHash<qint64, int> copies;
        for (TODOItem* item : storeItems())
            if (item->state() != 3)
                ++copies[item->serverID()];
        QXRestManager& rest = QXRestManager::sharedInstance();
        QStringList lines;
        for (TODOItem* item : storeItems()) {
            if (item->state() == 3)
                continue;
            const bool serverHasIt = onServer.contains(item->serverID()) && onServer.value(item->serverID()).value(QStringLiteral("state")).toInt() != 3;
            if (serverHasIt && copies.value(item->serverID()) == 1)
                continue;
            lines << QStringLiteral("store only: '%1' %2 (server id %3, local id %4, version %5, edited %6, state %7, project %8, %9 copies%10%11%12)")
                         .arg(item->name(), item->objectID().toString())
                         .arg(item->serverID())
                         .arg(item->id_())
                         .arg(item->versionID())
                         .arg(item->edited_since())
                         .arg(item->state())
                         .arg(item->list() ? item->list()->id_() : 0)
                         .arg(copies.value(item->serverID()))
                         .arg(serverHasIt ? QStringLiteral(", on the server") : onServer.contains(item->serverID()) ? QStringLiteral(", deleted on the server") : QString())
                         .arg(rest.isObjectBeingEditing(item) ? QStringLiteral(", being edited") : QString())
                         .arg(rest.itemLoop()->isBlocked(item) ? QStringLiteral(", held back") : QString());
        }
        QSet<qint64> stored;
        for (TODOItem* item : storeItems())
            stored.insert(item->serverID());
        for (auto it = onServer.cbegin(); it != onServer.cend(); ++it)
            if (!stored.contains(it.key()) && it->value(QStringLiteral("state")).toInt() != 3)
                lines << QStringLiteral("server only: %1").arg(QString::fromUtf8(QJsonDocument(*it).toJson(QJsonDocument::Compact)));
        return lines.join(QLatin1Char('\n')).toStdString();
    }
    QStringList serverRows()
    {
        QStringList rows;
        QSet<qint64> projects;
        for (const QJsonObject& project : server.projects().objects())
            if (project.value(QStringLiteral("state")).toInt() != 3)
                projects.insert(project.value(QStringLiteral("idd")).toInteger());
        for (const QJsonObject& item : server.items().objects()) {
            const qint64 project = shelltest::projectOf(item);
            if (item.value(QStringLiteral("state")).toInt() != 3 && (project == 0 || projects.contains(project)))
                rows << describe(project, item.value(QStringLiteral("quadrant")).toInt(),
                                 item.value(QStringLiteral("name")).toString(), item.value(QStringLiteral("state")).toInt());
        }
        rows.sort();
        return rows;
    }

    WalkSettings settings;
    std::mt19937_64 random;
    qint64 lastOtherDeviceIdd = 500000; // the local ids the other device gives its items
    fakeserver::FakeSyncServer server;
    QPointer<MainWindowController> window;
};

TEST_F(WindowSoakTest, ARandomWalkOfAPersonsActionsKeepsEveryListTrueToTheStoreAndTheStoreToTheServer)
{
    window = &startProgram();
    window->resize(1280, 900);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }, 30s));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->getSelectedProject() != nullptr; }, 10s));

    const QList<Step> walk = steps();
    int totalWeight = 0;
    for (const Step& step : walk)
        totalWeight += step.weight;
    std::deque<QString> trail;
    const auto trailText = [&] {
        QStringList lines;
        for (const QString& line : trail)
            lines << line;
        return lines.join(QLatin1Char('\n')).toStdString();
    };

    const Clock::time_point end = Clock::now() + settings.duration;
    long done = 0;
    while (Clock::now() < end && (settings.maxSteps < 0 || done < settings.maxSteps)) {
        int roll = pick(totalWeight);
        const Step* step = &walk.first();
        for (const Step& candidate : walk) {
            if (roll < candidate.weight) {
                step = &candidate;
                break;
            }
            roll -= candidate.weight;
        }
        alerts.answers.clear();
        // Each step is told before it runs, so that a crash's output names it.
        std::cout << "soak " << done + 1 << ": " << step->name << std::flush;
        const bool syncWasOn = QXRestManager::sharedInstance().isOn();
        QString what = step->run();
        settle();
        // Sync stopping or starting is part of the step's story, and so is an edit that still holds
        // objects back from sync once the step is done.
        const QXRestManager& rest = QXRestManager::sharedInstance();
        if (const bool syncIsOn = rest.isOn(); syncIsOn != syncWasOn)
            what += syncIsOn ? QStringLiteral(" [sync on]") : QStringLiteral(" [sync off]");
        if (rest.hasObjectsBeingEditing())
            what += QStringLiteral(" [edit held by '%1']").arg(rest.editingComponentName());
        std::cout << ": " << what.toStdString() << std::endl;
        ++done;
        trail.push_back(QStringLiteral("%1. %2: %3").arg(done).arg(QString::fromLatin1(step->name), what));
        if (trail.size() > 40)
            trail.pop_front();
        // The lists follow the store through its change notices, which a busy event loop may deliver
        // a little later: a fault is a disagreement that lasts.
        QString broken = brokenInvariant();
        if (!broken.isEmpty() && testsupport::waitUntil([&] { return brokenInvariant().isEmpty(); }, 2s))
            broken.clear();
        ASSERT_TRUE(broken.isEmpty()) << "After step " << done << " of seed " << settings.seed << ": "
                                      << broken.toStdString() << "\nThe last steps:\n" << trailText();
    }
    std::cout << "Soak seed " << settings.seed << ": " << done << " steps" << std::endl;
    RecordProperty("steps", std::to_string(done));

    // The end: the store has sent everything, a full sync brings the server's data set, and both
    // hold the same items. Sending gets 60 s from the end of the walk, or from the latest retry the
    // back-off has set for an item whose sends failed, whichever comes later: an item the fake
    // server's batch reply left out waits 30 s, then 90 s, before it is tried again. The retry
    // times are read again while waiting, since a retry may fail too.
    constexpr qint64 sendingSeconds = 60;
    const ::Clock& restClock = QXRestManager::sharedInstance().clock();
    const int waitingAtEnd = unsentCount();
    const Clock::time_point walkEnded = Clock::now();
    const QDateTime walkEndedAt = restClock.now();
    // An item whose sends keep failing backs off without end (30, 90, 270 s, ...): the wait follows
    // it for 7 min after the walk at most, past its third retry when the first came at the end.
    constexpr qint64 longestWaitSeconds = 7 * 60;
    const auto sendingDeadline = [&] {
        return std::min(std::max(walkEndedAt, lastResubmitTime().value_or(walkEndedAt)).addSecs(sendingSeconds),
                        walkEndedAt.addSecs(longestWaitSeconds));
    };
    while (!nothingOnItsWay() && restClock.now() <= sendingDeadline())
        testsupport::spinEventLoop(50ms);
    if (!nothingOnItsWay())
        FAIL() << "Seed " << settings.seed << ", " << walkEndedAt.secsTo(restClock.now()) << " s after the last of "
               << done << " steps (" << sendingSeconds << " s past the walk's end or the latest retry, 7 min at most): " << unsent()
               << "\nThe last steps:\n" << trailText();
    // How close the sending came to the limit, for a reader of a passing run's output.
    std::cout << "Soak seed " << settings.seed << ": " << waitingAtEnd << " items unsent at the end, all sent "
              << std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - walkEnded).count() << " ms later"
              << std::endl;
    const qsizetype before = server.fullSync().uploads().size();
    window->setFocus();
    alerts.answers = {AlertPresenter::kThirdButton};
    const qsizetype alertsBefore = alerts.shown.size();
    press(Qt::Key_F5);
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.fullSync().uploads().size() > before; }, 30s))
        << "Seed " << settings.seed << ": the last full sync did not start; alerts: "
        << alerts.messages().mid(alertsBefore).join(QLatin1Char('|')).toStdString() << "; focus: "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none") << " "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() + " in " + QApplication::focusWidget()->window()->objectName().toStdString() + (QApplication::focusWidget()->window()->isVisible() ? " (shown)" : " (hidden)") : std::string())
        << "; sheet shown: " << wiring->signInCommands()->sheet().isVisible()
        << "; syncing objects: " << QXRestManager::sharedInstance().syncingObjectsCount();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !QApplication::activeModalWidget() && allSent(); }, 60s));
    // The last replies and pushes may still be merging.
    EXPECT_TRUE(testsupport::waitUntil([&] { return storeRows() == serverRows(); }, 20s))
        << "Seed " << settings.seed << ": the store never came to hold what the server holds\n" << storeAgainstServer()
        << "\nThe last steps:\n" << trailText();
    EXPECT_EQ(brokenInvariant(), QString()) << "Seed " << settings.seed;
}

} // namespace
