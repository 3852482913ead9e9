// The editing hold, edit marking and the merge bracket.
#include "SyncFixture.h"

#include "platform/UndoManager.h"

class EditingHoldTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        project = addProject();
        otherProject = addProject(QStringLiteral("Work"));
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            itemA = document->newItemForProject(project, QStringLiteral("A"));
            itemB = document->newItemToCopy();
            itemOther = document->newItemForProject(otherProject, QStringLiteral("Other"));
            for (TODOItem* item : {itemA, itemB, itemOther})
                item->setEdited_since(0);
        });
    }

    TODOList* project = nullptr;
    TODOList* otherProject = nullptr;
    TODOItem* itemA = nullptr;
    TODOItem* itemB = nullptr;
    TODOItem* itemOther = nullptr;
};

TEST_F(EditingHoldTest, OnlyTheLastComponentOrNoNameReleasesTheWholeHold)
{
    rest->setEditingObjects({project}, QStringLiteral("textFieldQuadrantView"));
    rest->setEditingObjects({itemA}, QStringLiteral("textFieldItemCustomCell"));
    rest->setEditingObjects({itemB}, QStringLiteral("draggedInboxTableViewCell"));
    EXPECT_EQ(rest->editingComponentName(), QStringLiteral("draggedInboxTableViewCell"));

    for (const char* earlier : {"textFieldQuadrantView", "textFieldItemCustomCell"}) {
        rest->setEditingObjects({}, QLatin1String(earlier));
        EXPECT_TRUE(rest->hasObjectsBeingEditing()) << earlier;
    }
    rest->setEditingObjects({}, QStringLiteral("draggedInboxTableViewCell"));
    EXPECT_FALSE(rest->hasObjectsBeingEditing());
    EXPECT_FALSE(rest->isObjectBeingEditing(project));
    EXPECT_FALSE(rest->isObjectBeingEditing(itemA));
    EXPECT_TRUE(rest->editingComponentName().isNull());

    // A release by name with no name recorded does nothing; a release without a name always empties.
    rest->setEditingObjects({itemA}, QString());
    rest->setEditingObjects({}, QStringLiteral("textFieldQuadrantView"));
    EXPECT_TRUE(rest->hasObjectsBeingEditing());
    rest->setEditingObjects({}, QString());
    EXPECT_FALSE(rest->hasObjectsBeingEditing());
}

TEST_F(EditingHoldTest, HoldingAProjectHoldsItsItemsButNotTheOtherWayRound)
{
    rest->setEditingObjects({project}, QStringLiteral("nameTextFieldProjectViewController"));
    EXPECT_TRUE(rest->isObjectBeingEditing(itemA));
    EXPECT_FALSE(rest->isObjectBeingEditing(itemOther));
    EXPECT_FALSE(rest->isObjectBeingEditing(itemB));
    EXPECT_FALSE(rest->isObjectBeingEditing(nullptr));
    rest->setEditingObjects({}, QString());

    rest->setEditingObjects({itemOther}, QStringLiteral("nameTextViewItemViewController"));
    EXPECT_TRUE(rest->isObjectBeingEditing(itemOther));
    EXPECT_FALSE(rest->isObjectBeingEditing(otherProject));
}

TEST_F(EditingHoldTest, UserEditsOfTrackedPropertiesAreMarkedOnce)
{
    goOnline();
    clock.advanceSeconds(30);
    const qint64 now = *rest->getServerSecondsSince1970();

    itemA->setName(QStringLiteral("A renamed")); // tracked
    itemOther->setHighlight(true);             // not tracked for upload
    context->processPendingChanges();
    EXPECT_EQ(itemA->edited_since(), 1);
    EXPECT_EQ(itemA->timestamp(), now);
    EXPECT_EQ(itemOther->edited_since(), 0);

    // A later edit keeps the first mark's timestamp.
    clock.advanceSeconds(30);
    itemA->setQuadrant(3);
    context->processPendingChanges();
    EXPECT_EQ(itemA->timestamp(), now);

    project->setName(QStringLiteral("Home, renamed"));
    context->processPendingChanges();
    EXPECT_EQ(project->edited_since(), 1);
}

TEST_F(EditingHoldTest, WithoutServerClockTheMarkHasNoTimestamp)
{
    itemA->setName(QStringLiteral("offline edit"));
    context->processPendingChanges();
    EXPECT_EQ(itemA->edited_since(), 1);
    EXPECT_FALSE(itemA->hasValueAt(TODOItem::timestampAttribute));
}

TEST_F(EditingHoldTest, MergesMarkNothingAndAddNoUndoStep)
{
    context->undoManager()->removeAllActions();
    rest->processPendingChangesDisablingRegistrationWithBlock([&] {
        itemA->setName(QStringLiteral("from the server"));
        // A bracket inside a bracket must not switch marking on for the rest of the outer one.
        rest->processPendingChangesDisablingRegistrationWithBlock([&] { itemB->setName(QStringLiteral("inner")); });
        itemOther->setName(QStringLiteral("after the inner bracket"));
    });
    for (TODOItem* item : {itemA, itemB, itemOther})
        EXPECT_EQ(item->edited_since(), 0) << item->name().toStdString();
    EXPECT_FALSE(context->undoManager()->canUndo());
    EXPECT_TRUE(context->undoManager()->isUndoRegistrationEnabled());

    // Marking is on again after the bracket.
    itemA->setName(QStringLiteral("typed by the user"));
    context->processPendingChanges();
    EXPECT_EQ(itemA->edited_since(), 1);
    EXPECT_TRUE(context->undoManager()->canUndo());
}

// Others switch the undo registration off for a moment too (the account record at a sign-in, a
// visit); a merge that begins then, as one begun by an observer of their change does, switches the
// marking off all the same, and neither it nor any later merge is marked.
TEST_F(EditingHoldTest, AMergeWhileRegistrationIsHeldOffElsewhereMarksNothingThenOrLater)
{
    UndoManager* undo = context->undoManager();
    undo->disableUndoRegistration();
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { itemA->setName(QStringLiteral("from the server")); });
    EXPECT_FALSE(undo->isUndoRegistrationEnabled()) << "still held off by the one that switched it off";
    undo->enableUndoRegistration();
    EXPECT_TRUE(undo->isUndoRegistrationEnabled());

    rest->processPendingChangesDisablingRegistrationWithBlock([&] { itemB->setName(QStringLiteral("a later merge")); });
    EXPECT_EQ(itemA->edited_since(), 0);
    EXPECT_EQ(itemB->edited_since(), 0);
    EXPECT_TRUE(undo->isUndoRegistrationEnabled());

    itemOther->setName(QStringLiteral("typed by the user"));
    context->processPendingChanges();
    EXPECT_EQ(itemOther->edited_since(), 1);
    EXPECT_TRUE(undo->canUndo());
}

TEST_F(EditingHoldTest, AUserEditWaitingForItsNoticeIsMarkedBeforeAMerge)
{
    // The user's rename waits for the context's notice; a merge (a reply that was already queued)
    // runs first.
    itemA->setName(QStringLiteral("typed by the user"));
    rest->processPendingChangesDisablingRegistrationWithBlock([&] { itemB->setName(QStringLiteral("from the server")); });
    EXPECT_EQ(itemA->edited_since(), 1);
    EXPECT_EQ(itemB->edited_since(), 0);
}

// A merge run by an observer of a change notice (before or after the marking in the order of
// observers): the user's change in that notice is marked, the merge's change is not, and marking is
// on again afterwards.
TEST_F(EditingHoldTest, AMergeOpenedByAChangeObserverKeepsEachChangeOnItsSide)
{
    for (const bool observerFirst : {true, false}) {
        SCOPED_TRACE(observerFirst ? "observer before the marking" : "observer after the marking");
        rest->processPendingChangesDisablingRegistrationWithBlock([&] {
            itemA->setEdited_since(0);
            itemB->setEdited_since(0);
        });
        QObject observer;
        QObject::connect(context, &ObjectContext::objectsDidChange, &observer, [&](const ObjectChanges& changes) {
            if (!changes.updated.contains(itemA) || itemA->name() != QStringLiteral("typed by the user"))
                return;
            rest->processPendingChangesDisablingRegistrationWithBlock([&] {
                itemB->setName(QStringLiteral("merged while the notice runs"));
                // A merge also re-reads what the user typed: a marked item is left alone.
                if (itemA->edited_since() == 0)
                    itemA->setName(QStringLiteral("overwritten by the merge"));
            });
        });
        // The marking connects anew at the end of every bracket, which puts it after this observer.
        if (observerFirst)
            rest->processPendingChangesDisablingRegistration();

        itemA->setName(QStringLiteral("typed by the user"));
        testsupport::spinEventLoop();
        EXPECT_EQ(itemA->name(), QStringLiteral("typed by the user"));
        EXPECT_EQ(itemA->edited_since(), 1);
        EXPECT_EQ(itemB->edited_since(), 0);
        EXPECT_TRUE(context->undoManager()->isUndoRegistrationEnabled());

        QObject::disconnect(context, nullptr, &observer, nullptr);
        itemB->setName(QStringLiteral("typed later"));
        context->processPendingChanges();
        EXPECT_EQ(itemB->edited_since(), 1);
        itemA->setName(QStringLiteral("A"));
        context->processPendingChanges();
    }
}

TEST_F(EditingHoldTest, StatusFollowsTheObservedStateAndTheHold)
{
    goOnline();
    EXPECT_TRUE(rest->statusMessage().startsWith(QLatin1String("Last synced: ")));
    EXPECT_EQ(rest->loggingMessage(), kEmail);

    rest->setEditingObjects({itemA}, QStringLiteral("textFieldItemCustomCell"));
    rest->setSyncingObjectsCount(1);
    EXPECT_EQ(rest->statusMessage(), QStringLiteral("Editing in progress -- Sync is on hold..."));
    rest->setEditingObjects({}, QString());
    EXPECT_EQ(rest->statusMessage(), QStringLiteral("Editing in progress -- Sync is on hold...")); // until the next set
    rest->setSyncingObjectsCount(1);
    EXPECT_EQ(rest->statusMessage(), QStringLiteral("Syncing..."));
    rest->setSyncingObjectsCount(0);
    rest->setItemsAreEdited(true);
    EXPECT_EQ(rest->statusMessage(), QStringLiteral("Modified..."));

    rest->setWorkingOfflineOnly(true);
    account->setUserWithEmail(QString());
    rest->setIsOnline(false);
    EXPECT_EQ(rest->statusMessage(), QStringLiteral("Work Offline Mode"));
    EXPECT_EQ(rest->loggingMessage(), QStringLiteral("Offline"));
    rest->setWorkingOfflineOnly(false);
}
