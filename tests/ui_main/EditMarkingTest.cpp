// Edits become uploads exactly while undo registration is on: a user's rename is marked and sent
// three seconds later, a merge is never marked, and undo and redo work on user edits only.
#include "tests/ui_main/MainWindowFixture.h"

#include "platform/UndoManager.h"

#include <QApplication>
#include <QTest>

namespace {

using namespace std::chrono_literals;

class EditMarkingTest : public MainWindowFixture
{
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        defaults.setValue(MainWindowController::kAddedMyProject, true);
        project = addProject(QStringLiteral("Home"));
        const QJsonObject seeded = server.items().seed(serverItem(kProjectID, QStringLiteral("Draft")));
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            item = document->newItemForProject(project, QStringLiteral("Draft"));
            item->setServerID(seeded.value(QStringLiteral("id")).toInteger());
            item->setVersionID(seeded.value(QStringLiteral("version_id")).toInteger());
            item->setEdited_since(0);
        });
        ASSERT_TRUE(document->saveContext());
        startLoops();
        startAndFinish();
        // The loops' first polls have ended: nothing merges under the test's edits.
        ASSERT_TRUE(testsupport::waitUntil([&] { return rest->manager().requestsInFlight() == 0; }));
        server.requestLog().clear();
    }

    int itemSends() const
    {
        return server.requestLog().count("PUT", QStringLiteral("/api/v1/item/*"))
               + server.requestLog().count("POST", QStringLiteral("/api/v1/item/*"));
    }

    TODOList* project = nullptr;
    TODOItem* item = nullptr;
};

TEST_F(EditMarkingTest, RenamingAnItemMarksOnlyThatItemAndSendsItThreeSecondsLater)
{
    const qint64 serverNow = *rest->getServerSecondsSince1970();
    item->setName(QStringLiteral("Final"));
    context->processPendingChanges();

    EXPECT_EQ(item->edited_since(), 1);
    EXPECT_EQ(item->timestamp(), serverNow);
    EXPECT_EQ(project->edited_since(), 0);
    scheduler.advance(2900ms);
    testsupport::spinEventLoop(50ms);
    EXPECT_EQ(itemSends(), 0);
    scheduler.advance(100ms);
    ASSERT_TRUE(testsupport::waitUntil([&] { return itemSends() == 1 && rest->manager().requestsInFlight() == 0; }));
    EXPECT_EQ(item->edited_since(), 0);
    EXPECT_EQ(server.items().objects().first().value(QStringLiteral("name")).toString(), QStringLiteral("Final"));
    EXPECT_EQ(server.requestLog().count("PUT", QStringLiteral("/api/v1/project/*")), 0);
}

TEST_F(EditMarkingTest, AMergeMarksNothingAndSendsNothing)
{
    const std::size_t asked = scheduler.delays().size();
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        item->setName(QStringLiteral("From the server"));
        project->setName(QStringLiteral("Renamed elsewhere"));
    });
    EXPECT_EQ(item->edited_since(), 0);
    EXPECT_EQ(project->edited_since(), 0);
    EXPECT_EQ(scheduler.delays().size(), asked);
    EXPECT_TRUE(window->isMarkingEdits());
}

TEST_F(EditMarkingTest, MarkingFollowsUndoRegistrationAndOneEnableUndoesAnyNumberOfDisables)
{
    window->disableUndoRegistration();
    window->disableUndoRegistration();
    EXPECT_FALSE(window->isMarkingEdits());
    EXPECT_FALSE(context->undoManager()->isUndoRegistrationEnabled());
    item->setName(QStringLiteral("Unmarked"));
    context->processPendingChanges();
    EXPECT_EQ(item->edited_since(), 0);

    window->enableUndoRegistration();
    EXPECT_TRUE(window->isMarkingEdits());
    EXPECT_TRUE(context->undoManager()->isUndoRegistrationEnabled());
    item->setName(QStringLiteral("Marked"));
    context->processPendingChanges();
    EXPECT_EQ(item->edited_since(), 1);
}

TEST_F(EditMarkingTest, UndoAndRedoWorkOnTheUsersEditsAndNeverOnAMerge)
{
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    item->setName(QStringLiteral("Typed"));
    context->processPendingChanges();
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { project->setName(QStringLiteral("Merged")); });

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(item->name(), QStringLiteral("Draft"));
    EXPECT_EQ(project->name(), QStringLiteral("Merged"));
    // Nothing else is left to undo: the merge was never recorded.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(project->name(), QStringLiteral("Merged"));

    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(item->name(), QStringLiteral("Typed"));
    // An undone or redone edit is sent like any other.
    EXPECT_EQ(item->edited_since(), 1);
}

TEST_F(EditMarkingTest, UndoNeverTakesBackASignInOrSignOut)
{
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    account->setUserWithEmail(QStringLiteral("bob@example.com"));
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(account->signedInUser()->email, QStringLiteral("bob@example.com"));
    account->setUserWithEmail(QString());
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(account->isLoggedIn());
}

} // namespace
