/*
 * Checks when deleted objects leave memory and what undo steps and handles keep alive, with
 * Task::instances as the measure of how many tasks exist. The tests take the count after settling
 * the scene, delete or edit, and compare it again after a save, since saving is the point at which
 * unkept objects are freed. Undo history and handles are emptied explicitly where a test needs
 * nothing to hold on to the object. Handles are also checked after their context has closed.
 */
#include "StoreFixture.h"

#include "platform/ObjectHandle.h"

using namespace storetest;

namespace {

STORE_CONTRACT_SUITE(StoreMemory);

struct ReleaseCase
{
    // Also names the store file of the case, so it must be unique and usable as a file name.
    const char* name;
    // Deletes the task "loose" one way or another and may keep it; returns what keeps it.
    std::function<ObjectHandle<Task>(StoreFixture&, Task*)> act;
    bool freedBySave; // whether the next save frees it
};

// A deleted object leaves memory once its deletion is saved and nothing keeps it (an undo step, a
// handle); until then it stays, readable and deleted. Nothing is left pointing at it.
TEST_P(StoreMemory, ASaveFreesTheDeletedObjectsThatNothingKeeps)
{
    // Deleting leaves an undo step that keeps the object, so cases about other keepers have to
    // drop the history first.
    const auto removeAllUndo = [](StoreFixture& f) { f.context->undoManager()->removeAllActions(); };
    const std::vector<ReleaseCase> cases{
        {"deleted, nothing keeps it",
         [&](StoreFixture& f, Task* task) {
             f.context->deleteObject(task);
             removeAllUndo(f);
             return ObjectHandle<Task>();
         },
         true},
        {"deleted, its undo step keeps it",
         [](StoreFixture& f, Task* task) {
             f.context->deleteObject(task);
             return ObjectHandle<Task>();
         },
         false},
        {"deleted, a handle keeps it",
         [&](StoreFixture& f, Task* task) {
             ObjectHandle<Task> kept(task);
             f.context->deleteObject(task);
             removeAllUndo(f);
             return kept;
         },
         false},
        {"batch deleted",
         [](StoreFixture& f, Task*) {
             QString error;
             // The history is not emptied here, yet the task is expected to go with the save: a
             // batch deletion leaves no undo step that keeps it.
             f.context->batchDelete(FetchRequest(Task::entityName(), Predicate::key(QStringLiteral("name")) == QStringLiteral("loose")), &error);
             return ObjectHandle<Task>();
         },
         true},
    };
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A file for each case, so that every case starts from a full scene that still has its
        // "loose" task.
        useFile(QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        buildScene();
        settle();
        auto* loose = named<Task>(QStringLiteral("loose"));
        const QUrl uri = loose->objectID();
        const int before = Task::instances;
        ObjectHandle<Task> kept = c.act(*this, loose);
        // Noted now because the handle is emptied further down, while the last block still has to
        // know which case this is.
        const bool keptByHandle = kept;
        context->processPendingChanges();
        EXPECT_EQ(Task::instances, before) << "freed before its deletion was saved";
        save();
        EXPECT_EQ(Task::instances, c.freedBySave ? before - 1 : before);
        // Holds for kept objects as well: being in memory does not make a deleted object
        // resolvable.
        EXPECT_EQ(context->objectWithURI(uri), nullptr);
        expectConsistent();
        if (keptByHandle) {
            EXPECT_TRUE(kept->isDeleted());
            EXPECT_EQ(kept->name(), QStringLiteral("loose"));
            // Dropping the last handle frees nothing at once; the count falls by one only with the
            // save that follows.
            kept = ObjectHandle<Task>();
            EXPECT_EQ(Task::instances, before) << "freed by a save, not by dropping the handle";
            save();
            EXPECT_EQ(Task::instances, before - 1);
        }
        if (!c.freedBySave && !keptByHandle) {
            // The undo step brings it back whole.
            context->undoManager()->undo();
            context->processPendingChanges();
            // Undo revives the very same object, so pointers taken before the deletion are good
            // again.
            EXPECT_EQ(named<Task>(QStringLiteral("loose")), loose);
            EXPECT_EQ(loose->rank(), 4);
            save();
            EXPECT_EQ(context->objectWithURI(uri), loose) << "named again by the URI it had";
            expectSameAfterReopen();
        }
    }
}

TEST_P(StoreMemory, ANewObjectDeletedBeforeItsFirstSaveLeavesAtTheNextSave)
{
    buildScene();
    settle();
    const int before = Task::instances;
    auto* fresh = insert<Task>(QStringLiteral("fresh"));
    // Ties the new task to a project, so its removal also has to take it out of alpha's set of
    // tasks.
    fresh->setProject(named<Project>(QStringLiteral("alpha")));
    // Registers the insertion before the deletion, so the two are not handled as one change.
    context->processPendingChanges();
    context->deleteObject(fresh);
    context->undoManager()->removeAllActions();
    save();
    EXPECT_EQ(Task::instances, before);
    expectConsistent();
    EXPECT_EQ(names(named<Project>(QStringLiteral("alpha"))->tasks()), (QStringList{"a1", "a2"}));
}

// The history keeps its latest levels: older edits can no longer be undone, newer ones still can.
TEST_P(StoreMemory, TheUndoHistoryKeepsItsLatestLevels)
{
    buildScene();
    settle();
    context->undoManager()->setLevelsOfUndo(3);
    auto* a1 = named<Task>(QStringLiteral("a1"));
    // Processing after each edit makes it an undo step of its own. Six edits, 10 to 15, meet a
    // limit of three, so only those to 13, 14 and 15 stay undoable.
    for (int rank = 10; rank <= 15; ++rank) {
        a1->setRank(rank);
        context->processPendingChanges();
    }
    int undone = 0;
    while (context->undoManager()->canUndo()) {
        context->undoManager()->undo();
        ++undone;
    }
    EXPECT_EQ(undone, 3);
    // Undoing goes from 15 through 14 and 13 to 12, the value before the oldest edit kept; the
    // three redos then lead back to 15.
    EXPECT_EQ(a1->rank(), 12);
    for (int redo = 0; redo < 3; ++redo)
        context->undoManager()->redo();
    EXPECT_EQ(a1->rank(), 15);
    EXPECT_FALSE(context->undoManager()->canRedo());
}

TEST_P(StoreMemory, AHandleOutlivingItsContextReadsAsNull)
{
    buildScene();
    settle();
    ObjectHandle<Task> kept(named<Task>(QStringLiteral("a1")));
    ObjectHandle<Task> copy = kept;
    EXPECT_EQ(copy, kept);
    EXPECT_EQ(copy.get(), named<Task>(QStringLiteral("a1")));
    // Closing ends the context and its objects; the original handle and its copy must both notice
    // and give null, not a dangling pointer.
    close();
    EXPECT_EQ(kept.get(), nullptr);
    EXPECT_EQ(copy.get(), nullptr);
    EXPECT_EQ(copy, kept) << "a handle keeps naming the object it was made for";
    // Leaves the fixture with an open store, as it was when the test began.
    open();
}

} // namespace
