#include "StoreFixture.h"

using namespace storetest;

namespace {

STORE_CONTRACT_SUITE(StoreIntegerIndex);

// What a pass over the live objects finds: for each value, the first task that has it.
QHash<qint64, ManagedObject*> scanned(const ObjectContext& context, const QSet<qint64>& values)
{
    QHash<qint64, ManagedObject*> found;
    for (ManagedObject* object : context.objectsOfEntity(Task::entityName()))
        if (!object->isDeleted() && object->hasValueAt(Task::rankAttribute)
            && values.contains(object->integerAt(Task::rankAttribute)) && !found.contains(object->integerAt(Task::rankAttribute)))
            found.insert(object->integerAt(Task::rankAttribute), object);
    return found;
}

// The index answers like a pass over the objects after every kind of change, once it exists.
TEST_P(StoreIntegerIndex, LookUpsFollowEveryChange)
{
    buildScene();
    settle();
    const QSet<qint64> ranks{1, 2, 3, 4, 5, 7, 9};
    auto expectSameAsScan = [&](const char* step) {
        EXPECT_EQ(context->objectsWithIntegers(Task::entityName(), Task::rankAttribute, ranks), scanned(*context, ranks))
            << step;
    };
    expectSameAsScan("built");
    EXPECT_EQ(context->objectsWithIntegers(Task::entityName(), Task::rankAttribute, {2}).value(2), named<Task>("a2"));

    struct Step
    {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"value changed", [&] { named<Task>("a1")->setRank(7); }},
        {"value cleared", [&] { named<Task>("a2")->setValue(QStringLiteral("rank"), QVariant()); }},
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
        context->processPendingChanges();
        step.act();
        expectSameAsScan(step.name);
    }
}

TEST_P(StoreIntegerIndex, OnlyIntegerAttributesAreLookedUp)
{
    buildScene();
    settle();
    EXPECT_TRUE(context->objectsWithIntegers(Task::entityName(), Task::dueAttribute, {0}).isEmpty());
    EXPECT_TRUE(context->objectsWithIntegers(QStringLiteral("Nothing"), 0, {1}).isEmpty());
    EXPECT_TRUE(context->objectsWithIntegers(Task::entityName(), Task::rankAttribute, {}).isEmpty());
    EXPECT_EQ(context->objectsWithIntegers(Task::entityName(), Task::doneAttribute, {1}).value(1), named<Task>("a2"));
}

} // namespace
