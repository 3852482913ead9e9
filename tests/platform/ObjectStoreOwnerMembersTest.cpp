// Counts and fetches of one owner's members ("project == P && ...") are answered from copies of the
// members' numbers once asked for; they must answer exactly as a test of each member does, through
// every kind of change that reaches those copies.
#include "StoreFixture.h"

#include "platform/ObjectValues.h"

using namespace storetest;

namespace {

STORE_CONTRACT_SUITE(StoreOwnerMembers);

const QString kTask = Task::entityName();

Predicate inProject(ManagedObject* project)
{
    return Predicate::key(QStringLiteral("project")) == QVariant::fromValue(project);
}

// What a count or fetch of the project's tasks gives when each member is tested itself: its live
// members in the order of its set.
QList<ManagedObject*> tested(ManagedObject* project, const Predicate& test)
{
    const Predicate prepared = test.preparedFor(*testModel().entity(kTask));
    QList<ManagedObject*> found;
    for (ManagedObject* task : project->objectsAt(Project::tasksRelationship))
        if (!task->isDeleted() && prepared.evaluate(*task))
            found.append(task);
    return found;
}

// The filters the narrowed walks are asked with: none, number comparisons of every type the task
// holds (an absent value among them), combinations, and tests that read more than numbers.
const QList<std::pair<const char*, Predicate>>& filters()
{
    static const QList<std::pair<const char*, Predicate>> all = {
        {"none", Predicate()},
        {"rank == 1", Predicate::key(QStringLiteral("rank")) == 1},
        {"rank >= 2", Predicate::key(QStringLiteral("rank")) >= 2},
        {"rank != 3 (absent ranks match)", Predicate::key(QStringLiteral("rank")) != 3},
        {"rank == 2.5", Predicate::key(QStringLiteral("rank")) == 2.5},
        {"done", Predicate::key(QStringLiteral("done")) == true},
        {"not done or rank < 3",
         !(Predicate::key(QStringLiteral("done")) == true) || Predicate::key(QStringLiteral("rank")) < 3},
        {"due before", Predicate::key(QStringLiteral("due")) < QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC)},
        {"name contains a", Predicate::key(QStringLiteral("name")).contains(QStringLiteral("a"))},
        {"rank == 1 and a block",
         Predicate::key(QStringLiteral("rank")) == 1 && Predicate::block([](const ManagedObject&) { return true; })},
    };
    return all;
}

// Every project's count and fetch, with and without a limit, equal the tests of its members.
void expectSameAsTested(StoreFixture& store, const char* step)
{
    SCOPED_TRACE(step);
    for (ManagedObject* project : store.context->objectsOfEntity(Project::entityName())) {
        for (const auto& [name, filter] : filters()) {
            SCOPED_TRACE(StoreFixture::describe(project) + " where " + name);
            const Predicate where = filter.isNull() ? inProject(project) : Predicate::all({inProject(project), filter});
            const QList<ManagedObject*> expected = tested(project, filter);
            FetchRequest request(kTask, where);
            EXPECT_EQ(store.context->count(request), expected.size());
            EXPECT_EQ(store.context->fetch(request), expected);
            request.fetchLimit = 1;
            EXPECT_EQ(store.context->count(request), std::min<qint64>(expected.size(), 1));
            EXPECT_EQ(store.context->fetch(request), expected.mid(0, 1));
        }
    }
}

TEST_P(StoreOwnerMembers, CountsAndFetchesFollowEveryChange)
{
    buildScene();
    named<Task>("b1")->setDue(QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC));
    settle();
    expectSameAsTested(*this, "built");

    struct Step
    {
        const char* name;
        std::function<void()> act;
    };
    const Step steps[] = {
        {"rank changed", [&] { named<Task>("a1")->setRank(3); }},
        {"rank cleared", [&] { named<Task>("a2")->setValue(QStringLiteral("rank"), QVariant()); }},
        {"done and due set", [&] {
             named<Task>("a1")->setDone(true);
             named<Task>("a1")->setDue(QDateTime::fromSecsSinceEpoch(1750000000, Qt::UTC));
         }},
        {"edit undone", [&] { context->undoManager()->undo(); }},
        {"task inserted into a project", [&] {
             auto* task = insert<Task>(QStringLiteral("new"));
             task->setRank(1);
             task->setProject(named<Project>("gamma"));
         }},
        {"insertion undone", [&] { context->undoManager()->undo(); }},
        {"loose task joins a project", [&] { named<Project>("beta")->addTask(named<Task>("loose")); }},
        {"task moved and changed in one step", [&] {
             named<Task>("a1")->setProject(named<Project>("beta"));
             named<Task>("a1")->setRank(2);
         }},
        {"move undone", [&] { context->undoManager()->undo(); }},
        {"values filled in at once", [&] {
             ObjectValues values(*testModel().entity(kTask));
             values.setInteger(Task::rankAttribute, 5);
             values.setBool(Task::doneAttribute, std::nullopt);
             named<Task>("a2")->fill(values);
         }},
        {"task deleted", [&] { context->deleteObject(named<Task>("b1")); }},
        {"deletion undone", [&] { context->undoManager()->undo(); }},
        {"saved", [&] { save(); }},
        {"project deleted with its tasks", [&] { context->deleteObject(named<Project>("alpha")); }},
        {"project deletion undone", [&] { context->undoManager()->undo(); }},
        {"batch deleted", [&] {
             QString error;
             ASSERT_GE(context->batchDelete(FetchRequest(kTask, Predicate::key(QStringLiteral("rank")) == 5), &error), 0)
                 << error.toStdString();
         }},
    };
    for (const Step& step : steps) {
        context->processPendingChanges();
        step.act();
        expectSameAsTested(*this, step.name);
    }
}

// A task filled in as it is inserted into a project (a server's new item) is counted with the
// values it was given, not those it had when it joined.
TEST_P(StoreOwnerMembers, NewMemberFilledAfterJoining)
{
    buildScene();
    settle();
    auto* gamma = named<Project>("gamma");
    auto* task = context->insert<Task>();
    task->setProject(gamma);
    expectSameAsTested(*this, "joined");
    ObjectValues values(*testModel().entity(kTask));
    values.setInteger(Task::rankAttribute, 1);
    task->fill(values);
    EXPECT_EQ(context->count(FetchRequest(kTask, Predicate::all({inProject(gamma), Predicate::key(QStringLiteral("rank")) == 1}))), 1);
    expectSameAsTested(*this, "filled");
}

} // namespace
