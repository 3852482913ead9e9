// Finding and selecting projects: by server id (fetching what the store lacks), the lookups and item
// lists other parts read, the copy of a project, and the history the selections leave.
#include "tests/ui_main/WindowPartsFixture.h"
#include "tests/shell/WindowMenus.h"

#include "model/ItemTag.h"
#include "model/TagManager.h"
#include "ui/main/NavigationController.h"
#include "ui/main/ProjectListView.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <limits>

namespace {

class ProjectSelectionTest : public WindowPartsFixture
{
protected:
    // Creates the project straight in the document, with no server involved. The tests use state 2
    // for the trash and 3 for deleted; a higher index puts a project further up.
    TODOList* localProject(const QString& name, qint64 id, int state = 0, int index = 0)
    {
        TODOList* project = document->newProject();
        project->setName(name);
        project->setId_(id);
        project->setState(state);
        project->setIndex(index);
        return project;
    }

    // The history holds object addresses, not objects, so each is looked up in the context to get
    // a name. Every entry must still resolve to an object there.
    QStringList historyNames() const
    {
        QStringList names;
        for (const QUrl& uri : window->navigationController().entries())
            names.append(context->objectWithURI(uri)->value(QStringLiteral("name")).toString());
        return names;
    }
};

TEST_F(ProjectSelectionTest, AStoredProjectIsSelectedByItsServerIdUnlessItIsInTheTrashOrDeleted)
{
    localProject(QStringLiteral("Top"), 11, 0, 30);
    TODOList* other = localProject(QStringLiteral("Other"), 12, 0, 20);
    localProject(QStringLiteral("Trashed"), 13, 2);
    localProject(QStringLiteral("Deleted"), 14, 3);
    startWindow();

    // selectedName is the project expected to be selected after the call, which for a refused id
    // is the one selected before it.
    struct Case
    {
        qint64 id;
        bool selected;
        const char* selectedName; // afterwards
        const char* alert;        // none: empty
    };
    // Trash and deletion are both refused, but only the deleted project brings up an alert.
    const Case cases[] = {
        {11, true, "Top", ""},
        {12, true, "Other", ""},
        {13, false, "Other", ""},
        {14, false, "Other", "The project was deleted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        alerts.shown.clear();
        // Every row starts from the same selection, so a refused id must leave "Other" in place
        // and no row depends on the one before.
        window->selectProject(other);
        // A project found is shown in the project view, whatever view was shown.
        if (c.selected)
            window->showView(MainWindowController::InboxView);
        EXPECT_EQ(window->selectProjectWithID(c.id, true), c.selected);
        ASSERT_NE(window->getSelectedProject(), nullptr);
        EXPECT_EQ(window->getSelectedProject()->name(), QLatin1String(c.selectedName));
        EXPECT_TRUE(window->isShowingQuadrants());
        EXPECT_EQ(alerts.messages(), QLatin1String(c.alert).isEmpty() ? QStringList() : QStringList{c.alert});
    }
}

TEST_F(ProjectSelectionTest, AProjectTheStoreLacksIsFetchedWithItsItemsAndSelectedElseNotFoundIsSaid)
{
    goOnline();
    startWindow();
    // The project is put on the server only. The id the server gave it is read from the returned
    // record, since the items and the search both need it.
    const qint64 shared = server.projects().seed({{"name", "Shared with me"}, {"state", 0}}).value("idd").toInteger();
    for (const char* name : {"one", "two"})
        server.items().seed(serverItem(shared, QString::fromLatin1(name)));

    // False means not selected yet: the fetch goes on in the background and selects the project
    // when it arrives, which the wait below watches for.
    EXPECT_FALSE(window->selectProjectWithID(shared, true));
    EXPECT_EQ(window->statusBarMessage(), QStringLiteral("Syncing and searching for project..."));
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->getSelectedProject() != nullptr
                                                    && window->getSelectedProject()->id_() == shared; }));
    EXPECT_EQ(window->getSelectedProject()->contains().size(), 2);
    EXPECT_TRUE(window->isShowingQuadrants());
    EXPECT_TRUE(window->statusBarMessage().isEmpty());
    EXPECT_TRUE(alerts.shown.isEmpty());

    EXPECT_FALSE(window->selectProjectWithID(4242, true));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !alerts.shown.isEmpty(); }));
    // Keeps the event loop going a little longer after the first alert, so that a second one would
    // turn up and break the exact comparison below.
    testsupport::spinEventLoop(std::chrono::milliseconds(50));
    ASSERT_EQ(alerts.messages(), QStringList{"Not found"});
    EXPECT_EQ(alerts.shown.first().informativeText, QStringLiteral("The project was not found"));
    EXPECT_EQ(alerts.shown.first().buttons, QStringList{"Ok"});
    EXPECT_TRUE(window->statusBarMessage().isEmpty());
    // A failed search leaves the earlier selection as it was.
    EXPECT_EQ(window->getSelectedProject()->id_(), shared);
}

TEST_F(ProjectSelectionTest, AProjectsItemsComeByIndexHighestFirstWithoutTheDeletedOnes)
{
    TODOList* small = localProject(QStringLiteral("Small"), 5);
    // Sets state and index separately, so the list can mix them; a null project puts the item in
    // the inbox.
    const auto add = [&](TODOList* project, const char* name, int state, int index) {
        TODOItem* made = item(project, QString::fromLatin1(name), 0, state);
        made->setIndex(index);
    };
    // The items are made out of index order, so that creation order cannot pass for the sorting.
    add(small, "open low", 0, 10);
    add(small, "done high", 1, 30);
    add(small, "trashed", 2, 40);
    add(small, "deleted", 3, 50);
    add(small, "open mid", 0, 20);
    add(nullptr, "inbox open", 0, 0);
    add(nullptr, "inbox done", 1, 0);
    startWindow();

    const auto names = [](const QList<TODOItem*>& items) {
        QStringList list;
        for (const TODOItem* one : items)
            list.append(one->name());
        return list;
    };
    // By index this gives 40, 30, 20, 10. The deleted item has 50 and would come first if it were
    // not left out, while trashed and completed items stay in.
    EXPECT_EQ(names(window->getAllTODOItemsForTODOList(small)),
              (QStringList{"trashed", "done high", "open mid", "open low"}));
    // Open and completed inbox items both count.
    EXPECT_EQ(window->getAllTODOItemsInInbox().size(), 2);
}

// Checks three things about the copy: what it takes over (name, text, tags, quadrant), what it
// must not take over (server ids, owners, deleted items), and that the source keeps all its items.
TEST_F(ProjectSelectionTest, ACopyIsANewProjectToSendThatLeavesDeletedItemsBehind)
{
    // One below the largest 32-bit value, 2147483646, which leaves the copy's index room for a
    // single step up.
    TODOList* source = localProject(QStringLiteral("Plan"), 2001, 0, std::numeric_limits<qint32>::max() - 1);
    source->setTextSecondQuadrant(QStringLiteral("Later"));
    TagManager::sharedInstance().addTagName(QStringLiteral("team"), source);
    int serverID = 100;
    for (int state : {0, 1, 2, 3}) {
        TODOItem* original = item(source, QStringLiteral("state %1").arg(state), 1, state);
        // The originals get ids 101 to 104, so a copied id would show up as something other than
        // the 0 expected of an item unknown to the server.
        original->setServerID(++serverID);
        original->setOwnerUsername(QStringLiteral("bob"));
        TagManager::sharedInstance().addTagName(QStringLiteral("home"), original);
    }
    startWindow();

    TODOList* copy = window->cloneList(source, true);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->name(), QStringLiteral("Plan"));
    EXPECT_EQ(copy->textSecondQuadrant(), QStringLiteral("Later"));
    EXPECT_EQ(copy->getTagNames(), QStringList{"team"});
    // The source has the id 2001; the copy must not have a valid one, or it would pass for the
    // same project.
    EXPECT_FALSE(copy->isValidUniID());
    EXPECT_EQ(copy->edited_since(), 1);
    EXPECT_EQ(copy->index(), std::numeric_limits<qint32>::max()); // no wrap to a negative index
    QStringList copied;
    QSet<qint64> localIDs;
    for (TODOItem* made : copy->contains()) {
        copied.append(made->name());
        EXPECT_EQ(made->serverID(), 0) << made->name().toStdString();
        EXPECT_TRUE(made->ownerUsername().isEmpty());
        EXPECT_EQ(made->edited_since(), 1);
        EXPECT_EQ(made->quadrant(), 1);
        EXPECT_EQ(made->getTagNames(), QStringList{"home"});
        localIDs.insert(made->id_());
    }
    // The order of contains() is not part of the check, so the names are sorted before comparing.
    copied.sort();
    EXPECT_EQ(copied, (QStringList{"state 0", "state 1", "state 2"}));
    // Three different local ids for three items: a shared id would make the set smaller.
    EXPECT_EQ(localIDs.size(), 3);
    EXPECT_EQ(source->contains().size(), 4);

    // With false the items are left out, but the project's own tags are still copied.
    TODOList* bare = window->cloneList(source, false);
    EXPECT_TRUE(bare->contains().isEmpty());
    EXPECT_EQ(bare->getTagNames(), QStringList{"team"});
}

TEST_F(ProjectSelectionTest, SelectionsGoIntoTheHistoryAndGoingBackSelectsThroughTheWindow)
{
    // The falling indexes put A first in the list, which is why it is the project selected at the
    // start.
    TODOList* a = localProject(QStringLiteral("A"), 1, 0, 40);
    TODOList* b = localProject(QStringLiteral("B"), 2, 0, 30);
    TODOList* c = localProject(QStringLiteral("C"), 3, 0, 20);
    TODOList* d = localProject(QStringLiteral("D"), 4, 0, 10);
    ASSERT_TRUE(document->saveContext()); // lasting addresses for the history
    startWindow();
    // The key presses below go to the focused widget, so the window has to be active.
    activate();
    NavigationController& history = window->navigationController();
    auto* back = window->findChild<QToolButton*>(QStringLiteral("backButton"));
    auto* forward = window->findChild<QToolButton*>(QStringLiteral("forwardButton"));
    ASSERT_TRUE(back && forward);
    ASSERT_EQ(window->getSelectedProject(), a); // the first project, selected at the start

    for (TODOList* project : {b, c})
        window->selectProject(project);
    EXPECT_EQ(historyNames(), (QStringList{"A", "B", "C"}));
    // The menu lists the nearest step first, the reverse of the history's own order, and leaves
    // out the current project C.
    EXPECT_EQ(shelltest::entriesOfMenuOpenedBy([&] { shelltest::clickMenuArrowOf(*back); }), (QStringList{"B", "A"}));

    // Alt+Left on whatever has the focus goes back; the toolbar's Forward button goes forward.
    const auto pressOnFocus = [this](Qt::Key key) {
        // Falls back to the window when nothing has the focus, so there is always a widget to
        // receive the key.
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : static_cast<QWidget*>(window), key, Qt::AltModifier);
    };
    // Two steps back lead from C over B to A.
    pressOnFocus(Qt::Key_Left);
    pressOnFocus(Qt::Key_Left);
    EXPECT_EQ(window->getSelectedProject(), a);
    EXPECT_TRUE(window->isShowingQuadrants());
    EXPECT_EQ(historyNames(), (QStringList{"A", "B", "C"})); // going back records nothing
    // Clicks near the left edge at mid height, to press the button itself and not the arrow that
    // opens its menu.
    QTest::mouseClick(forward, Qt::LeftButton, {}, QPoint(4, forward->height() / 2));
    EXPECT_EQ(window->getSelectedProject(), b);
    pressOnFocus(Qt::Key_Left);
    EXPECT_EQ(window->getSelectedProject(), a);

    // A new selection made after going back drops the steps ahead: B and C leave the history, and
    // Forward has nowhere to go.
    window->selectProject(d);
    EXPECT_EQ(historyNames(), (QStringList{"A", "D"}));
    EXPECT_FALSE(history.forwardAction()->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
}

} // namespace
