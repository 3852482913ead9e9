/*
 * Checks how an object context announces, saves and takes back edits. Edits gather into a change
 * event, which goes out as one objectsDidChange notice when the event loop turns or
 * processPendingChanges() is called; the same boundary closes an undo step unless a grouping is
 * open. The tests build a small scene of tasks, projects, people and notes through the fixture,
 * edit it, and compare notices, snapshots of memory and snapshots of the file. Expectations that
 * depend on whether the file already holds the scene branch on GetParam(). The last test uses a
 * model and store of its own.
 */
#include "StoreFixture.h"

#include <QTemporaryDir>

#include <tuple>

using namespace storetest;

namespace {

STORE_CONTRACT_SUITE(StoreChanges);

// Every objects-did-change notice, with each announced object's changes as it saw them on arrival.
struct NoticeRecorder
{
    struct Notice
    {
        // Copied on arrival, since the objects' own record of the event is replaced by that of the
        // next one.
        ObjectChanges changes;
        QHash<ManagedObject*, QVariantHash> changedValues;
    };

    // The connection captures this, so a recorder must stay where it was made while the context
    // can still announce. The optional observer is called with the number of the notice, counted
    // from 1.
    explicit NoticeRecorder(ObjectContext* context, std::function<void(int)> observer = {})
    {
        QObject::connect(context, &ObjectContext::objectsDidChange, context, [this, observer](const ObjectChanges& changes) {
            Notice notice{changes, {}};
            for (const QSet<ManagedObject*>* set : {&changes.inserted, &changes.updated, &changes.deleted})
                for (ManagedObject* object : *set)
                    notice.changedValues.insert(object, object->changedValuesForCurrentEvent());
            // Stored before the observer runs, so that the observer finds the running notice at
            // notices.back().
            notices.push_back(notice);
            if (observer)
                observer(int(notices.size()));
        });
    }

    std::vector<Notice> notices;
};

// The object a to-one key held, or null when the value holds no object.
ManagedObject* objectIn(const QVariant& value)
{
    return value.value<ManagedObject*>();
}

// The members a to-many key held, as a set because their order is not part of what is checked; a
// value without a list gives an empty set.
QSet<ManagedObject*> objectsIn(const QVariant& list)
{
    const QList<ManagedObject*> objects = list.value<QList<ManagedObject*>>();
    return QSet<ManagedObject*>(objects.begin(), objects.end());
}

// Mixes attribute edits, a move, an insertion and a deletion in one turn, and expects a single
// notice that also names the objects changed only through the other end of a relationship.
TEST_P(StoreChanges, OneNoticePerTurnWithTheValuesBeforeTheEvent)
{
    buildScene();
    settle();
    NoticeRecorder recorder(context.get());
    auto* a1 = named<Task>(QStringLiteral("a1"));
    auto* a2 = named<Task>(QStringLiteral("a2"));
    auto* b1 = named<Task>(QStringLiteral("b1"));
    auto* alpha = named<Project>(QStringLiteral("alpha"));
    auto* beta = named<Project>(QStringLiteral("beta"));
    auto* ann = named<Person>(QStringLiteral("ann"));
    // Two names in one event: only the value from before the first, "a1", may be reported.
    a1->setName(QStringLiteral("first"));
    a1->setName(QStringLiteral("second"));
    a1->setRank(std::nullopt);
    a1->setProject(beta);
    auto* fresh = insert<Task>(QStringLiteral("fresh"));
    fresh->setProject(beta);
    context->deleteObject(b1);
    EXPECT_TRUE(recorder.notices.empty()) << "announced before the event loop turned";
    // The first turn delivers the notice; the second would bring out a stray extra one.
    testsupport::spinEventLoop();
    testsupport::spinEventLoop();
    ASSERT_EQ(recorder.notices.size(), 1u);

    const auto& notice = recorder.notices[0];
    EXPECT_EQ(notice.changes.inserted, QSet<ManagedObject*>{fresh});
    EXPECT_EQ(notice.changes.deleted, QSet<ManagedObject*>{b1});
    // Only a1 was edited directly. Project alpha lost a1, beta gained a1 and fresh and lost b1,
    // and ann lost the deleted b1. Task a2 stays out, since its own values did not change.
    EXPECT_EQ(notice.changes.updated, (QSet<ManagedObject*>{a1, alpha, beta, ann}));
    const QVariantHash a1Changes = notice.changedValues.value(a1);
    // Four setter calls on a1 but three keys: name, rank and project.
    EXPECT_EQ(QStringList(a1Changes.keys()).size(), 3);
    EXPECT_EQ(a1Changes.value(QStringLiteral("name")), QVariant(QStringLiteral("a1"))); // the first old value wins
    EXPECT_EQ(a1Changes.value(QStringLiteral("rank")), QVariant(1));
    EXPECT_EQ(objectIn(a1Changes.value(QStringLiteral("project"))), alpha);
    EXPECT_EQ(objectsIn(notice.changedValues.value(alpha).value(QStringLiteral("tasks"))), (QSet<ManagedObject*>{a1, a2}));
    // The members before the event, so neither a1 nor fresh, which joined during it, is among
    // them.
    EXPECT_EQ(objectsIn(notice.changedValues.value(beta).value(QStringLiteral("tasks"))), QSet<ManagedObject*>{b1});
    EXPECT_EQ(objectsIn(notice.changedValues.value(ann).value(QStringLiteral("tasks"))), (QSet<ManagedObject*>{a1, b1}));

    // A later edit gets a notice with nothing carried over from the first one.
    a2->setDone(false);
    testsupport::spinEventLoop();
    ASSERT_EQ(recorder.notices.size(), 2u);
    EXPECT_EQ(recorder.notices[1].changes.updated, QSet<ManagedObject*>{a2});
    EXPECT_TRUE(recorder.notices[1].changes.inserted.isEmpty());
    EXPECT_EQ(recorder.notices[1].changedValues.value(a2), (QVariantHash{{QStringLiteral("done"), true}}));
}

// Several objects added to a to-many set in one step, as a merge does with undo off, are announced
// as the same additions one at a time would be: the set's members before, each object's owner
// before, and the objects the step took from another owner.
TEST_P(StoreChanges, AddingSeveralInOneStepIsAnnouncedAsEachAddition)
{
    // Gives the edit for one of the two ways, so that both runs share the rest of the loop body.
    const auto addBy = [](bool oneStep) {
        return [oneStep](StoreFixture& f, const std::vector<ManagedObject*>& tasks) {
            auto* beta = f.named<Project>(QStringLiteral("beta"));
            if (oneStep) {
                beta->addObjectsAt(Project::tasksRelationship, tasks);
                return;
            }
            for (ManagedObject* task : tasks)
                beta->addTask(task);
        };
    };
    // By name: the objects of the first run are gone with its store when the second one runs.
    std::vector<std::tuple<QStringList, QStringList, QHash<QString, QVariantHash>>> notices;
    // The additions one at a time run first and give notices[0], the measure for the single step
    // in notices[1].
    for (const bool oneStep : {false, true}) {
        SCOPED_TRACE(oneStep ? "in one step" : "one at a time");
        useFile(oneStep ? QStringLiteral("one step.sqlite") : QStringLiteral("one at a time.sqlite"));
        buildScene();
        settle();
        context->undoManager()->disableUndoRegistration();
        auto* fresh = insert<Task>(QStringLiteral("fresh"));
        NoticeRecorder recorder(context.get());
        // One task for each situation: a2 is taken from alpha, loose has no project, b1 is in beta
        // already, and fresh is not yet announced as inserted.
        addBy(oneStep)(*this, {named<Task>(QStringLiteral("a2")), named<Task>(QStringLiteral("loose")),
                               named<Task>(QStringLiteral("b1")), fresh});
        context->processPendingChanges();
        context->undoManager()->enableUndoRegistration();
        ASSERT_EQ(recorder.notices.size(), 1u);
        const auto& notice = recorder.notices[0];
        QHash<QString, QVariantHash> byName;
        for (auto it = notice.changedValues.cbegin(); it != notice.changedValues.cend(); ++it) {
            QVariantHash readable;
            for (auto value = it->cbegin(); value != it->cend(); ++value) {
                // Object pointers differ between the two runs, so lists and single objects are
                // turned into names; other values can be compared as they are.
                if (value->metaType() == QMetaType::fromType<QList<ManagedObject*>>())
                    readable.insert(value.key(), names(value->value<QList<ManagedObject*>>()));
                else if (value->metaType() == QMetaType::fromType<ManagedObject*>())
                    readable.insert(value.key(), objectIn(*value)->value(QStringLiteral("name")));
                else
                    readable.insert(value.key(), *value);
            }
            byName.insert(it.key()->value(QStringLiteral("name")).toString(), readable);
        }
        EXPECT_EQ(byName.value(QStringLiteral("beta")).value(QStringLiteral("tasks")), QVariant(QStringList{QStringLiteral("b1")}));
        EXPECT_EQ(byName.value(QStringLiteral("alpha")).value(QStringLiteral("tasks")),
                  QVariant(QStringList{QStringLiteral("a1"), QStringLiteral("a2")}));
        EXPECT_EQ(byName.value(QStringLiteral("a2")).value(QStringLiteral("project")), QVariant(QStringLiteral("alpha")));
        // Loose had no project, so its old value is empty. Asking for the key tells "changed from
        // nothing" apart from "not reported", which value() would not.
        EXPECT_TRUE(byName.value(QStringLiteral("loose")).contains(QStringLiteral("project")));
        EXPECT_FALSE(byName.contains(QStringLiteral("b1"))) << "a member already";
        notices.emplace_back(names(notice.changes.inserted), names(notice.changes.updated), byName);
        EXPECT_FALSE(context->undoManager()->canUndo());
        expectConsistent();
        expectSameAfterReopen();
    }
    ASSERT_EQ(notices.size(), 2u);
    // Compares the names of the inserted and updated objects and the old values of each announced
    // object at once.
    EXPECT_EQ(notices[1], notices[0]);
}

// An edit made while a notice is being handled belongs to the next event: it must neither show in
// the running notice nor get lost.
TEST_P(StoreChanges, EditsByAnObserverComeInTheNextNotice)
{
    buildScene();
    settle();
    auto* a1 = named<Task>(QStringLiteral("a1"));
    auto* a2 = named<Task>(QStringLiteral("a2"));
    QVariantHash seenAfterOwnEdit;
    NoticeRecorder recorder(context.get(), [&](int number) {
        // Edits only on the first notice; otherwise each notice would cause another one.
        if (number != 1)
            return;
        a1->setRank(10);
        a2->setName(QStringLiteral("renamed by observer"));
        // Read after a1's rank was set to 10, yet it must still hold only the old name.
        seenAfterOwnEdit = a1->changedValuesForCurrentEvent();
    });
    a1->setName(QStringLiteral("x"));
    testsupport::spinEventLoop();
    // At least one, because this point does not fix whether the observer's edits go out in the
    // same turn or the next; the exact count follows after another turn.
    ASSERT_GE(recorder.notices.size(), 1u);
    EXPECT_EQ(recorder.notices[0].changes.updated, QSet<ManagedObject*>{a1});
    const QVariantHash delivered{{QStringLiteral("name"), QStringLiteral("a1")}};
    EXPECT_EQ(recorder.notices[0].changedValues.value(a1), delivered);
    EXPECT_EQ(seenAfterOwnEdit, delivered) << "the observer's own edit leaked into the notice it is handling";
    testsupport::spinEventLoop();
    ASSERT_EQ(recorder.notices.size(), 2u);
    EXPECT_EQ(recorder.notices[1].changes.updated, (QSet<ManagedObject*>{a1, a2}));
    // Only the rank, with its old value 1: a1's name changed in the event before and is not
    // repeated.
    EXPECT_EQ(recorder.notices[1].changedValues.value(a1), (QVariantHash{{QStringLiteral("rank"), 1}}));
    EXPECT_EQ(recorder.notices[1].changedValues.value(a2), (QVariantHash{{QStringLiteral("name"), QStringLiteral("a2")}}));
}

// Asking for pending changes from inside a notice does not nest deliveries: the running notice is
// finished first, then the new one goes out, still within the outer call.
TEST_P(StoreChanges, AnObserverThatAsksForTheNoticeGetsItRightAfterTheRunningOne)
{
    buildScene();
    settle();
    auto* a1 = named<Task>(QStringLiteral("a1"));
    auto* a2 = named<Task>(QStringLiteral("a2"));
    std::vector<size_t> noticesAtEnd;
    NoticeRecorder recorder(context.get(), [&](int number) {
        // Holds for both notices, as the observer runs for each; the early return comes only after
        // these checks.
        EXPECT_TRUE(context->isDeliveringChanges());
        ASSERT_NE(context->changesBeingDelivered(), nullptr);
        EXPECT_EQ(context->changesBeingDelivered()->updated, recorder.notices.back().changes.updated);
        if (number != 1)
            return;
        a2->setName(QStringLiteral("renamed by observer"));
        context->processPendingChanges();
    });
    QObject::connect(context.get(), &ObjectContext::deliveryEnded, context.get(), [&] {
        EXPECT_FALSE(context->isDeliveringChanges());
        // Notes how many notices were out at each end of delivery, so both the number of ends and
        // their timing can be checked.
        noticesAtEnd.push_back(recorder.notices.size());
    });
    a1->setName(QStringLiteral("x"));
    context->processPendingChanges();
    // Both notices went out within the one call, and its end was announced once, after both.
    ASSERT_EQ(recorder.notices.size(), 2u);
    EXPECT_EQ(recorder.notices[1].changes.updated, QSet<ManagedObject*>{a2});
    // The braces make a vector with the one element 2, not two elements: a single end, reached
    // after two notices.
    EXPECT_EQ(noticesAtEnd, std::vector<size_t>{2});
    EXPECT_FALSE(context->isDeliveringChanges());
    EXPECT_EQ(context->changesBeingDelivered(), nullptr);
    // The second notice was asked for explicitly, so the turn that its edit would otherwise have
    // waited for must not send it again.
    testsupport::spinEventLoop();
    EXPECT_EQ(recorder.notices.size(), 2u);
}

// What a save reports depends on what the file held before, so the outcome for a1 and b1 differs
// between the stages; afterwards no object may look changed.
TEST_P(StoreChanges, SaveAnnouncesWhatItWroteAndStartsAfresh)
{
    buildScene();
    settle();
    auto* a1 = named<Task>(QStringLiteral("a1"));
    auto* b1 = named<Task>(QStringLiteral("b1"));
    a1->setName(QStringLiteral("z"));
    a1->setName(QStringLiteral("w"));
    // Old values since the last save: only for objects the file already has.
    if (GetParam() == Stage::Reopened)
        EXPECT_EQ(a1->changedValues(), (QVariantHash{{QStringLiteral("name"), QStringLiteral("a1")}}));
    else
        EXPECT_TRUE(a1->changedValues().isEmpty());
    // The values of the current event do not depend on the file, so they are the same in both
    // stages.
    EXPECT_EQ(a1->changedValuesForCurrentEvent(), (QVariantHash{{QStringLiteral("name"), QStringLiteral("a1")}}));
    auto* fresh = insert<Task>(QStringLiteral("fresh"));
    context->deleteObject(b1);
    EXPECT_TRUE(context->hasChanges());

    std::vector<ObjectChanges> saved;
    QObject::connect(context.get(), &ObjectContext::didSave, [&](const ObjectChanges& changes) { saved.push_back(changes); });
    save();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(saved[0].inserted.contains(fresh));
    // A deleted object is never reported as inserted, even when it had not been saved before.
    EXPECT_FALSE(saved[0].inserted.contains(b1));
    // Outside the Reopened stage the file never held a1 or b1, so there is no row to delete for b1
    // and none to update for a1.
    EXPECT_EQ(saved[0].deleted.contains(b1), GetParam() == Stage::Reopened);
    EXPECT_EQ(saved[0].updated.contains(a1), GetParam() == Stage::Reopened);
    EXPECT_FALSE(context->hasChanges());
    // Goes over the whole model, so a flag left on an object that was only touched through a
    // relationship shows as well.
    for (const auto& entity : testModel().entities()) {
        for (ManagedObject* object : context->objectsOfEntity(entity->name())) {
            SCOPED_TRACE(describe(object));
            EXPECT_FALSE(object->isInserted());
            EXPECT_FALSE(object->isUpdated());
            EXPECT_FALSE(object->hasTemporaryID());
            EXPECT_TRUE(object->changedValues().isEmpty());
        }
    }
    // Saving also closes the current event, although the test did not call
    // processPendingChanges().
    EXPECT_TRUE(a1->changedValuesForCurrentEvent().isEmpty());
    save(); // nothing left: a no-op that succeeds
    EXPECT_EQ(saved.size(), 1u);
}

// One kind of edit for the undo tests. The name serves both as the trace text and as the name of
// the database file.
struct UndoCase
{
    const char* name;
    // Gets the fixture as an argument because the table is shared between tests; objects are
    // looked up by name inside, since each run has new ones.
    std::function<void(StoreFixture&)> edit;
};

// Expects a fixture named f in the surrounding scope.
#define FIND(T, name) f.named<T>(QStringLiteral(name))

// Built at the first call and then shared by the two tests that run through it, so a case added
// here is checked both with and without saves in between.
const std::vector<UndoCase>& undoCases()
{
    static const std::vector<UndoCase> cases{
        {"attributes", [](StoreFixture& f) {
             auto* a1 = FIND(Task, "a1");
             a1->setName(QStringLiteral("renamed"));
             a1->setRank(std::nullopt);
             // The time ends in 901 milliseconds, so rounding to whole seconds would show up in
             // the snapshots.
             a1->setDue(QDateTime::fromMSecsSinceEpoch(1712345678901, Qt::UTC));
             FIND(Project, "gamma")->setPayload(QByteArray("bytes"));
         }},
        {"to-one move", [](StoreFixture& f) { FIND(Task, "a1")->setProject(FIND(Project, "beta")); }},
        {"to-many add", [](StoreFixture& f) { FIND(Project, "gamma")->addTask(FIND(Task, "b1")); }},
        {"to-many adds in one step", [](StoreFixture& f) {
             // A task with a project, one without and one just made: undo has to give the first
             // back, leave the second without an owner and take the third away.
             const std::vector<ManagedObject*> tasks{FIND(Task, "a1"), FIND(Task, "loose"), f.insert<Task>(QStringLiteral("new"))};
             FIND(Project, "gamma")->addObjectsAt(Project::tasksRelationship, tasks);
         }},
        {"one-to-one taken over", [](StoreFixture& f) { FIND(Task, "loose")->setNote(FIND(Note, "a1 note")); }},
        {"many-to-many edits", [](StoreFixture& f) {
             // Edits the relationship once from the project's end and once from the person's.
             FIND(Project, "alpha")->removeMember(FIND(Person, "bob"));
             FIND(Person, "ann")->addProject(FIND(Project, "gamma"));
         }},
        {"insert", [](StoreFixture& f) {
             // The task, its links and its note all belong to one step, so a single undo must
             // remove both new objects.
             auto* task = f.insert<Task>(QStringLiteral("new"));
             task->setProject(FIND(Project, "alpha"));
             task->setAssignee(FIND(Person, "bob"));
             task->setNote(f.insert<Note>(QStringLiteral("new note")));
         }},
        {"delete with cascade", [](StoreFixture& f) { f.context->deleteObject(FIND(Project, "alpha")); }},
        {"delete with nullify", [](StoreFixture& f) { f.context->deleteObject(FIND(Person, "ann")); }},
        {"delete of a one-to-one end", [](StoreFixture& f) { f.context->deleteObject(FIND(Note, "a1 note")); }},
    };
    return cases;
}

// Undo gives back exactly the state before the edit and redo exactly the state after it, in
// memory and, once saved, in the file.
TEST_P(StoreChanges, UndoAndRedoRestoreEveryKindOfEdit)
{
    for (const UndoCase& c : undoCases()) {
        SCOPED_TRACE(c.name);
        // A file for each case, for example "to-one move.sqlite", so no case starts from what
        // another left behind.
        useFile(QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        buildScene();
        settle();
        const QStringList before = snapshot();
        c.edit(*this);
        // Closes the change event, so that the edit is a finished undo step before the snapshot is
        // taken.
        context->processPendingChanges();
        const QStringList after = snapshot();
        // An edit that changes nothing would let the comparisons below pass without testing
        // anything.
        ASSERT_NE(after, before);
        ASSERT_TRUE(context->undoManager()->canUndo());
        context->undoManager()->undo();
        EXPECT_EQ(snapshot(), before);
        expectConsistent();
        EXPECT_TRUE(context->undoManager()->canRedo());
        context->undoManager()->redo();
        EXPECT_EQ(snapshot(), after);
        expectConsistent();
        // A second undo shows that redo put back a step that can be undone again, and leaves the
        // state to be compared with the file.
        context->undoManager()->undo();
        EXPECT_EQ(snapshot(), before);
        expectSameAfterReopen();
        EXPECT_EQ(snapshot(), before);
    }
}

// The same, with a save after every step: undoing an edit that is already in the file, and redoing
// it after the undo was saved.
TEST_P(StoreChanges, UndoAndRedoAcrossSaves)
{
    for (const UndoCase& c : undoCases()) {
        SCOPED_TRACE(c.name);
        useFile(QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        buildScene();
        settle();
        // Puts the scene into the file in both stages, so that the edit is always saved as a
        // change to existing data.
        save();
        const QStringList before = snapshot();
        c.edit(*this);
        context->processPendingChanges();
        const QStringList after = snapshot();
        save();
        // Compares the file itself, as the context's memory would look right even if the save had
        // left something out.
        EXPECT_EQ(fileSnapshot(), after);
        context->undoManager()->undo();
        save();
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(fileSnapshot(), before);
        context->undoManager()->redo();
        save();
        EXPECT_EQ(snapshot(), after);
        EXPECT_EQ(fileSnapshot(), after);
        // This last undo is not saved here; the reopening check that follows covers it.
        context->undoManager()->undo();
        expectSameAfterReopen();
        EXPECT_EQ(snapshot(), before);
    }
}

// Edits made with registration off stay out of the undo history, while a step recorded earlier can
// still be undone on top of them, even on the same object.
TEST_P(StoreChanges, EditsWithUndoRegistrationOffLeaveNoUndoStep)
{
    buildScene();
    settle();
    auto* a1 = named<Task>(QStringLiteral("a1"));
    a1->setRank(9); // a user edit
    // Ends the user's step before registration goes off, so that the rank is recorded apart from
    // the merge.
    context->processPendingChanges();
    UndoManager* undo = context->undoManager();
    undo->disableUndoRegistration();
    // Turned off twice, so it takes two enabling calls to turn it on again.
    undo->disableUndoRegistration();
    a1->setName(QStringLiteral("merged"));
    insert<Task>(QStringLiteral("merged task"))->setProject(named<Project>(QStringLiteral("alpha")));
    named<Project>(QStringLiteral("alpha"))->removeMember(named<Person>(QStringLiteral("bob")));
    context->deleteObject(named<Task>(QStringLiteral("loose")));
    undo->enableUndoRegistration();
    EXPECT_FALSE(undo->isUndoRegistrationEnabled()) << "calls nest";
    undo->enableUndoRegistration();
    EXPECT_TRUE(undo->isUndoRegistrationEnabled());
    context->processPendingChanges();
    const QStringList merged = snapshot();

    ASSERT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(a1->rank(), 1);
    // The user's rank was the only step; the four merged edits added none.
    EXPECT_FALSE(undo->canUndo());
    // Only the user's rank came back; the merge stays.
    QStringList expected = merged;
    // The expected state is the merged snapshot with only a1's rank turned from 9 to 1. If the
    // searched text were not found, the 9 would stay and the comparison would fail.
    expected.replaceInStrings(QStringLiteral("name='merged' rank='9'"), QStringLiteral("name='merged' rank='1'"));
    EXPECT_EQ(snapshot(), expected);
    expectSameAfterReopen();
}

// Each turn of the event loop closes a step: name and rank first, then the second name.
TEST_P(StoreChanges, EditsOfOneTurnAreOneUndoStep)
{
    buildScene();
    settle();
    auto* a1 = named<Task>(QStringLiteral("a1"));
    a1->setName(QStringLiteral("one"));
    a1->setRank(5);
    testsupport::spinEventLoop();
    a1->setName(QStringLiteral("two"));
    testsupport::spinEventLoop();
    UndoManager* undo = context->undoManager();
    undo->undo();
    EXPECT_EQ(a1->name(), QStringLiteral("one"));
    // The rank belongs to the first turn, so undoing the second one leaves it at 5.
    EXPECT_EQ(a1->rank(), 5);
    undo->undo();
    EXPECT_EQ(a1->name(), QStringLiteral("a1"));
    EXPECT_EQ(a1->rank(), 1);
    EXPECT_FALSE(undo->canUndo());
    undo->redo();
    undo->redo();
    EXPECT_EQ(a1->name(), QStringLiteral("two"));
    EXPECT_FALSE(undo->canRedo());
    // A new edit after an undo drops the redo steps.
    undo->undo();
    a1->setDone(true);
    // Holds at once, before the new edit's event has been processed.
    EXPECT_FALSE(undo->canRedo());
}

// A grouping makes one step of edits that span several change events; a discarded grouping
// leaves no step behind, and what came before it stays a step of its own.
TEST_P(StoreChanges, AGroupingIsOneUndoStepAcrossChangeEvents)
{
    buildScene();
    settle();
    auto* a1 = named<Task>(QStringLiteral("a1"));
    UndoManager* undo = context->undoManager();
    // Still pending when the grouping begins, so the beginning of a grouping has to separate it
    // from what follows.
    a1->setRank(2); // announced with the grouping's first event, but a step of its own
    {
        UndoGrouping command(undo);
        auto* task = insert<Task>(QStringLiteral("added"));
        context->processPendingChanges();
        {
            // The end of an inner grouping must not close the step; only the outermost one does.
            UndoGrouping nested(undo);
            task->setProject(named<Project>(QStringLiteral("alpha")));
            context->processPendingChanges();
        }
        task->setRank(7);
        testsupport::spinEventLoop();
        // Neither the inner grouping's end nor a turn of the event loop has closed the outer one.
        EXPECT_TRUE(undo->isGrouping());
    }
    EXPECT_FALSE(undo->isGrouping());
    // One undo takes back the insertion, the project and the rank of 7, which came in three change
    // events; a1's rank of 2 must survive it.
    undo->undo();
    EXPECT_TRUE(named<Task>(QStringLiteral("added")) == nullptr);
    EXPECT_EQ(a1->rank(), 2);
    undo->redo();
    EXPECT_EQ(named<Task>(QStringLiteral("added"))->rank(), 7);

    // A command that makes an object and then takes it away again leaves nothing to undo.
    undo->beginUndoGrouping();
    insert<Task>(QStringLiteral("abandoned"));
    context->processPendingChanges();
    // Discarding only drops the record, so the object is deleted first to bring the context back
    // to where it was.
    context->deleteObject(named<Task>(QStringLiteral("abandoned")));
    context->processPendingChanges();
    undo->discardUndoGrouping();
    EXPECT_FALSE(undo->isGrouping());
    // Takes back the earlier grouping with "added". An empty step left by the discarded one would
    // use up this undo, and "added" would still be there.
    undo->undo();
    EXPECT_TRUE(named<Task>(QStringLiteral("abandoned")) == nullptr);
    EXPECT_TRUE(named<Task>(QStringLiteral("added")) == nullptr);
    EXPECT_EQ(a1->rank(), 2);
}

// An edit made after a grouping has ended is a step of its own.
TEST_P(StoreChanges, AGroupingSpansChangeEventsAsOneUndoStep)
{
    buildScene();
    settle();
    auto* a1 = named<Task>(QStringLiteral("a1"));
    UndoManager* undo = context->undoManager();
    undo->beginUndoGrouping();
    a1->setName(QStringLiteral("one"));
    context->processPendingChanges();
    undo->beginUndoGrouping(); // nested
    insert<Task>(QStringLiteral("imported"))->setProject(named<Project>(QStringLiteral("alpha")));
    context->processPendingChanges();
    undo->endUndoGrouping();
    a1->setRank(7);
    // The rank goes out through the event loop, the edits before it through
    // processPendingChanges(); neither way ends the step.
    testsupport::spinEventLoop();
    undo->endUndoGrouping();
    a1->setName(QStringLiteral("after"));
    context->processPendingChanges();

    undo->undo();
    EXPECT_EQ(a1->name(), QStringLiteral("one")) << "the edit after the grouping is a step of its own";
    // Takes back the whole grouping at once: the name, the imported task and the rank.
    undo->undo();
    EXPECT_EQ(a1->name(), QStringLiteral("a1"));
    EXPECT_EQ(a1->rank(), 1);
    EXPECT_EQ(named<Task>(QStringLiteral("imported")), nullptr);
    EXPECT_FALSE(undo->canUndo());
}

// While a grouping is open its step is still being recorded: neither undo nor redo acts then, so
// no older step is taken back (or redone) under it. Once it ends, the steps go back newest first.
TEST_P(StoreChanges, UndoAndRedoWaitWhileAGroupingIsOpen)
{
    buildScene();
    settle();
    auto* a1 = named<Task>(QStringLiteral("a1"));
    UndoManager* undo = context->undoManager();
    a1->setName(QStringLiteral("renamed"));
    context->processPendingChanges();
    a1->setRank(7);
    context->processPendingChanges();
    // Leaves one step to undo, the renaming, and one to redo, the rank of 7, so both directions
    // have something they could wrongly act on.
    undo->undo();
    ASSERT_EQ(a1->rank(), 1);
    ASSERT_TRUE(undo->canRedo());

    undo->beginUndoGrouping();
    // Both answer no although older steps exist, so what depends on these calls agrees with what
    // undo() and redo() do.
    EXPECT_FALSE(undo->canUndo());
    EXPECT_FALSE(undo->canRedo());
    undo->redo();
    EXPECT_EQ(a1->rank(), 1) << "redone under the open step";
    insert<Task>(QStringLiteral("added"));
    context->processPendingChanges();
    EXPECT_FALSE(undo->canUndo());
    // Must do nothing: it neither takes back the renaming nor the task the open grouping has just
    // added.
    undo->undo();
    EXPECT_EQ(a1->name(), QStringLiteral("renamed")) << "an older step undone under the open one";
    EXPECT_NE(named<Task>(QStringLiteral("added")), nullptr);
    undo->endUndoGrouping();

    EXPECT_TRUE(undo->canUndo());
    // The steps are now the renaming and then the added task, so the task goes first.
    undo->undo();
    EXPECT_EQ(named<Task>(QStringLiteral("added")), nullptr);
    EXPECT_EQ(a1->name(), QStringLiteral("renamed"));
    undo->undo();
    EXPECT_EQ(a1->name(), QStringLiteral("a1"));
    undo->redo();
    undo->redo();
    EXPECT_EQ(a1->name(), QStringLiteral("renamed"));
    EXPECT_NE(named<Task>(QStringLiteral("added")), nullptr);
}

// Objects read from the file wake up once, objects made in this context do not; values set by
// hooks at insertion and at save belong to the insertion's undo step.
TEST_P(StoreChanges, LifeHooksRunAtTheirMoments)
{
    buildScene();
    settle();
    // Only in the Reopened stage did the tasks come from the file, hence one fetch wake-up there
    // and none otherwise.
    for (ManagedObject* task : context->objectsOfEntity(Task::entityName()))
        EXPECT_EQ(static_cast<Task*>(task)->fetchWakeUps, GetParam() == Stage::Reopened ? 1 : 0);
    // Inserted through the context without a name, unlike the fixture's insert(), so that the save
    // has a name to fill in.
    auto* task = context->insert<Task>();
    EXPECT_EQ(task->createdAt(), QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    context->processPendingChanges();
    save();
    EXPECT_EQ(task->name(), QStringLiteral("Untitled task")); // written by willSave, and saved
    EXPECT_EQ(fileSnapshot().filter(QStringLiteral("Untitled task")).size(), 1);
    // The insertion is one undo step, with neither the wake-up values nor the save's touches apart.
    context->undoManager()->undo();
    // A single undo is enough to remove the task, and nothing is left to undo after it.
    EXPECT_TRUE(task->isDeleted());
    EXPECT_FALSE(context->undoManager()->canUndo());
}

// An entity of more keys than one word of change bits holds: a change of any key is reported with
// the value it had before the event, or none when it had none, and keys left alone are not.
TEST(StoreChangesOfManyKeys, EveryKeyReportsItsFirstOldValue)
{
    // Together 70 keys, more than 64 bits can hold. Keys are numbered in the order they are added:
    // n0 to n39 are 0 to 39, t0 to t29 are 40 to 69.
    constexpr int kNumbers = 40;
    constexpr int kTexts = 30;
    ObjectModel model(QStringLiteral("many_keys"), 1);
    EntityDescription& entity = model.addEntity(QStringLiteral("Wide"), [] { return new PlainObject; });
    for (int n = 0; n < kNumbers; ++n)
        entity.addAttribute(QStringLiteral("n%1").arg(n), AttributeType::Integer64);
    for (int t = 0; t < kTexts; ++t)
        entity.addAttribute(QStringLiteral("t%1").arg(t), AttributeType::String);
    model.finish();
    QTemporaryDir folder;
    auto store = PersistentStore::open(folder.filePath(QStringLiteral("wide.sqlite")), model);
    ASSERT_TRUE(store);
    ObjectContext context(store);
    ManagedObject* wide = context.insertNewObject(QStringLiteral("Wide"));
    // Gives n1 and t29 a value before the event under test; saving and processing here keep these
    // edits out of the notice recorded below.
    wide->setIntegerAt(1, 1);
    wide->setStringAt(kNumbers + 29, QStringLiteral("a"));
    ASSERT_TRUE(context.save());
    context.processPendingChanges();

    QVariantHash seen;
    std::vector<bool> changedKeys;
    QObject::connect(&context, &ObjectContext::objectsDidChange, &context, [&] {
        seen = wide->changedValuesForCurrentEvent();
        // Asks key by key as well, so that the flags and the reported values are checked against
        // each other.
        for (int key = 0; key < kNumbers + kTexts; ++key)
            changedKeys.push_back(wide->attributeChangedForCurrentEvent(key));
    });
    wide->setIntegerAt(1, 2);
    wide->setStringAt(kNumbers + 29, QStringLiteral("b"));
    // From "a" over "b" to "c" within one event: the old value reported must be "a".
    wide->setStringAt(kNumbers + 29, QStringLiteral("c"));
    wide->setIntegerAt(39, 5);
    // Key 65. In words of 64 bits it would take the same place as key 1, and t29, key 69, the same
    // as the untouched key 5, so a mixed-up word would show.
    wide->setStringAt(kNumbers + 25, QStringLiteral("x"));
    context.processPendingChanges();

    // Keys n39 and t25 had no value before, so they are present with an empty one rather than
    // missing.
    EXPECT_EQ(seen, (QVariantHash{{QStringLiteral("n1"), qint64(1)},
                                  {QStringLiteral("t29"), QStringLiteral("a")},
                                  {QStringLiteral("n39"), QVariant()},
                                  {QStringLiteral("t25"), QVariant()}}));
    // Each notice adds 70 entries, so this size also proves that exactly one arrived.
    ASSERT_EQ(changedKeys.size(), size_t(kNumbers + kTexts));
    for (int key = 0; key < kNumbers + kTexts; ++key)
        EXPECT_EQ(changedKeys[size_t(key)], key == 1 || key == 39 || key == kNumbers + 25 || key == kNumbers + 29)
            << "key " << key;
}

} // namespace
