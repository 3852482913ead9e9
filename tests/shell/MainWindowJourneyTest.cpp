// A first start as a user meets it, in the test's process with the whole program's wiring: an
// empty store, the main window with its panels and "My Project" selected; the user resizes the
// window and moves the split, quits and starts again: the layout is as it was left, and no second
// project is made. A picture of the window is kept in the build folder's test-artifacts.
#include "tests/shell/ProgramInProcess.h"
#include "tests/ui_signin/MemoryKeychain.h"

#include "model/TODOList.h"
#include "platform/ObjectContext.h"
#include "shell/MainWindowWiring.h"
#include "ui/main/MainSplitView.h"
#include "ui/main/MainWindowController.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QSplitterHandle>

namespace {

class MainWindowJourneyTest : public shelltest::ProgramInProcess
{
protected:
    void SetUp() override
    {
        // No sync server answers: the sign-in offered to a new store fails quietly.
        UserDefaults::standardUserDefaults().setValue(QStringLiteral("sync_server_url"), QStringLiteral("http://127.0.0.1:9"));
    }
    void TearDown() override
    {
        ProgramInProcess::TearDown();
        UserDefaults::standardUserDefaults().removeValue(QStringLiteral("sync_server_url"));
    }

    // A start of the whole program: the shell, its store and the main window.
    MainWindowController& startProgram()
    {
        stop();
        store = std::make_unique<DocumentStoreOpener>();
        delegate = std::make_unique<AppDelegate>(environment(), defaults, *store, alerts);
        delegate->setQuitApplication([this] { ++quits; });
        wiring = new MainWindowWiring(*delegate, alerts, keychain);
        delegate->applicationWillFinishLaunching();
        delegate->applicationDidFinishLaunching();
        EXPECT_NE(wiring->window(), nullptr);
        MainWindowController& window = *wiring->window();
        // What the start queued (the first project, the first responder) runs.
        EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
        return window;
    }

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

    MemoryKeychain keychain;
    MainWindowWiring* wiring = nullptr; // a child of the delegate
};

TEST_F(MainWindowJourneyTest, AFirstStartShowsMyProjectAndTheLayoutTheUserLeftComesBackAfterARestart)
{
    MainWindowController& window = startProgram();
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

    MainWindowController& again = startProgram();
    EXPECT_EQ(again.size(), size);
    EXPECT_EQ(again.splitView()->paneWidths(), left);
    EXPECT_TRUE(again.isPaneCollapsed(MainWindowController::FeedPane));
    ASSERT_EQ(projects().size(), 1);
    EXPECT_EQ(again.getSelectedProject(), projects().first());

    testsupport::spinEventLoop(std::chrono::milliseconds(300)); // the inspector follows the selection
    const QString artifacts = QStringLiteral(QUEXEL_TEST_ARTIFACTS);
    QDir().mkpath(artifacts);
    EXPECT_TRUE(again.grab().save(artifacts + QStringLiteral("/main-window-journey.png")));
}

} // namespace
