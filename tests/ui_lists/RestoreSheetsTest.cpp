/*
 * Tests two sheets that bring back or clear deleted things: one for the items of the selected
 * project, one for whole projects. The fixture builds real sheets over a temporary document and
 * replaces the outside world with a manual clock, a manual scheduler and an alert presenter with
 * scripted answers. A test creates objects in chosen states, loads the candidates, marks rows,
 * then restores or clears, and checks the model objects, the listed rows and the alerts shown.
 * Loading must come before marking, because marks are set by row number.
 */
#include "model/DocumentFixture.h"

#include "model/TODOItem.h"
#include "model/TODOList.h"
#include "platform/ObjectHandle.h"
#include "platform/UndoManager.h"
#include "platform/UserDefaults.h"
#include "support/ManualClock.h"
#include "support/ManualScheduler.h"
#include "support/ScriptedAlertPresenter.h"
#include "sync/QXRestManager.h"
#include "ui/lists/RestoreChecklistModel.h"
#include "ui/lists/UndeleteProjectViewController.h"
#include "ui/lists/UndeleteViewController.h"

#include <QListView>
#include <QPushButton>
#include <QTest>

namespace {

// Owns both sheets and the services they are handed as raw pointers, so the order of creation and
// destruction matters. The tests steer the sheets through selected and alerts->answers, and read
// results from alerts->shown and selectedLater.
class RestoreSheetsTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        // The base goes first because the lines below use its folder, document and context. The
        // services follow, since the sheets take their addresses.
        DocumentFixture::SetUp();
        defaults = std::make_unique<UserDefaults>(folder.file(QStringLiteral("defaults.ini")));
        alerts = std::make_unique<ScriptedAlertPresenter>(defaults.get());
        rest = std::make_unique<QXRestManager>(clock);
        project = document->newProject();
        project->setName(QStringLiteral("Garden"));
        // The selection is passed as a function, so a test can change selected after the sheet
        // exists and the next load sees the new value.
        itemSheet = std::make_unique<UndeleteViewController>(
            UndeleteViewController::Services{[this] { return selected; }, rest.get(), alerts.get()});
        projectSheet = std::make_unique<UndeleteProjectViewController>(UndeleteProjectViewController::Services{
            context, alerts.get(), &scheduler, [this](TODOList* shown) { selectedLater.append(shown); }});
    }

    void TearDown() override
    {
        // The sheets go before the rest manager, whose raw pointer the item sheet holds, and
        // before the base tears down the document they work on.
        itemSheet.reset();
        projectSheet.reset();
        rest.reset();
        DocumentFixture::TearDown();
    }

    // A serverID of 0 means the setter is not called, which stands for an item the server has not
    // received. The 2 passed on creation is the quadrant that the restore test expects to find
    // unchanged.
    TODOItem* item(TODOList* in, const QString& name, int state, qint64 serverID = 0)
    {
        TODOItem* made = document->newItemForProject(in, name, 2);
        made->setState(state);
        if (serverID)
            made->setServerID(serverID);
        return made;
    }

    TODOList* deletedProject(const QString& name, int state)
    {
        TODOList* made = document->newProject();
        made->setName(name);
        // A nonzero id lets a test see that restoring resets it to 0. It depends on the state
        // alone: state 2 gives 4002, so two projects made with the same state share an id.
        made->setId_(4000 + state);
        made->setState(state);
        return made;
    }

    // Reads the display text through the model, in row order, so it works without showing the
    // sheet.
    static QStringList rows(const QListView& view)
    {
        QStringList texts;
        for (int row = 0; row < view.model()->rowCount(); ++row)
            texts.append(view.model()->index(row, 0).data().toString());
        return texts;
    }

    // A click on a row of a shown sheet.
    static void click(QListView& view, int row)
    {
        // visualRect gives viewport coordinates, so the click has to go to the viewport and not to
        // the view itself. The sheet must be shown first, so that the row has been laid out.
        const QRect place = view.visualRect(view.model()->index(row, 0));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, place.center());
    }

    static void show(QDialog& sheet)
    {
        sheet.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    }

    ManualClock clock;
    ManualScheduler scheduler;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<ScriptedAlertPresenter> alerts;
    std::unique_ptr<QXRestManager> rest;
    TODOList* project = nullptr;
    TODOList* selected = nullptr;
    // Filled by the project sheet's callback, which runs through the scheduler; it stays empty
    // until a test advances the time.
    QList<TODOList*> selectedLater;
    std::unique_ptr<UndeleteViewController> itemSheet;
    std::unique_ptr<UndeleteProjectViewController> projectSheet;
};

TEST_F(RestoreSheetsTest, TheItemSheetListsTrashedAndDeletedItemsOfTheSelectedProject)
{
    item(project, QStringLiteral("open"), 0);
    item(project, QStringLiteral("completed"), 1);
    item(project, QStringLiteral("trashed"), 2);
    item(project, QStringLiteral("Deleted"), 3);
    item(document->newProject(), QStringLiteral("elsewhere"), 2);

    itemSheet->loadUndeleteCandidates();
    EXPECT_FALSE(itemSheet->isLoaded()) << "no project selected";
    EXPECT_TRUE(rows(*itemSheet->tableView()).isEmpty());

    selected = project;
    itemSheet->loadUndeleteCandidates();
    // The expected order is by name, not by creation, as "trashed" was made first. States 0 and 1
    // are left out, and so is the state 2 item of the other project.
    EXPECT_EQ(rows(*itemSheet->tableView()), QStringList({QStringLiteral("Deleted"), QStringLiteral("trashed")}));
}

TEST_F(RestoreSheetsTest, ClicksToggleMarksAndRestoringGivesNewIdentities)
{
    selected = project;
    // The leading letters fix the rows: "a trashed" is row 0 and "b deleted" is row 1. Both have
    // server ids, so the checks below can tell a reset id from an untouched one.
    TODOItem* trashed = item(project, QStringLiteral("a trashed"), 2, 777);
    TODOItem* deleted = item(project, QStringLiteral("b deleted"), 3, 778);
    const qint64 oldLocalID = trashed->id_();
    itemSheet->loadUndeleteCandidates();
    show(*itemSheet);

    QListView& table = *itemSheet->tableView();
    click(table, 0);
    EXPECT_TRUE(itemSheet->checklist()->isMarked(0));
    EXPECT_EQ(table.model()->index(0, 0).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_TRUE(table.selectionModel()->selectedIndexes().isEmpty()) << "no row stays selected";
    // Row 1 is marked and unmarked again, so restoring must leave its item in state 3 with server
    // id 778.
    click(table, 1);
    click(table, 1);
    EXPECT_FALSE(itemSheet->checklist()->isMarked(1)) << "a second click unmarks";

    QTest::mouseClick(itemSheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsRestore")), Qt::LeftButton);
    EXPECT_EQ(trashed->state(), 0);
    EXPECT_EQ(trashed->serverID(), 0) << "a new item for the server; the old one is left as it is";
    EXPECT_NE(trashed->id_(), oldLocalID);
    EXPECT_EQ(trashed->quadrant(), 2);
    EXPECT_EQ(trashed->list(), project);
    EXPECT_EQ(deleted->state(), 3);
    EXPECT_EQ(deleted->serverID(), 778);
    EXPECT_FALSE(itemSheet->isVisible());
    EXPECT_FALSE(itemSheet->isLoaded());
}

// Offline: the item the server never had is gone at once; the one it knows stays listed as it was,
// and the user is told that its clear did not reach the server (the journey through the window
// clears while online).
TEST_F(RestoreSheetsTest, ClearEndsLocalItemsAtOnceAndTellsOfThoseTheServerDidNotHear)
{
    selected = project;
    TODOItem* trashed = item(project, QStringLiteral("trashed"), 2, 555);
    // Clearing may free this item, so it is held by a handle and not a raw pointer. The check
    // below accepts either outcome: a null handle, or an object still in memory but flagged as
    // deleted.
    const ObjectHandle<TODOItem> local(item(project, QStringLiteral("never sent"), 2));
    itemSheet->loadUndeleteCandidates();
    show(*itemSheet);
    // No row was marked, so clearing works on the whole list and not on the marks.
    QTest::mouseClick(itemSheet->findChild<QPushButton*>(QStringLiteral("undeleteItemsClear")), Qt::LeftButton);
    EXPECT_TRUE(local.get() == nullptr || local->isDeleted()) << "out of the store";
    EXPECT_EQ(trashed->state(), 2);
    EXPECT_EQ(trashed->list(), project) << "never into the inbox";
    EXPECT_EQ(rows(*itemSheet->tableView()), QStringList{QStringLiteral("trashed")});
    // An assertion that stops the test, because the next lines index into shown.
    ASSERT_EQ(alerts->shown.size(), 1) << "no question, one notice";
    EXPECT_EQ(alerts->shown[0].message, QStringLiteral("Items not cleared"));
    EXPECT_TRUE(alerts->shown[0].informativeText.contains(QStringLiteral(": trashed."))) << alerts->shown[0].informativeText.toStdString();
}

TEST_F(RestoreSheetsTest, TheProjectSheetListsEveryProjectAboveStateZeroWithItsOpenItems)
{
    TODOList* left = deletedProject(QStringLiteral("Left"), 2);
    deletedProject(QStringLiteral("Deleted for all"), 1);
    deletedProject(QStringLiteral("Cancelled"), 3);
    item(left, QStringLiteral("open"), 0);
    item(left, QStringLiteral("open too"), 0);
    item(left, QStringLiteral("done"), 1);
    projectSheet->loadUndeleteCandidates();
    // The number counts open items: "Left" has two in state 0 and one in state 1, which gives 2.
    // Projects with no open items show the bare name.
    EXPECT_EQ(rows(*projectSheet->tableView()),
              QStringList({QStringLiteral("Cancelled"), QStringLiteral("Deleted for all"), QStringLiteral("Left (2 items)")}));
}

TEST_F(RestoreSheetsTest, RestoringAProjectOffersItsTrashedItemsAndSelectsItASecondLater)
{
    struct Case
    {
        const char* name;
        int trashedItems;
        int answer;
        int restoredAfter; // items in state 0 afterwards
    };
    // Every project starts with two open items. With three trashed ones, "Yes" gives 2 + 3 = 5 in
    // state 0, while "Not now" leaves 2.
    const Case cases[] = {
        {"no trashed items: no question", 0, AlertPresenter::kFirstButton, 2},
        {"Not now keeps them trashed", 3, AlertPresenter::kSecondButton, 2},
        {"Yes restores them", 3, AlertPresenter::kFirstButton, 5},
    };
    for (const Case& c : cases) {
        TODOList* gone = deletedProject(QStringLiteral("Gone"), 2);
        // Set so that the check below can see restoring remove the value.
        gone->setVersionID(9);
        item(gone, QStringLiteral("a"), 0, 11);
        item(gone, QStringLiteral("b"), 0, 12);
        for (int t = 0; t < c.trashedItems; ++t)
            item(gone, QStringLiteral("t"), 2, 20 + t);
        alerts->shown.clear();
        alerts->answers = {c.answer};
        selectedLater.clear();
        projectSheet->loadUndeleteCandidates();
        // A project's index in projects() is also its checklist row, so the test need not know
        // where it was sorted.
        projectSheet->checklist()->toggle(int(projectSheet->projects().indexOf(gone)));
        projectSheet->undeleteAndClose();

        EXPECT_EQ(gone->state(), 0) << c.name;
        EXPECT_EQ(gone->id_(), 0) << c.name;
        EXPECT_FALSE(gone->hasValueAt(TODOList::versionIDAttribute)) << c.name;
        // The loop does not filter by state, so items left in the trash by "Not now" are checked
        // as well.
        for (const TODOItem* restored : gone->contains())
            EXPECT_EQ(restored->serverID(), 0) << c.name << ": every item uploads as new";
        EXPECT_EQ(UndeleteProjectViewController::countActiveItems(gone), c.restoredAfter) << c.name;
        if (c.trashedItems == 0) {
            EXPECT_TRUE(alerts->shown.isEmpty()) << c.name;
        } else {
            ASSERT_EQ(alerts->shown.size(), 1) << c.name;
            // The message counts the two open items that came back with the project; the three
            // trashed ones are offered separately in the text below it.
            EXPECT_EQ(alerts->shown[0].message, QStringLiteral("2 items restored in 'Gone'")) << c.name;
            EXPECT_TRUE(alerts->shown[0].informativeText.startsWith(QStringLiteral("There are 3 additional items"))) << c.name;
            EXPECT_EQ(alerts->shown[0].buttons, QStringList({QStringLiteral("Yes"), QStringLiteral("Not now")})) << c.name;
        }
        // Selection must wait for the scheduler: nothing is recorded before the second has passed,
        // and exactly this project afterwards.
        EXPECT_TRUE(selectedLater.isEmpty()) << c.name;
        scheduler.advance(std::chrono::seconds(1));
        EXPECT_EQ(selectedLater, QList<TODOList*>{gone}) << c.name;
        context->deleteObject(gone);
    }
}

TEST_F(RestoreSheetsTest, AProjectDeletedForGoodBeforeItsSelectionIsNotSelected)
{
    // Within the second before the restored project is selected, a full sync deletes it with no undo
    // step and the save frees what nothing holds.
    TODOList* gone = deletedProject(QStringLiteral("Gone"), 2);
    item(gone, QStringLiteral("a"), 0, 11);
    ASSERT_TRUE(context->save());
    projectSheet->loadUndeleteCandidates();
    projectSheet->checklist()->toggle(int(projectSheet->projects().indexOf(gone)));
    projectSheet->undeleteAndClose();
    ASSERT_EQ(gone->state(), 0);

    // Pending changes are processed while registration is still off, so that the deletion leaves
    // no undo step that would keep the project alive. From the save on, gone may dangle and must
    // not be read.
    context->undoManager()->disableUndoRegistration();
    context->deleteObject(gone);
    context->processPendingChanges();
    context->undoManager()->enableUndoRegistration();
    ASSERT_TRUE(context->save());
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(selectedLater.isEmpty());
}

TEST_F(RestoreSheetsTest, MarksSurviveTheSheetBecomingActiveDuringTheQuestions)
{
    TODOList* first = deletedProject(QStringLiteral("A first"), 2);
    // The trashed item makes restoring the first project ask a question. The second project has
    // none, and is still waiting its turn while that question is open.
    item(first, QStringLiteral("t"), 2);
    TODOList* second = deletedProject(QStringLiteral("B second"), 2);
    projectSheet->loadUndeleteCandidates();
    projectSheet->checklist()->toggle(0);
    projectSheet->checklist()->toggle(1);
    // Runs while the question is open and imitates the sheet becoming the active window again. If
    // that reloaded the list, the mark on the second project would be lost and it would stay in
    // state 2.
    alerts->beforeAnswer = [this](const Alert&) { projectSheet->windowDidBecomeKey(); };
    projectSheet->undeleteAndClose();
    EXPECT_EQ(first->state(), 0);
    EXPECT_EQ(second->state(), 0) << "the list was not read anew while the question was open";
}

TEST_F(RestoreSheetsTest, ClearingProjectsAsksFirstAndRemovesThemFromTheStore)
{
    TODOList* gone = deletedProject(QStringLiteral("Gone"), 1);
    TODOItem* its = item(gone, QStringLiteral("x"), 0);
    projectSheet->loadUndeleteCandidates();

    // Here the first button is the one that declines, the reverse of the restore question, where
    // the first button is "Yes".
    alerts->answers = {AlertPresenter::kFirstButton};
    projectSheet->clearAll();
    ASSERT_EQ(alerts->shown.size(), 1);
    EXPECT_EQ(alerts->shown[0].message, QStringLiteral("Clear projects?"));
    EXPECT_EQ(alerts->shown[0].buttons, QStringList({QStringLiteral("Maybe not"), QStringLiteral("OK")}));
    EXPECT_EQ(alerts->shown[0].style, Alert::Style::Critical);
    EXPECT_FALSE(gone->isDeleted()) << "Maybe not changes nothing";

    // The declined round left the candidates in place, so the same sheet can clear again without a
    // new load. This time the project's item must go along with it.
    alerts->answers = {AlertPresenter::kSecondButton};
    projectSheet->clearAll();
    EXPECT_TRUE(gone->isDeleted());
    EXPECT_TRUE(its->isDeleted());
    EXPECT_FALSE(project->isDeleted()) << "an active project is not a candidate";
}

} // namespace
