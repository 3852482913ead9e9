// The window's start: its steps in order, the first project of a new installation, the last view
// and project restored, and the teardown.
#include "tests/ui_main/MainWindowFixture.h"
#include "tests/ui_main/WindowPartsFixture.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/widgets/ArrayController.h"
#include "tests/support/WindowPartStandIns.h"
#include "ui/lists/NSTableProjects.h"
#include "ui/main/ChoicesTableViewController.h"

#include <array>

namespace {

using namespace std::chrono_literals;

// Stand-ins that write down what the window asks of them, in order.
struct Recorder
{
    // Each recorder appends here, so one list shows the order across all the parts. A test clears
    // it between phases, and what is left then belongs to the latest phase alone.
    QStringList calls;
    // The projects the quadrants were handed, each noted "unordered" when their lists had no order yet.
    QStringList shownProjects;
};

// The real project list with a note taken before each call is passed on, so that the start works
// on real projects. The tags are the exception: that step is noted and not run.
class RecordingProjectList : public NSTableProjects
{
public:
    RecordingProjectList(MainWindowController& window, Recorder& recorder) : NSTableProjects(window, {}), m_recorder(recorder)
    {
    }
    void fetch() override
    {
        // Noted before the real fetch, so that whatever the fetch sets off in the other parts is
        // written down after it.
        m_recorder.calls << QStringLiteral("projects: fetch");
        NSTableProjects::fetch();
    }
    TODOList* addNewProject(const QString& name) override
    {
        m_recorder.calls << QStringLiteral("projects: add ") + name;
        return NSTableProjects::addNewProject(name);
    }
    // Does not reach the base class, so a window made with these parts restores no tags.
    void loadInitialSelectedTags() override { m_recorder.calls << QStringLiteral("projects: restore tags"); }

private:
    Recorder& m_recorder;
};

// Notes the calls on the quadrants without arranging anything. Its four lists are real
// controllers, because the window puts its sort order on them and setProject() reads that order
// back.
class RecordingQuadrants : public CentreViewStandIn
{
public:
    explicit RecordingQuadrants(Recorder& recorder)
        : CentreViewStandIn(QString(), QStringLiteral("quadrantsView")), m_recorder(recorder)
    {
    }
    void layoutQuadrants() override { m_recorder.calls << QStringLiteral("quadrants: layout"); }
    void focusQuadrant(int quadrant) override { m_recorder.calls << QStringLiteral("quadrants: focus %1").arg(quadrant); }
    void setProject(TODOList* project) override
    {
        CentreViewStandIn::setProject(project);
        // The first list speaks for all four. A project First handed over before the window has
        // set its order is noted as "First unordered", afterwards as "First"; a null project gives
        // "none". The brackets around the choice of name are needed, since + binds tighter than ?:
        // and the suffix would otherwise join only the "none" branch.
        m_recorder.shownProjects << (project ? project->name() : QStringLiteral("none"))
                + (m_lists[0].sortDescriptors().isEmpty() ? QStringLiteral(" unordered") : QString());
    }
    // Lists that take the window's order.
    ArrayController* controllerForQuadrant(int quadrant) override
    {
        // The range is checked before the cast, as -1 turned into size_t would be a huge index.
        // The pointer leads into this view's own array and is good only as long as the view lives.
        return quadrant >= 0 && quadrant < 4 ? &m_lists[size_t(quadrant)] : nullptr;
    }

private:
    Recorder& m_recorder;
    std::array<ArrayController, 4> m_lists;
};

class RecordingFilter : public ItemFilterStandIn
{
public:
    explicit RecordingFilter(Recorder& recorder) : m_recorder(recorder) {}
    // The button is ignored: only the moment of the call matters to the order test.
    void setUpSortWithPopUpButton(QComboBox*) override { m_recorder.calls << QStringLiteral("filter: status bar"); }

private:
    Recorder& m_recorder;
};

class RecordingFeed : public FeedStandIn
{
public:
    explicit RecordingFeed(Recorder& recorder) : m_recorder(recorder) {}
    void showFeed(int mode) override { m_recorder.calls << QStringLiteral("feed: mode %1").arg(mode); }

private:
    Recorder& m_recorder;
};

class RecordingCalendarSync : public CalendarSync
{
public:
    explicit RecordingCalendarSync(Recorder& recorder) : m_recorder(recorder) {}
    // Replaces the base method without calling it, so the tests can see when observing would begin
    // and no calendar is observed.
    void startObservingCalendarNotifications() override { m_recorder.calls << QStringLiteral("calendar sync: observe"); }

private:
    Recorder& m_recorder;
};

class StartupTest : public MainWindowFixture
{
protected:
    // Builds the set of parts that write to the fixture's recorder. The factories capture the
    // fixture and make a new object on each call, so several windows started one after another in
    // a test share one recorder, which the test has to clear itself.
    MainWindowParts recordingParts()
    {
        MainWindowParts parts;
        parts.projectList = [this](MainWindowController& owner) { return new RecordingProjectList(owner, recorder); };
        parts.quadrants = [this](MainWindowController&) { return new RecordingQuadrants(recorder); };
        parts.itemFilter = [this](MainWindowController&) { return new RecordingFilter(recorder); };
        parts.feed = [this](MainWindowController&) { return new RecordingFeed(recorder); };
        parts.makeSyncSheet = [this](MainWindowController&) { recorder.calls << QStringLiteral("sync sheet"); };
        // Returns null for every slot after noting the request. The order test expects no such
        // note, so a centre view asked for during the start would show up there as an extra entry.
        parts.centreView = [this](MainWindowController&, CentreSlot slot) -> CentreView* {
            recorder.calls << QStringLiteral("centre view %1").arg(int(slot));
            return nullptr;
        };
        // Making the object and telling it to observe are two separate notes, because the first
        // belongs to the start and the second comes only when the clock has moved on.
        parts.calendarSync = [this](MainWindowController&) {
            recorder.calls << QStringLiteral("calendar sync");
            return new RecordingCalendarSync(recorder);
        };
        return parts;
    }

    Recorder recorder;
};

TEST_F(StartupTest, StepsRunInTheirOrderAndTheQueuedOnesAfterTheStart)
{
    start(recordingParts());
    // A copy, so that clearing the recorder for the next phase leaves it whole. The three phases
    // are start() itself, the work queued with no delay, and the work due within the following
    // second.
    const QStringList duringStart = recorder.calls;
    recorder.calls.clear();
    // Moves the clock by nothing, which runs just the steps that are already due. The calendar's
    // observing must not be among them.
    scheduler.advance(0ms);
    const QStringList queued = recorder.calls;
    recorder.calls.clear();
    scheduler.advance(1s);

    EXPECT_EQ(duringStart,
              (QStringList{"sync sheet", "quadrants: focus 0", "quadrants: layout", "projects: fetch", "filter: status bar", "feed: mode 0",
                           "calendar sync", "projects: restore tags"}));
    // The first project comes after edit marking is on, then the focus goes to the first quadrant
    // (the project panel is closed without stored settings).
    EXPECT_EQ(queued, (QStringList{"projects: add My Project", "quadrants: focus 0"}));
    // The whole list is compared, so this also shows that nothing else from the start is repeated
    // or delayed into this second.
    EXPECT_EQ(recorder.calls, (QStringList{"calendar sync: observe"}));
    EXPECT_TRUE(window->isMarkingEdits());
}

TEST_F(StartupTest, AnEmptyStoreGetsOneMyProjectMarkedForUploadAndASecondStartNone)
{
    startLoops();
    startAndFinish();
    ASSERT_EQ(liveProjects().size(), 1);
    TODOList* project = liveProjects().first();
    EXPECT_EQ(project->name(), QStringLiteral("My Project"));
    // The project has been saved here but not yet sent; until the upload below its id is negative.
    EXPECT_LT(project->id_(), 0);
    EXPECT_EQ(project->textFirstQuadrant(), QStringLiteral("Do Now"));
    EXPECT_EQ(project->edited_since(), 1);
    // This flag, and not the number of projects, is what the last part of the test depends on.
    EXPECT_TRUE(defaults.boolValue(MainWindowController::kAddedMyProject));
    EXPECT_EQ(window->getSelectedProject(), project);

    // Three seconds later the project goes to the server as a new one.
    scheduler.advance(3s);
    // The scheduler's clock only sets the upload going. The server gets it through the event loop,
    // so the test waits for the result and does not look at once.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.projects().objects().size() == 1; }));
    EXPECT_EQ(server.projects().objects().first().value(QStringLiteral("name")).toString(), QStringLiteral("My Project"));

    closeWindow();
    startAndFinish();
    EXPECT_EQ(liveProjects().size(), 1);

    // Once per installation: deleting every project does not bring it back.
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { liveProjects().first()->setState(2); });
    // State 2 takes the project out of liveProjects(), so the next start finds no live project, as
    // the first one did. Only the stored flag tells the two starts apart.
    closeWindow();
    startAndFinish();
    EXPECT_TRUE(liveProjects().isEmpty());
}

TEST_F(StartupTest, TheLastViewAndProjectComeBackUnlessALinkOrAnotherViewTakesTheirPlace)
{
    TODOList* first = document->newProject();
    first->setState(0);
    first->setName(QStringLiteral("First"));
    // First, with the larger index, is the list's top row, and Second is below it. A start that
    // restores nothing therefore ends on First, and one that restores the stored address on
    // Second, so the two outcomes can't be confused.
    first->setIndex(20);
    TODOList* second = document->newProject();
    second->setState(0);
    second->setName(QStringLiteral("Second"));
    second->setIndex(10);
    ASSERT_TRUE(document->saveContext());
    TODOList* gone = document->newProject();
    ASSERT_TRUE(document->saveContext());
    // Taken after the save, when the object has its lasting address, and before the deletion. The
    // result is a well-formed address that leads to no object.
    const QString goneURI = gone->objectID().toString();
    context->deleteObject(gone);
    ASSERT_TRUE(document->saveContext());

    struct Case
    {
        const char* name;
        QVariant viewSelected; // invalid: absent
        QString projectURI;
        bool pendingLink;
        TODOList* expected; // the first listed project when nothing is restored; none for a view of no project
        MainWindowController::ViewType shownView;
    };
    // A stored 0 opens the inbox, so no project is selected although Second's address is stored as
    // well. A pending link leaves that address unused and the start stays on First. With the
    // address of the deleted project the start falls back to First in the project view.
    const Case cases[] = {
        {"NoViewStored", QVariant(), second->objectID().toString(), false, second, MainWindowController::ProjectView},
        {"InboxStored", 0, second->objectID().toString(), false, nullptr, MainWindowController::InboxView},
        {"LinkPending", QVariant(), second->objectID().toString(), true, first, MainWindowController::ProjectView},
        {"ProjectDeleted", 5, goneURI, false, first, MainWindowController::ProjectView},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keeps the start from adding My Project, so the list holds just the two projects made
        // above.
        defaults.setValue(MainWindowController::kAddedMyProject, true);
        // An invalid variant stands for an absent key, so the key has to be removed and not merely
        // left alone: the 0 stored for InboxStored would otherwise still be there when LinkPending
        // runs.
        if (c.viewSelected.isValid())
            defaults.setValue(MainWindowController::kViewSelected, c.viewSelected);
        else
            defaults.removeValue(MainWindowController::kViewSelected);
        // Written anew for each case, because a window that closes stores the address of its own
        // selected project under the same key.
        defaults.setValue(MainWindowController::kLastSelectedProjectObjectURI, c.projectURI);
        pendingLink = c.pendingLink;
        openedLinks = 0;
        start();
        EXPECT_EQ(window->getSelectedProject(), c.expected);
        EXPECT_EQ(window->viewType(), c.shownView);
        // Looked at directly after start(), without finishStart(): the link is opened within the
        // start and exactly once.
        EXPECT_EQ(openedLinks, c.pendingLink ? 1 : 0);
        closeWindow();
    }
}

// The inbox's count walks every item, so the window's first picture comes without it; the count
// follows at once, also where the inbox itself is shown at the start and has fetched its items.
TEST_F(StartupTest, TheInboxCountFollowsTheFirstPaint)
{
    defaults.setValue(MainWindowController::kAddedMyProject, true);
    TODOList* project = document->newProject();
    project->setState(0);
    project->setName(QStringLiteral("Home"));
    // Four items, of which the inbox counts two: "call" and "write". This one belongs to a project
    // and "trashed" has state 2, so a count that missed either rule would read 3 or 4.
    document->newItemForProject(project, QStringLiteral("in a project"), 0);
    document->newItemForProject(nullptr, QStringLiteral("call"), 0);
    document->newItemForProject(nullptr, QStringLiteral("write"), 0);
    document->newItemForProject(nullptr, QStringLiteral("trashed"), 0)->setState(2);
    ASSERT_TRUE(document->saveContext());
    // Reads the row through the fixture's window at the time of the call, so the same lambda
    // serves each window of the loop below.
    const auto inboxRow = [this] {
        return window->choicesTableViewController().tableView()->model()->index(0, 0).data().toString();
    };
    // An inbox view whose list fetches the inbox as the program's does.
    MainWindowParts parts;
    parts.centreView = [](MainWindowController& owner, CentreSlot slot) -> CentreView* {
        if (slot != CentreSlot::Inbox)
            return nullptr;
        auto* view = new RecordingView(QStringLiteral("inbox"));
        view->items = new ArrayController(view);
        // Gives the list the inbox's own request, so in the second round the items are already at
        // hand when the row is first read. The row must still come without its number then.
        view->items->setFetchRequest(owner.managedObjectContext(), MainWindowController::inboxFetchRequest());
        return view;
    };

    for (const auto shown : {MainWindowController::ProjectView, MainWindowController::InboxView}) {
        SCOPED_TRACE(int(shown));
        defaults.setValue(MainWindowController::kViewSelected, int(shown));
        start(parts);
        ASSERT_EQ(window->viewType(), shown);
        EXPECT_EQ(inboxRow(), QStringLiteral("Inbox"));
        // No time passes, only the queued work runs. That the text changes across this line shows
        // that the count was put off and is not late by any delay.
        scheduler.advance(0ms);
        EXPECT_EQ(inboxRow(), QStringLiteral("Inbox (2)"));
        closeWindow();
    }
}

// The start selects the project list's first row on its way to the last project; the quadrants
// are handed only the project the start ends on, in the window's order, so that no other project
// is arranged.
TEST_F(StartupTest, TheQuadrantsAreHandedOnlyTheProjectTheStartShowsInTheWindowsOrder)
{
    defaults.setValue(MainWindowController::kAddedMyProject, true);
    TODOList* first = document->newProject();
    first->setState(0);
    first->setName(QStringLiteral("First"));
    first->setIndex(20);
    TODOList* second = document->newProject();
    second->setState(0);
    second->setName(QStringLiteral("Second"));
    second->setIndex(10);
    ASSERT_TRUE(document->saveContext());

    struct Case
    {
        const char* name;
        QString projectURI;
        bool pendingLink;
        QStringList shown;
    };
    // Each list holds one name, so any hand-over on the way counts as a failure: passing through
    // First to reach Second would give {"First", "Second"}, and handing Second over too early
    // would give "Second unordered".
    const Case cases[] = {
        {"LastProjectNotFirst", second->objectID().toString(), false, {"Second"}},
        {"LastProjectFirst", first->objectID().toString(), false, {"First"}},
        {"NoLastProject", QString(), false, {"First"}},
        // The link finds its item in the quadrants of the project shown when it opens.
        {"LinkPending", second->objectID().toString(), true, {"First"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults.setValue(MainWindowController::kLastSelectedProjectObjectURI, c.projectURI);
        pendingLink = c.pendingLink;
        // The recorder outlives the windows, so what the last window was handed must go before the
        // next one starts.
        recorder.shownProjects.clear();
        start(recordingParts());
        EXPECT_EQ(recorder.shownProjects, c.shown);
        EXPECT_EQ(window->getSelectedProject()->name(), c.shown.last());
        closeWindow();
    }
}

TEST_F(StartupTest, TheSelectedProjectIsKeptWhenTheWindowClosesAndTeardownRunsOnce)
{
    defaults.setValue(MainWindowController::kAddedMyProject, true);
    TODOList* project = document->newProject();
    project->setState(0);
    project->setName(QStringLiteral("Kept"));
    startAndFinish();
    // A project that was never saved is saved first, so that its address lasts.
    ASSERT_NE(window->selectProject(project), ProjectListView::kNotFound);
    // Set before close(), so that the window goes through its closing as it does when the program
    // ends.
    terminating = true;
    window->close();
    // The window is not gone when close() returns. The test waits until the fixture's pointer has
    // become null, and only then reads what the teardown left behind.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window.isNull(); }));
    EXPECT_FALSE(project->hasTemporaryID());
    // The address is read from the project after the save. A temporary one stored earlier would
    // differ from it and would lead the next start nowhere.
    EXPECT_EQ(defaults.stringValue(MainWindowController::kLastSelectedProjectObjectURI), project->objectID().toString());

    // Taken back before the next start, so that the new window does not run as one that is about
    // to end.
    terminating = false;
    startAndFinish();
    EXPECT_EQ(window->getSelectedProject(), project);
    // Called twice on purpose: the second call has to find everything already let go and do
    // nothing more.
    window->stopObserving();
    window->stopObserving();
    // The status text no longer follows the sync engine, and the 60 s check is off.
    rest->setStatusMessage(QStringLiteral("Synced"));
    EXPECT_TRUE(window->statusBarMessage().isEmpty());
    const std::size_t pending = scheduler.pendingCount();
    scheduler.advance(60s);
    // Less is allowed, since work that came due in this minute may have run and left the queue;
    // the minute must not leave more waiting than before.
    EXPECT_LE(scheduler.pendingCount(), pending);
}

TEST_F(StartupTest, AnActiveQuadrantOutsideZeroToThreeClearsTheDetailPanelAndNamesNoQuadrantInTheAddMenus)
{
    defaults.setValue(MainWindowController::kAddedMyProject, true);
    TODOList* project = document->newProject();
    project->setState(0);
    project->setName(QStringLiteral("Plan"));
    // Quadrants are counted from 0, so the second quadrant's title belongs to active quadrant 1.
    project->setTextSecondQuadrant(QStringLiteral("Later"));
    startAndFinish();
    window->selectProject(project);
    QAction* addItem = window->findChild<QAction*>(QStringLiteral("addItemMenu"));
    ASSERT_NE(addItem, nullptr);
    // A valid quadrant first, so that the menu carries a project's title which the next step has
    // to take away.
    window->setActiveQuadrant(1);
    EXPECT_EQ(addItem->text(), QStringLiteral("Add Item to 'Later'"));
    // The nearest values outside the range at either end, as 0 to 3 are the quadrants.
    for (int quadrant : {4, -1}) {
        window->setActiveQuadrant(quadrant);
        // The number is kept as it was given and not moved into the range, so whoever reads
        // activeQuadrant() must check it before using it as an index.
        EXPECT_EQ(window->activeQuadrant(), quadrant);
        EXPECT_EQ(window->controllerForSelection(), nullptr);
        EXPECT_EQ(addItem->text(), QStringLiteral("Add Item")) << "no quadrant takes the item";
    }
}

} // namespace
