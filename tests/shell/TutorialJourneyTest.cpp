// The welcome tutorial, walked through the real window: opened from the Help menu, its steps gone
// through with Next, Back and Skip, a step's action done in the window, closed with a question, and
// taken up again where it was left.

#include "tests/shell/OpenedLinks.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"
#include "tests/support/LongWaitsHeldScheduler.h"

#include "model/TODOItem.h"
#include "platform/widgets/AlertPresenter.h"
#include "platform/widgets/ArrayController.h"
#include "shell/OnboardingViewController.h"
#include "shell/OnboardingWindowController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/MainWindowController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

using namespace std::chrono_literals;

namespace {

class TutorialJourneyTest : public shelltest::WindowProgram
{
protected:
    void SetUp() override
    {
        withoutSyncServer();
        // The tour waits for the Help menu.
        OnboardingWindowController::setShowOnStart(defaults, false);
    }

    MainWindowController& startWindow()
    {
        MainWindowController& window = startActiveWindow();
        EXPECT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
        return window;
    }

    // Help, Start Welcome Tutorial; the tour's window once it shows.
    static OnboardingWindowController* openFromHelpMenu(MainWindowController& window)
    {
        shelltest::chooseFromMenuBar(window, QStringLiteral("helpMenu"), QStringLiteral("showOnboardingAction"));
        return shelltest::shownTopLevel<OnboardingWindowController>();
    }

    template <typename Widget>
    static Widget& part(QWidget& tour, const char* name)
    {
        auto* found = tour.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    static QString title(QWidget& tour) { return part<QLabel>(tour, "titleTextField").text(); }
    static void click(QWidget& tour, const char* button)
    {
        QAbstractButton& pressed = part<QAbstractButton>(tour, button);
        ASSERT_TRUE(pressed.isVisible() && pressed.isEnabled()) << button;
        QTest::mouseClick(&pressed, Qt::LeftButton);
    }
    int keptStep() const { return int(defaults.integerValue(OnboardingViewController::kCurrentStepKey)); }
};

TEST_F(TutorialJourneyTest, NextBackAndSkipWalkTheStepsAnActionInTheWindowUnlocksNextAndAClosedTourGoesOnWhereItWasLeft)
{
    MainWindowController& window = startWindow();
    QPointer<OnboardingWindowController> tour = openFromHelpMenu(window);
    ASSERT_TRUE(tour);
    // A click into the tour gives it the keyboard, as a window manager does.
    tour->activateWindow();
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::activeWindow() == tour.data(); }));

    // The first step has no way back and frames nothing; Next moves on, Back returns.
    EXPECT_EQ(title(*tour), QStringLiteral("Welcome to Quexel!"));
    EXPECT_FALSE(part<QPushButton>(*tour, "backButton").isVisible());
    EXPECT_EQ(tour->stepView(), nullptr);
    click(*tour, "button");
    EXPECT_EQ(title(*tour), QStringLiteral("Your projects"));
    EXPECT_NE(tour->stepView(), nullptr) << "the step frames the project list";
    EXPECT_EQ(keptStep(), 1);
    click(*tour, "backButton");
    EXPECT_EQ(title(*tour), QStringLiteral("Welcome to Quexel!"));
    EXPECT_EQ(keptStep(), 0);
    click(*tour, "button");
    click(*tour, "button");

    // The tour has no title bar: dragged by its background, it moves with the mouse.
    QWidget& background = part<QWidget>(*tour, "onboardingViewToMoveWindow");
    const QPoint before = tour->pos();
    QTest::mousePress(&background, Qt::LeftButton, {}, QPoint(8, 8));
    QTest::mouseMove(&background, QPoint(48, 28));
    QTest::mouseRelease(&background, Qt::LeftButton, {}, QPoint(48, 28));
    EXPECT_TRUE(testsupport::waitUntil([&] { return tour->pos() == before + QPoint(40, 20); }))
        << tour->pos().x() << "," << tour->pos().y();

    // A step that asks for an action keeps Next off; Skip asks first, and "No, go back" stays.
    ASSERT_EQ(title(*tour), QStringLiteral("Create a project"));
    EXPECT_FALSE(part<QPushButton>(*tour, "button").isEnabled());
    alerts.answers = {AlertPresenter::kSecondButton};
    click(*tour, "skip");
    ASSERT_EQ(alerts.messages().size(), 1);
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Do you want to skip this step?"));
    EXPECT_EQ(alerts.shown.last().buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No, go back")}));
    EXPECT_EQ(title(*tour), QStringLiteral("Create a project"));
    alerts.answers = {AlertPresenter::kFirstButton};
    click(*tour, "skip");
    ASSERT_EQ(title(*tour), QStringLiteral("Add an item"));
    EXPECT_FALSE(part<QPushButton>(*tour, "button").isEnabled());

    // The step's action done from the tour, which has the keyboard: Ctrl+N opens a row in the main
    // window and takes the keyboard there, so the title typed next is the new item's; Return turns
    // Next on.
    ASSERT_EQ(QApplication::activeWindow(), tour.data());
    QTest::keyClick(tour->focusWidget() ? tour->focusWidget() : tour.data(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        QWidget* focus = QApplication::focusWidget();
        return qobject_cast<QLineEdit*>(focus) && focus->window() == &window && window.isActiveWindow();
    }));
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QuadrantView*>(editor->parentWidget() ? editor->parentWidget()->parentWidget() : nullptr))
        << "the row's title is typed in a quadrant";
    QTest::keyClicks(editor, QStringLiteral("Fly"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return part<QPushButton>(*tour, "button").isEnabled(); }));
    click(*tour, "button");
    ASSERT_EQ(title(*tour), QStringLiteral("Write notes"));
    EXPECT_EQ(keptStep(), 4);

    // The close button asks; "Continue with tutorial now" keeps the tour, "Finish" ends it and keeps
    // the place.
    alerts.answers = {AlertPresenter::kSecondButton};
    click(*tour, "closeButton");
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Finish tutorial now?"));
    ASSERT_TRUE(tour && tour->isVisible());
    alerts.answers = {AlertPresenter::kFirstButton};
    click(*tour, "closeButton");
    ASSERT_TRUE(testsupport::waitUntil([&] { return tour.isNull(); }));
    EXPECT_EQ(keptStep(), 4);

    // Opened again, it asks whether to start over; Continue shows the step it was left at.
    alerts.answers = {AlertPresenter::kSecondButton};
    tour = openFromHelpMenu(window);
    ASSERT_TRUE(tour);
    EXPECT_EQ(alerts.shown.last().message, QStringLiteral("Welcome Tutorial"));
    EXPECT_EQ(title(*tour), QStringLiteral("Write notes"));
    EXPECT_TRUE(part<QPushButton>(*tour, "backButton").isVisible());

    // Skipped to the last step: its link to the help centre opens in the desktop's browser.
    for (int skips = 0; skips < 5 && title(*tour) != QLatin1String("You are all set!"); ++skips) {
        alerts.answers = {AlertPresenter::kFirstButton};
        click(*tour, "skip");
    }
    ASSERT_EQ(title(*tour), QStringLiteral("You are all set!"));
    shelltest::OpenedLinks browser;
    auto& body = part<QTextBrowser>(*tour, "bodyWebView");
    const QTextCursor link = body.document()->find(QStringLiteral("help centre"));
    ASSERT_FALSE(link.isNull());
    QTextCursor insideLink(body.document());
    insideLink.setPosition(link.selectionStart() + 2);
    QTest::mouseClick(body.viewport(), Qt::LeftButton, {}, body.cursorRect(insideLink).center());
    EXPECT_EQ(browser.links, QStringList{QStringLiteral("https://quexel.app/help/?qx-mac-menu")});
    EXPECT_EQ(title(*tour), QStringLiteral("You are all set!"));
    tour->forceClose();
    ASSERT_TRUE(testsupport::waitUntil([&] { return tour.isNull(); }));
}

// Waits of a second, as the tour's after a step's action, are held until the test lets the second
// pass; the others run on Qt's timers.
class SecondWaitsHeldScheduler : public LongWaitsHeldScheduler
{
public:
    SecondWaitsHeldScheduler() : LongWaitsHeldScheduler(1s) {}
    void callAfter(std::chrono::milliseconds delay, QObject* context, std::function<void()> work) override
    {
        if (delay == 1s)
            LongWaitsHeldScheduler::callAfter(delay, context, std::move(work));
        else
            Scheduler::system().callAfter(delay, context, std::move(work));
    }
};

// A laptop's screen, the primary one, and a larger screen to its right.
const QList<QRect> kLaptopAndMonitor{QRect(0, 0, 1366, 768), QRect(1366, 0, 1920, 1080)};

// Run on the laptop and monitor's desktop (below), the main window maximised. Its quadrants leave no
// room for the tour beside them, so after an item is added the tour stays where it was. The item
// panel does: the tour stands on its left, as near its middle as the screen allows, goes back there
// a second after notes are written when it was put elsewhere meanwhile, and follows the main window
// to the other screen.
TEST_F(TutorialJourneyTest, DISABLED_ASecondAfterAStepsActionTheTourStandsBesideTheViewItExplains)
{
    saveStore({}, [](MyDocument& store) {
        store.newItemForProject(shelltest::syncedProject(store, 7, QStringLiteral("Trip"), QString()), 0)->setName(QStringLiteral("Fly"));
    });
    SecondWaitsHeldScheduler secondWaits;
    MainWindowController& window = startActiveWindow({1200, 700}, ItemPanel::Shown,
                                                     [&](MainWindowWiring& wiring) { wiring.setScheduler(secondWaits); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.getSelectedProject() != nullptr; }));
    secondWaits.passLongWait(1s); // what the window's start waits for
    window.showMaximized();
    ASSERT_EQ(window.screen(), QGuiApplication::primaryScreen());
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.frameGeometry() == window.screen()->availableGeometry(); }));

    defaults.setValue(OnboardingViewController::kCurrentStepKey, 3);
    alerts.answers = {AlertPresenter::kSecondButton};
    QPointer<OnboardingWindowController> tour = openFromHelpMenu(window);
    ASSERT_TRUE(tour);
    ASSERT_EQ(title(*tour), QStringLiteral("Add an item"));
    ASSERT_EQ(tour->stepView(), window.findChild<QWidget*>(QStringLiteral("mainContainerView")));

    const auto onScreen = [](const QWidget& widget) { return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size()); };
    const auto atRest = [&] { return tour->pos() == tour->movingTo(); };
    QWidget& itemPanel = *window.findChild<QWidget*>(QStringLiteral("detailView"));
    const auto standsLeftOfTheItemPanel = [&] {
        const QRect view = onScreen(itemPanel);
        const QRect own = tour->frameGeometry();
        return atRest() && own.right() + 1 == view.left() && std::abs(own.center().y() - view.center().y()) <= 6
            && window.screen()->availableGeometry().contains(own);
    };
    // Dragged by its background onto the item panel.
    const auto putOntoTheItemPanel = [&] {
        ASSERT_TRUE(testsupport::waitUntil(atRest));
        QWidget& background = part<QWidget>(*tour, "onboardingViewToMoveWindow");
        const QPoint by = onScreen(itemPanel).center() - tour->frameGeometry().center();
        QTest::mousePress(&background, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::mouseMove(&background, QPoint(8, 8) + by);
        QTest::mouseRelease(&background, Qt::LeftButton, {}, QPoint(8, 8) + by);
        ASSERT_TRUE(tour->frameGeometry().intersects(onScreen(itemPanel)));
    };

    // An item typed into a quadrant, the step's action.
    ASSERT_TRUE(testsupport::waitUntil(atRest));
    const QPoint resting = tour->pos();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(testsupport::waitUntil([&] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
    // Keys go to the row's editor while it is there: laid out anew, the list takes them back.
    const QPointer<QWidget> editor = QApplication::focusWidget();
    for (const char key : {'P', 'a', 'c', 'k'})
        QTest::keyClick(editor.data(), key);
    QTest::keyClick(editor.data(), Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return part<QPushButton>(*tour, "button").isEnabled(); }));
    ASSERT_GE(secondWaits.heldCount(1s), 1);
    secondWaits.passLongWait(1s);
    EXPECT_EQ(tour->movingTo(), resting) << "no room beside the quadrants";
    EXPECT_EQ(tour->pos(), resting);

    // The next step explains the item panel: the tour glides to its left.
    click(*tour, "button");
    ASSERT_EQ(title(*tour), QStringLiteral("Write notes"));
    ASSERT_EQ(tour->stepView(), &itemPanel);
    EXPECT_TRUE(testsupport::waitUntil(standsLeftOfTheItemPanel));

    // Put onto the panel, it goes back a second after notes are written.
    putOntoTheItemPanel();
    const QPoint put = tour->pos();
    auto* quadrant = window.findChild<QuadrantView*>(QStringLiteral("quadrantTable0"));
    ASSERT_NE(quadrant, nullptr);
    const ArrayController::Objects& rows = quadrant->itemsArrayController().arrangedObjects();
    const auto named = std::find_if(rows.begin(), rows.end(), [](ManagedObject* row) {
        auto* item = dynamic_cast<TODOItem*>(row);
        return item && item->name() == QLatin1String("Fly");
    });
    ASSERT_NE(named, rows.end());
    const QModelIndex fly = quadrant->model()->index(int(named - rows.begin()), QuadrantView::kNameAndDescriptionColumn);
    QTest::mouseClick(quadrant->viewport(), Qt::LeftButton, {}, quadrant->visualRect(fly).center());
    QAbstractButton* closedNotes = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        closedNotes = itemPanel.findChild<QAbstractButton*>(QStringLiteral("notesStackedView"));
        return closedNotes && closedNotes->isVisible();
    }));
    QTest::mouseClick(closedNotes, Qt::LeftButton);
    auto* notes = itemPanel.findChild<QWidget*>(QStringLiteral("notesTextView"));
    ASSERT_TRUE(notes && notes->isVisible());
    QTest::mouseClick(notes, Qt::LeftButton);
    QTest::keyClicks(notes, QStringLiteral("Tea"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return part<QPushButton>(*tour, "button").isEnabled(); }));
    ASSERT_GE(secondWaits.heldCount(1s), 1);
    EXPECT_EQ(tour->pos(), put) << "the tour waits a second";
    secondWaits.passLongWait(1s);
    EXPECT_TRUE(testsupport::waitUntil(standsLeftOfTheItemPanel)) << tour->x() << "," << tour->y();

    // The main window maximised on the other screen: the tour follows it there.
    window.showNormal();
    window.move(kLaptopAndMonitor.at(1).topLeft() + QPoint(40, 40));
    window.showMaximized();
    ASSERT_NE(window.screen(), QGuiApplication::primaryScreen());
    EXPECT_TRUE(testsupport::waitUntil(standsLeftOfTheItemPanel)) << tour->x() << "," << tour->y();

    tour->forceClose();
    ASSERT_TRUE(testsupport::waitUntil([&] { return tour.isNull(); }));
}

TEST_F(TutorialJourneyTest, ASecondAfterAStepsActionTheTourStandsBesideTheViewItExplains)
{
    const testsupport::ChildTestRun run = testsupport::runTestOnScreens(
        kLaptopAndMonitor, QStringLiteral("TutorialJourneyTest.DISABLED_ASecondAfterAStepsActionTheTourStandsBesideTheViewItExplains"));
    EXPECT_TRUE(run.passed) << run.output.toStdString();
}

} // namespace
