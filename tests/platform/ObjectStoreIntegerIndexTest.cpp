/*
 * Compares the context's look-ups by attribute value with plain passes over the live objects,
 * which serve as the reference answer. The first test repeats the comparison after each of a chain
 * of edits, undos, a save and a batch deletion, so indexes made at the start have to follow them
 * all. The others check which attributes and descriptions can be looked up at all, and that
 * switching between indexes never returns an answer from the wrong one. The steps of the first
 * test depend on each other and must keep their order.
 */
#include "StoreFixture.h"

using namespace storetest;

namespace {

STORE_CONTRACT_SUITE(StoreIntegerIndex);

// What a pass over the live objects finds: for each value, the first task that has it.
QHash<qint64, ManagedObject*> scanned(const ObjectContext& context, const QSet<qint64>& values)
{
    // Values that no live task has get no entry, so a look-up must leave them out as well to
    // compare equal. QHash::insert overwrites, so the contains test is what keeps the first task
    // when two share a value.
    QHash<qint64, ManagedObject*> found;
    for (ManagedObject* object : context.objectsOfEntity(Task::entityName()))
        if (!object->isDeleted() && object->hasValueAt(Task::rankAttribute)
            && values.contains(object->integerAt(Task::rankAttribute)) && !found.contains(object->integerAt(Task::rankAttribute)))
            found.insert(object->integerAt(Task::rankAttribute), object);
    return found;
}

const EntityDescription& taskEntity()
{
    return *testModel().entity(Task::entityName());
}

// The live tasks a pass finds, in objectsOfEntity order.
QList<ManagedObject*> scannedWhere(const ObjectContext& context, const std::function<bool(ManagedObject*)>& test)
{
    // Unlike scanned(), this keeps every match, so it also checks the order and completeness of
    // look-ups that return lists.
    QList<ManagedObject*> found;
    for (ManagedObject* object : context.objectsOfEntity(Task::entityName()))
        if (!object->isDeleted() && test(object))
            found.append(object);
    return found;
}

// The indexes answer like a pass over the objects after every kind of change, once they exist.
TEST_P(StoreIntegerIndex, LookUpsFollowEveryChange)
{
    buildScene();
    settle();
    // The scene gives a1, a2, b1 and loose the ranks 1 to 4; 7 and 9 come into use in the steps
    // below. Asking for values before anything has them checks that an empty answer does not
    // stick.
    const QSet<qint64> ranks{1, 2, 3, 4, 5, 7, 9};
    // Puts the same question to each kind of look-up: many values at once, one value with all its
    // tasks, one value with its first task, and all tasks that have any value.
    auto expectSameAsScan = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(context->objectsWithIntegers(Task::entityName(), Task::rankAttribute, ranks), scanned(*context, ranks));
        for (const qint64 rank : ranks) {
            const QList<ManagedObject*> withRank = scannedWhere(*context, [rank](ManagedObject* task) {
                return task->hasValueAt(Task::rankAttribute) && task->integerAt(Task::rankAttribute) == rank;
            });
            EXPECT_EQ(context->objectsWithInteger(taskEntity(), Task::rankAttribute, rank), withRank) << rank;
            // value(0) of an empty list is a null pointer, which is what the look-up must return
            // when no task has the rank.
            EXPECT_EQ(context->firstObjectWithInteger(taskEntity(), Task::rankAttribute, rank), withRank.value(0))
                << rank;
        }
        // An integer, a text and a date: finding the objects that have a value is not limited to
        // integer attributes.
        for (const int attribute : {int(Task::rankAttribute), int(Task::nameAttribute), int(Task::dueAttribute)})
            EXPECT_EQ(context->objectsWithValue(Task::entityName(), attribute),
                      scannedWhere(*context, [attribute](ManagedObject* task) { return task->hasValueAt(attribute); }))
                << testModel().entity(Task::entityName())->attribute(attribute).name.toStdString();
    };
    expectSameAsScan("built");
    EXPECT_EQ(context->objectsWithIntegers(Task::entityName(), Task::rankAttribute, {2}).value(2), named<Task>("a2"));

    struct Step
    {
        const char* name;
        std::function<void()> act;
    };
    // Each step builds on those before it. The rank of a2 is cleared before its name, after which
    // it can't be found by name. b1 takes rank 4, which loose already has; deleting loose leaves
    // b1 alone under 4, and undoing that brings back the pair. The second undo then takes back the
    // insertion of "new", and the batch deletion at the end removes both tasks of rank 4 at once.
    const Step steps[] = {
        {"value changed", [&] { named<Task>("a1")->setRank(7); }},
        {"value cleared", [&] { named<Task>("a2")->setValue(QStringLiteral("rank"), QVariant()); }},
        {"date set", [&] { named<Task>("b1")->setDue(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC)); }},
        {"text cleared", [&] { named<Task>("a2")->setName(QString()); }},
        {"two objects share a value", [&] { named<Task>("b1")->setRank(4); }},
        {"object inserted with a value", [&] { insert<Task>(QStringLiteral("new"))->setRank(9); }},
        {"object deleted", [&] { context->deleteObject(named<Task>("loose")); }},
        {"deletion undone", [&] { context->undoManager()->undo(); }},
        {"insertion undone", [&] { context->undoManager()->undo(); }},
        {"saved", [&] { save(); }},
        {"batch deleted", [&] {
             QString error;
             context->batchDelete(FetchRequest(Task::entityName(), Predicate::key(QStringLiteral("rank")) == 4), &error);
         }},
    };
    for (const Step& step : steps) {
        // Closes the previous step's changes into an undo step of their own, so that one undo()
        // takes back just one step. It runs before the action and not after it, so the comparison
        // sees the new changes while they are still pending.
        context->processPendingChanges();
        step.act();
        expectSameAsScan(step.name);
    }
}

TEST_P(StoreIntegerIndex, OnlyIntegerAttributesAreLookedUp)
{
    buildScene();
    settle();
    // A date is not looked up as an integer, so the answer is empty whatever the value.
    EXPECT_TRUE(context->objectsWithIntegers(Task::entityName(), Task::dueAttribute, {0}).isEmpty());
    // An unknown entity name gives an empty answer, not a failure.
    EXPECT_TRUE(context->objectsWithIntegers(QStringLiteral("Nothing"), 0, {1}).isEmpty());
    EXPECT_TRUE(context->objectsWithIntegers(Task::entityName(), Task::rankAttribute, {}).isEmpty());
    EXPECT_EQ(context->firstObjectWithInteger(taskEntity(), Task::dueAttribute, 0), nullptr);
    EXPECT_TRUE(context->objectsWithInteger(taskEntity(), Task::dueAttribute, 0).isEmpty());
    EXPECT_TRUE(context->objectsWithValue(QStringLiteral("Nothing"), 0).isEmpty());
    // A description of another model names nothing here, even at the same place in its model.
    EXPECT_EQ(context->firstObjectWithInteger(*olderTestModel().entity(Task::entityName()), Task::rankAttribute, 1), nullptr);
    // A boolean counts as an integer attribute, with true looked up as 1; a2 is the scene's done
    // task.
    EXPECT_EQ(context->objectsWithIntegers(Task::entityName(), Task::doneAttribute, {1}).value(1), named<Task>("a2"));
}

// Look-ups that go from one index to another, and to attributes or descriptions that have none,
// each answer from the index they ask for: every value here names a different object in each
// index, so an answer from the index of the look-up before shows as the wrong object.
TEST_P(StoreIntegerIndex, EachLookUpAnswersFromItsOwnIndex)
{
    buildScene();
    // Crosses the numbers over: serial 1 is beta but counter 1 is alpha, while serial 2 is alpha
    // but counter 2 is gamma. With rank 1 on a1 and done on a2, an answer from the wrong index
    // can't pass for the right one.
    named<Project>("alpha")->setSerial(2);
    named<Project>("beta")->setSerial(1);
    named<Project>("alpha")->setCounter(1);
    named<Project>("gamma")->setCounter(2);
    settle();
    const EntityDescription& project = *testModel().entity(Project::entityName());
    const EntityDescription& olderTask = *olderTestModel().entity(Task::entityName());
    struct LookUp
    {
        const EntityDescription* entity;
        int attribute;
        qint64 value;
        const char* found; // the entity and name of the object found; nullptr: nothing
    };
    // The order matters, as neighbouring rows change the entity, the attribute or the model. Rank
    // 2 is asked of the older description right after the current one found a2, so a remembered
    // answer would show. Serial 2 is asked on both sides of the date look-up, to check that a
    // look-up without an index does not disturb the next one.
    const LookUp lookUps[] = {
        {&taskEntity(), Task::rankAttribute, 1, "Task a1"},
        {&taskEntity(), Task::doneAttribute, 1, "Task a2"},
        {&project, Project::serialAttribute, 1, "Project beta"},
        {&project, Project::counterAttribute, 1, "Project alpha"},
        {&taskEntity(), Task::rankAttribute, 2, "Task a2"},
        {&olderTask, Task::rankAttribute, 2, nullptr},
        {&taskEntity(), Task::rankAttribute, 3, "Task b1"},
        {&project, Project::serialAttribute, 2, "Project alpha"},
        {&taskEntity(), Task::dueAttribute, 2, nullptr},
        {&project, Project::serialAttribute, 2, "Project alpha"},
        {&project, Project::counterAttribute, 2, "Project gamma"},
        {&project, Project::positionAttribute, 2, nullptr},
        {&taskEntity(), Task::rankAttribute, 2, "Task a2"},
    };
    // The first round makes the indexes, the second finds them made.
    for (const char* round : {"first round", "second round"})
        for (const LookUp& lookUp : lookUps) {
            const std::string name = std::string(round) + ": " + lookUp.entity->name().toStdString() + "."
                                     + lookUp.entity->attribute(lookUp.attribute).name.toStdString() + " = "
                                     + std::to_string(lookUp.value);
            const ManagedObject* first = context->firstObjectWithInteger(*lookUp.entity, lookUp.attribute, lookUp.value);
            EXPECT_EQ(first ? describe(first) : "nothing", lookUp.found ? lookUp.found : "nothing") << name;
            // Must agree with the first-object look-up, including null for the rows that find
            // nothing.
            EXPECT_EQ(context->onlyObjectWithInteger(*lookUp.entity, lookUp.attribute, lookUp.value), first) << name;
        }
}

} // namespace
