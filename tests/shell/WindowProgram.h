#pragma once

#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/shell/ProgramInProcess.h"
#include "tests/ui_signin/MemoryKeychain.h"

#include "model/MyDocument.h"
#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "shell/MainWindowWiring.h"
#include "sync/AccountManager.h"
#include "sync/QXRestManager.h"
#include "sync/SessionKeeper.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/lists/NewProjectFactory.h"
#include "ui/main/ChoicesTableView.h"
#include "ui/main/ChoicesTableViewController.h"
#include "ui/main/MainWindowController.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QListView>
#include <QSize>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <functional>

namespace shelltest {

// `email` has a session on `server` that `keychain` keeps, as after an earlier sign-in; the
// program talks to that server.
inline void keepSession(fakeserver::FakeSyncServer& server, MemoryKeychain& keychain, const QString& email)
{
    UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());
    const QString session = server.createSession(email);
    keychain.entries.insert(SessionKeeper::sessionAccount(email), session);
    UserDefaults::standardUserDefaults().setValue(QXRestManager::kCurrentSessionIDKey, QXRestManager::sessionDigest(session));
}

// The store at `path` as an earlier run saved it: signed in as `email` (nobody when empty), with
// what `fill` puts in it.
inline void saveStoreAt(const QString& path, const QString& email, const std::function<void(MyDocument&)>& fill = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    MyDocument store(path);
    ASSERT_TRUE(store.isOpen());
    AccountManager account;
    account.setMoc(store.managedObjectContext());
    if (!email.isEmpty())
        account.setUserWithEmail(email);
    if (fill)
        fill(store);
    ASSERT_TRUE(store.saveContext());
    account.setMoc(nullptr);
}

// An open project of `creator` in `store` as the last sync left it, known to the server as `id`;
// made as the program makes a new project, with its quadrant titles and colours.
inline TODOList* syncedProject(MyDocument& store, qint64 id, const QString& name, const QString& creator)
{
    TODOList* project = NewProjectFactory({&store, {}}).addNewProject(name);
    project->setId_(id);
    project->setState(0);
    project->setCreatorUsername(creator);
    return project;
}

// An item of `project` in `store` as the last sync left it: placed at `quadrant` and `index`, known
// to the server as `serverId` and to this computer as `idd`, with nothing changed since.
inline TODOItem* syncedItem(MyDocument& store, TODOList* project, const QString& name, int quadrant, int index,
                            qint64 serverId, qint64 idd)
{
    TODOItem* item = store.newItemForProject(project, name, quadrant, index);
    item->setServerID(serverId);
    item->setId_(idd);
    item->setEdited_since(0);
    return item;
}

// The same open project on the fake server, with a new project's quadrant titles and colours; the
// fields of `more` go over them (a state, a title of the project's own).
inline void seedProject(fakeserver::FakeSyncServer& server, qint64 id, const QString& name, const QString& creator,
                        const QJsonObject& more = {})
{
    QJsonObject project{{"idd", id}, {"name", name}, {"state", 0}, {"creator_username", creator}};
    const QStringList& titles = NewProjectFactory::defaultQuadrantTitles();
    const char* const texts[] = {"textFirstQuadrant", "textSecondQuadrant", "textThirdQuadrant", "textFourthQuadrant"};
    const char* const colours[] = {"colorFirstQuadrant", "colorSecondQuadrant", "colorThirdQuadrant", "colorFourthQuadrant"};
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        project.insert(QLatin1String(texts[quadrant]), titles[quadrant]);
        project.insert(QLatin1String(colours[quadrant]), NewProjectFactory::defaultQuadrantColor(quadrant));
    }
    for (auto field = more.begin(); field != more.end(); ++field)
        project.insert(field.key(), field.value());
    server.projects().seed(project);
}

// A click on the row of the project `name` in the window's project list; with Ctrl held, a click
// on the selected row takes the selection off it.
inline void clickProject(MainWindowController& window, const QString& name, Qt::KeyboardModifiers modifiers = {})
{
    auto* projects = window.findChild<QAbstractItemView*>(QStringLiteral("projectsTableView"));
    ASSERT_NE(projects, nullptr);
    const QModelIndex row = projects->model()
                                ->match(projects->model()->index(0, NSTableProjects::kNameColumn), Qt::DisplayRole, name, 1,
                                        Qt::MatchExactly)
                                .value(0);
    ASSERT_TRUE(row.isValid()) << "no project " << name.toStdString();
    QTest::mouseClick(projects->viewport(), Qt::LeftButton, modifiers, projects->visualRect(row).center());
}

// The project list's tag filter, opened with its button: the list of its tags, or nothing when it
// does not open.
inline QListView* openProjectTagFilter(MainWindowController& window)
{
    QTest::mouseClick(window.findChild<QToolButton*>(QStringLiteral("projectTagsButton")), Qt::LeftButton);
    QWidget* tagFilter = nullptr;
    if (!testsupport::waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (top->objectName() == QLatin1String("projectTagFilterPopover") && top->isVisible())
                    tagFilter = top;
            return tagFilter != nullptr;
        }))
        return nullptr;
    return tagFilter->findChild<QListView*>(QStringLiteral("projectTagList"));
}

// A click on the view `view` (a MainWindowController::ViewType) in the choices beside the project list.
inline void clickView(MainWindowController& window, int view)
{
    ChoicesTableView* choices = window.choicesTableViewController().tableView();
    QTest::mouseClick(choices->viewport(), Qt::LeftButton, {}, choices->visualRect(choices->model()->index(view, 0)).center());
}

// A click on the tab `title` above the project's view: Quadrants, Gantt, Calendar or Analytics.
inline void clickProjectViewTab(MainWindowController& window, const QString& title)
{
    auto* tabs = window.findChild<QTabBar*>(QStringLiteral("totalViewSegmentedControl"));
    ASSERT_NE(tabs, nullptr);
    for (int index = 0; index < tabs->count(); ++index)
        if (tabs->tabText(index) == title) {
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
            return;
        }
    FAIL() << "no tab " << title.toStdString();
}

// The whole program in the test's process with its main window: the journeys through the window
// start it here, signed in with a session kept in a keychain of their own.
class WindowProgram : public ProgramInProcess
{
protected:
    void TearDown() override
    {
        ProgramInProcess::TearDown();
        EXPECT_EQ(windowsLeftBehind(), QStringList()) << "the program's end left them with no owner";
    }

    // The top-level widgets still there once the program has gone and what it handed over to be
    // deleted later has been, but for the windows that live as long as the process. A deletion can
    // hand over more (a web view that goes hands over the widget its page drew into, as a finished
    // printout's view does), and one pass delivers only the deletions asked for before it began:
    // the passes go on while they take windows away.
    static QStringList windowsLeftBehind()
    {
        static const QStringList processLong{QStringLiteral("attentionNeededWindow"), QStringLiteral("recentItemsWindow")};
        QStringList left;
        for (qsizetype before = -1; before != left.size();) {
            before = left.size();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            left.clear();
            for (const QWidget* widget : QApplication::topLevelWidgets())
                if (!processLong.contains(widget->objectName()))
                    left << QStringLiteral("%1 %2").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
        }
        left.sort();
        return left;
    }

    // The program talks to `server`, where `email` has a session that the keychain keeps, as after
    // an earlier sign-in.
    void keepSessionOn(fakeserver::FakeSyncServer& server, const QString& email) { keepSession(server, keychain, email); }

    // The program's store as an earlier run of `email` saved it, with what `fill` puts in it.
    void saveStore(const QString& email, const std::function<void(MyDocument&)>& fill = {})
    {
        saveStoreAt(storePath(), email, fill);
    }

    // A start of the whole program up to its shown window; `prepare` adjusts the wiring before
    // the start (stand-ins for the desktop's calendars or file panels).
    MainWindowController& startProgram(const std::function<void(MainWindowWiring&)>& prepare = {})
    {
        stop();
        store = std::make_unique<DocumentStoreOpener>();
        delegate = std::make_unique<AppDelegate>(environment(), defaults, *store, alerts);
        delegate->setQuitApplication([this] { ++quits; });
        wiring = new MainWindowWiring(*delegate, alerts, keychain);
        if (prepare)
            prepare(*wiring);
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        EXPECT_NE(wiring->window(), nullptr);
        return *wiring->window();
    }

    // The started program's window at `size` and made the active one, so that key presses reach its
    // focused widget; a window that does not become active ends the test.
    static void makeActive(MainWindowController& window, QSize size)
    {
        window.resize(size);
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // No sync server answers: the sign-in offered to a new store fails quietly.
    static void withoutSyncServer()
    {
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), QStringLiteral("http://127.0.0.1:9"));
    }

    // A start of the whole program once what the start queued (the first project, the first
    // responder) has run.
    MainWindowController& startOnFirstProject()
    {
        MainWindowController& window = startProgram();
        EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
        return window;
    }

    // Whether the window comes up with the item panel open or as the saved settings leave it.
    enum class ItemPanel { Shown, AsSaved };

    // A start of the whole program with its window at `size` and active, so that key presses reach
    // its focused widget; `prepare` as for startProgram.
    MainWindowController& startActiveWindow(QSize size = {1400, 900}, ItemPanel panel = ItemPanel::Shown,
                                            const std::function<void(MainWindowWiring&)>& prepare = {})
    {
        MainWindowController& window = startProgram(prepare);
        window.resize(size);
        if (panel == ItemPanel::Shown && !window.isShowingDetail())
            window.toggleShowDetail();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        return window;
    }

    // Instant sync has signed in with the kept session.
    static void waitForSyncOn()
    {
        EXPECT_TRUE(testsupport::waitUntil([] { return QXRestManager::sharedInstance().isOn(); }));
    }

    MemoryKeychain keychain;
    MainWindowWiring* wiring = nullptr; // a child of the delegate
};

} // namespace shelltest
