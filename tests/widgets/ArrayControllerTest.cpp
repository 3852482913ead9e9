/*
 * Checks how ArrayController arranges, filters, selects and follows the objects of a store, with
 * the store's own sorted fetch as the yardstick for order. The fixture opens a store for each
 * test; the test fills it with tasks or projects and gives a list its content directly, by a fetch
 * request or through a Collector. A change to an object is at first only pending and is announced
 * by processPendingChanges(), so the place of that call decides what a list may show or reuse.
 * Random values come from fixed seeds and are the same in each run.
 */
#include "platform/StoreFixture.h"
#include "platform/widgets/ArrayController.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>

namespace {

using namespace testmodel;

class ArrayControllerTest : public ::testing::Test, public storetest::StoreFixture
{
protected:
    void SetUp() override { open(); }

    // The store closed and an empty one opened in its place: each case of a table starts afresh.
    void reopenEmpty()
    {
        // The store is closed before its file is removed and opened after that, so open() finds
        // nothing of the previous case. Objects made before this call belong to the closed store,
        // so each case has to make its own afterwards.
        close();
        QFile::remove(path());
        open();
    }

    // Sets name, rank and done. Due date, project and assignee stay absent unless the test sets
    // them, and tests rely on that for tasks of no project.
    Task* task(const QString& name, int rank, bool done = false)
    {
        Task* made = insert<Task>(name);
        made->setRank(rank);
        made->setDone(done);
        return made;
    }

    // Names make a failed comparison readable, where pointers would print as addresses. Two
    // objects of one name look alike here, so tests that compare by name give their objects
    // distinct names; the test with random words compares the pointers themselves.
    static QStringList namesOf(const QList<ManagedObject*>& objects)
    {
        QStringList names;
        for (const ManagedObject* object : objects)
            names << object->value(QStringLiteral("name")).toString();
        return names;
    }

    // Leaves the comparator empty, so the descriptor orders by the value under the key. The
    // options fold case or diacritics in texts.
    static SortDescriptor by(const QString& key, bool ascending = true, Predicate::Options options = Predicate::None)
    {
        SortDescriptor sort;
        sort.key = key;
        sort.ascending = ascending;
        sort.options = options;
        return sort;
    }

    // Copies the context's live list, so the content given to a controller does not change by
    // itself when the context gains or loses objects.
    QList<ManagedObject*> allTasks() const
    {
        const auto& live = context->objectsOfEntity(Task::entityName());
        return QList<ManagedObject*>(live.begin(), live.end());
    }
};

// The controller puts objects in the same order as the store's own sorted fetch, for every kind of
// key: numbers, texts with and without folding, dates, absent values, comparators, several keys.
TEST_F(ArrayControllerTest, ArrangesInTheOrderOfTheStoresFetch)
{
    QRandomGenerator random(7);
    // The words tie in some orders and not in others: "banana" and "Banana" differ as written but
    // are equal once case is folded, and "éclair" equals "eclair" only once diacritics are folded
    // too. The null string gives some tasks no name.
    const QStringList words{QStringLiteral("banana"), QStringLiteral("Banana"), QStringLiteral("éclair"),
                            QStringLiteral("eclair"), QStringLiteral("Zebra"), QStringLiteral("zebra"), QString()};
    for (int n = 0; n < 60; ++n) {
        Task* made = context->insert<Task>();
        made->setName(words.at(int(random.bounded(quint32(words.size())))));
        // About one task in five gets no rank. The others get -3 to 3, since bounded(7u) gives 0
        // to 6, so negative, zero and absent ranks all meet in one list.
        if (random.bounded(5u) != 0)
            made->setRank(int(random.bounded(7u)) - 3);
        made->setDone(random.bounded(2u) == 1);
        // About one task in three has no due date, and the rest share five days, so orders by date
        // have many ties for their next key to settle.
        if (random.bounded(3u) != 0)
            made->setDue(QDateTime::fromSecsSinceEpoch(1700000000 + qint64(random.bounded(5u)) * 86400, Qt::UTC));
    }

    SortDescriptor byNameLength;
    // Negative puts a first, positive puts b first, and 0 leaves the two to the next descriptor. A
    // task without a name counts as length 0. The descriptor has no key, so the comparator alone
    // decides.
    byNameLength.comparator = [](const ManagedObject& a, const ManagedObject& b) {
        const auto length = [](const ManagedObject& o) { return o.value(QStringLiteral("name")).toString().size(); };
        return length(a) < length(b) ? -1 : (length(b) < length(a) ? 1 : 0);
    };
    const Predicate::Options folded = Predicate::CaseInsensitive | Predicate::DiacriticInsensitive;
    struct Case
    {
        const char* name;
        QList<SortDescriptor> sort;
        Predicate filter;
    };
    // Sixty tasks share at most eight kinds of rank, absent included, so an order by rank alone
    // leaves many ties. The comparison below is exact, so the controller must leave tied objects
    // in the same sequence as the fetch does, and not merely sort correctly.
    const QList<Case> cases{
        {"rank ascending", {by(QStringLiteral("rank"))}, {}},
        {"rank descending", {by(QStringLiteral("rank"), false)}, {}},
        {"rank descending, then name", {by(QStringLiteral("rank"), false), by(QStringLiteral("name"))}, {}},
        {"name as written", {by(QStringLiteral("name"))}, {}},
        {"name folded, descending", {by(QStringLiteral("name"), false, folded), by(QStringLiteral("rank"))}, {}},
        {"due date, then done", {by(QStringLiteral("due")), by(QStringLiteral("done"), false)}, {}},
        {"comparator, then rank", {byNameLength, by(QStringLiteral("rank"))}, {}},
        {"open ones by rank", {by(QStringLiteral("rank"))}, Predicate::key(QStringLiteral("done")) == false},
        {"no order", {}, Predicate::key(QStringLiteral("rank")) > 0},
        {"done, then rank descending, then due date", {by(QStringLiteral("done")), by(QStringLiteral("rank"), false), by(QStringLiteral("due"))}, {}},
        {"due date descending, then rank, open ones",
         {by(QStringLiteral("due"), false), by(QStringLiteral("rank"))},
         Predicate::key(QStringLiteral("done")) == false},
        {"names with \"AN\" in any case, by rank", {by(QStringLiteral("rank"))},
         Predicate::key(QStringLiteral("name")).contains(QStringLiteral("AN"), Predicate::CaseInsensitive)},
        {"open ones beginning with e, folded, or ranked above 1", {by(QStringLiteral("name"))},
         (Predicate::key(QStringLiteral("done")) == false
          && Predicate::key(QStringLiteral("name")).beginsWith(QStringLiteral("E"), folded))
             || Predicate::key(QStringLiteral("rank")) > 1},
        {"names not ending in a", {by(QStringLiteral("rank"), false)},
         !Predicate::key(QStringLiteral("name")).endsWith(QStringLiteral("a"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArrayController controller;
        controller.setContent(allTasks());
        controller.setFilterPredicate(c.filter);
        controller.setSortDescriptors(c.sort);
        // Filter and order go into the request exactly as they went into the controller, so any
        // difference in the result comes from how the two evaluate them.
        FetchRequest request(Task::entityName(), c.filter);
        request.sortDescriptors = c.sort;
        EXPECT_EQ(controller.arrangedObjects(), context->fetch(request));
        // The same filter again over the content already in order.
        controller.setFilterPredicate(Predicate::constant(false));
        // The constant false has just hidden everything, so the list must bring the objects back
        // from its content. They have to come in the same order as before, although no new sort
        // order was set.
        controller.setFilterPredicate(c.filter);
        EXPECT_EQ(controller.arrangedObjects(), context->fetch(request));
    }
}

// Number keys at the edges of their kinds keep the store's order too: negative reals, minus zero
// beside zero, infinities, whole numbers at both ends of 64 bits, absent values, and more keys
// than the usual orders have.
TEST_F(ArrayControllerTest, ArrangesNumbersAtTheirEdgesInTheOrderOfTheStoresFetch)
{
    // One above the smallest 64-bit value, which makes it exactly minus the highest: the two ends
    // lie equally far from zero.
    const qint64 lowest = std::numeric_limits<qint64>::min() + 1;
    const qint64 highest = std::numeric_limits<qint64>::max();
    const double infinity = std::numeric_limits<double>::infinity();
    // Minus zero and zero compare equal as numbers although their bits differ. An arrangement that
    // ordered them by their bits would part what counts as a tie and so leave the store's order.
    const QList<std::optional<double>> ratios{-2.5, -0.0, 0.0, 1.25, std::nullopt, 1e300, -1e300, -infinity, infinity};
    const QList<std::optional<qint64>> serials{lowest, -1, 0, 1, highest, std::nullopt};
    QRandomGenerator random(11);
    for (int n = 0; n < 80; ++n) {
        auto* made = context->insert<Project>();
        // Distinct names let the comparison by name tell apart projects whose number keys are all
        // equal.
        made->setName(QStringLiteral("p%1").arg(n));
        made->setRatio(ratios.at(int(random.bounded(quint32(ratios.size())))));
        made->setSerial(serials.at(int(random.bounded(quint32(serials.size())))));
        made->setPosition(int(random.bounded(3u)));
        made->setCounter(int(random.bounded(3u)) - 1);
        made->setArchived(random.bounded(2u) == 1);
    }
    const QList<ManagedObject*> projects = [this] {
        const auto& live = context->objectsOfEntity(Project::entityName());
        return QList<ManagedObject*>(live.begin(), live.end());
    }();
    // The last order uses five keys, alternating in direction. With two values of archived and
    // three each of position and counter, 80 projects fall into at most 18 groups, so the ratio
    // and serial keys behind them do get to decide.
    const QList<QList<SortDescriptor>> orders{
        {by(QStringLiteral("ratio"))},
        {by(QStringLiteral("ratio"), false)},
        {by(QStringLiteral("serial"))},
        {by(QStringLiteral("serial"), false), by(QStringLiteral("ratio"))},
        {by(QStringLiteral("archived")), by(QStringLiteral("position"), false), by(QStringLiteral("counter")),
         by(QStringLiteral("ratio"), false), by(QStringLiteral("serial"))},
    };
    for (const QList<SortDescriptor>& order : orders) {
        SCOPED_TRACE(order.size());
        ArrayController controller;
        controller.setContent(projects);
        controller.setSortDescriptors(order);
        FetchRequest request(Project::entityName());
        request.sortDescriptors = order;
        EXPECT_EQ(namesOf(controller.arrangedObjects()), namesOf(context->fetch(request)));
    }
}

// Lists long enough to be sorted by their keys' digits keep the store's order under several number
// keys: keys that differ in few bits all told (ties among them kept in the content's order), keys
// that differ in some thirty bits beside small ones, and keys that differ in all 64 bits.
TEST_F(ArrayControllerTest, LongListsArrangeBySeveralNumbersInTheOrderOfTheStoresFetch)
{
    const qint64 lowest = std::numeric_limits<qint64>::min() + 1;
    const qint64 highest = std::numeric_limits<qint64>::max();
    struct Case
    {
        const char* name;
        std::function<std::optional<qint64>(QRandomGenerator&)> serial;
        QList<SortDescriptor> order;
    };
    // Serials 0 to 3 differ in their two lowest bits only. With two values of archived and three
    // of position that makes 24 combinations for 1500 projects, or more than 60 projects to a
    // combination on average, whose order among themselves is checked as well.
    const auto small = [](QRandomGenerator& random) -> std::optional<qint64> { return qint64(random.bounded(4u)); };
    // The offset reaches 99,999 times 60,000, which is 5,999,940,000 and needs 33 bits. The
    // serials therefore share their upper bits and differ in the lower ones.
    const auto minutes = [](QRandomGenerator& random) -> std::optional<qint64> {
        return 1700000000000 + qint64(random.bounded(100000u)) * 60000;
    };
    // In two's complement -1 has all 64 bits set and 0 has none, so these serials differ in every
    // bit, the sign included. One draw in six on average gives no serial at all.
    const auto edges = [&](QRandomGenerator& random) -> std::optional<qint64> {
        const std::optional<qint64> values[] = {lowest, -1, 0, 1, highest, std::nullopt};
        return values[random.bounded(6u)];
    };
    const Case cases[] = {
        {"few bits, many ties",
         small,
         {by(QStringLiteral("archived")), by(QStringLiteral("position"), false), by(QStringLiteral("serial"))}},
        {"minutes after small keys",
         minutes,
         {by(QStringLiteral("archived")), by(QStringLiteral("position"), false), by(QStringLiteral("serial"), false)}},
        {"minutes first", minutes, {by(QStringLiteral("serial")), by(QStringLiteral("counter"), false)}},
        {"every bit", edges, {by(QStringLiteral("position")), by(QStringLiteral("serial"), false), by(QStringLiteral("counter"))}},
    };
    // Made once, outside the loop, so each case goes on in the same sequence of numbers. Adding or
    // moving a case changes the data of those after it.
    QRandomGenerator random(5);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The fetch below asks for all projects, so the 1500 of the previous case must be gone
        // before this case adds its own.
        reopenEmpty();
        for (int n = 0; n < 1500; ++n) {
            auto* made = context->insert<Project>();
            made->setName(QStringLiteral("p%1").arg(n));
            made->setSerial(each.serial(random));
            made->setPosition(int(random.bounded(3u)));
            made->setCounter(int(random.bounded(3u)) - 1);
            made->setArchived(random.bounded(2u) == 1);
        }
        const auto& live = context->objectsOfEntity(Project::entityName());
        ArrayController controller;
        controller.setContent(QList<ManagedObject*>(live.begin(), live.end()));
        controller.setSortDescriptors(each.order);
        FetchRequest request(Project::entityName());
        request.sortDescriptors = each.order;
        EXPECT_EQ(namesOf(controller.arrangedObjects()), namesOf(context->fetch(request)));
    }
}

TEST_F(ArrayControllerTest, SelectionFollowsItsObjectsWhenTheyAreArrangedAnew)
{
    // Ranks fall as names rise, so ordering by rank exactly reverses the order by name and each
    // selected object has to move.
    Task* a = task(QStringLiteral("a"), 5);
    Task* b = task(QStringLiteral("b"), 4);
    Task* c = task(QStringLiteral("c"), 3);
    Task* d = task(QStringLiteral("d"), 2);
    ArrayController controller;
    controller.setContent({a, b, c, d});
    controller.setSortDescriptors({by(QStringLiteral("name"))});
    controller.setSelectedObjects({b, d});
    ASSERT_EQ(controller.selectionIndexes(), (QList<int>{1, 3}));
    // Watched from here on, so that the selection made above is not counted.
    QSignalSpy selectionChanges(&controller, &ArrayController::selectionChanged);

    controller.setSortDescriptors({by(QStringLiteral("rank"))}); // d c b a
    // By rank the list reads d (2), c (3), b (4), a (5). The selected b goes from place 1 to 2 and
    // d from 3 to 0, and the selection lists them in their new order. Both moves together are
    // reported by one signal.
    EXPECT_EQ(controller.selectionIndexes(), (QList<int>{0, 2}));
    EXPECT_EQ(controller.selectedObjects(), (QList<ManagedObject*>{d, b}));
    EXPECT_EQ(selectionChanges.size(), 1);

    controller.rearrangeObjects(); // same places: nothing to report
    EXPECT_EQ(selectionChanges.size(), 1);

    // A selected object that is filtered out leaves the selection for good.
    controller.setFilterPredicate(Predicate::key(QStringLiteral("rank")) > 2);
    EXPECT_EQ(controller.selectedObjects(), (QList<ManagedObject*>{b}));
    // An empty predicate shows all four again. d returns to the list but not to the selection,
    // which keeps b alone, at place 2.
    controller.setFilterPredicate({});
    EXPECT_EQ(controller.selectedObjects(), (QList<ManagedObject*>{b}));
    EXPECT_EQ(controller.selectionIndex(), 2);

    // Indexes may come in any order, twice or out of range: the second 3 is dropped, as are 9,
    // past the end of four objects, and -1. What remains is given in ascending order.
    controller.setSelectionIndexes({3, 3, 9, -1, 0});
    EXPECT_EQ(controller.selectionIndexes(), (QList<int>{0, 3}));
    controller.clearSelection();
    EXPECT_EQ(controller.selectionIndex(), -1);
    EXPECT_TRUE(controller.selectedObjects().isEmpty());
}

TEST_F(ArrayControllerTest, InsertedObjectsStayWhereTheyWerePutUntilTheNextRearrangement)
{
    Task* a = task(QStringLiteral("a"), 1);
    Task* b = task(QStringLiteral("b"), 2);
    Task* c = task(QStringLiteral("c"), 3);
    ArrayController controller;
    controller.setContent({a, b, c});
    controller.setSortDescriptors({by(QStringLiteral("rank"))});
    controller.setFilterPredicate(Predicate::key(QStringLiteral("done")) == false);
    controller.setSelectedObjects({b});
    QSignalSpy aboutToInsert(&controller, &ArrayController::aboutToInsert);
    QSignalSpy inserted(&controller, &ArrayController::inserted);
    QSignalSpy rearranged(&controller, &ArrayController::rearranged);

    // By rank 9 this task belongs at the end, so finding it at place 1 shows that inserting does
    // not sort.
    Task* pasted = task(QStringLiteral("pasted"), 9);
    controller.insertObject(pasted, 1);
    EXPECT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"a", "pasted", "b", "c"}));
    EXPECT_EQ(controller.selectedObjects(), (QList<ManagedObject*>{b}));
    // The selection holds objects and not places: b was at 1, and the object inserted before it
    // pushes it to 2.
    EXPECT_EQ(controller.selectionIndex(), 2);
    ASSERT_EQ(inserted.size(), 1);
    EXPECT_EQ(aboutToInsert.at(0).at(0).toInt(), 1);
    // An insertion is announced as such and not as a rearrangement, so a view can add one row
    // instead of reading the whole list again.
    EXPECT_EQ(rearranged.size(), 0);

    // An added object shows at the end even when the filter would hide it...
    Task* hidden = task(QStringLiteral("hidden"), 0, true);
    controller.addObject(hidden);
    EXPECT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"a", "pasted", "b", "c", "hidden"}));
    // ... and moving an arranged object puts it in one place only.
    controller.insertObject(c, 0);
    EXPECT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"c", "a", "pasted", "b", "hidden"}));

    // Now order and filter apply again: the ranks 1, 2, 3 and 9 put a, b, c and pasted in line,
    // and the finished task disappears. It stays in the content, so another filter could show it.
    controller.rearrangeObjects();
    EXPECT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"a", "b", "c", "pasted"}));
    EXPECT_TRUE(controller.content().contains(hidden));
    EXPECT_EQ(controller.selectedObjects(), (QList<ManagedObject*>{b}));

    // Removing takes the object out of the content as well as the arrangement. When it was the
    // selected one, the selection becomes empty and does not pass to a neighbour.
    controller.removeObject(b);
    EXPECT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"a", "c", "pasted"}));
    EXPECT_TRUE(controller.selectionIndexes().isEmpty());
    EXPECT_FALSE(controller.content().contains(b));
}

TEST_F(ArrayControllerTest, FetchedContentFollowsTheStore)
{
    buildScene(); // alpha: a1 (rank 1), a2 (rank 2); beta: b1 (rank 3); loose (rank 4)
    save();
    auto* alpha = named<Project>(QStringLiteral("alpha"));
    ArrayController controller;
    controller.setSortDescriptors({by(QStringLiteral("rank"), false)});
    // The value is wrapped as a pointer to ManagedObject, the base type, and not as a pointer to
    // Project, so that both sides of the comparison hold the same type of value.
    controller.setFetchRequest(context.get(), FetchRequest(Task::entityName(), Predicate::key(QStringLiteral("project")) == QVariant::fromValue<ManagedObject*>(alpha)));
    ASSERT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"a2", "a1"}));
    QSignalSpy inserted(&controller, &ArrayController::inserted);
    QSignalSpy removed(&controller, &ArrayController::removed);

    // A new task of alpha joins at once, at the end; one of no project stays out.
    Task* a3 = task(QStringLiteral("a3"), 9);
    a3->setProject(alpha);
    task(QStringLiteral("elsewhere"), 10);
    // The insertion is still pending until this call, and the project was set before it, so the
    // list sees a3 as a member of alpha when the new object is announced. With rank 9 it would
    // come first in the descending order, yet it waits at the end.
    context->processPendingChanges();
    EXPECT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"a2", "a1", "a3"}));
    EXPECT_EQ(inserted.size(), 1);

    // A deleted task leaves at once.
    context->deleteObject(named<Task>(QStringLiteral("a1")));
    context->processPendingChanges();
    EXPECT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"a2", "a3"}));
    EXPECT_EQ(removed.size(), 1);

    // A task moved into alpha arrives with the next rearrangement, which also sorts.
    named<Task>(QStringLiteral("b1"))->setProject(alpha);
    // Unlike a new or deleted object, a changed one does not alter the list when it is announced:
    // b1 now matches the request but is not shown before the rearrangement below.
    context->processPendingChanges();
    EXPECT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"a2", "a3"}));
    controller.rearrangeObjects();
    // The fetch is made again and sorted by descending rank: a3 with 9, b1 with 3, a2 with 2.
    EXPECT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"a3", "b1", "a2"}));

    // Content the caller has just fetched stands until the next rearrangement fetches again.
    controller.setFetchRequest(context.get(), FetchRequest(Task::entityName(), Predicate::key(QStringLiteral("project")) == QVariant::fromValue<ManagedObject*>(alpha)),
                               QList<ManagedObject*>{named<Task>(QStringLiteral("a2"))});
    // The given content is taken at its word: a3 and b1 match the request too, but a2 alone is
    // shown.
    EXPECT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"a2"}));
    controller.rearrangeObjects();
    EXPECT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"a3", "b1", "a2"}));
}

// Another list of the same request may start from a fetch only while nothing in the store has
// changed since it was made: a waiting or announced change, content given or edited by hand, or
// another context give nothing.
TEST_F(ArrayControllerTest, AFetchIsHandedOnOnlyWhileNothingChangedSinceIt)
{
    buildScene(); // alpha: a1, a2; beta: b1; loose
    save();
    const FetchRequest looseTasks(Task::entityName(), Predicate::key(QStringLiteral("project")).isNull());
    ArrayController controller;
    controller.setFetchRequest(context.get(), looseTasks);
    ASSERT_TRUE(controller.freshFetch(*context).has_value());
    EXPECT_EQ(namesOf(*controller.freshFetch(*context)), (QStringList{"loose"}));

    // A second context made from the first still gets nothing: the fetch is handed on only for the
    // context it was made in.
    ObjectContext other(context.get());
    EXPECT_FALSE(controller.freshFetch(other).has_value());

    // This task has no project, so it belongs to the request's answer. The earlier fetch lacks it
    // and would be wrong for another list from this moment, before the insertion is announced as
    // much as after.
    Task* late = task(QStringLiteral("late"), 5);
    EXPECT_FALSE(controller.freshFetch(*context).has_value()) << "a change waits";
    context->processPendingChanges();
    EXPECT_FALSE(controller.freshFetch(*context).has_value()) << "a change was announced since the fetch";
    // Rearranging fetches again, with nothing pending any more, so the result can be handed on
    // once more and now includes the new task.
    controller.rearrangeObjects();
    ASSERT_TRUE(controller.freshFetch(*context).has_value());
    QStringList names = namesOf(*controller.freshFetch(*context));
    // The request has no order, so the names are sorted before they are compared.
    names.sort();
    EXPECT_EQ(names, (QStringList{"late", "loose"}));

    // This edits the list and not the store: the task still exists and still matches, so the
    // content no longer equals what the request would give.
    controller.removeObject(late);
    EXPECT_FALSE(controller.freshFetch(*context).has_value()) << "the content was edited";
    controller.setContent({late});
    EXPECT_FALSE(controller.freshFetch(*context).has_value()) << "the content was given";
}

TEST_F(ArrayControllerTest, ManyDeletionsAtOnceRearrangeTheRest)
{
    QList<ManagedObject*> tasks;
    for (int n = 0; n < 40; ++n)
        tasks << task(QStringLiteral("t%1").arg(n, 2, 10, QLatin1Char('0')), n);
    ArrayController controller;
    controller.setSortDescriptors({by(QStringLiteral("rank"))});
    controller.setFetchRequest(context.get(), FetchRequest(Task::entityName()));
    controller.setSelectedObjects({tasks.at(39)});
    QSignalSpy rearranged(&controller, &ArrayController::rearranged);
    // Thirty of forty objects leave in one announcement. The list must report that as a single
    // rearrangement, and the selected last task moves from place 39 to 9.
    for (int n = 0; n < 30; ++n)
        context->deleteObject(tasks.at(n));
    context->processPendingChanges();
    EXPECT_EQ(controller.count(), 10);
    EXPECT_EQ(rearranged.size(), 1);
    EXPECT_EQ(controller.selectedObjects(), (QList<ManagedObject*>{tasks.at(39)}));
    EXPECT_EQ(controller.selectionIndex(), 9);
}

TEST_F(ArrayControllerTest, GivenContentDropsDeletedObjectsWhenArranged)
{
    Task* a = task(QStringLiteral("a"), 1);
    Task* b = task(QStringLiteral("b"), 2);
    ArrayController controller;
    controller.setContent({a, b});
    context->deleteObject(a);
    context->processPendingChanges();
    controller.rearrangeObjects();
    EXPECT_EQ(namesOf(controller.arrangedObjects()), (QStringList{"b"}));
    EXPECT_FALSE(controller.content().contains(a));
    // A deleted object handed in again is ignored: the count stays at 1, for b.
    controller.addObject(a);
    EXPECT_EQ(controller.count(), 1);
}

// A list that goes back and forth between two projects' fetches shows each, from what it kept, as
// a fresh fetch and arrangement would, while the store changes under the shown one and the hidden
// one alike: tasks made, deleted, re-ranked, finished, moved between projects, renamed, and the
// assignees the filter reads renamed.
TEST_F(ArrayControllerTest, AKeptArrangementShowsAgainAsAFreshOne)
{
    auto* alpha = insert<Project>(QStringLiteral("alpha"));
    auto* beta = insert<Project>(QStringLiteral("beta"));
    const QList<Person*> people{insert<Person>(QStringLiteral("ann")), insert<Person>(QStringLiteral("bob"))};
    // The null pointer stands for no project, so a move can take a task out of both lists or bring
    // it back into one.
    const QList<Project*> projects{alpha, beta, nullptr};
    QRandomGenerator random(11);
    // Counts over new and renamed tasks alike, so no two ever carry the same name. The comparisons
    // by name depend on that, and so does the order, whose last key is the name.
    int made = 0;
    const auto makeTask = [&] {
        // About a third of the names begin with x and fail the filter's test for t. These tasks
        // are still fetched into the content, which is why its size is checked apart from the
        // arrangement.
        Task* created = task(QStringLiteral("%1%2").arg(random.bounded(3u) == 0 ? "x" : "t").arg(++made), int(random.bounded(6u)),
                           random.bounded(4u) == 0);
        created->setProject(projects.at(qsizetype(random.bounded(3u))));
        if (random.bounded(2u) == 0)
            created->setDue(QDateTime::fromSecsSinceEpoch(1700000000 + qint64(random.bounded(4u)) * 86400, Qt::UTC));
        if (random.bounded(3u) == 0)
            created->setAssignee(people.at(qsizetype(random.bounded(2u))));
    };
    for (int n = 0; n < 80; ++n)
        makeTask();
    context->processPendingChanges();

    const auto requestFor = [](Project* project) {
        return FetchRequest(Task::entityName(), Predicate::key(QStringLiteral("project")) == QVariant::fromValue<ManagedObject*>(project)
                                                    && Predicate::key(QStringLiteral("done")) == false);
    };
    // The filter reads the assignee, another object than the fetched ones.
    const Predicate filter = Predicate::key(QStringLiteral("name")).beginsWith(QStringLiteral("t"))
        && Predicate::key(QStringLiteral("assignee.name")) != QStringLiteral("hidden");
    const QList<SortDescriptor> order{by(QStringLiteral("rank"), false), by(QStringLiteral("due")), by(QStringLiteral("name"))};
    ArrayController list;
    list.keepArrangements(4);
    list.setSortDescriptors(order);
    list.setFilterPredicate(filter);
    // Tries what the list kept under this project first and fetches only if that is refused. The
    // last argument of setFetchRequest is the key under which the arrangement can be found again.
    // The result tells which way was taken, and the caller counts the resumed ones.
    const auto show = [&](Project* project) {
        if (list.resumeFetch(context.get(), project))
            return true;
        list.setFetchRequest(context.get(), requestFor(project), {}, project);
        return false;
    };
    // The yardstick: a new controller with the same order, filter and request, which has nothing
    // kept and so has to fetch and arrange from the start.
    const auto fresh = [&](Project* project) {
        ArrayController anew;
        anew.setSortDescriptors(order);
        anew.setFilterPredicate(filter);
        anew.setFetchRequest(context.get(), requestFor(project));
        return namesOf(anew.arrangedObjects());
    };
    // Both projects are shown once before the rounds begin, so that even the first round has
    // something kept to come back to.
    show(alpha);
    show(beta);

    int resumed = 0;
    for (int round = 0; round < 300; ++round) {
        const auto& live = context->objectsOfEntity(Task::entityName());
        auto* someTask = static_cast<Task*>(live.at(random.bounded(quint32(live.size()))));
        QString step;
        switch (random.bounded(8u)) {
        case 0:
            makeTask();
            step = QStringLiteral("made a task");
            break;
        case 1:
            step = QStringLiteral("deleted ") + someTask->name();
            context->deleteObject(someTask);
            break;
        case 2:
            someTask->setRank(int(random.bounded(6u)));
            step = QStringLiteral("ranked ") + someTask->name();
            break;
        case 3:
            someTask->setDone(!someTask->done());
            step = QStringLiteral("finished or reopened ") + someTask->name();
            break;
        case 4:
            someTask->setProject(projects.at(qsizetype(random.bounded(3u))));
            step = QStringLiteral("moved ") + someTask->name();
            break;
        case 5:
            someTask->setName((random.bounded(2u) == 0 ? QStringLiteral("x") : QStringLiteral("t")) + QString::number(++made));
            step = QStringLiteral("renamed a task");
            break;
        case 6:
            // Renaming a person to "hidden" makes the filter drop each task assigned to that
            // person, and "shown" brings them back, though no task has changed. A list that
            // watched only its own objects would miss this.
            people.at(qsizetype(random.bounded(2u)))->setName(random.bounded(2u) == 0 ? QStringLiteral("hidden") : QStringLiteral("shown"));
            step = QStringLiteral("renamed an assignee");
            break;
        default:
            someTask->setAssignee(people.at(qsizetype(random.bounded(2u))));
            step = QStringLiteral("assigned ") + someTask->name();
            break;
        }
        // Announced before the list is shown, because pending changes alone make the list refuse
        // what it kept, and the rounds would then test fetching only.
        context->processPendingChanges();
        Project* shown = random.bounded(2u) == 0 ? alpha : beta;
        resumed += show(shown) ? 1 : 0;
        // Stops at the first difference, since later rounds build on the same list. The message
        // names the round and its step, which the fixed seed brings back in the same place.
        ASSERT_EQ(namesOf(list.arrangedObjects()), fresh(shown)) << "round " << round << ", after: " << step.toStdString();
        // The content is compared by number with the request alone, without the filter, so an
        // object lost or kept too long is noticed even while the filter hides it.
        EXPECT_EQ(list.content().size(), context->count(requestFor(shown))) << "round " << round;
    }
    // Nearly every showing came from what was kept.
    EXPECT_GT(resumed, 250);
}

// What cannot be trusted is not kept: a list asked to show a project again fetches it anew when
// the store has changes it has not announced, when the project was deleted, when the order
// changed, when too many projects were shown since, or after a burst of changes.
TEST_F(ArrayControllerTest, AKeptArrangementIsNotUsedWhereItMayBeStale)
{
    struct Case
    {
        const char* name;
        // Runs after both projects were shown, with the second on display and the first kept. Each
        // case makes one change that must rule out reusing the first.
        std::function<void(ObjectContext&, Project& first, ArrayController& list)> between;
    };
    const Case cases[] = {
        {"change not announced yet", [](ObjectContext&, Project& first, ArrayController&) {
             static_cast<Task*>(*first.objectsAt(Project::tasksRelationship).begin())->setRank(-1);
         }},
        {"project deleted", [](ObjectContext& context, Project& first, ArrayController&) {
             context.deleteObject(&first);
             context.processPendingChanges();
         }},
        {"order changed", [](ObjectContext&, Project&, ArrayController& list) {
             list.setSortDescriptors({by(QStringLiteral("rank"))});
         }},
        {"burst of changes", [](ObjectContext& context, Project& first, ArrayController&) {
             // All 100 tasks change before one announcement. Adding 1 to each rank leaves their
             // order as it was, yet the kept arrangement must be given up.
             for (ManagedObject* task : first.objectsAt(Project::tasksRelationship))
                 static_cast<Task*>(task)->setRank(static_cast<Task*>(task)->rank() + 1);
             context.processPendingChanges();
         }},
        {"too many projects since", [](ObjectContext& context, Project&, ArrayController& list) {
             for (int n = 0; n < 3; ++n) {
                 auto* other = context.insert<Project>();
                 other->setName(QStringLiteral("other %1").arg(n));
                 // The new project is announced before the next fetch, so no pending change is
                 // left that could itself be the reason for the refusal; only the number of
                 // projects shown since remains.
                 context.processPendingChanges();
                 list.setFetchRequest(&context, FetchRequest(Task::entityName(), Predicate::key(QStringLiteral("project")) == QVariant::fromValue<ManagedObject*>(other)), {}, other);
             }
         }},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        reopenEmpty();
        auto* first = insert<Project>(QStringLiteral("first"));
        auto* second = insert<Project>(QStringLiteral("second"));
        for (int n = 0; n < 100; ++n)
            task(QStringLiteral("t%1").arg(n), n)->setProject(first);
        context->processPendingChanges();
        ArrayController list;
        // Room for two arrangements: enough for the first project while the second is shown, but
        // not after three more.
        list.keepArrangements(2);
        list.setSortDescriptors({by(QStringLiteral("rank"), false)});
        const auto requestFor = [](Project* project) {
            return FetchRequest(Task::entityName(), Predicate::key(QStringLiteral("project")) == QVariant::fromValue<ManagedObject*>(project));
        };
        list.setFetchRequest(context.get(), requestFor(first), {}, first);
        list.setFetchRequest(context.get(), requestFor(second), {}, second);
        each.between(*context, *first, list);
        EXPECT_FALSE(list.resumeFetch(context.get(), first));
        // The second project has no tasks, nor have the ones added in the last case, so a count of
        // 0 shows that a refused resume left the list as it was. The first project's tasks would
        // have made it 100 or so.
        EXPECT_EQ(list.count(), 0) << "the list still shows the second project";
    }
}


// An order set again as it is (the window hands its order to every list at its start) keeps the
// arrangement shown and those kept; any other order arranges anew. A comparator is the same only
// as the same plain function: one that holds state may order differently from a copy set later.
TEST_F(ArrayControllerTest, TheSameOrderSetAgainKeepsTheArrangementsAndAnotherArrangesAnew)
{
    // A lambda without captures converts to a plain function, which can be recognised when it is
    // set again. The comparator below captures values, and two such objects cannot be compared
    // with each other.
    const SortDescriptor::PlainComparator byNameLength = [](const ManagedObject& a, const ManagedObject& b) {
        return int(a.value(QStringLiteral("name")).toString().size() - b.value(QStringLiteral("name")).toString().size());
    };
    SortDescriptor plain;
    plain.comparator = byNameLength;
    SortDescriptor holdingState;
    // With sign at 1 it orders exactly as the plain function does, and still it must count as
    // another order, because the list cannot tell that from outside.
    holdingState.comparator = [byNameLength, sign = 1](const ManagedObject& a, const ManagedObject& b) {
        return sign * byNameLength(a, b);
    };
    const QList<SortDescriptor> order{by(QStringLiteral("rank"), false), plain};
    struct Case
    {
        const char* name;
        QList<SortDescriptor> setAgain;
        bool same;
    };
    // Folding case changes nothing for a number such as rank, yet that case expects a new
    // arrangement: descriptors are compared by what they say and not by their effect.
    const Case cases[] = {
        {"the same keys and function", {by(QStringLiteral("rank"), false), plain}, true},
        {"another direction", {by(QStringLiteral("rank"), true), plain}, false},
        {"folded", {by(QStringLiteral("rank"), false, Predicate::CaseInsensitive), plain}, false},
        {"a comparator holding state", {by(QStringLiteral("rank"), false), holdingState}, false},
        {"a key fewer", {by(QStringLiteral("rank"), false)}, false},
    };
    auto* first = insert<Project>(QStringLiteral("first"));
    auto* second = insert<Project>(QStringLiteral("second"));
    // Odd numbers go to the first project, even ones to the second. Four ranks over ten tasks each
    // leave ties, and the varying number of zeros gives names of two to four characters, so the
    // comparator has something to decide.
    for (int n = 0; n < 20; ++n)
        task(QStringLiteral("t%1").arg(n, n % 3 + 1, 10, QLatin1Char('0')), n % 4)->setProject(n % 2 ? first : second);
    context->processPendingChanges();
    const auto requestFor = [](Project* project) {
        return FetchRequest(Task::entityName(), Predicate::key(QStringLiteral("project")) == QVariant::fromValue<ManagedObject*>(project));
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ArrayController list;
        list.keepArrangements(2);
        list.setSortDescriptors(order);
        list.setFetchRequest(context.get(), requestFor(first), {}, first);
        list.setFetchRequest(context.get(), requestFor(second), {}, second);
        const QStringList shown = namesOf(list.arrangedObjects());
        // Watched only after both fetches, so that the count below belongs to the order set again.
        QSignalSpy arranged(&list, &ArrayController::rearranged);

        list.setSortDescriptors(each.setAgain);
        EXPECT_EQ(arranged.size(), each.same ? 0 : 1);
        if (each.same) {
            EXPECT_EQ(namesOf(list.arrangedObjects()), shown);
        }
        // Shows that the arrangement kept for the first project shares the fate of the one on
        // display: it survives the same order and is dropped with any other.
        EXPECT_EQ(list.resumeFetch(context.get(), first), each.same);
    }
}


// Objects handed to a list one at a time from a pass of the caller's own arrange as the store's
// fetch has them, and so does the list's sorted content (a new filter only filters it); what
// changed between the pass and the handing in (the filter, the order, an object, announced or
// not) is arranged as it is now.
TEST_F(ArrayControllerTest, ObjectsCollectedInOnePassArrangeAsTheStoresFetch)
{
    struct Case
    {
        const char* name;
        QList<SortDescriptor> order;
        // Runs between the pass over the objects and the handing over. It gets the shown project's
        // tasks in the order they were made, so a case can change one that the collector has
        // already seen.
        std::function<void(ObjectContext&, QList<Task*>& tasks, ArrayController& list)> between;
    };
    const auto nothing = [](ObjectContext&, QList<Task*>&, ArrayController&) {};
    SortDescriptor byNameLength;
    byNameLength.comparator = [](const ManagedObject& a, const ManagedObject& b) {
        const auto length = [](const ManagedObject& o) { return o.value(QStringLiteral("name")).toString().size(); };
        return length(a) < length(b) ? -1 : (length(b) < length(a) ? 1 : 0);
    };
    const Case cases[] = {
        {"rank descending", {by(QStringLiteral("rank"), false)}, nothing},
        {"due date, then rank", {by(QStringLiteral("due")), by(QStringLiteral("rank"))}, nothing},
        {"name (a text)", {by(QStringLiteral("name"), false)}, nothing},
        {"comparator, then rank", {byNameLength, by(QStringLiteral("rank"))}, nothing},
        {"filter changed", {by(QStringLiteral("rank"))},
         [](ObjectContext&, QList<Task*>&, ArrayController& list) {
             list.setFilterPredicate(Predicate::key(QStringLiteral("rank")) > 10);
         }},
        {"order changed", {by(QStringLiteral("rank"))},
         [](ObjectContext&, QList<Task*>&, ArrayController& list) { list.setSortDescriptors({by(QStringLiteral("rank"), false)}); }},
        {"rank changed, not announced", {by(QStringLiteral("rank"))},
         [](ObjectContext&, QList<Task*>& tasks, ArrayController&) {
             // Task 3 starts finished, so its new rank becomes visible only when the filter is
             // taken away at the end. Task 4 starts open and now has to drop out of the filtered
             // list.
             tasks[3]->setRank(1000);
             tasks[4]->setDone(true);
         }},
        {"rank changed and announced", {by(QStringLiteral("rank"))},
         [](ObjectContext& context, QList<Task*>& tasks, ArrayController&) {
             tasks[3]->setRank(-5);
             tasks[5]->setDone(false);
             context.processPendingChanges();
         }},
        {"deleted, not announced", {by(QStringLiteral("rank"))},
         [](ObjectContext& context, QList<Task*>& tasks, ArrayController&) { context.deleteObject(tasks.takeAt(2)); }},
        {"deleted and announced", {by(QStringLiteral("rank"))},
         [](ObjectContext& context, QList<Task*>& tasks, ArrayController&) {
             // takeAt removes the pointer from the test's own list too. The collector has already
             // been given this object, so the list must leave it out when the collection is handed
             // over.
             context.deleteObject(tasks.takeAt(2));
             context.processPendingChanges();
         }},
    };
    QRandomGenerator random(11);
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        reopenEmpty();
        auto* shown = insert<Project>(QStringLiteral("shown"));
        auto* other = insert<Project>(QStringLiteral("other"));
        QList<Task*> tasks;
        // 17 and 40 have no common factor, so n times 17 modulo 40 takes each value from 0 to 39
        // once: 0, 17, 34, 11 and so on.
        for (int n = 0; n < 40; ++n) {
            // Distinct ranks in a shuffled order, so no two tie.
            Task* made = task(QStringLiteral("t%1").arg(QString(int(random.bounded(6u)), QLatin1Char('x'))), (n * 17) % 40,
                              n % 3 == 0);
            // The added number makes each name unique, while the run of up to five x before it
            // keeps the lengths mixed for the comparator.
            made->setName(made->name() + QString::number(n));
            if (n % 4 != 0)
                made->setDue(QDateTime::fromSecsSinceEpoch(1700000000 + qint64(n % 5) * 86400, Qt::UTC));
            // Five of the forty, 7, 15, 23, 31 and 39, go to the other project and must appear in
            // none of the results.
            made->setProject(n % 8 == 7 ? other : shown);
            if (n % 8 != 7)
                tasks.append(made);
        }
        context->processPendingChanges();
        const Predicate ofShown = Predicate::key(QStringLiteral("project")) == QVariant::fromValue<ManagedObject*>(shown);

        ArrayController list;
        list.setFilterPredicate(Predicate::key(QStringLiteral("done")) == false);
        list.setSortDescriptors(each.order);
        // Made while the first filter and order are in force; between may replace either before
        // the collection is handed over.
        ArrayController::Collector collected = list.collector(context.get(), tasks.size());
        // The pass adds finished tasks as well as open ones, because it stands for the whole
        // answer to the request. The list applies its own filter, and needs the finished ones once
        // that filter is removed.
        for (ManagedObject* member : shown->objectsAt(Project::tasksRelationship))
            collected.add(member);
        each.between(*context, tasks, list);
        list.setFetchRequest(context.get(), FetchRequest(Task::entityName(), ofShown), std::move(collected), shown);

        // Built from the list's present filter and order and not from the case's, since between
        // may have changed them.
        FetchRequest expected(Task::entityName(), ofShown && list.filterPredicate());
        expected.sortDescriptors = list.sortDescriptors();
        EXPECT_EQ(namesOf(list.arrangedObjects()), namesOf(context->fetch(expected)));
        // Without a filter the whole content shows, which proves that the hidden objects were put
        // in order as well.
        list.setFilterPredicate(Predicate());
        expected.predicate = ofShown;
        EXPECT_EQ(namesOf(list.arrangedObjects()), namesOf(context->fetch(expected)));
    }
}

// Objects fetched from one object's set of members that the order finds equal show in one order,
// that of their addresses, however the list read them: fetched by the list, handed in by a
// caller's pass in another order, or fetched again by a rearrangement. The store's fetch gives them
// in the order of a hash set, which a later change of the set may turn over.
TEST_F(ArrayControllerTest, FetchedObjectsOfEqualKeysShowInTheOrderOfTheirAddressesHoweverTheyWereRead)
{
    auto* shown = insert<Project>(QStringLiteral("shown"));
    for (int n = 0; n < 60; ++n) {
        // Rank takes three values, so each is shared by twenty tasks; together with done there are
        // six combinations. Nearly the whole order below is therefore a matter of ties.
        Task* made = task(QStringLiteral("t%1").arg(n), n % 3, n % 4 == 0);
        made->setProject(shown);
    }
    context->processPendingChanges();
    SortDescriptor byNameLength;
    byNameLength.comparator = [](const ManagedObject& a, const ManagedObject& b) {
        const auto length = [](const ManagedObject& o) { return o.value(QStringLiteral("name")).toString().size(); };
        return length(a) < length(b) ? -1 : (length(b) < length(a) ? 1 : 0);
    };
    const Predicate ofShown = Predicate::key(QStringLiteral("project")) == QVariant::fromValue<ManagedObject*>(shown);
    struct Case
    {
        const char* name;
        FetchRequest request;
        QList<SortDescriptor> order;
    };
    const Case cases[] = {
        {"rank", FetchRequest(Task::entityName(), ofShown), {by(QStringLiteral("rank"))}},
        {"done, then rank descending", FetchRequest(Task::entityName(), ofShown),
         {by(QStringLiteral("done")), by(QStringLiteral("rank"), false)}},
        {"a comparator, then done", FetchRequest(Task::entityName(), ofShown), {byNameLength, by(QStringLiteral("done"))}},
    };
    // Takes its list by value and sorts that copy. std::less gives a consistent order for pointers
    // to separate objects, which the plain < operator does not promise.
    const auto byAddress = [](QList<ManagedObject*> objects) {
        std::sort(objects.begin(), objects.end(), std::less<const ManagedObject*>());
        return objects;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ManagedObject*> expected = byAddress(context->fetch(c.request));
        // The objects come in sorted by address, and a stable sort keeps equal ones in that order,
        // so ties end up by address. compareObjects is the controller's own comparison, so only
        // the ties are tested independently here.
        std::stable_sort(expected.begin(), expected.end(), [&c](const ManagedObject* a, const ManagedObject* b) {
            return ArrayController::compareObjects(*a, *b, c.order) < 0;
        });

        ArrayController fetched;
        fetched.setSortDescriptors(c.order);
        fetched.setFetchRequest(context.get(), c.request);
        EXPECT_EQ(namesOf(fetched.arrangedObjects()), namesOf(expected)) << "fetched";

        ArrayController collected;
        collected.setSortDescriptors(c.order);
        ArrayController::Collector pass = collected.collector(context.get());
        // Read from the far end, this is the exact reverse of the order expected among ties, so a
        // list that kept equal objects as they were handed in would fail.
        const QList<ManagedObject*> backwards = byAddress(context->fetch(c.request));
        for (auto object = backwards.crbegin(); object != backwards.crend(); ++object)
            pass.add(*object);
        collected.setFetchRequest(context.get(), c.request, std::move(pass), nullptr);
        EXPECT_EQ(namesOf(collected.arrangedObjects()), namesOf(expected)) << "handed in backwards";

        // Drops what the pass gave and asks the store again, whose own sequence is another one;
        // the ties must still come out by address.
        collected.rearrangeObjects();
        EXPECT_EQ(namesOf(collected.arrangedObjects()), namesOf(expected)) << "fetched again";
    }
}

} // namespace
