// The window's commands as a person reaches them, in the test's process with the whole program's
// wiring, signed in to the fake sync server: every command of the menu bar and the toolbar has
// work to do, no two commands that are on at the same time answer the same keys, and every key of
// the menus, pressed on the widget that has the focus, does what its command says.
#include "tests/shell/ShellTestSupport.h"
#include "tests/shell/WindowProgram.h"
#include "tests/shell/WindowMenus.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "platform/ObjectHandle.h"
#include "platform/widgets/ArrayController.h"
#include "shell/ShellDefaults.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/support/ScriptedScreenCapture.h"
#include "ui/item/ItemTitleEditor.h"
#include "ui/item/ItemViewController.h"
#include "ui/lists/CreateProjectViewController.h"
#include "ui/lists/QuadrantTables.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/FontTier.h"
#include "ui/main/ItemAdder.h"
#include "ui/main/ItemFilter.h"
#include "ui/main/AvatarSearchFieldCell.h"
#include "ui/main/MainWindowController.h"
#include "ui/main/PanelSegmentedControl.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QJsonObject>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMetaMethod>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QWidgetAction>

#include <algorithm>
#include <map>
#include <tuple>

namespace {

using namespace std::chrono_literals;
using shelltest::answerFileDialog;
using shelltest::chooseFromMenuBar;

const QString kEmail = QStringLiteral("tester@example.com");
constexpr qint64 kHome = 3101;

// Qt runs neither of two commands that answer the same keys and says so in its log.
QStringList g_ambiguities;
// Everything the program wrote to its log.
QStringList g_logged;
QtMessageHandler g_previousHandler = nullptr;
void recordAmbiguities(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("Ambiguous shortcut")))
        g_ambiguities.append(message);
    g_logged.append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Every command of a menu and its submenus.
void collect(QMenu* menu, QList<QAction*>& actions)
{
    // The menu is filled and its commands switched on or off as it opens.
    menu->popup(QPoint(0, 0));
    menu->hide();
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        if (action->menu())
            collect(action->menu(), actions);
        else
            actions.append(action);
    }
}

// Whether anything listens to a signal of an object (Qt keeps the question to the object itself).
struct Listeners : QObject
{
    template <class Signal> static bool any(const QObject* object, Signal signal)
    {
        constexpr auto connected = &Listeners::isSignalConnected;
        return (object->*connected)(QMetaMethod::fromSignal(signal));
    }
};

// A command is carried out by a handler of its own, of its group or of a menu it is in.
bool hasWork(QAction* action)
{
    if (Listeners::any(action, &QAction::triggered) || Listeners::any(action, &QAction::toggled))
        return true;
    if (QActionGroup* group = action->actionGroup(); group && Listeners::any(group, &QActionGroup::triggered))
        return true;
    for (QObject* holder : action->associatedObjects())
        if (auto* menu = qobject_cast<QMenu*>(holder); menu && Listeners::any(menu, &QMenu::triggered))
            return true;
    return false;
}

class WindowCommandsJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        // The conversation and its comment input need collaboration, which the server switches on.
        server.restConfig().collaborationEnabled = true;
        shelltest::seedProject(server, kHome, QStringLiteral("Home"), kEmail);
        keepSessionOn(server, kEmail);
        saveStore(kEmail, [&](MyDocument& store) {
            TODOList* home = shelltest::syncedProject(store, kHome, QStringLiteral("Home"), kEmail);
            for (const char* name : {"Buy bread", "Call mum"})
                store.newItemForProject(home, QString::fromLatin1(name), 0)->setEdited_since(1); // to be sent
        });
        defaults.setValue(ItemFilter::kItemSortingState, 0);
        defaults.setValue(QString::fromLatin1(ItemAdder::kAddNewItemsToTopKey), false);
        defaults.setValue(ItemFilter::kItemFilterState, 1);
        g_ambiguities.clear();
        g_logged.clear();
        g_previousHandler = qInstallMessageHandler(recordAmbiguities);
    }
    void TearDown() override
    {
        qInstallMessageHandler(g_previousHandler);
        WindowProgram::TearDown();
    }

    // The window shown and active, the project shown, its items on the server.
    MainWindowController& openWindow()
    {
        MainWindowController& window = startProgram();
        window.resize(1200, 760);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        EXPECT_TRUE(testsupport::waitUntil([] {
            return QXRestManager::sharedInstance().isOn() && QXRestManager::sharedInstance().collaborationEnabled();
        }, 20s));
        window.selectProject(TODOList::findWithID(kHome, window.managedObjectContext()));
        EXPECT_TRUE(testsupport::waitUntil([&] { return table(window, 0).itemsArrayController().arrangedObjects().size() == 2; }));
        return window;
    }
    static QuadrantView& table(MainWindowController& window, int quadrant)
    {
        return *dynamic_cast<QuadrantTables&>(window.quadrantsView()).table(quadrant);
    }
    static TODOItem* firstItem(MainWindowController& window)
    {
        return static_cast<TODOItem*>(table(window, 0).itemsArrayController().objectAt(0));
    }
    // The first row of the first quadrant clicked: it is selected and its table has the focus.
    static void clickFirstRow(MainWindowController& window)
    {
        QuadrantView& view = table(window, 0);
        const QRect row = view.visualRect(view.model()->index(0, QuadrantView::kNameAndDescriptionColumn));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, row.center());
        QCoreApplication::processEvents();
    }
    static QWidget* shownTopLevel(const QString& name)
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == name && widget->isVisible())
                return widget;
        return nullptr;
    }
    // The menu bar's and the toolbars' commands.
    static QList<QAction*> windowCommands(MainWindowController& window)
    {
        QList<QAction*> actions;
        for (QAction* top : window.menuBar()->actions())
            if (top->menu())
                collect(top->menu(), actions);
        for (QToolBar* toolbar : window.findChildren<QToolBar*>())
            for (QAction* action : toolbar->actions())
                if (!action->isSeparator() && !qobject_cast<QWidgetAction*>(action))
                    actions.append(action);
        for (QToolButton* button : window.findChildren<QToolButton*>())
            actions.append(button->actions());
        // A command in two places (a menu and a button) is still one command.
        QList<QAction*> distinct;
        for (QAction* action : actions)
            if (!distinct.contains(action))
                distinct.append(action);
        return distinct;
    }

    fakeserver::FakeSyncServer server;
};

TEST_F(WindowCommandsJourneyTest, EveryCommandHasWorkAndNoTwoCommandsOnAtOnceShareTheirKeys)
{
    MainWindowController& window = openWindow();
    clickFirstRow(window);

    QStringList idle;
    std::map<QString, QStringList> byKeys;
    for (QAction* action : windowCommands(window)) {
        const QString name = action->objectName().isEmpty() ? action->text() : action->objectName();
        if (!hasWork(action))
            idle << name;
        if (!action->isEnabled() || action->shortcutContext() == Qt::WidgetShortcut)
            continue;
        for (const QKeySequence& keys : action->shortcuts())
            byKeys[keys.toString()] << name;
    }
    for (QShortcut* shortcut : window.findChildren<QShortcut*>())
        if (shortcut->isEnabled() && shortcut->context() != Qt::WidgetShortcut)
            byKeys[shortcut->key().toString()] << QStringLiteral("shortcut of %1").arg(shortcut->parent()->objectName());
    EXPECT_TRUE(idle.isEmpty()) << "commands that nothing carries out: " << idle.join(QStringLiteral(", ")).toStdString();
    for (const auto& [keys, names] : byKeys)
        EXPECT_EQ(names.size(), 1) << keys.toStdString() << " answers " << names.join(QStringLiteral(", ")).toStdString();
    // The keys that belong to one command each.
    EXPECT_EQ(byKeys[QStringLiteral("Ctrl+N")], QStringList{QStringLiteral("addItemMenu")});
    EXPECT_EQ(byKeys[QStringLiteral("Ctrl+Shift+N")], QStringList{QStringLiteral("newProjectAction")});
    EXPECT_EQ(byKeys[QStringLiteral("Ctrl+R")], QStringList{QStringLiteral("gotoCommentInputAction")});
    EXPECT_EQ(byKeys[QStringLiteral("F5")], QStringList{QStringLiteral("syncAction")});
}

// One key of the table: pressed on the widget that has the focus after `prepare`, it has the
// effect `done` checks; `after` puts the window back for the next key.
struct KeyCase
{
    const char* what;
    QKeyCombination keys;
    std::function<void(MainWindowController&)> prepare;
    std::function<bool(MainWindowController&)> done;
    std::function<void(MainWindowController&)> after;
};

TEST_F(WindowCommandsJourneyTest, EveryKeyOfTheMenusDoesItsCommandsWorkFromTheFocusedWidget)
{
    MainWindowController& window = openWindow();
    const auto typingInQuadrant = [](int quadrant) {
        return [quadrant](MainWindowController& w) {
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor && table(w, quadrant).isAncestorOf(editor);
        };
    };
    // Escape leaves the new row, which goes as it has no title.
    const auto leaveNewRow = [](MainWindowController&) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCoreApplication::processEvents();
    };
    const auto nothing = [](MainWindowController&) {};
    int tier = 0;
    bool detail = false;
    ObjectHandle<TODOItem> completed;
    ObjectHandle<TODOItem> moved;

    const KeyCase cases[] = {
        {"Ctrl+N opens a new item in the active quadrant", Qt::CTRL | Qt::Key_N, nothing, typingInQuadrant(0), leaveNewRow},
        {"Ctrl+3 opens a new item in the third quadrant", Qt::CTRL | Qt::Key_3, nothing, typingInQuadrant(2), leaveNewRow},
        {"Ctrl+Shift+N opens the new project's sheet", Qt::CTRL | Qt::SHIFT | Qt::Key_N, nothing,
         [](MainWindowController& w) {
             // Shown, and the name field takes what is typed.
             auto* sheet = w.findChild<CreateProjectViewController*>(QStringLiteral("createProjectSheet"));
             return sheet && sheet->isVisible() && QApplication::focusWidget() == sheet->nameField();
         },
         [this](MainWindowController& w) {
             // Escape asks whether to leave without saving; "Yes" puts the sheet away and the
             // window goes back to the project shown before.
             auto* sheet = w.findChild<CreateProjectViewController*>(QStringLiteral("createProjectSheet"));
             alerts.answers = {AlertPresenter::kSecondButton};
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             EXPECT_TRUE(alerts.messages().contains(QStringLiteral("Exit without Saving?")));
             EXPECT_TRUE(testsupport::waitUntil([&] { return !sheet->isVisible() && QApplication::activeWindow() == &w; }));
             EXPECT_TRUE(testsupport::waitUntil([&] {
                 TODOList* shown = w.getSelectedProject();
                 return shown && shown->id_() == kHome;
             }));
         }},
        {"Ctrl+R puts the focus into the comment input", Qt::CTRL | Qt::Key_R, nothing,
         [](MainWindowController&) {
             QWidget* focus = QApplication::focusWidget();
             return focus && focus->objectName() == QStringLiteral("commentInputTextView");
         },
         nothing},
        {"F5 asks before a full sync while online", Qt::Key_F5, nothing,
         [this](MainWindowController&) { return alerts.messages().contains(QStringLiteral("Force manual sync?")); },
         nothing},
        {"Ctrl+Shift+S stars the selected item", Qt::CTRL | Qt::SHIFT | Qt::Key_S, nothing,
         [](MainWindowController& w) { return firstItem(w)->starred(); }, nothing},
        {"Ctrl+L copies the selected item's link", Qt::CTRL | Qt::Key_L,
         [](MainWindowController& w) {
             // An item has a link once the server knows it.
             EXPECT_TRUE(testsupport::waitUntil([&] { return firstItem(w)->serverID() > 0; }, 20s));
             QGuiApplication::clipboard()->clear();
         },
         [](MainWindowController&) { return !QGuiApplication::clipboard()->text().isEmpty(); }, nothing},
        {"Ctrl+Backspace moves the selected item to the trash", Qt::CTRL | Qt::Key_Backspace, nothing,
         [](MainWindowController& w) { return table(w, 0).itemsArrayController().arrangedObjects().size() == 1; },
         nothing},
        {"Ctrl+Z brings it back", Qt::CTRL | Qt::Key_Z,
         [](MainWindowController& w) {
             // A poll merged meanwhile switches the marking of edits, and with it undo, off until its
             // change notice has been delivered.
             EXPECT_TRUE(testsupport::waitUntil([&] { return w.isMarkingEdits(); }));
         },
         [](MainWindowController& w) { return table(w, 0).itemsArrayController().arrangedObjects().size() == 2; },
         nothing},
        {"Ctrl+Shift+L copies the selected item's web link", Qt::CTRL | Qt::SHIFT | Qt::Key_L,
         [](MainWindowController&) { QGuiApplication::clipboard()->clear(); },
         [](MainWindowController&) { return QGuiApplication::clipboard()->text().startsWith(QLatin1String("http")); },
         nothing},
        {"Ctrl+Alt+2 closes or opens the detail panel", Qt::CTRL | Qt::ALT | Qt::Key_2,
         [&detail](MainWindowController& w) { detail = w.isShowingDetail(); },
         [&detail](MainWindowController& w) { return w.isShowingDetail() != detail; },
         [](MainWindowController& w) {
             if (!w.isShowingDetail())
                 w.toggleShowDetail();
         }},
        {"Ctrl++ makes the text bigger", Qt::CTRL | Qt::Key_Plus,
         [this, &tier](MainWindowController&) { tier = FontTier::current(&defaults); },
         [this, &tier](MainWindowController&) { return FontTier::current(&defaults) == tier + 1; }, nothing},
        {"Ctrl+- makes it smaller again", Qt::CTRL | Qt::Key_Minus, nothing,
         [this, &tier](MainWindowController&) { return FontTier::current(&defaults) == tier; }, nothing},
        {"Ctrl+Shift+V makes an item of the clipboard's text in the active quadrant", Qt::CTRL | Qt::SHIFT | Qt::Key_V,
         [](MainWindowController&) { QGuiApplication::clipboard()->setText(QStringLiteral("Water the plants")); },
         [](MainWindowController& w) {
             const QList<ManagedObject*> rows = table(w, 0).itemsArrayController().arrangedObjects();
             return std::any_of(rows.begin(), rows.end(), [](ManagedObject* row) {
                 return static_cast<TODOItem*>(row)->name() == QStringLiteral("Water the plants");
             });
         },
         nothing},
        {"Ctrl+D completes the selected item once the user confirms", Qt::CTRL | Qt::Key_D,
         [&completed](MainWindowController& w) { completed = firstItem(w); },
         [this, &completed](MainWindowController&) {
             return alerts.messages().contains(QStringLiteral("Please confirm completion")) && completed
                    && completed->completionPercentage() == 100;
         },
         nothing},
        {"Ctrl+Shift+Down moves the selected item to the bottom of its quadrant", Qt::CTRL | Qt::SHIFT | Qt::Key_Down,
         [&moved](MainWindowController& w) { moved = firstItem(w); },
         [&moved](MainWindowController& w) {
             const ArrayController& rows = table(w, 0).itemsArrayController();
             return moved && rows.count() > 1 && rows.objectAt(rows.count() - 1) == moved.get();
         },
         nothing},
        {"Ctrl+Shift+Up moves it back to the top", Qt::CTRL | Qt::SHIFT | Qt::Key_Up,
         [](MainWindowController& w) {
             // The item moved to the bottom is selected again.
             QuadrantView& view = table(w, 0);
             const int last = view.itemsArrayController().count() - 1;
             QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                               view.visualRect(view.model()->index(last, QuadrantView::kNameAndDescriptionColumn)).center());
         },
         [&moved](MainWindowController& w) { return moved && firstItem(w) == moved.get(); }, nothing},
        // Last: the test platform may keep a closed popover as the active window.
        {"Ctrl+F opens the filter at the search field", Qt::CTRL | Qt::Key_F, nothing,
         [](MainWindowController&) { return shownTopLevel(QStringLiteral("filterPopover")) != nullptr; },
         [](MainWindowController&) {
             // Escape puts the filter away.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
             EXPECT_TRUE(testsupport::waitUntil([] { return !shownTopLevel(QStringLiteral("filterPopover")); }));
         }},
    };
    for (const KeyCase& key : cases) {
        SCOPED_TRACE(key.what);
        // Each key starts on the first row of the first quadrant, as a person would.
        clickFirstRow(window);
        key.prepare(window);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, key.keys.key(), key.keys.keyboardModifiers());
        EXPECT_TRUE(testsupport::waitUntil([&] { return key.done(window); })) << key.what;
        key.after(window);
    }
    EXPECT_TRUE(g_ambiguities.isEmpty()) << g_ambiguities.join(QLatin1Char('\n')).toStdString();
}


TEST_F(WindowCommandsJourneyTest, ThePanelButtonsOpenTheirPanelsAndTheInboxButtonCountsTheInbox)
{
    MainWindowController& window = openWindow();
    auto* panels = window.findChild<PanelSegmentedControl*>(QStringLiteral("panelSegmentedControl"));
    ASSERT_NE(panels, nullptr);
    QToolButton* inbox = panels->segment(0);
    EXPECT_TRUE(inbox->icon().isNull()) << "an empty inbox has no badge";

    // An item put into the inbox shows as a red count on the inbox button.
    document().newItemForProject(nullptr, QStringLiteral("Post the letter"));
    document().managedObjectContext()->processPendingChanges();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !inbox->icon().isNull(); }));

    QTest::mouseClick(inbox, Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.isShowingInbox(); }));
    const bool projectsShown = !window.isPaneCollapsed(MainWindowController::ProjectsPane);
    QTest::mouseClick(panels->segment(1), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.isPaneCollapsed(MainWindowController::ProjectsPane) == projectsShown; }));
    QTest::mouseClick(panels->segment(2), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.isShowingFeed(); }));
}

// The server switches collaboration off (and on again): the team's commands of the View menu and
// the Team panel button go (and come back) at the next configuration the program reads.
TEST_F(WindowCommandsJourneyTest, TheTeamsCommandsFollowTheServersCollaborationSwitch)
{
    MainWindowController& window = openWindow();
    auto* panels = window.findChild<PanelSegmentedControl*>(QStringLiteral("panelSegmentedControl"));
    auto* viewMenu = window.findChild<QMenu*>(QStringLiteral("viewMenu"));
    ASSERT_NE(panels, nullptr);
    ASSERT_NE(viewMenu, nullptr);
    const QStringList teamCommands{"showTeamFeedAction", "showProjectFeedAction", "showFollowedItemsFeedAction",
                                   "closeFeedAction"};
    // What a person finds in the View menu, opened from the menu bar.
    const auto shownInViewMenu = [&] {
        QMenuBar* bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(viewMenu->menuAction()).center());
        EXPECT_TRUE(testsupport::waitUntil([&] { return viewMenu->isVisible(); }));
        QStringList shown;
        for (QAction* action : viewMenu->actions())
            if (teamCommands.contains(action->objectName()) && !viewMenu->actionGeometry(action).isEmpty()
                && action->isVisible() && action->isEnabled())
                shown << action->objectName();
        QTest::keyClick(viewMenu, Qt::Key_Escape);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !viewMenu->isVisible(); }));
        return shown;
    };
    EXPECT_EQ(shownInViewMenu(), teamCommands);
    EXPECT_TRUE(panels->segment(2)->isVisible());

    QXRestManager& rest = QXRestManager::sharedInstance();
    server.restConfig().collaborationEnabled = false;
    // The configuration the program reads every two minutes, read now (again while one is on its way).
    const auto readConfiguration = [&rest](bool collaboration) {
        return testsupport::waitUntil([&] {
            rest.loadRESTConfigFromServer();
            return rest.collaborationEnabled() == collaboration;
        }, 20s);
    };
    ASSERT_TRUE(readConfiguration(false));
    EXPECT_EQ(shownInViewMenu(), QStringList());
    EXPECT_FALSE(panels->segment(2)->isVisible());
    EXPECT_TRUE(panels->segment(0)->isVisible());

    server.restConfig().collaborationEnabled = true;
    ASSERT_TRUE(readConfiguration(true));
    EXPECT_EQ(shownInViewMenu(), teamCommands);
    EXPECT_TRUE(panels->segment(2)->isVisible());
    QTest::mouseClick(panels->segment(2), Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return window.isShowingFeed(); }));
}

TEST_F(WindowCommandsJourneyTest, TheStatusBarsPopUpsReadAsSecondaryAndTheInvitationFieldTakesAnAddress)
{
    MainWindowController& window = openWindow();
    for (const char* name : {"sortPopUp", "itemFilterPopUp", "timeFilterPopUp", "delegatedToPopUp"}) {
        auto* popUp = window.findChild<QComboBox*>(QString::fromLatin1(name));
        ASSERT_NE(popUp, nullptr) << name;
        for (int row = 0; row < popUp->count(); ++row) {
            EXPECT_EQ(popUp->itemData(row, Qt::ForegroundRole).value<QColor>(),
                      popUp->palette().color(QPalette::Disabled, QPalette::Text)) << name << " " << row;
            EXPECT_EQ(popUp->itemData(row, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter)) << name << " " << row;
        }
    }
    // The project inspector's invitation field is typed into like any field.
    auto* invite = window.findChild<AvatarSearchFieldCell*>(QStringLiteral("addCollaboratorField"));
    ASSERT_NE(invite, nullptr);
    // The inspector takes the selected project once the selection has settled; until then it
    // shows none and takes no typing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return invite->isEnabled(); }));
    QTest::mouseClick(invite, Qt::LeftButton);
    QTest::keyClicks(invite, kEmail);
    EXPECT_EQ(invite->text(), kEmail);
}

TEST_F(WindowCommandsJourneyTest, FilesChosenFromTheItemMenuBecomeItemsOfTheQuadrantItNames)
{
    MainWindowController& window = openWindow();
    const QString budget = home.file(QStringLiteral("budget.ods"));
    {
        QFile file(budget);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sheet");
    }
    clickFirstRow(window); // the first quadrant is the active one
    answerFileDialog(budget);
    chooseFromMenuBar(window, QStringLiteral("itemMenu"), QStringLiteral("addFileToQuadrant3Action"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return table(window, 2).itemsArrayController().arrangedObjects().size() == 1; }));
    EXPECT_TRUE(static_cast<TODOItem*>(table(window, 2).itemsArrayController().objectAt(0))->name().startsWith(QStringLiteral("budget")));
    EXPECT_EQ(table(window, 0).itemsArrayController().arrangedObjects().size(), 2);
}

TEST_F(WindowCommandsJourneyTest, AQuadrantEnlargedFromTheViewMenuTakesMostOfTheProjectView)
{
    MainWindowController& window = openWindow();
    for (int quadrant : {1, 2}) {
        SCOPED_TRACE(quadrant);
        chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("maximizeQuadrant%1Action").arg(quadrant + 1));
        // The dividers glide to their place; a quadrant of the same row or column keeps one side.
        const auto area = [&](int which) {
            const QWidget& view = table(window, which);
            return view.width() * view.height();
        };
        const auto enlargedOver = [&](int other) { return area(quadrant) > 3 * area(other); };
        for (int other = 0; other < 4; ++other)
            if (other != quadrant) {
                EXPECT_TRUE(testsupport::waitUntil([&] { return enlargedOver(other); })) << other;
            }
    }
}

TEST_F(WindowCommandsJourneyTest, TheToolbarsQuickMenusFilterAndSortAndExplainStarredItemsInTheManualOrder)
{
    MainWindowController& window = openWindow();
    const auto openQuickMenu = [&](const char* button) -> QMenu* {
        auto* control = window.findChild<QToolButton*>(QString::fromLatin1(button));
        EXPECT_NE(control, nullptr) << button;
        if (!control)
            return nullptr;
        QTest::mouseClick(control, Qt::LeftButton);
        QMenu* shown = nullptr;
        EXPECT_TRUE(testsupport::waitUntil([&] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()
                    && menu->objectName() == QStringLiteral("filterQuickMenu"))
                    shown = menu;
            return shown != nullptr;
        })) << button;
        return shown;
    };
    const auto choose = [](QMenu* menu, const QString& title) {
        for (QAction* action : menu->actions())
            if (action->text() == title) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return true;
            }
        return false;
    };

    // A choice of the filter's and the followed items' menus narrows the quadrant at once; the
    // menu's first entry takes its filter off again. Neither item has a due date or a follower.
    const ArrayController& rows = table(window, 0).itemsArrayController();
    const std::tuple<const char*, const char*, const char*> narrowing[] = {
        {"quickFilterButton", "Due Today or Tomorrow", "No Filter"},
        {"quickFollowedButton", "Followed Items", "All Items"},
    };
    for (const auto& [button, narrow, widen] : narrowing) {
        SCOPED_TRACE(button);
        QMenu* menu = openQuickMenu(button);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(choose(menu, QString::fromLatin1(narrow)));
        EXPECT_TRUE(testsupport::waitUntil([&] { return rows.count() == 0; })) << narrow;
        menu = openQuickMenu(button);
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(choose(menu, QString::fromLatin1(widen)));
        EXPECT_TRUE(testsupport::waitUntil([&] { return rows.count() == 2; })) << widen;
    }

    // In the manual order the switch is kept, and the user is told why nothing moved.
    ASSERT_EQ(defaults.integerValue(ItemFilter::kItemSortingState), 0);
    QMenu* sort = openQuickMenu("quickSortButton");
    ASSERT_NE(sort, nullptr);
    ASSERT_TRUE(choose(sort, QStringLiteral("Starred Items on Top")));
    EXPECT_TRUE(defaults.boolValue(ItemFilter::kIsStarredItemsOnTop));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return alerts.messages().contains(
            QStringLiteral("To show starred items on top, please choose a sort mode different from 'manual'."));
    }));
}

// The toolbar's Sort menu orders the quadrants and keeps the selected row, scrolled into view. An
// item renamed by a merge keeps its place until View > Bigger Text lays out, and so sorts, every list
// again; Ctrl++ pressed while the user types the selected item's title in the item panel does the
// same, and the typing goes on for that item until Return makes the title the item's and the server's.
TEST_F(WindowCommandsJourneyTest, TheSortMenuKeepsTheSelectedRowInViewAndBiggerTextSortsAgainAlsoWhileATitleIsTyped)
{
    // More rows than the fourth quadrant shows at once; the manual order lists the last title first.
    saveStore(kEmail, [&](MyDocument& store) {
        TODOList* home = TODOList::findWithID(kHome, store.managedObjectContext());
        for (int number = 1; number <= 30; ++number)
            store.newItemForProject(home, QStringLiteral("item %1").arg(number, 2, 10, QLatin1Char('0')), 3, number)
                ->setEdited_since(1); // to be sent
    });
    MainWindowController& window = openWindow();
    QuadrantView& fourth = table(window, 3);
    const auto listed = [&] {
        QStringList names;
        for (ManagedObject* object : fourth.itemsArrayController().arrangedObjects())
            names.append(static_cast<TODOItem*>(object)->name());
        return names;
    };
    const auto rowIsShown = [&](TODOItem* item) {
        const QModelIndex index = fourth.model()->index(fourth.itemsArrayController().indexOf(item), 0);
        return index.isValid() && fourth.viewport()->rect().contains(fourth.visualRect(index).center());
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return listed().size() == 30; }));
    ASSERT_EQ(listed().first(), QStringLiteral("item 30"));
    const QRect firstRow = fourth.visualRect(fourth.model()->index(0, QuadrantView::kNameAndDescriptionColumn));
    QTest::mouseClick(fourth.viewport(), Qt::LeftButton, {}, firstRow.center());
    TODOItem* selected = window.getSelectedItem();
    ASSERT_NE(selected, nullptr);
    ASSERT_EQ(selected->name(), QStringLiteral("item 30"));

    shelltest::chooseFromButtonMenu(window.findChild<QToolButton*>(QStringLiteral("quickSortButton")), QStringLiteral("Title"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return listed().first() == QLatin1String("item 01"); })) << listed().join(", ").toStdString();
    EXPECT_EQ(listed().last(), QStringLiteral("item 30"));
    EXPECT_EQ(window.getSelectedItem(), selected);
    EXPECT_TRUE(testsupport::waitUntil([&] { return rowIsShown(selected); })) << "the selected row was left out of view";

    // The stand-in merges below carry no version, so the reply to an upload still on its way would
    // put the uploaded title back over them: they wait, as a person would, until every row is on
    // the server and nothing is being sent. With the change channel open a send tick comes every
    // 15 s and takes ten new items, so the last of the store's 32 new items may go half a minute
    // after the first.
    QXRestManager& rest = QXRestManager::sharedInstance();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (ManagedObject* object : fourth.itemsArrayController().arrangedObjects())
            if (const auto* item = static_cast<TODOItem*>(object); !item->isValidUniID() || item->edited_since() != 0)
                return false;
        return rest.syncingObjectsCount() == 0;
    }, 60s)) << "uploads still unsent: " << rest.syncingObjectsCount() << " on their way";

    // A merge changes the title without marking an edit: nothing moves yet.
    rest.processPendingChangesDisablingRegistrationWithBlock([&] { selected->setName(QStringLiteral("aaa")); });
    ASSERT_EQ(listed().last(), QStringLiteral("aaa"));
    chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("increaseFontSizeAction"));
    EXPECT_EQ(listed().first(), QStringLiteral("aaa"));
    EXPECT_EQ(listed().last(), QStringLiteral("item 29"));

    // Another merge renames the first row; then the user types at the end of the selected item's
    // title in the item panel and presses Ctrl++ there.
    TODOItem* renamed = static_cast<TODOItem*>(fourth.itemsArrayController().objectAt(1));
    ASSERT_EQ(renamed->name(), QStringLiteral("item 01"));
    rest.processPendingChangesDisablingRegistrationWithBlock([&] { renamed->setName(QStringLiteral("zzz")); });
    // A desktop gives the activation back once the menu has closed; offscreen the closed menu keeps
    // it, and the window counts as active all the same while that menu, its transient, has it.
    window.activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    ASSERT_TRUE(window.isShowingDetail());
    ItemTitleEditor& title = *dynamic_cast<ItemViewController&>(window.itemPanel()).nameTextView();
    QTest::mouseClick(title.viewport(), Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() == &title; }));
    QTest::keyClick(&title, Qt::Key_End);
    QTest::keyClicks(&title, QStringLiteral(" and"));
    const int tier = FontTier::current(&defaults);
    QTest::keyClick(&title, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(FontTier::current(&defaults), tier + 1);
    EXPECT_EQ(listed().last(), QStringLiteral("zzz"));
    EXPECT_EQ(window.getSelectedItem(), selected);
    // The title is still being typed for the same item: nothing of it is the item's yet, the item
    // is still held from merges, and the keys still go to the title.
    EXPECT_EQ(selected->name(), QStringLiteral("aaa"));
    EXPECT_TRUE(rest.hasObjectsBeingEditing());
    EXPECT_EQ(QApplication::focusWidget(), &title);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" more"));
    EXPECT_EQ(title.toPlainText(), QStringLiteral("aaa and more"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(selected->name(), QStringLiteral("aaa and more"));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        const std::optional<QJsonObject> onServer = server.items().find(selected->serverID());
        return onServer && onServer->value("name").toString() == QLatin1String("aaa and more") && selected->edited_since() == 0;
    }, 20s));
    EXPECT_EQ(listed().first(), QStringLiteral("aaa and more"));
}

// The item commands that have no keys of their own, and Copy and Paste, clicked in the menu bar
// while the first quadrant's rows have the focus.
TEST_F(WindowCommandsJourneyTest, TheItemCommandsWithoutKeysWorkWhenClickedInTheMenuBar)
{
    ScriptedScreenCapture capture;
    MainWindowController& window = openWindow();
    const auto rowsOf = [&](int quadrant) { return table(window, quadrant).itemsArrayController().arrangedObjects().size(); };
    // A desktop gives the activation, and with it the focus, back to the window once a menu has
    // closed; the offscreen platform leaves it with the menu.
    const auto choose = [&](const QString& menu, const QString& name) {
        chooseFromMenuBar(window, menu, name);
        window.activateWindow();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return QGuiApplication::focusWindow() == window.windowHandle() && QApplication::activeWindow() == &window;
        }));
    };

    // "Edit Title" opens the selected row's title for typing.
    clickFirstRow(window);
    choose(QStringLiteral("itemMenu"), QStringLiteral("editSelectedRowAction"));
    QLineEdit* editor = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return editor && table(window, 0).isAncestorOf(editor);
    }));
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("Buy rye bread"));
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(testsupport::waitUntil([&] { return firstItem(window)->name() == QStringLiteral("Buy rye bread"); }));

    // Copy and Paste make a second item of the same title; Delete puts the selected one in the trash.
    clickFirstRow(window);
    choose(QStringLiteral("editMenu"), QStringLiteral("copyAction"));
    choose(QStringLiteral("editMenu"), QStringLiteral("pasteAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowsOf(0) == 3; }));
    int copies = 0;
    for (ManagedObject* row : table(window, 0).itemsArrayController().arrangedObjects())
        copies += static_cast<TODOItem*>(row)->name() == QStringLiteral("Buy rye bread");
    EXPECT_EQ(copies, 2);
    clickFirstRow(window);
    choose(QStringLiteral("editMenu"), QStringLiteral("deleteAction"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return rowsOf(0) == 2; }));

    // A screenshot for the second quadrant, taken from the Item menu, becomes an item there.
    choose(QStringLiteral("itemMenu"), QStringLiteral("addScreenshotToQuadrant2Action"));
    ASSERT_EQ(capture.pendingCount(), 1);
    QImage area(20, 20, QImage::Format_RGB32);
    area.fill(Qt::yellow);
    ASSERT_TRUE(capture.answer({area}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return rowsOf(1) == 1; }));
    EXPECT_TRUE(static_cast<TODOItem*>(table(window, 1).itemsArrayController().objectAt(0))->name().endsWith(QLatin1String(".png")));
    EXPECT_EQ(rowsOf(0), 2);
}

// The View menu's item filters, clicked in the menu bar: the quadrants show the finished items only,
// then the unfinished ones only.
TEST_F(WindowCommandsJourneyTest, TheViewMenuShowsOnlyTheFinishedOrOnlyTheUnfinishedItems)
{
    MainWindowController& window = openWindow();
    const auto shown = [&] { return shelltest::sortedShownNames(table(window, 0)); };
    ObjectHandle<TODOItem> call;
    for (ManagedObject* row : table(window, 0).itemsArrayController().arrangedObjects())
        if (static_cast<TODOItem*>(row)->name() == QLatin1String("Call mum"))
            call = static_cast<TODOItem*>(row);
    ASSERT_TRUE(call);
    call->setState(1); // finished
    window.managedObjectContext()->processPendingChanges();
    ASSERT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"Buy bread"}; })) << shown().join(QStringLiteral(", ")).toStdString();

    chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("showFinishedItemsOnlyAction"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"Call mum"}; })) << shown().join(QStringLiteral(", ")).toStdString();
    chooseFromMenuBar(window, QStringLiteral("viewMenu"), QStringLiteral("showUnfinishedItemsOnlyAction"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return shown() == QStringList{"Buy bread"}; })) << shown().join(QStringLiteral(", ")).toStdString();
}

// The Window menu's Show Colors shows the one colour panel, however often it is chosen; the Help
// menu's Log Contents writes the selected project's items to the program's log.
TEST_F(WindowCommandsJourneyTest, TheWindowMenuShowsTheColourPanelAndTheHelpMenuLogsTheSelectedProject)
{
    MainWindowController& window = openWindow();
    chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showColorPanelAction"));
    auto* panel = window.findChild<QColorDialog*>(QStringLiteral("colorPanel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(testsupport::waitUntil([&] { return panel->isVisible(); }));
    chooseFromMenuBar(window, QStringLiteral("windowMenu"), QStringLiteral("showColorPanelAction"));
    EXPECT_EQ(window.findChildren<QColorDialog*>().size(), 1);
    EXPECT_TRUE(panel->isVisible());
    panel->close();

    chooseFromMenuBar(window, QStringLiteral("helpMenu"), QStringLiteral("debugContentsAction"));
    const QStringList contents = g_logged.filter(QStringLiteral("Contents of selected list"));
    ASSERT_EQ(contents.size(), 1) << g_logged.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(contents.first().contains(QStringLiteral("'Home' with id=3101"))) << contents.first().toStdString();
    for (const char* name : {"Buy bread", "Call mum"})
        EXPECT_TRUE(contents.first().contains(QStringLiteral("(state=0): '%1'").arg(QLatin1String(name)))) << contents.first().toStdString();
}

// The application menu's commands, clicked in the menu bar: the update checks say how they ended,
// the session data are exported to the desktop, and the reset of the local data packs them there,
// removes the store and starts the program again.
TEST_F(WindowCommandsJourneyTest, TheApplicationMenuChecksForUpdatesExportsTheSessionAndResetsTheLocalData)
{
    defaults.setValue(ShellDefaults::kUpdateFeedURL, server.baseUrl().toString() + QStringLiteral("/no-such-feed.xml"));
    defaults.setValue(ShellDefaults::kAltUpdateFeedURL, QString());
    MainWindowController& window = openWindow();
    // The desktop's part: showing a file and starting the program again.
    QStringList revealed;
    int relaunches = 0;
    delegate->setRevealFile([&revealed](const QString& path) {
        revealed << path;
        return true;
    });
    delegate->setRelaunch([&relaunches] { ++relaunches; });
    const QString exported = home.file(QStringLiteral("Desktop/QXSession.zip"));

    chooseFromMenuBar(window, QStringLiteral("applicationMenu"), QStringLiteral("checkForUpdatesAction"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return alerts.messages().contains(QStringLiteral("Update Error!")); }, 20s));
    alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
    chooseFromMenuBar(window, QStringLiteral("applicationMenu"), QStringLiteral("checkForPreReleaseUpdatesAction"));
    EXPECT_EQ(alerts.messages().mid(alerts.messages().size() - 2),
              (QStringList{"Update to experimental pre-release?", "Software updates are not set up"}));

    // Feeds that answer: the newest release of the feed is offered, with its place only where that
    // is a web address; a feed whose newest release is this version says so.
    const QString runningVersion = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("2.25.0"));
    const auto feedAt = [&](const QString& name, const QByteArray& items) {
        const QString path = home.file(name);
        QFile feed(path);
        EXPECT_TRUE(feed.open(QIODevice::WriteOnly));
        feed.write("<?xml version=\"1.0\"?><rss version=\"2.0\" xmlns:u=\"http://example.invalid/updates\"><channel>"
                   + items + "</channel></rss>");
        return QUrl::fromLocalFile(path).toString();
    };
    const QByteArray safeNewest = "<item><title>Quexel 2.25.0</title><enclosure url=\"https://example.invalid/2.25.0\" u:version=\"2.25.0\"/></item>"
                                  "<item><title>Quexel 2.31</title><link>https://example.invalid/2.31</link></item>";
    const QByteArray unsafeNewest = "<item><title>Quexel 2.26</title><link>https://example.invalid/2.26</link></item>"
                                    "<item><title>Quexel 3.0</title><link>javascript:alert(1)</link></item>";
    const QByteArray current = "<item><title>Quexel 2.25.0</title><enclosure url=\"https://example.invalid/2.25.0\" u:version=\"2.25.0\"/></item>";
    const struct
    {
        QByteArray items;
        QString message;
        QString informativeText;
    } feeds[] = {
        {safeNewest, QStringLiteral("A new version of Quexel is available!"),
         QStringLiteral("Quexel 2.31 is available at https://example.invalid/2.31.")},
        {unsafeNewest, QStringLiteral("A new version of Quexel is available!"), QStringLiteral("Quexel 3.0 is available.")},
        {current, QStringLiteral("You're up-to-date!"), QStringLiteral("Quexel 2.25.0 is currently the newest version available.")},
    };
    for (const auto& feed : feeds) {
        SCOPED_TRACE(feed.informativeText.toStdString());
        defaults.setValue(ShellDefaults::kAltUpdateFeedURL, feedAt(QStringLiteral("feed.xml"), feed.items));
        const qsizetype before = alerts.shown.size();
        alerts.answers = {AlertPresenter::kSecondButton}; // "Yes"
        chooseFromMenuBar(window, QStringLiteral("applicationMenu"), QStringLiteral("checkForPreReleaseUpdatesAction"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return alerts.shown.size() == before + 2; }, 20s));
        EXPECT_EQ(alerts.shown.last().message, feed.message);
        EXPECT_EQ(alerts.shown.last().informativeText, feed.informativeText);
    }
    QCoreApplication::setApplicationVersion(runningVersion);

    // The export, left at its question, writes nothing; answered, the package is on the desktop.
    alerts.answers = {AlertPresenter::kSecondButton};
    chooseFromMenuBar(window, QStringLiteral("applicationMenu"), QStringLiteral("exportSessionDataAction"));
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Export session data?"));
    EXPECT_FALSE(QFileInfo::exists(exported));
    alerts.answers = {AlertPresenter::kFirstButton, AlertPresenter::kSecondButton};
    chooseFromMenuBar(window, QStringLiteral("applicationMenu"), QStringLiteral("exportSessionDataAction"));
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Session data exported"));
    EXPECT_TRUE(QFileInfo::exists(exported));
    EXPECT_EQ(revealed, QStringList{exported});
    ASSERT_TRUE(QFile::remove(exported));

    // "No" keeps everything; "Yes" packs the session, removes the store and starts again.
    alerts.answers = {AlertPresenter::kFirstButton};
    chooseFromMenuBar(window, QStringLiteral("applicationMenu"), QStringLiteral("resetLocalDataAction"));
    EXPECT_EQ(alerts.messages().last(), QStringLiteral("Reset all your data?"));
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(QFileInfo::exists(storePath()));
    alerts.answers = {AlertPresenter::kSecondButton};
    chooseFromMenuBar(window, QStringLiteral("applicationMenu"), QStringLiteral("resetLocalDataAction"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return quits == 1; }, 20s));
    EXPECT_EQ(relaunches, 1);
    EXPECT_FALSE(QFileInfo::exists(storePath()));
    EXPECT_TRUE(QFileInfo::exists(exported));
    EXPECT_FALSE(defaults.contains(ShellDefaults::kCurrentSessionID));
}

// The export of the session data, chosen in the application menu, where it cannot be written (a
// file stands where the desktop folder should be, or where the store's copy is made) or the file
// manager does not show it: the user is told which, with the advice to write to support, and the
// store and the window go on as they were.
TEST_F(WindowCommandsJourneyTest, ASessionExportThatCannotBeWrittenOrShownIsReportedAndChangesNothing)
{
    MainWindowController& window = openWindow();
    const QString exported = home.file(QStringLiteral("Desktop/QXSession.zip"));
    const QString storeCopy = home.file(QStringLiteral("cache/tmp/export/") + QFileInfo(storePath()).fileName());
    bool revealed = true;
    delegate->setRevealFile([&revealed](const QString&) { return revealed; });
    const struct
    {
        const char* name;
        std::function<void()> arrange;
        QString message;
        bool written;
    } cases[] = {
        {"a file where the desktop folder should be",
         [&] {
             QFile blocker(home.file(QStringLiteral("Desktop")));
             ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
         },
         QStringLiteral("Problem saving session data"), false},
        {"a folder where the store's copy is made",
         [&] {
             ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("Desktop"))));
             ASSERT_TRUE(QDir().mkpath(storeCopy));
         },
         QStringLiteral("Problem saving session data"), false},
        {"the file manager does not show the package",
         [&] {
             ASSERT_TRUE(QDir(storeCopy).removeRecursively());
             revealed = false;
         },
         QStringLiteral("Problem opening saved session data"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        alerts.answers = {AlertPresenter::kFirstButton}; // "Ok"
        const qsizetype before = alerts.shown.size();
        chooseFromMenuBar(window, QStringLiteral("applicationMenu"), QStringLiteral("exportSessionDataAction"));
        ASSERT_EQ(alerts.messages().mid(before), (QStringList{QStringLiteral("Export session data?"), c.message}));
        EXPECT_EQ(alerts.shown.last().style, Alert::Style::Warning);
        EXPECT_TRUE(alerts.shown.last().informativeText.endsWith(
            QStringLiteral(" Please try again, and if the problem persists, contact %1.").arg(defaults.stringValue(ShellDefaults::kSupportEmail))));
        EXPECT_EQ(QFileInfo(exported).isFile(), c.written);
        EXPECT_TRUE(document().isOpen());
        EXPECT_EQ(table(window, 0).itemsArrayController().arrangedObjects().size(), 2);
    }
}

} // namespace
