// What a start of the whole program leaves until it is needed: the desktop's calendar service is
// reached at the first use of calendar sync, and the sign-in page of a new store is loaded once
// the window has been drawn. What the first picture of the window already shows: the project the
// start selects, in the inspector too.
#include "tests/shell/WindowProgram.h"

#include "model/TODOList.h"
#include "platform/MemoryCalendarStore.h"
#include "platform/UserDefaults.h"
#include "shell/MainWindowWiring.h"
#include "shell/ShellDefaults.h"
#include "shell/SignInCommands.h"
#include "tests/fakeserver/FakeSyncServer.h"
#include "tests/support/TestSupport.h"
#include "ui/lists/ProjectViewController.h"
#include "ui/main/MainWindowController.h"
#include "ui/signin/SyncViewController.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

using namespace std::chrono_literals;

// Notes, at the window's first paint, whether a condition held (the sign-in sheet had its web
// view, the inspector showed a project).
class FirstPaintWatch : public QObject
{
public:
    FirstPaintWatch(QWidget& window, std::function<bool()> condition) : m_condition(std::move(condition))
    {
        window.installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted) {
            painted = true;
            heldAtFirstPaint = m_condition();
        }
        return false;
    }

    bool painted = false;
    bool heldAtFirstPaint = false;

private:
    std::function<bool()> m_condition;
};

class StartOrderJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), server.baseUrl().toString());
    }

    // A start on a store that exists (no sign-in page), whose calendar store opener is counted.
    MainWindowController& startWithCalendars(std::function<std::unique_ptr<CalendarStore>(QString*)> open)
    {
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        {
            MyDocument existing(storePath());
            EXPECT_TRUE(existing.isOpen() && existing.saveContext());
        }
        MainWindowController& window = startProgram([this, open](MainWindowWiring& w) {
            w.setCalendarStoreOpener([this, open](QString* reason) {
                ++opens;
                return open(reason);
            });
        });
        QApplication::setActiveWindow(&window);
        return window;
    }

    // Opens the Edit menu with a click on its title and clicks Calendar Sync….
    void clickCalendarSync(MainWindowController& window)
    {
        auto* menu = window.findChild<QMenu*>(QStringLiteral("editMenu"));
        auto* command = window.findChild<QAction*>(QStringLiteral("calendarSyncAction"));
        ASSERT_TRUE(menu && command);
        QMenuBar* bar = window.menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
        ASSERT_TRUE(testsupport::waitUntil([&] { return menu->isVisible(); }, 2s));
        ASSERT_TRUE(command->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(command).center());
    }

    fakeserver::FakeSyncServer server;
    int opens = 0;
};

TEST_F(StartOrderJourneyTest, TheDesktopsCalendarsAreReachedAtTheFirstUseOfCalendarSync)
{
    MainWindowController& window = startWithCalendars([](QString*) { return std::make_unique<MemoryCalendarStore>(); });
    window.showView(MainWindowController::InboxView);
    // Past the window's first paint and the second after the start when calendar sync begins to
    // listen: with no calendar coupled it has nothing to ask the desktop.
    QTest::qWait(1500);
    EXPECT_EQ(opens, 0);

    clickCalendarSync(window);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.calendarSettingsWindow()->isVisible(); }, 5s));
    EXPECT_EQ(opens, 1);
    window.calendarSettingsWindow()->hide();
    clickCalendarSync(window);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.calendarSettingsWindow()->isVisible(); }, 5s));
    EXPECT_EQ(opens, 1) << "the store once reached stays";
}

TEST_F(StartOrderJourneyTest, WithoutTheDesktopsCalendarsTheFirstUseSaysWhy)
{
    MainWindowController& window = startWithCalendars([](QString* reason) {
        *reason = QStringLiteral("No calendar service in this session");
        return nullptr;
    });
    window.showView(MainWindowController::InboxView);
    clickCalendarSync(window);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !alerts.shown.isEmpty(); }, 5s));
    EXPECT_EQ(alerts.shown.first().message, QStringLiteral("Calendar sync is unavailable"));
    EXPECT_EQ(alerts.shown.first().informativeText, QStringLiteral("No calendar service in this session"));
    EXPECT_FALSE(window.calendarSettingsWindow()->isVisible());
    EXPECT_EQ(opens, 1);
}

TEST_F(StartOrderJourneyTest, TheSignInPageOfANewStoreLoadsOnceTheWindowIsDrawn)
{
    MainWindowController& window = startProgram();
    SyncViewController& sheet = wiring->signInCommands()->sheet();
    EXPECT_EQ(sheet.webView(), nullptr) << "no web engine before the window's first paint";
    FirstPaintWatch watch(window, [&] { return sheet.webView() != nullptr; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet.webView() != nullptr; }, 10s));
    ASSERT_TRUE(watch.painted);
    EXPECT_FALSE(watch.heldAtFirstPaint);
}

// The inspector's wait for quick changes of the selection is not a wait at the start: the last
// project is in its fields in the window's first picture.
TEST_F(StartOrderJourneyTest, TheFirstPictureShowsTheLastProjectInTheInspector)
{
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    {
        MyDocument existing(storePath());
        ASSERT_TRUE(existing.isOpen());
        TODOList* project = existing.newProject();
        project->setState(0);
        project->setName(QStringLiteral("Launch"));
        ASSERT_TRUE(existing.saveContext());
        defaults.setValue(MainWindowController::kLastSelectedProjectObjectURI, project->objectID().toString());
    }
    MainWindowController& window = startProgram();
    auto* inspector = dynamic_cast<ProjectViewController*>(&window.projectInspector());
    ASSERT_NE(inspector, nullptr);
    auto* name = inspector->widget()->findChild<QLineEdit*>(QStringLiteral("projectNameField"));
    ASSERT_NE(name, nullptr);
    FirstPaintWatch watch(window, [&] { return name->text() == QStringLiteral("Launch"); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return watch.painted; }, 10s));
    EXPECT_TRUE(watch.heldAtFirstPaint) << "the inspector showed '" << name->text().toStdString() << "' at the first paint";
    ASSERT_NE(window.getSelectedProject(), nullptr);
    EXPECT_EQ(window.getSelectedProject()->name(), QStringLiteral("Launch"));
}

// The start holds its settings in memory until the window is drawn; from then on each change
// reaches the disk again without waiting for the quit.
TEST_F(StartOrderJourneyTest, TheStartsSettingsAreOnDiskOnceTheWindowIsDrawnAndLaterChangesFollow)
{
    MainWindowController& window = startProgram();
    SyncViewController& sheet = wiring->signInCommands()->sheet();
    FirstPaintWatch watch(window, [] { return false; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return watch.painted && sheet.webView() != nullptr; }, 10s));
    // The file's lines as another program reads them (a settings object of this process would
    // share the program's memory).
    const auto onDisk = [this](const QString& line) {
        QFile file(environment().defaultsFile);
        return file.open(QIODevice::ReadOnly | QIODevice::Text) && file.readAll().split('\n').contains(line.toUtf8());
    };
    EXPECT_TRUE(onDisk(ShellDefaults::kNumberOfRuns + QStringLiteral("=1")));
    EXPECT_TRUE(onDisk(ShellDefaults::kRunInProgress + QStringLiteral("=true")));

    defaults.setValue(QStringLiteral("FONT_TIER"), 6);
    EXPECT_TRUE(testsupport::waitUntil([&] { return onDisk(QStringLiteral("FONT_TIER=6")); }, 10s));
}

} // namespace
