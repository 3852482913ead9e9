// The welcome tutorial, walked through the real window: opened from the Help menu, its steps gone
// through with Next, Back and Skip, a step's action done in the window, closed with a question, and
// taken up again where it was left.

#include "tests/shell/OpenedLinks.h"
#include "tests/shell/WindowMenus.h"
#include "tests/shell/WindowProgram.h"

#include "model/TODOItem.h"
#include "platform/widgets/AlertPresenter.h"
#include "shell/OnboardingViewController.h"
#include "shell/OnboardingWindowController.h"
#include "ui/lists/QuadrantView.h"
#include "ui/main/MainWindowController.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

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

} // namespace
