/*
 * Checks that fetches from an object store select, order, count and limit objects as their
 * predicates and sort descriptors ask. Each test fills the store, settles it, and compares the
 * context's answers with a fixed list, with Qt's own string matching, or with a fetch that has to
 * scan. Predicates are also prepared for an entity and run on copied numbers and texts, which must
 * agree with evaluating the object itself. The predicate and sort tests repeat their checks after
 * a save and reopen, so they look objects up again by name instead of keeping pointers across
 * rounds.
 */
#include "StoreFixture.h"

#include <algorithm>

using namespace storetest;

namespace {

class StoreFetch : public StoreContract
{
protected:
    // The scene plus tasks whose names differ only in case and accents.
    void buildFetchScene()
    {
        // The scene's own tasks come first. The expected lists below show them with ranks 1 to 4
        // (a1, a2, b1, loose), so the ranks 5 and 7 given here sort after all of them.
        buildScene();
        auto* accented = insert<Task>(QStringLiteral("Résumé"));
        accented->setRank(5);
        accented->setDue(QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC));
        // Given no rank, this is the task that the expectations about absent values turn on: "is
        // null" finds it alone, and an ascending sort by rank puts it first.
        insert<Task>(QStringLiteral("resume"));
        auto* upper = insert<Task>(QStringLiteral("RESUME"));
        upper->setRank(7);
        // A stored false, where the other two tasks are given nothing, makes RESUME the one match
        // for done == false.
        upper->setDone(false);
    }

    // Returns the names in the order the fetch gave them. Without sort descriptors the callers
    // rely on no order: they sort the result themselves or look only at its size or membership.
    // The default limit of 0 has to mean "no limit", since the predicate cases expect complete
    // lists from it.
    QStringList fetchNames(const QString& entity, const Predicate& where, const QList<SortDescriptor>& sort = {},
                           qint64 limit = 0) const
    {
        FetchRequest request(entity, where);
        request.sortDescriptors = sort;
        request.fetchLimit = limit;
        QStringList result;
        for (ManagedObject* object : context->fetch(request))
            result << object->value(QStringLiteral("name")).toString();
        return result;
    }
};

// Runs each TEST_P of the suite once per Stage listed here, so a test's expectations must hold for
// both.
INSTANTIATE_TEST_SUITE_P(FreshAndReopened, StoreFetch, ::testing::Values(Stage::Fresh, Stage::Reopened), stageName);

// These are macros and not functions because QStringLiteral needs the literal itself at compile
// time; a QString variable has to go to Predicate::key and its siblings directly.
#define KEY(path) Predicate::key(QStringLiteral(path))
#define ANY(path) Predicate::anyKey(QStringLiteral(path))
#define ALL(path) Predicate::allKey(QStringLiteral(path))
#define T(text) QStringLiteral(text)

// One row of the predicate table. The predicate is made by a function and not stored, because some
// rows compare with an object that can be looked up only once the scene exists, and again after
// each reopen.
struct PredicateCase
{
    // Also the key by which the two lists after the table find a row, so a renamed row must be
    // renamed there too.
    const char* what;
    QString entity;
    std::function<Predicate(StoreFixture&)> where;
    // Has to be written in QStringList::sort() order, which compares character codes: capitals
    // come before small letters and 'E' before 'é', hence RESUME, Résumé, a1.
    QStringList expected;
};

TEST_P(StoreFetch, PredicatesSelectExactlyTheirObjects)
{
    buildFetchScene();
    settle();
    const QString task = Task::entityName();
    const QString project = Project::entityName();
    // These are the tasks that do hold a rank, as "is not null" expects them; "resume" is the one
    // left out.
    const QStringList noRank{T("RESUME"), T("Résumé"), T("a1"), T("a2"), T("b1"), T("loose")};
    // Wraps a predicate that needs no object from the scene; the fixture argument is ignored and
    // the predicate is captured by value.
    const auto constant = [](Predicate p) { return [p](StoreFixture&) { return p; }; };
    // The ranks are a1 1, a2 2, b1 3, loose 4, Résumé 5, RESUME 7 and none for resume. An absent
    // rank fails "<" and ">=" alike but passes "!=", and NOT turns its failure into a match:
    // !(rank < 3) returns the four tasks from b1 up and resume as well, so it is not the same as
    // rank >= 3. An option folds only what it names: [d] "Resume" finds Résumé but neither resume
    // nor RESUME.
    const std::vector<PredicateCase> cases{
        {"==", task, constant(KEY("rank") == 2), {T("a2")}},
        {"!= keeps absent values", task, constant(KEY("rank") != 2), {T("RESUME"), T("Résumé"), T("a1"), T("b1"), T("loose"), T("resume")}},
        {"<", task, constant(KEY("rank") < 3), {T("a1"), T("a2")}},
        {"<=", task, constant(KEY("rank") <= 3), {T("a1"), T("a2"), T("b1")}},
        {">", task, constant(KEY("rank") > 4), {T("RESUME"), T("Résumé")}},
        {">=", task, constant(KEY("rank") >= 4), {T("RESUME"), T("Résumé"), T("loose")}},
        {"in", task, constant(KEY("rank").in({1, 4, 99})), {T("a1"), T("loose")}},
        {"is null", task, constant(KEY("rank").isNull()), {T("resume")}},
        {"is not null", task, constant(KEY("rank").isNotNull()), noRank},
        {"== true", task, constant(KEY("done") == true), {T("a2")}},
        {"== false is not absent", task, constant(KEY("done") == false), {T("RESUME")}},
        {"text ==", task, constant(KEY("name") == T("resume")), {T("resume")}},
        {"[c]", task, constant(KEY("name").equals(T("resume"), Predicate::CaseInsensitive)), {T("RESUME"), T("resume")}},
        {"[d]", task, constant(KEY("name").equals(T("Resume"), Predicate::DiacriticInsensitive)), {T("Résumé")}},
        {"[cd]", task, constant(KEY("name").equals(T("RESUME"), Predicate::CaseInsensitive | Predicate::DiacriticInsensitive)),
         {T("RESUME"), T("Résumé"), T("resume")}},
        {"contains", task, constant(KEY("name").contains(T("SUM"))), {T("RESUME")}},
        {"contains [c]", task, constant(KEY("name").contains(T("sUm"), Predicate::CaseInsensitive)), {T("RESUME"), T("Résumé"), T("resume")}},
        {"begins with [cd]", task, constant(KEY("name").beginsWith(T("RÉ"), Predicate::CaseInsensitive | Predicate::DiacriticInsensitive)),
         {T("RESUME"), T("Résumé"), T("resume")}},
        {"ends with [d]", task, constant(KEY("name").endsWith(T("me"), Predicate::DiacriticInsensitive)), {T("Résumé"), T("resume")}},
        {"in [c]", task, constant(KEY("name").in({T("A1"), T("b1")}, Predicate::CaseInsensitive)), {T("a1"), T("b1")}},
        {"date <", task, constant(KEY("due") < QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC)), {T("Résumé")}},
        {"to-one key path", task, constant(KEY("project.name") == T("alpha")), {T("a1"), T("a2")}},
        {"one-to-one key path", task, constant(KEY("note.name") == T("a1 note")), {T("a1")}},
        {"key path through nothing is null", task, constant(KEY("assignee.name").isNull()),
         {T("RESUME"), T("Résumé"), T("loose"), T("resume")}},
        {"to-one == object", task, [](StoreFixture& f) { return KEY("project") == QVariant::fromValue<ManagedObject*>(f.named<Project>(T("alpha"))); },
         {T("a1"), T("a2")}},
        {"to-one is null", task, constant(KEY("project").isNull()), {T("RESUME"), T("Résumé"), T("loose"), T("resume")}},
        {"key path fanning out", task, constant(KEY("project.members.name") == T("bob")), {T("a1"), T("a2"), T("b1")}},
        {"ANY over a to-many", project, constant(ANY("members.name") == T("ann")), {T("alpha")}},
        {"ANY over objects", task, [](StoreFixture& f) { return ANY("project.members") == QVariant::fromValue<ManagedObject*>(f.named<Person>(T("ann"))); },
         {T("a1"), T("a2")}},
        {"ANY numbers", project, constant(ANY("tasks.rank") > 2), {T("beta")}},
        {"ALL, true for an empty set", project, constant(ALL("tasks.rank") < 3), {T("alpha"), T("gamma")}},
        {"ALL that one member fails", project, constant(ALL("tasks.done") == true), {T("gamma")}},
        {"NOT", task, constant(!(KEY("rank") < 3)), {T("RESUME"), T("Résumé"), T("b1"), T("loose"), T("resume")}},
        {"OR", task, constant(KEY("rank") == 1 || KEY("name") == T("loose")), {T("a1"), T("loose")}},
        {"AND after an object", task, [](StoreFixture& f) {
             // Of alpha's two tasks only a2 is done. The right-hand side reads a plain number, yet
             // the row still counts as reading other things, because its left-hand side follows a
             // relationship.
             return KEY("project") == QVariant::fromValue<ManagedObject*>(f.named<Project>(T("alpha"))) && KEY("done") == true; },
         {T("a2")}},
        {"block", task, constant(Predicate::block([](const ManagedObject& o) { return static_cast<const Task&>(o).name().size() == 6; })),
         {T("RESUME"), T("Résumé"), T("resume")}},
        {"constant false", task, constant(Predicate::constant(false)), {}},
        {"null predicate", project, constant(Predicate()), {T("alpha"), T("beta"), T("gamma")}},
    };
    // Comparisons of numbers answer from a copy of an object's numbers, as they do on the object.
    const QStringList answeredFromNumbers{T("=="), T("!= keeps absent values"), T("<"), T("<="), T(">"), T(">="),
                                          T("== true"), T("== false is not absent"), T("NOT"), T("constant false"),
                                          T("null predicate")};
    // Whatever reads only an object's own numbers and texts answers from copies of them: a count on
    // another thread gives what the objects themselves give.
    const QStringList readingOtherThings{T("to-one key path"), T("one-to-one key path"), T("key path through nothing is null"),
                                         T("to-one == object"), T("to-one is null"), T("key path fanning out"),
                                         T("ANY over a to-many"), T("ANY over objects"), T("ANY numbers"),
                                         T("ALL, true for an empty set"), T("ALL that one member fails"),
                                         T("AND after an object"), T("block")};
    // Round 0 asks the context as settle() left it, round 1 asks the one opened from the saved
    // file; both must give the same lists.
    for (int round = 0; round < 2; ++round) {
        for (const PredicateCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " round " + std::to_string(round));
            // Made afresh each round, since a row that names an object must name one of the
            // context now open.
            const Predicate where = c.where(*this);
            QStringList found = fetchNames(c.entity, where);
            // No order was asked for, so only the set of names counts.
            found.sort();
            EXPECT_EQ(found, c.expected);
            const EntityDescription& entity = *context->model().entity(c.entity);
            const Predicate prepared = where.preparedFor(entity);
            const bool fromValues = prepared.readsOnlyValuesOf(entity);
            // Checked in both directions: a new row that follows a relationship or runs a block
            // has to be added to readingOtherThings, and one that reads only the object's own
            // values must not be.
            EXPECT_EQ(fromValues, !readingOtherThings.contains(QString::fromUtf8(c.what)));
            for (const ManagedObject* object : context->objectsOfEntity(c.entity)) {
                const NumberRecord numbers = object->numberRecord();
                // The numbers are copied out so that the predicate is shown to work from the
                // record alone, without the object behind it.
                const std::vector<qint64> copy(numbers.bits, numbers.bits + numbers.count());
                const std::optional<bool> answer = prepared.evaluateNumbers(entity, {numbers.present, copy.data()});
                // An empty answer means the numbers alone do not decide. That is allowed for rows
                // outside answeredFromNumbers, but if such a row does answer, the check below
                // still holds it to the object's own result.
                EXPECT_TRUE(answer.has_value() || !answeredFromNumbers.contains(QString::fromUtf8(c.what)));
                if (answer) {
                    EXPECT_EQ(*answer, where.evaluate(*object));
                }
                if (fromValues) {
                    // Builds by hand the text record that evaluateValues takes: a bit in present
                    // for each slot that holds a text, and the texts themselves packed in slot
                    // order without gaps. Texts in slots 0 and 2 give present = 5 and two entries,
                    // the second belonging to slot 2.
                    TextRecord texts;
                    std::vector<std::pair<int, QString>> bySlot;
                    // Walks the attributes by index, but the record goes by slot, so the two are
                    // kept apart here. A null text counts as absent and gets neither a bit nor an
                    // entry.
                    for (int a = 0; a < int(entity.attributes().size()); ++a)
                        if (entity.attribute(a).storage() == ValueStorage::Text && !object->textAt(a).isNull())
                            bySlot.emplace_back(entity.attribute(a).slot, object->textAt(a));
                    // The order matters: with the texts packed, a reader can match an entry to its
                    // slot only by counting the present bits below it.
                    std::ranges::sort(bySlot, {}, &std::pair<int, QString>::first);
                    std::vector<QString> textCopies;
                    for (const auto& [slot, text] : bySlot) {
                        // The one is widened before the shift, so that slots beyond the width of
                        // an int still reach their bit.
                        texts.present |= quint64(1) << slot;
                        textCopies.push_back(text);
                    }
                    // Set only once the vector is full, because push_back may move its contents
                    // and leave an earlier pointer dangling. The vector must also outlive the call
                    // below.
                    texts.texts = textCopies.data();
                    EXPECT_EQ(prepared.evaluateValues(entity, {numbers.present, copy.data()}, texts), where.evaluate(*object));
                }
            }
            FetchRequest request(c.entity, where);
            EXPECT_EQ(context->count(request), c.expected.size());
            EXPECT_EQ(context->exists(request), !c.expected.isEmpty());
            // With a limit and no order, whichever match comes back is right, so the checks ask
            // only that there is one when there should be and that it belongs to the expected
            // names.
            const QStringList first = fetchNames(c.entity, where, {}, 1);
            EXPECT_EQ(first.size(), std::min<qsizetype>(1, c.expected.size()));
            if (!first.isEmpty()) {
                EXPECT_TRUE(c.expected.contains(first.first()));
            }
        }
        // Closes the round; objects found during it must not be used after this.
        saveAndReopen();
    }
}

// Case-insensitive matching of ASCII texts takes a way of its own; it must answer as Qt's matching
// does, folding letters only (never '@' to '`' or '[' to '{'), at every place in the text.
TEST_P(StoreFetch, CaseInsensitiveTextMatchingAnswersAsQtDoes)
{
    // '@' and '`', like '[' and '{', differ by the same 0x20 that separates 'A' from 'a', so
    // folding by that bit alone would wrongly let "A@B" match "a`b". "itemé" adds a text that is
    // not pure ASCII.
    const QStringList names{T("Item number 12"), T("ITEM"), T("an item"), T("xItEmx"), T("ite"), T("a@b"),
                            T("a`b"), T("[tag]"), T("{tag}"), T("Zz"), T("zZ"), T("itemé"), T("ITEM number")};
    for (const QString& name : names)
        insert<Task>(name);
    settle();
    // The patterns cover matches at the start, middle and end of a text, and one of 23 characters
    // that is longer than every name, so a search must not run past the end of the text.
    const QStringList patterns{T("item"), T("ITEM number"), T("m"), T("A@B"), T("a`B"), T("[TAG]"), T("{tag}"), T("zz"),
                               T("item number 12 and more"), T("x"), T("")};
    const EntityDescription& taskEntity = *context->model().entity(Task::entityName());
    using Op = Predicate::Operator;
    // Each operator is paired with the QString call that defines its right answer; t is the text
    // and p the pattern. The expectations are computed, so names and patterns can be added without
    // writing results by hand.
    const std::vector<std::pair<Op, std::function<bool(const QString&, const QString&)>>> operators{
        {Op::Contains, [](const QString& t, const QString& p) { return t.contains(p, Qt::CaseInsensitive); }},
        {Op::BeginsWith, [](const QString& t, const QString& p) { return t.startsWith(p, Qt::CaseInsensitive); }},
        {Op::EndsWith, [](const QString& t, const QString& p) { return t.endsWith(p, Qt::CaseInsensitive); }},
    };
    for (const auto& [op, qtAnswer] : operators) {
        for (const QString& pattern : patterns) {
            // Anything that is neither Contains nor BeginsWith is built as endsWith, so an
            // operator added to the list above needs its own branch here.
            const Predicate where = op == Op::Contains     ? KEY("name").contains(pattern, Predicate::CaseInsensitive)
                                    : op == Op::BeginsWith ? KEY("name").beginsWith(pattern, Predicate::CaseInsensitive)
                                                           : KEY("name").endsWith(pattern, Predicate::CaseInsensitive);
            const Predicate prepared = where.preparedFor(taskEntity);
            for (const QString& name : names) {
                SCOPED_TRACE(QStringLiteral("op %1, \"%2\" in \"%3\"").arg(int(op)).arg(pattern, name).toStdString());
                const Task* task = named<Task>(name);
                // Names such as "Zz" and "zZ" differ only in case, so the look-up has to be exact.
                // The assertion ends the test before a missing task is dereferenced.
                ASSERT_NE(task, nullptr);
                EXPECT_EQ(where.evaluate(*task), qtAnswer(name, pattern));
                // The predicate is tried as written and as prepared for the entity, and both must
                // give Qt's answer.
                EXPECT_EQ(prepared.evaluate(*task), qtAnswer(name, pattern));
            }
        }
    }
}

TEST_P(StoreFetch, SortOrdersAndLimits)
{
    buildFetchScene();
    settle();
    const QString task = Task::entityName();
    const SortDescriptor byRank{T("rank"), true, Predicate::None, {}};
    const SortDescriptor byRankDescending{T("rank"), false, Predicate::None, {}};
    const SortDescriptor byName{T("name"), true, Predicate::None, {}};
    const SortDescriptor byNameIgnoringCase{T("name"), true, Predicate::CaseInsensitive, {}};
    const SortDescriptor byNameIgnoringCaseAndAccents{T("name"), true, Predicate::CaseInsensitive | Predicate::DiacriticInsensitive, {}};
    // Gives the length of b minus that of a, so the longer name comes first although the
    // descriptor says ascending: for a = "a1" and b = "loose" it is 5 - 2 = 3, which puts "loose"
    // ahead. The casts hold because only tasks are fetched with it.
    const SortDescriptor byLengthDescending{QString(), true, Predicate::None, [](const ManagedObject& a, const ManagedObject& b) {
        return int(static_cast<const Task&>(b).name().size() - static_cast<const Task&>(a).name().size());
    }};
    // The second round expects the same lists, so the edits that end the first must bring the
    // scene back to its starting names and ranks.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Absent values sort first.
        EXPECT_EQ(fetchNames(task, {}, {byRank}), (QStringList{T("resume"), T("a1"), T("a2"), T("b1"), T("loose"), T("Résumé"), T("RESUME")}));
        // The exact reverse of the ascending order, with the absent rank now last.
        EXPECT_EQ(fetchNames(task, {}, {byRankDescending}), (QStringList{T("RESUME"), T("Résumé"), T("loose"), T("b1"), T("a2"), T("a1"), T("resume")}));
        EXPECT_EQ(fetchNames(task, {}, {byName}), (QStringList{T("RESUME"), T("Résumé"), T("a1"), T("a2"), T("b1"), T("loose"), T("resume")}));
        // Ignoring case makes resume and RESUME equal, and rank then decides: none comes before 7.
        // Résumé is still a different text here and follows both.
        EXPECT_EQ(fetchNames(task, {}, {byNameIgnoringCase, byRank}), (QStringList{T("a1"), T("a2"), T("b1"), T("loose"), T("resume"), T("RESUME"), T("Résumé")}));
        // With accents ignored too, all three names are equal and rank alone orders them: none, 5,
        // 7.
        EXPECT_EQ(fetchNames(task, {}, {byNameIgnoringCaseAndAccents, byRank}), (QStringList{T("a1"), T("a2"), T("b1"), T("loose"), T("resume"), T("Résumé"), T("RESUME")}));
        // All three names have two characters, so the comparator calls them equal and the second
        // descriptor decides.
        EXPECT_EQ(fetchNames(task, KEY("rank") < 4, {byLengthDescending, byName}), (QStringList{T("a1"), T("a2"), T("b1")}));
        EXPECT_EQ(fetchNames(task, {}, {byLengthDescending, byName}).first(), T("RESUME"));
        // A limit applies after the sort, and to counts.
        EXPECT_EQ(fetchNames(task, KEY("rank").isNotNull(), {byRankDescending}, 2), (QStringList{T("RESUME"), T("Résumé")}));
        // Six tasks have a rank above 0; with no order given, only the number returned can be
        // checked.
        EXPECT_EQ(fetchNames(task, KEY("rank") > 0, {}, 3).size(), 3);
        FetchRequest limited(task);
        limited.fetchLimit = 2;
        EXPECT_EQ(context->count(limited), 2);
        limited.sortDescriptors = {byRank};
        // Sorted by rank, the task without one comes first, so fetchFirst has to sort before it
        // picks.
        EXPECT_EQ(context->fetchFirst(limited), named<Task>(T("resume")));
        // Deleted objects are gone from every answer; new ones are in.
        context->deleteObject(named<Task>(T("resume")));
        // Rank 0 is a value and not an absence, so zz sorts ahead of a1 only because no task
        // without a rank is left.
        insert<Task>(T("zz"))->setRank(0);
        EXPECT_EQ(fetchNames(task, {}, {byRank}, 2), (QStringList{T("zz"), T("a1")}));
        // Still seven: one task deleted, one inserted.
        EXPECT_EQ(context->count(FetchRequest(task)), 7);
        EXPECT_FALSE(context->exists(FetchRequest(task, KEY("name") == T("resume"))));
        saveAndReopen();
        // Turns zz into the deleted "resume" for the next round. The rename comes last because
        // both lines find the task as "zz". Nothing saves these edits here, so the next round also
        // queries unsaved changes.
        named<Task>(T("zz"))->setRank(std::nullopt);
        named<Task>(T("zz"))->setName(T("resume"));
    }
}

// "<to-one> == <object>" is answered from the object's set instead of a scan of every object; the
// answer must be the one a scan gives, whatever the value names.
TEST_P(StoreFetch, NarrowedFetchesAnswerLikeAFullScan)
{
    buildFetchScene();
    settle();
    auto* deletedProject = insert<Project>(T("deleted"));
    insert<Task>(T("orphan"))->setProject(deletedProject);
    // A second store with the same scene. Its alpha has the same name as ours but belongs
    // elsewhere, so its URI must give what a scan gives and not be taken for our alpha.
    StoreFixture elsewhere;
    elsewhere.open();
    elsewhere.buildScene();
    elsewhere.save();
    // The scratch context has this one as its parent, and its project is not saved into it, so the
    // predicate names an object that the fetching context does not hold.
    ObjectContext scratch(context.get());
    auto* scratchProject = scratch.insert<Project>();
    // Kept from before the save() further down, so that the second check tries an ID handed out
    // earlier against the saved object.
    const QUrl alphaBeforeSave = named<Project>(T("alpha"))->objectID();

    const auto check = [&](const char* round) {
        auto* alpha = named<Project>(T("alpha"));
        auto* ann = named<Person>(T("ann"));
        auto* note = named<Note>(T("a1 note"));
        // The same relationship is compared with object pointers, with URIs and with a null
        // pointer. No expected names are written down, as the scan of the same predicate supplies
        // them.
        const std::vector<std::pair<const char*, Predicate>> cases{
            {"an object", KEY("project") == QVariant::fromValue<ManagedObject*>(alpha)},
            {"an object and more", KEY("project") == QVariant::fromValue<ManagedObject*>(alpha) && KEY("rank") > 1},
            {"its URI", KEY("project") == QVariant(alpha->objectID())},
            {"its URI from before the save", KEY("project") == QVariant(alphaBeforeSave)},
            {"a project without tasks", KEY("project") == QVariant(named<Project>(T("gamma"))->objectID())},
            {"another relationship", KEY("assignee") == QVariant::fromValue<ManagedObject*>(ann)},
            {"a one-to-one", KEY("note") == QVariant::fromValue<ManagedObject*>(note)},
            {"a deleted object", KEY("project") == QVariant::fromValue<ManagedObject*>(deletedProject)},
            {"a deleted object's URI", KEY("project") == QVariant(deletedProject->objectID())},
            {"an object of a scratch context", KEY("project") == QVariant::fromValue<ManagedObject*>(scratchProject)},
            {"an object of another store", KEY("project") == QVariant(elsewhere.named<Project>(T("alpha"))->objectID())},
            {"no object", KEY("project") == QVariant::fromValue<ManagedObject*>(nullptr)},
            {"not a URI of ours", KEY("project") == QVariant(QUrl(T("x-quexel-store://nowhere/Project/p1")))},
        };
        for (const auto& [what, where] : cases) {
            SCOPED_TRACE(std::string(what) + " " + round);
            // A leading constant keeps the planner from narrowing.
            const Predicate scanned = Predicate::all({Predicate::constant(true), where});
            QStringList narrowedNames = fetchNames(Task::entityName(), where);
            QStringList scannedNames = fetchNames(Task::entityName(), scanned);
            // Neither fetch asks for an order, and a set and a scan may deliver the same tasks
            // differently.
            narrowedNames.sort();
            scannedNames.sort();
            EXPECT_EQ(narrowedNames, scannedNames);
            EXPECT_EQ(context->count(FetchRequest(Task::entityName(), where)), scannedNames.size());
        }
    };
    // The pointer is used again by both checks, so they rely on a deleted object still being
    // readable, its ID included, before and after the save.
    context->deleteObject(deletedProject);
    check("before the save");
    save();
    check("after the save");
}

} // namespace
