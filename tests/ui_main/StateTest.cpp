// The counts the window gives its views, and whether projects and items can be linked.
#include "tests/ui_main/MainWindowFixture.h"

#include "model/CurrentUser.h"
#include "tests/support/WindowPartStandIns.h"

namespace {

class StateTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // Set before any start, so that no My Project joins the projects a test has made; the
        // total of 1 below relies on it.
        defaults.setValue(MainWindowController::kAddedMyProject, true);
    }

    // Makes an item for the counts. In these tests state 0 is open, 1 done and 2 deleted. A null
    // project puts the item in the inbox.
    TODOItem* item(TODOList* project, const QString& name, int state, int daysDue, const QString& owner = {})
    {
        TODOItem* made = document->newItemForProject(project, name);
        made->setState(state);
        // The days count from now, so -1 is this time yesterday. 0 sets no due date at all.
        if (daysDue != 0)
            made->setDueDate(QDateTime::currentDateTime().addDays(daysDue));
        if (!owner.isEmpty())
            made->setOwnerUsername(owner);
        return made;
    }
};

TEST_F(StateTest, CountsTakeOpenItemsOfLiveProjectsAndOverdueMeansADayBeforeToday)
{
    TODOList* home = addProject(QStringLiteral("Home"));
    TODOList* gone = addProject(QStringLiteral("Gone"));
    gone->setState(2);
    item(home, QStringLiteral("late"), 0, -1, QStringLiteral("ann"));
    item(home, QStringLiteral("theirs"), 0, -3, QStringLiteral("bob"));
    item(home, QStringLiteral("today"), 0, 0);
    item(home, QStringLiteral("done late"), 1, -1);
    item(home, QStringLiteral("trashed"), 2, -1);
    item(gone, QStringLiteral("of a deleted project"), 0, -1);
    item(nullptr, QStringLiteral("inbox"), 0, -1);
    startAndFinish();

    EXPECT_EQ(window->totalNumberOfLists(), 1);
    // Open are "late", "theirs" and "today". The done and the deleted item drop out by their own
    // state, the next by its project's state, and the inbox item because it has no project.
    EXPECT_EQ(window->countOpenItems().open, 3);
    // "late" and "theirs". The inbox item is a day late too, yet is left out here as well.
    EXPECT_EQ(window->countOpenItems().overdue, 2);
    // With collaboration on, only the signed-in user's own items count as overdue; signed out, all do.
    collaboration = true;
    account->currentUser()->setMe([] {
        User me;
        me.email = QStringLiteral("ann@example.com");
        me.username = QStringLiteral("ann");
        return me;
    }());
    // Only "late" belongs to ann, so "theirs" no longer counts as overdue. The open count below
    // stays at 3, as the owner matters to the overdue count alone.
    EXPECT_EQ(window->countOpenItems().overdue, 1);
    EXPECT_EQ(window->countOpenItems().open, 3);
    account->setUserWithEmail(QString());
    EXPECT_EQ(window->countOpenItems().overdue, 2);
}

TEST_F(StateTest, OnlyObjectsTheServerKnowsAreLinkableIdsReadAs64Bits)
{
    startAndFinish();
    TODOList* local = document->newProject();
    TODOList* big = document->newProject();
    big->setId_(qint64(1) << 32); // 0 in its low 32 bits
    TODOItem* unsent = document->newItemForProject(big, QStringLiteral("new"));
    TODOItem* sent = document->newItemForProject(big, QStringLiteral("sent"));
    // 4294967301, which cut to 32 bits would be 5. The project's id above is the harder case: cut
    // down it would be 0 and the project would look as if it had never been sent.
    sent->setServerID((qint64(1) << 32) + 5);

    EXPECT_FALSE(window->checkProjectIsLinkable(nullptr));
    EXPECT_FALSE(window->checkItemIsLinkable(nullptr));
    // A null object is refused silently. Only an object that exists and lacks its server id brings
    // up an alert.
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_TRUE(window->checkProjectIsLinkable(big));
    EXPECT_TRUE(window->checkItemIsLinkable(sent));
    EXPECT_FALSE(window->checkProjectIsLinkable(local));
    EXPECT_FALSE(window->checkItemIsLinkable(unsent));
    // One alert for each of the two refusals, in order, and none for the objects that passed.
    // Asserted, because the lines below take the first entry of the list.
    ASSERT_EQ(alerts.messages(), (QStringList{QStringLiteral("Unsynced project"), QStringLiteral("Unsynced item")}));
    EXPECT_EQ(alerts.shown.first().informativeText,
              QStringLiteral("This project is not synced yet. Please make sure that you are signed in, and that the "
                             "project has synced to our server. Then try again."));
    EXPECT_EQ(alerts.shown.first().buttons, QStringList{QStringLiteral("OK")});
}

TEST_F(StateTest, TheHelpProjectWaitsWhileTheTutorialShows)
{
    startAndFinish();
    EXPECT_TRUE(window->shouldDownloadHelpList());
    QWidget tutorial;
    window->setTutorialWindow(&tutorial);
    tutorial.show();
    EXPECT_FALSE(window->shouldDownloadHelpList());
    // The tutorial stays registered while hidden, so it is its visibility that counts and not
    // whether one was set.
    tutorial.hide();
    EXPECT_TRUE(window->shouldDownloadHelpList());
}

TEST_F(StateTest, TheSharedViewsReadTheSelectionActiveQuadrantFilterAndProjectsOfTheWindow)
{
    class Filtering : public ItemFilterStandIn
    {
    public:
        // Says yes without any filter being set, so the true read below can only have come from
        // this part.
        bool isFiltering() const override { return true; }
    };
    MainWindowParts parts;
    parts.itemFilter = [](MainWindowController&) { return new Filtering; };
    TODOList* home = addProject(QStringLiteral("Home"));
    TODOList* work = addProject(QStringLiteral("Work"));
    startAndFinish(parts);
    // Read through the base type, the way the shared views see the window, while the changes are
    // made on the window itself.
    const MainWindowState& state = *window;
    window->selectProject(work);
    window->setActiveQuadrant(2);
    window->setIsShowingArchived(true);
    EXPECT_EQ(state.selectedProject(), work);
    EXPECT_EQ(state.activeQuadrant(), 2);
    EXPECT_TRUE(state.isFiltering());
    EXPECT_TRUE(state.isShowingArchived());
    const QList<TODOList*> projects = state.arrangedProjects();
    // Compared as sets, since the order of the projects is not the subject here.
    EXPECT_EQ(QSet<TODOList*>(projects.begin(), projects.end()), (QSet<TODOList*>{home, work}));
}

} // namespace
