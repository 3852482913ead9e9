// The welcome tutorial: its steps, the panel's buttons, the blue frame over the main window, and
// the floating window that stands beside the framed view.
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/ManualScheduler.h"
#include "tests/support/ScriptedAlertPresenter.h"
#include "tests/support/TestSupport.h"

#include "model/OnboardingAnnouncement.h"
#include "platform/Analytics.h"
#include "platform/UserDefaults.h"
#include "shell/OnboardingViewController.h"
#include "shell/OnboardingWindowController.h"
#include "shell/OverlayView.h"
#include "ui/main/OnboardingContainer.h"

#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono_literals;

// Stands outside the unnamed namespace because Qt's Q_INIT_RESOURCE may not be used inside a
// namespace. The explicit call registers resources that a linker may otherwise drop when they sit
// in a static library.
static void loadShellResources()
{
    Q_INIT_RESOURCE(shell);
}

namespace {

// A main window with a project panel, a centre and a detail panel, the views the steps frame.
class StandInMainWindow : public QMainWindow, public OnboardingContainer
{
public:
    // The object names given here are the ones the steps use in "nextViewID" and the tests pass to
    // findChild, so renaming a pane breaks the framing checks.
    StandInMainWindow()
    {
        setObjectName(QStringLiteral("mainWindow"));
        auto* content = new QWidget;
        auto* layout = new QHBoxLayout(content);
        for (const char* name : {"projectsView", "mainContainerView", "detailView"}) {
            auto* pane = new QLabel(QString::fromLatin1(name));
            pane->setObjectName(QString::fromLatin1(name));
            pane->setAlignment(Qt::AlignCenter);
            pane->setFrameShape(QFrame::Box);
            // The centre pane gets three of the five shares of the width and the side panes one
            // each, so the three have different places and sizes and a frame around the wrong one
            // is noticed.
            layout->addWidget(pane, QLatin1String(name) == QLatin1String("mainContainerView") ? 3 : 1);
        }
        setCentralWidget(content);
        setGeometry(0, 0, 800, 560);
    }
    QWidget* onboardingWindow() override { return this; }
};

// Steps of a tour: a plain first step, a skippable action, a required action, a last step.
QJsonArray tourSteps()
{
    // Keys left out matter as much as those given: the first step names no view, and the last has
    // no "hasNext", which turns its button into "End". "noSuchView" matches no widget of the
    // window, so that step frames nothing although it names a view. The ids "100" and "400" are
    // the ones the tests announce to complete the two actions.
    return QJsonArray{
        QJsonObject{{"uniqueID", "1"}, {"title", "Welcome"}, {"body", "<p>Hello</p>"}, {"hasNext", true}},
        QJsonObject{{"uniqueID", "100"}, {"title", "Create a project"}, {"body", "<p>Press +</p>"}, {"hasAction", true},
                    {"actionDescription", "Projects hold your items."}, {"hasNext", true}, {"nextViewID", "projectsView"}},
        QJsonObject{{"uniqueID", "400"}, {"title", "Add an item"}, {"body", "<p>Type it</p>"}, {"hasAction", true},
                    {"isRequired", true}, {"hasNext", true}, {"nextViewID", "mainContainerView"}},
        QJsonObject{{"uniqueID", "700"}, {"title", "Done"}, {"body", "<p>Bye</p>"}, {"nextViewID", "noSuchView"}},
    };
}

// Runs the tutorial panel without its floating window. SetUp writes the steps to a temporary file
// and directs the analytics to a log beside it; makeTour then builds the panel on that file, and
// skippedSteps reads the log back to see which steps were left. Alerts are answered from a script
// and time moves by a manual scheduler, so nothing waits for a person or a clock.
class OnboardingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QFile file(folder.file(QStringLiteral("steps.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(tourSteps()).toJson());
        // Closed at once so that the steps are on disk before a panel loads them.
        file.close();
        Analytics::setLogFile(folder.file(QStringLiteral("analytics.log")));
        // The analytics key goes into the program-wide defaults, not into the fixture's own
        // defaults, which hold the tour's place.
        UserDefaults::standardUserDefaults().registerDefaults(
            {{QString::fromLatin1(Analytics::kAnalyticsKeyDefault), QStringLiteral("local-key")}});
        // Ends a session that may still be running in this process, so the new one starts with the
        // log file and the key set just above.
        Analytics::stopSession();
        Analytics::startSession();
        window.show();
    }
    // The tour goes first, while the session and the window it points to are still there.
    void TearDown() override
    {
        tour.reset();
        Analytics::stopSession();
    }

    // The reference is good until the next makeTour or TearDown, as a new tour replaces the old
    // one. The place is kept in the defaults and not in the panel, so a second tour could go on
    // from the first one's step.
    OnboardingViewController& makeTour()
    {
        tour = std::make_unique<OnboardingViewController>(defaults, alerts, scheduler, folder.file(QStringLiteral("steps.json")));
        tour->setContainer(&window);
        return *tour;
    }
    // The two calls of the same name differ: the first gives the frame widget laid over the main
    // window, the second the view it frames. Null means either that there is no frame widget or
    // that it frames nothing.
    QWidget* framed() const { return tour->overlayView() ? tour->overlayView()->overlayView() : nullptr; }
    QString title() const { return tour->titleTextField()->text(); }
    // Despite its name, this lists the steps that were left with Next or End, in order; a
    // confirmed skip writes no such event. The log is read afresh on each call and holds the
    // events up to then. A log that cannot be opened gives an empty list.
    QStringList skippedSteps() const
    {
        QStringList steps;
        QFile log(folder.file(QStringLiteral("analytics.log")));
        if (log.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : log.readAll().split('\n')) {
                // A blank line, such as the piece after the last line break, parses to an empty
                // object, whose event matches nothing, so it needs no check of its own.
                const QJsonObject record = QJsonDocument::fromJson(line).object();
                if (record.value(QStringLiteral("event")).toString() == QLatin1String("Onboarding Completed Skip"))
                    steps.append(record.value(QStringLiteral("attributes")).toObject().value(QStringLiteral("Step")).toString());
            }
        }
        return steps;
    }

    // The order of these members counts. The defaults and the file paths need the folder, the
    // alerts take the defaults' address, and the tour, declared last, is destroyed before
    // everything it was given.
    testsupport::TempFolder folder;
    UserDefaults defaults{folder.file(QStringLiteral("defaults.ini"))};
    ScriptedAlertPresenter alerts{&defaults};
    // Time stands still here until a test calls advance, so a delayed action can be checked both
    // before and after it is due.
    ManualScheduler scheduler;
    StandInMainWindow window;
    std::unique_ptr<OnboardingViewController> tour;
};

TEST_F(OnboardingTest, EachStepShowsItsButtonsAndFramesTheViewItTalksAbout)
{
    OnboardingViewController& panel = makeTour();
    QList<QWidget*> shownWith;
    // Connected before the start, because the first step already emits the signal; it carries null
    // when the step frames no view.
    QObject::connect(&panel, &OnboardingViewController::stepShown, [&](QWidget* view) { shownWith.append(view); });
    panel.startTutorial();
    EXPECT_FALSE(OnboardingWindowController::showOnStart(defaults)) << "starting from the beginning stops the offer";

    // For the two action steps Next starts disabled, and of these two only the one that is not
    // required offers Skip.
    const struct
    {
        const char* title;
        bool skipShown;
        bool nextEnabled;
        bool backShown;
        const char* buttonTitle;
        const char* framed;
    } steps[] = {
        {"Welcome", false, true, false, "Next", nullptr},
        {"Create a project", true, false, true, "Next", "projectsView"},
        {"Add an item", false, false, true, "Next", "mainContainerView"},
        {"Done", false, true, true, "End", nullptr},
    };
    for (int i = 0; i < 4; ++i) {
        const auto& step = steps[i];
        EXPECT_EQ(title(), QString::fromLatin1(step.title));
        EXPECT_EQ(panel.currentStep(), i);
        EXPECT_EQ(panel.skip()->isVisibleTo(&panel), step.skipShown) << step.title;
        EXPECT_EQ(panel.button()->isEnabled(), step.nextEnabled) << step.title;
        EXPECT_EQ(panel.backButton()->isVisibleTo(&panel), step.backShown) << step.title;
        EXPECT_EQ(panel.button()->text(), QString::fromLatin1(step.buttonTitle)) << step.title;
        QWidget* expectedView = step.framed ? window.findChild<QWidget*>(QString::fromLatin1(step.framed)) : nullptr;
        EXPECT_EQ(framed(), expectedView) << step.title;
        EXPECT_EQ(shownWith.value(i), expectedView) << step.title;
        if (expectedView) {
            // The frame is given in the main window's coordinates, while a pane's own geometry is
            // relative to its parent, hence the mapping.
            const QRect frame = panel.overlayView()->framedRect();
            EXPECT_EQ(frame, QRect(expectedView->mapTo(&window, QPoint(0, 0)), expectedView->size())) << step.title;
        }
        // Completes the action steps with their own ids. On the first step it announces "400" too
        // early, and the third step's Next is still expected to be disabled two rounds later: an
        // announcement counts only while its step is shown.
        announceOnboardingStep(QString::fromLatin1(i == 1 ? "100" : "400"));
        // On the last step this call would end the tour, so the loop stops before it.
        if (i < 3)
            panel.nextStep();
    }
    // Three moves with Next give three events; "700" is absent because the last step was never
    // left. The extra parentheses keep the preprocessor from splitting the macro's argument at the
    // commas in the braces.
    EXPECT_EQ(skippedSteps(), (QStringList{QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("400")}));
}

TEST_F(OnboardingTest, AnActionsNextWaitsForItsOwnAnnouncementAndThePanelFollowsASecondLater)
{
    OnboardingViewController& panel = makeTour();
    int repositions = 0;
    QObject::connect(&panel, &OnboardingViewController::repositionRequested, [&] { ++repositions; });
    panel.startTutorial();
    panel.nextStep();
    ASSERT_EQ(title(), QStringLiteral("Create a project"));

    // Even an announcement that belongs to another step asks for the panel to be placed anew, but
    // only after a delay: the count is still 0 here and becomes 1 once the scheduler has moved on
    // by 1000 ms.
    announceOnboardingStep(OnboardingStepID::kItemAddedToQuadrant);
    EXPECT_FALSE(panel.button()->isEnabled()) << "another step's announcement changes nothing";
    EXPECT_EQ(repositions, 0);
    scheduler.advance(1000ms);
    EXPECT_EQ(repositions, 1);

    announceOnboardingStep(OnboardingStepID::kProjectCreated);
    EXPECT_TRUE(panel.button()->isEnabled());

    // Left with Next, the step is complete: going back to it shows Next enabled at once.
    panel.nextStep();
    panel.backStep();
    EXPECT_EQ(title(), QStringLiteral("Create a project"));
    EXPECT_TRUE(panel.button()->isEnabled());
    panel.backStep();
    EXPECT_EQ(title(), QStringLiteral("Welcome"));
    panel.backStep();
    EXPECT_EQ(panel.currentStep(), 0) << "there is nothing before the first step";
}

TEST_F(OnboardingTest, SkippingAsksFirstAndLeavesTheStepNotCompleted)
{
    OnboardingViewController& panel = makeTour();
    panel.startTutorial();
    panel.skipStep();
    EXPECT_TRUE(alerts.shown.isEmpty()) << "a step without an action ignores the skip";
    panel.nextStep();

    // One answer is scripted, for the "No, go back" button. The second skip below finds no answer
    // left and goes on as if "Yes" had been pressed.
    alerts.answers = {AlertPresenter::kSecondButton};
    panel.skipStep();
    ASSERT_EQ(alerts.messages(), QStringList{QStringLiteral("Do you want to skip this step?")});
    // The alert's explanation is the step's "actionDescription" from the file.
    EXPECT_EQ(alerts.shown.first().informativeText, QStringLiteral("Projects hold your items."));
    EXPECT_EQ(alerts.shown.first().buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No, go back")}));
    EXPECT_EQ(title(), QStringLiteral("Create a project"));

    panel.skipStep();
    EXPECT_EQ(title(), QStringLiteral("Add an item"));
    // The "1" comes from the plain Next that left the first step.
    EXPECT_EQ(skippedSteps(), QStringList{QStringLiteral("1")}) << "a skip records no event";
    panel.backStep();
    EXPECT_FALSE(panel.button()->isEnabled()) << "a skipped step is not completed";
}

TEST_F(OnboardingTest, EndingAsksUnlessForcedAndKeepsThePlaceWhileTheLastStepStartsOver)
{
    OnboardingViewController& panel = makeTour();
    int closes = 0;
    QObject::connect(&panel, &OnboardingViewController::windowCloseRequested, [&] { ++closes; });
    panel.startTutorial();
    panel.nextStep();

    alerts.answers = {AlertPresenter::kSecondButton};
    panel.closeButton()->click();
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Finish tutorial now?")});
    EXPECT_EQ(alerts.shown.first().buttons,
              (QStringList{QStringLiteral("Finish"), QStringLiteral("Continue with tutorial now")}));
    EXPECT_EQ(closes, 0);
    EXPECT_NE(framed(), nullptr) << "going on keeps the panel as it was";

    panel.closeButton()->click();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(framed(), nullptr);
    EXPECT_EQ(panel.currentStep(), 1) << "the tour can go on where it ended";
    // Ends a tour that is already closed and still emits the close signal, which the count further
    // down includes.
    EXPECT_TRUE(panel.end(true));
    EXPECT_EQ(alerts.shown.size(), 2) << "a forced end asks nothing";

    // The last step's End records its event, starts the tour over and closes the panel.
    panel.continueTutorial();
    // The action's announcement is made by hand here, as the main window's views would do when the
    // user carries it out.
    announceOnboardingStep(QStringLiteral("100"));
    panel.nextStep();
    announceOnboardingStep(QStringLiteral("400"));
    panel.nextStep();
    ASSERT_EQ(panel.button()->text(), QStringLiteral("End"));
    panel.nextStep();
    // One close from the confirmed close button, one from the forced end and one from End on the
    // last step; the refused close at the beginning added none.
    EXPECT_EQ(closes, 3);
    EXPECT_EQ(panel.currentStep(), 0);
    // This time the last step is left through its End, so its event is written as well.
    EXPECT_EQ(skippedSteps().last(), QStringLiteral("700"));
}

TEST_F(OnboardingTest, AKeptPlaceBeyondTheStepsStartsTheTourOverAndNextNeverPassesTheEnd)
{
    OnboardingViewController& panel = makeTour();
    // The four steps have the indexes 0 to 3. A kept 9, as a longer list of steps could have left
    // behind, falls back to 0 and not to the last step.
    defaults.setValue(OnboardingViewController::kCurrentStepKey, 9);
    panel.continueTutorial();
    EXPECT_EQ(panel.currentStep(), 0);
    EXPECT_EQ(title(), QStringLiteral("Welcome"));

    // The 3 is taken, while 4 and -1 are ignored instead of being clamped or wrapped. At the last
    // step the next index is 3 again, so going on cannot run past the list.
    panel.setCurrentStep(3);
    panel.setCurrentStep(4);
    panel.setCurrentStep(-1);
    EXPECT_EQ(panel.currentStep(), 3) << "only the index of a step is kept";
    EXPECT_EQ(panel.nextCurrentStep(), 3);

    // A file that does not exist gives a tour without steps; starting it and asking for the next
    // step must leave the index at 0 without reaching into an empty list.
    OnboardingViewController empty(defaults, alerts, scheduler, folder.file(QStringLiteral("missing.json")));
    empty.setContainer(&window);
    empty.startTutorial();
    empty.nextStep();
    EXPECT_EQ(empty.currentStep(), 0);
}

TEST_F(OnboardingTest, TheFrameFollowsItsViewAndLetsTheMouseThrough)
{
    OnboardingViewController& panel = makeTour();
    panel.startTutorial();
    panel.nextStep();
    QWidget* projects = window.findChild<QWidget*>(QStringLiteral("projectsView"));
    ASSERT_EQ(framed(), projects);
    // The frame widget covers the whole main window, so without this attribute it would take the
    // clicks meant for the views below it.
    EXPECT_TRUE(panel.overlayView()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(panel.overlayView()->geometry(), window.rect());

    window.resize(1000, 600);
    // Delivers what the resize has posted, so that pending layout work is done before the geometry
    // is read.
    QApplication::sendPostedEvents();
    EXPECT_EQ(panel.overlayView()->geometry(), window.rect());
    EXPECT_EQ(panel.overlayView()->framedRect(), QRect(projects->mapTo(&window, QPoint(0, 0)), projects->size()));
}

TEST_F(OnboardingTest, TheProgramsOwnStepsAnnounceableByTheViewsAndNumbered)
{
    loadShellResources();
    const QList<OnboardingStep> steps = OnboardingStep::load(QStringLiteral(":/quexel/OnboardingSteps.json"));
    ASSERT_FALSE(steps.isEmpty());
    // The ids that the program's views can announce. A step with an action but no announcement
    // would keep its Next disabled for good, and a new announcement has to be added here together
    // with its step.
    const QStringList announced{OnboardingStepID::kProjectCreated,      OnboardingStepID::kFeedShown,
                                OnboardingStepID::kOwnerAdded,          OnboardingStepID::kItemAddedToQuadrant,
                                OnboardingStepID::kNotesEditingBegan,   OnboardingStepID::kItemDroppedIntoQuadrant,
                                OnboardingStepID::kDelegationMenuOpened, OnboardingStepID::kItemMarkedDone};
    QStringList ids;
    for (const OnboardingStep& step : steps) {
        bool number = false;
        step.uniqueID.toLongLong(&number);
        EXPECT_TRUE(number) << step.uniqueID.toStdString();
        EXPECT_FALSE(ids.contains(step.uniqueID)) << step.uniqueID.toStdString();
        ids.append(step.uniqueID);
        // Checks both directions: an action step must have an announcement, and a step whose id is
        // announced must be an action step.
        EXPECT_EQ(step.hasAction, announced.contains(step.uniqueID)) << step.uniqueID.toStdString();
        EXPECT_FALSE(step.title.isEmpty());
        // Compares addresses, not contents, to find the last step; this works because the loop
        // takes its elements by reference from the list itself.
        EXPECT_EQ(step.hasNext, &step != &steps.last()) << step.uniqueID.toStdString();
    }
}

// ---- The window ----

TEST(OnboardingPlacementTest, TheWindowStandsBesideTheViewWhereTheScreenHasRoom)
{
    // In the first case the window fits on the left at 700 - 275 = 425, and centring on the height
    // gives 300 + 155 - 95 = 360. In the second the left would be -265, so it goes to 10 + 200 =
    // 210; centring would give 20 + 50 - 95 = -25, held at 0.
    const QRectF screen(0, 0, 1440, 900);
    const QRectF window(500, 300, 275, 190);
    const struct
    {
        const char* name;
        QRectF target;
        // The window's top left corner. In the third case the exact centre would be 100 + 620 -
        // 137.5 = 582.5, and 585 is the nearest point tried. In the fourth, below would end at 880
        // + 190 = 1070, past 900, so the window goes above, at 500 - 190 = 310.
        QPointF expected;
    } cases[] = {
        // Room on the left: there, centred on the view's height.
        {"room on the left", QRectF(700, 300, 200, 310), QPointF(425, 360)},
        // Near the left screen edge: on its right, as near its centre as the screen allows.
        {"near the left edge", QRectF(10, 20, 200, 100), QPointF(210, 0)},
        // No room on either side: below it, the nearest of the points 10 apart to its centre (2.5
        // right of it)...
        {"no room beside it", QRectF(100, 100, 1240, 300), QPointF(585, 400)},
        // ... and above it when there is none below either, at the first point nearer than the
        // scan's start: the first that fits on the screen, not the nearest.
        {"room only above", QRectF(100, 500, 1240, 380), QPointF(5, 310)},
        // Nowhere fits: the window stays where it is.
        {"nowhere", QRectF(0, 0, 1440, 900), QPointF(500, 300)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OnboardingWindowController::pointWhereToShowRect(window, c.target, 0, screen), c.expected) << c.name;
}

TEST(OnboardingPlacementTest, AMoveTakesItsDistanceOverAScreenSizedSpeed)
{
    // 1440 x 900: 1.6 x 750 = 1200 points a second.
    EXPECT_DOUBLE_EQ(OnboardingWindowController::moveDuration(QPointF(0, 0), QPointF(600, 0), QSizeF(1440, 900)), 0.5);
    // The speed grows with the screen's ratio of width to height: a square screen has 1 and so 750
    // points a second. The distance is the straight line, here 500 for 300 across and 400 down,
    // which takes about 0.67 seconds.
    EXPECT_DOUBLE_EQ(OnboardingWindowController::moveDuration(QPointF(0, 0), QPointF(300, 400), QSizeF(1000, 1000)),
                     500.0 / 750);
}

// Adds the floating window around the panel. It builds its own panel, so the tour member of the
// base fixture stays empty and the panel is reached through the window.
class OnboardingWindowTest : public OnboardingTest
{
protected:
    OnboardingWindowController& makeWindow()
    {
        // Made with new and not deleted by the fixture, since the window deletes itself after
        // closing. The QPointer turns null when that happens, so a test can see it and does not
        // keep a dangling pointer.
        tutorial = new OnboardingWindowController(window, defaults, alerts, scheduler, folder.file(QStringLiteral("steps.json")));
        return *tutorial;
    }
    QPointer<OnboardingWindowController> tutorial;
};

TEST_F(OnboardingWindowTest, AFirstStartBeginsAtOnceALaterOneAsksWhetherToGoOn)
{
    makeWindow().showWindow();
    EXPECT_TRUE(alerts.shown.isEmpty()) << "show-on-start is not set yet";
    OnboardingViewController& panel = *tutorial->onboardingViewController();
    EXPECT_EQ(panel.currentStep(), 0);
    panel.nextStep();
    // Called directly, nextStep leaves an action step that was never announced; the wait is on the
    // button, not on this method. The place kept in the defaults is now 2.
    panel.nextStep();
    tutorial->forceClose();
    // A deferred deletion is carried out by the event loop, which does not run here, so the
    // pending one is delivered by hand; otherwise the pointer would still be set.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(tutorial.isNull()) << "the window goes when it closes";

    alerts.answers = {AlertPresenter::kSecondButton};
    makeWindow().showWindow();
    EXPECT_EQ(alerts.messages(), QStringList{QStringLiteral("Welcome Tutorial")});
    EXPECT_EQ(alerts.shown.first().buttons, (QStringList{QStringLiteral("Start"), QStringLiteral("Continue")}));
    EXPECT_EQ(tutorial->onboardingViewController()->currentStep(), 2) << "Continue goes on at the kept step";
    tutorial->forceClose();
}

TEST_F(OnboardingWindowTest, TheWindowRestsAcrossTheMainWindowAndFollowsTheFramedView)
{
    OnboardingWindowController& floating = makeWindow();
    floating.showWindow();
    const QRect main = window.frameGeometry();
    const QPoint rest = floating.initPoint();
    EXPECT_EQ(rest.x() + floating.width() / 2, main.x() + main.width() / 2);
    // The lower edge rests at three quarters of the main window's height: for a frame 560 high
    // starting at 0, that is 560 - 140 = 420.
    EXPECT_EQ(rest.y() + floating.height(), main.y() + main.height() - main.height() / 4);

    OnboardingViewController& panel = *floating.onboardingViewController();
    panel.nextStep();
    QWidget* projects = window.findChild<QWidget*>(QStringLiteral("projectsView"));
    EXPECT_EQ(floating.stepView(), projects);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Checks the goal of the move and not the position, as the move itself takes time. The
    // expected point is computed from the same inputs and rounded to whole pixels.
    EXPECT_EQ(floating.movingTo(), OnboardingWindowController::pointWhereToShowRect(
                                       QRectF(floating.frameGeometry()), OnboardingWindowController::screenRectEquivalent(projects),
                                       0, QRectF(screen->availableGeometry()))
                                       .toPoint());

    // Closing asks first.
    alerts.answers = {AlertPresenter::kSecondButton};
    // close() gives false when the window refuses the close event, as it does once the alert is
    // answered with going on.
    EXPECT_FALSE(floating.close());
    EXPECT_TRUE(floating.isVisible());

    // A picture of the tutorial over the main window.
    floating.move(floating.movingTo());
    // The window was just put at its goal, without waiting for the move. The two widgets are
    // grabbed separately, and the difference of their global origins gives the place of the
    // tutorial within the picture.
    QImage picture = window.grab().toImage();
    QPainter painter(&picture);
    painter.drawPixmap(floating.mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0)), floating.grab());
    // The painter must let go of the image before it is saved.
    painter.end();
    const QString artifacts = testsupport::artifactsDirectory();
    QDir().mkpath(artifacts);
    EXPECT_TRUE(picture.save(artifacts + QStringLiteral("/welcome-tutorial.png")));

    panel.nextStep();
    panel.nextStep();
    ASSERT_EQ(panel.button()->text(), QStringLiteral("End"));
    EXPECT_EQ(floating.stepView(), nullptr) << "a step naming no view of the window frames nothing";
    EXPECT_EQ(floating.movingTo(), floating.initPoint());
    // The first button is "Finish", so this close is accepted and the window goes at the end of
    // the test.
    alerts.answers = {AlertPresenter::kFirstButton};
    EXPECT_TRUE(floating.close());
}

TEST_F(OnboardingWindowTest, DraggingTheBackgroundMovesTheWindow)
{
    OnboardingWindowController& floating = makeWindow();
    floating.showWindow();
    // A known starting place makes the positions expected below exact.
    floating.move(100, 100);
    QWidget* background = floating.findChild<QWidget*>(QStringLiteral("onboardingViewToMoveWindow"));
    ASSERT_NE(background, nullptr);
    const QPoint start(20, 20);
    auto send = [&](QEvent::Type type, const QPoint& at, Qt::MouseButtons buttons) {
        // Follows Qt's rule for mouse events: a move names no button as its cause, and the buttons
        // held during it are passed separately. That second value is what tells a drag from a
        // plain move.
        QMouseEvent event(type, at, background->mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(background, &event);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    // From (20, 20) to (50, 32) is a shift of 30 and 12, which takes the window from (100, 100) to
    // (130, 112).
    send(QEvent::MouseMove, start + QPoint(30, 12), Qt::LeftButton);
    EXPECT_EQ(floating.pos(), QPoint(130, 112));
    send(QEvent::MouseButtonRelease, start + QPoint(30, 12), Qt::NoButton);
    send(QEvent::MouseMove, start + QPoint(60, 60), Qt::NoButton);
    EXPECT_EQ(floating.pos(), QPoint(130, 112)) << "the release ends the drag";
    // Closes without the alert, for which no answer is scripted here.
    floating.forceClose();
}

} // namespace
