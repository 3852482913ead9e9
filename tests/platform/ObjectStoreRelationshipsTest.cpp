/*
 * Checks that links between stored objects agree from both ends, in memory and in the SQLite file,
 * through edits, deletions and saves. The table-driven tests give each case a database file of its
 * own, so no case sees what another left behind. A case builds its objects, settles them, acts
 * through the live objects, checks them, then goes through expectSameAfterReopen(). Checks that
 * run on both sides of that reopen find their objects by name instead of keeping pointers. Where
 * the stored rows themselves matter, a RawConnection to the same file counts them independently of
 * the context.
 */
#include "StoreFixture.h"

using namespace storetest;

namespace {

STORE_CONTRACT_SUITE(StoreRelationships);

// Both functions get the fixture as a parameter. The check runs twice, before and after the
// reopen, so it has to look its objects up afresh and must not change them.
struct EditCase
{
    // Also becomes the database file name, so it has to be unique within the table and free of
    // path separators.
    const char* name;
    std::function<void(StoreFixture&)> edit;
    std::function<void(StoreFixture&)> check;
};

// Needs a fixture called f in scope and a string literal for the name, because QStringLiteral
// takes nothing else. Code that has the name in a variable calls f.named() itself.
#define FIND(T, name) f.named<T>(QStringLiteral(name))
#define NAMES(list) StoreFixture::names(list)
// The outer parentheses are needed: the preprocessor does not treat braces as grouping, so the
// commas of a bare QStringList{a, b} would split it into several arguments once EXPECT_EQ hands it
// to its inner macros.
#define LIST(...) (QStringList{__VA_ARGS__})

// The rows behind the store's back: one per live object, one join row per membership, and no
// link to a row that is gone.
#define expectRowsMatchObjects()                                                                                       \
    do {                                                                                                               \
        RawConnection raw(path());                                                                                     \
        for (const auto& entity : testModel().entities()) {                                                            \
            EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + entity->name()),                             \
                      countOf(entity->name()))                                                                         \
                << entity->name().toStdString();                                                                       \
            for (const RelationshipDescription& link : entity->relationships()) {                                      \
                if (!link.toMany) {                                                                                    \
                    EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NOT NULL AND %2 NOT IN "  \
                                                        "(SELECT Z_PK FROM %3)")                                       \
                                             .arg(entity->name(), link.name, link.destinationName)),                   \
                              0)                                                                                       \
                        << entity->name().toStdString() << "." << link.name.toStdString() << " names a row that is gone"; \
                }                                                                                                      \
            }                                                                                                          \
        }                                                                                                              \
        qint64 memberships = 0;                                                                                        \
        for (ManagedObject* project : context->objectsOfEntity(Project::entityName()))                                 \
            memberships += project->objectsAt(Project::membersRelationship).size();                                    \
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM Person_projects")), memberships);                     \
    } while (false)

// Each edit runs on a scene of its own; the inverse sides follow, and the file gives back the same.
TEST_P(StoreRelationships, InversesFollowEveryEdit)
{
    // The check lambdas capture these by reference, so they have to outlive the table of cases.
    const QString a1 = QStringLiteral("a1"), a2 = QStringLiteral("a2"), b1 = QStringLiteral("b1"),
                  ann = QStringLiteral("ann"), bob = QStringLiteral("bob"), loose = QStringLiteral("loose");
    // The expectations rest on these starting links: alpha holds tasks a1 and a2, beta holds b1;
    // ann is a member of alpha, bob of alpha and beta, and gamma has no members. The expected
    // names are written in alphabetical order, not in the order in which links are made.
    const std::vector<EditCase> cases{
        {"to-one set moves the task between the projects' sets",
         [](StoreFixture& f) { FIND(Task, "a1")->setProject(FIND(Project, "beta")); },
         [&](StoreFixture& f) {
             // Only the task's side was set; both projects' sets have to follow, with a1 leaving
             // alpha and joining the b1 that beta already had.
             EXPECT_EQ(NAMES(FIND(Project, "alpha")->tasks()), LIST(a2));
             EXPECT_EQ(NAMES(FIND(Project, "beta")->tasks()), LIST(a1, b1));
         }},
        {"adding to a to-many set takes the task from its old project",
         [](StoreFixture& f) { FIND(Project, "beta")->addTask(FIND(Task, "a2")); },
         [&](StoreFixture& f) {
             // The same move made from the other end: a task has one project, so joining beta's
             // set has to rewrite the task's own link and take it out of alpha's set.
             EXPECT_EQ(FIND(Task, "a2")->project(), FIND(Project, "beta"));
             EXPECT_EQ(NAMES(FIND(Project, "alpha")->tasks()), LIST(a1));
         }},
        {"clearing a to-one leaves the set",
         [](StoreFixture& f) { FIND(Task, "a1")->setProject(nullptr); },
         [&](StoreFixture& f) {
             EXPECT_EQ(FIND(Task, "a1")->project(), nullptr);
             EXPECT_EQ(NAMES(FIND(Project, "alpha")->tasks()), LIST(a2));
         }},
        {"a one-to-one taken by another object leaves the first one empty",
         [](StoreFixture& f) { FIND(Task, "b1")->setNote(FIND(Note, "a1 note")); },
         [&](StoreFixture& f) {
             // A note belongs to one task at a time. Without the reset of a1, two tasks would both
             // claim the note while the note names only b1.
             EXPECT_EQ(FIND(Task, "a1")->note(), nullptr);
             EXPECT_EQ(FIND(Note, "a1 note")->task(), FIND(Task, "b1"));
         }},
        {"many-to-many removal from the side that does not keep the join rows",
         [](StoreFixture& f) { FIND(Project, "alpha")->removeMember(FIND(Person, "ann")); },
         [&](StoreFixture& f) {
             // Memberships are stored in the Person_projects table, on the person's side, so a
             // removal made through the project has to reach the person to be saved.
             EXPECT_EQ(NAMES(FIND(Project, "alpha")->members()), LIST(bob));
             EXPECT_TRUE(FIND(Person, "ann")->projects().isEmpty());
         }},
        {"many-to-many addition from both sides",
         [](StoreFixture& f) {
             // One link is made from each end. Together with alpha, where ann already was, she
             // ends up with three projects.
             FIND(Person, "ann")->addProject(FIND(Project, "gamma"));
             FIND(Project, "beta")->addMember(FIND(Person, "ann"));
         },
         [&](StoreFixture& f) {
             EXPECT_EQ(NAMES(FIND(Person, "ann")->projects()), LIST(QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")));
             EXPECT_EQ(NAMES(FIND(Project, "gamma")->members()), LIST(ann));
         }},
        {"a generic set of a to-many replaces it whole",
         [](StoreFixture& f) {
             // The list is typed by the base class ManagedObject, whatever the entity of its
             // items. Replacing the set also has to take a1 out of alpha, just as adding it singly
             // would.
             FIND(Project, "gamma")->setValue(QStringLiteral("tasks"),
                                              QVariant::fromValue(QList<ManagedObject*>{FIND(Task, "a1"), FIND(Task, "loose")}));
         },
         [&](StoreFixture& f) {
             EXPECT_EQ(NAMES(FIND(Project, "gamma")->tasks()), LIST(a1, loose));
             EXPECT_EQ(NAMES(FIND(Project, "alpha")->tasks()), LIST(a2));
             EXPECT_EQ(FIND(Task, "loose")->project(), FIND(Project, "gamma"));
         }},
        {"a generic set of a to-one",
         [](StoreFixture& f) {
             // The template argument is spelled out because fromValue() would otherwise deduce
             // Person* and wrap a different pointer type.
             FIND(Task, "loose")->setValue(QStringLiteral("assignee"), QVariant::fromValue<ManagedObject*>(FIND(Person, "bob")));
         },
         [&](StoreFixture& f) { EXPECT_EQ(NAMES(FIND(Person, "bob")->tasks()), LIST(a2, loose)); }},
        {"several added to a to-many set in one step: each leaves its old project, a member stays, nothing and a "
         "second mention are passed over",
         [](StoreFixture& f) {
             auto* fresh = f.insert<Task>(QStringLiteral("new"));
             // Six entries stand for four tasks: b1 is already in beta, a2 appears twice and one
             // entry is null. The result is a2, b1, loose and new, each once.
             const std::vector<ManagedObject*> tasks{FIND(Task, "a2"), nullptr, FIND(Task, "loose"), FIND(Task, "b1"),
                                                     fresh, FIND(Task, "a2")};
             FIND(Project, "beta")->addObjectsAt(Project::tasksRelationship, tasks);
         },
         [&](StoreFixture& f) {
             EXPECT_EQ(NAMES(FIND(Project, "beta")->tasks()), LIST(a2, b1, loose, QStringLiteral("new")));
             EXPECT_EQ(NAMES(FIND(Project, "alpha")->tasks()), LIST(a1));
             // The set alone does not prove the move, so the to-one side of each task is read as
             // well.
             for (const char* task : {"a2", "b1", "loose", "new"})
                 EXPECT_EQ(f.named<Task>(QString::fromLatin1(task))->project(), FIND(Project, "beta")) << task;
         }},
        {"many-to-many addition of several in one step from the side that does not keep the join rows",
         [](StoreFixture& f) {
             // Bob already has alpha and beta, so this one call has to extend a list that holds
             // links and, for ann, another that holds alpha alone.
             const std::vector<ManagedObject*> people{FIND(Person, "ann"), FIND(Person, "bob")};
             FIND(Project, "gamma")->addObjectsAt(Project::membersRelationship, people);
         },
         [&](StoreFixture& f) {
             EXPECT_EQ(NAMES(FIND(Project, "gamma")->members()), LIST(ann, bob));
             EXPECT_EQ(NAMES(FIND(Person, "bob")->projects()),
                       LIST(QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")));
         }},
        {"a new object linked to saved ones",
         [](StoreFixture& f) {
             // The new task and the new person have no saved row yet when they are linked, so the
             // save has to write their rows and their links to existing rows together.
             auto* task = f.insert<Task>(QStringLiteral("new"));
             task->setProject(FIND(Project, "alpha"));
             task->setAssignee(FIND(Person, "bob"));
             auto* person = f.insert<Person>(QStringLiteral("cid"));
             person->addProject(FIND(Project, "alpha"));
         },
         [&](StoreFixture& f) {
             EXPECT_EQ(NAMES(FIND(Project, "alpha")->tasks()), LIST(a1, a2, QStringLiteral("new")));
             EXPECT_EQ(NAMES(FIND(Project, "alpha")->members()), LIST(ann, bob, QStringLiteral("cid")));
         }},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        useFile(QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        buildScene();
        settle();
        c.edit(*this);
        // Run on the live objects first and repeated after the reopen: an inverse that follows in
        // memory but is not written passes here and fails the second time.
        c.check(*this);
        expectSameAfterReopen();
        c.check(*this);
    }
}

// The victim is looked up by entity and name together. The list of objects gone leaves out the
// victim itself, which the test adds before it compares.
struct DeleteCase
{
    const char* victim;
    QString entity;
    QStringList gone; // "Entity name" of every object the deletion takes with it
    std::function<void(StoreFixture&)> check;
};

// One deletion, or a batch deletion of the rows: the same rules apply to both.
TEST_P(StoreRelationships, DeleteRulesCascadeAndNullify)
{
    // Each way takes the victim as an object, so the same table of cases can drive both; the batch
    // way turns it back into a request for its name.
    const std::pair<const char*, std::function<void(StoreFixture&, ManagedObject*)>> ways[] = {
        {"deleted", [](StoreFixture& f, ManagedObject* victim) { f.context->deleteObject(victim); }},
        {"batch deleted",
         [](StoreFixture& f, ManagedObject* victim) {
             QString error;
             const Predicate named = Predicate::key(QStringLiteral("name")) == victim->value(QStringLiteral("name"));
             // The expected count is 1 even for alpha, whose deletion also takes two tasks and a
             // note: the result counts the rows that the request matches, not those that follow by
             // cascade.
             EXPECT_EQ(f.context->batchDelete(FetchRequest(victim->entity().name(), named), &error), 1) << error.toStdString();
         }},
    };
    // The expected rules: a project takes its tasks and a task takes its note, while people and
    // the remaining tasks merely lose the link. Deleting alpha therefore goes two levels deep, to
    // a1 and on to its note.
    const std::vector<DeleteCase> cases{
        {"alpha", Project::entityName(), LIST(QStringLiteral("Task a1"), QStringLiteral("Task a2"), QStringLiteral("Note a1 note")),
         [](StoreFixture& f) {
             EXPECT_TRUE(FIND(Person, "ann")->projects().isEmpty());
             EXPECT_EQ(NAMES(FIND(Person, "bob")->projects()), LIST(QStringLiteral("beta")));
             // Ann was assigned a1 and b1, and bob only a2. With alpha's two tasks gone, ann keeps
             // b1 and bob has none.
             EXPECT_EQ(NAMES(FIND(Person, "ann")->tasks()), LIST(QStringLiteral("b1")));
             EXPECT_TRUE(FIND(Person, "bob")->tasks().isEmpty());
         }},
        {"a1", Task::entityName(), LIST(QStringLiteral("Note a1 note")),
         [](StoreFixture& f) {
             EXPECT_EQ(NAMES(FIND(Project, "alpha")->tasks()), LIST(QStringLiteral("a2")));
             EXPECT_EQ(NAMES(FIND(Person, "ann")->tasks()), LIST(QStringLiteral("b1")));
         }},
        {"ann", Person::entityName(), {},
         [](StoreFixture& f) {
             // Deleting a person must not delete tasks: both of ann's stay and read as unassigned.
             EXPECT_EQ(FIND(Task, "a1")->assignee(), nullptr);
             EXPECT_EQ(FIND(Task, "b1")->assignee(), nullptr);
             EXPECT_EQ(NAMES(FIND(Project, "alpha")->members()), LIST(QStringLiteral("bob")));
         }},
        {"a1 note", Note::entityName(), {},
         [](StoreFixture& f) {
             // The cascade runs from task to note only, so the task outlives its note and keeps
             // its project.
             EXPECT_EQ(FIND(Task, "a1")->note(), nullptr);
             EXPECT_EQ(FIND(Task, "a1")->project(), FIND(Project, "alpha"));
         }},
    };
    // Two ways times four cases give eight runs. The file name carries both parts, as in "alpha
    // batch deleted.sqlite", to keep the runs apart.
    for (const auto& [way, remove] : ways) {
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(std::string(c.victim) + " " + way);
        useFile(QString::fromLatin1(c.victim) + QLatin1Char(' ') + QString::fromLatin1(way) + QStringLiteral(".sqlite"));
        buildScene();
        settle();
        const QStringList before = snapshot();
        // Collected before the removal, because afterwards the deleted objects could no longer be
        // found through the context to be asked for their state.
        QList<ManagedObject*> all;
        for (const auto& entity : testModel().entities())
            for (ManagedObject* object : context->objectsOfEntity(entity->name()))
                all << object;
        ManagedObject* victim = context->fetchFirst(
            FetchRequest(c.entity, Predicate::key(QStringLiteral("name")) == QString::fromLatin1(c.victim)));
        // The removal dereferences the victim, so a missing one ends the whole test here,
        // including the cases still to come.
        ASSERT_TRUE(victim);
        remove(*this, victim);
        // Objects stay readable after their deletion; exactly the victim and its cascade are deleted.
        QStringList deleted;
        for (ManagedObject* object : all)
            if (object->isDeleted())
                deleted << QString::fromStdString(describe(object));
        // Both lists are sorted because one follows the order of the entities and the other the
        // order written in the case.
        deleted.sort();
        QStringList expected = c.gone;
        expected << c.entity + QLatin1Char(' ') + QString::fromLatin1(c.victim);
        expected.sort();
        EXPECT_EQ(deleted, expected);
        // For alpha, expected holds the three cascaded objects and alpha itself, so the snapshot
        // has to shrink by exactly four entries.
        EXPECT_EQ(snapshot().size(), before.size() - expected.size());
        c.check(*this);
        expectSameAfterReopen();
        c.check(*this);
        expectRowsMatchObjects();
    }
    }
}

// The counts are the rows that the save after the edit may touch, as recorded by triggers. The
// edit receives the person, a project the person is not in, and one the person is in.
struct LinkCase
{
    const char* name;
    std::function<void(Person& hub, Project& newcomer, Project& joined)> edit;
    int inserted;
    int deleted;
    int rowUpdates = 0; // of the person and project rows, which hold no link of their own
};

// A change of one link of a to-many relationship writes that link alone, however many links the
// object that keeps them has, from whichever side the change is made; the rows of the two objects
// are written only for a change of their own values.
TEST_P(StoreRelationships, ChangingOneLinkWritesOneLinkRow)
{
    // Two digits with a leading zero make alphabetical order the same as creation order; unpadded,
    // "project 10" would sort before "project 2".
    QStringList projects;
    for (int n = 0; n < 40; ++n)
        projects << QStringLiteral("project %1").arg(n, 2, 10, QLatin1Char('0'));
    // The counts describe the net change at the save, not the calls made: a link added and taken
    // back writes nothing, while a move costs one insert and one delete.
    const std::vector<LinkCase> cases{
        {"added from the person", [](Person& h, Project& n, Project&) { h.addProject(&n); }, 1, 0},
        {"added from the project", [](Person& h, Project& n, Project&) { n.addMember(&h); }, 1, 0},
        {"removed", [](Person& h, Project&, Project& j) { j.removeMember(&h); }, 0, 1},
        {"added and taken back", [](Person& h, Project& n, Project&) { n.addMember(&h); n.removeMember(&h); }, 0, 0},
        {"moved between two projects",
         [](Person& h, Project& n, Project& j) {
             j.removeMember(&h);
             n.addMember(&h);
         },
         1, 1},
        {"added, and the person renamed in the same save",
         [](Person& h, Project& n, Project&) {
             n.addMember(&h);
             h.setName(QStringLiteral("renamed hub"));
         },
         1, 0, 1},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        useFile(QString::fromLatin1(c.name) + QStringLiteral(".sqlite"));
        auto* hub = insert<Person>(QStringLiteral("hub"));
        for (const QString& name : projects)
            hub->addProject(insert<Project>(name));
        insert<Project>(QStringLiteral("newcomer"));
        settle();
        // The forty starting links have to be in the file before the triggers exist, or their
        // inserts would be counted too.
        save();
        hub = named<Person>(QStringLiteral("hub"));
        RawConnection raw(path());
        // The log is an ordinary table and the triggers are not temporary, so they belong to the
        // database file and also fire for writes made through the context's own connection.
        raw.exec(QStringLiteral("CREATE TABLE link_writes (kind TEXT)"));
        raw.exec(QStringLiteral("CREATE TRIGGER count_insert AFTER INSERT ON Person_projects "
                                "BEGIN INSERT INTO link_writes VALUES ('insert'); END"));
        // Deletes are logged apart from inserts, so a save that rewrote the whole list would show
        // up: adding one project that way would log 40 deletes and 41 inserts instead of a single
        // insert.
        raw.exec(QStringLiteral("CREATE TRIGGER count_delete AFTER DELETE ON Person_projects "
                                "BEGIN INSERT INTO link_writes VALUES ('delete'); END"));
        // arg() replaces both occurrences of %1, the one in the trigger's name and the one naming
        // the table. Any update of a person or project row is logged as 'row'.
        for (const char* table : {"Person", "Project"})
            raw.exec(QStringLiteral("CREATE TRIGGER count_%1_update AFTER UPDATE ON %1 "
                                    "BEGIN INSERT INTO link_writes VALUES ('row'); END")
                         .arg(QLatin1String(table)));

        c.edit(*hub, *named<Project>(QStringLiteral("newcomer")), *named<Project>(QStringLiteral("project 07")));
        // What the person's projects were when last saved, as its changes report them.
        EXPECT_EQ(names(hub->changedValues().value(QStringLiteral("projects")).value<QList<ManagedObject*>>()), projects);
        save();
        // The three counts are read before expectSameAfterReopen(), since the triggers stay in the
        // file and would log any later write as well.
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM link_writes WHERE kind = 'insert'")), c.inserted);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM link_writes WHERE kind = 'delete'")), c.deleted);
        EXPECT_EQ(raw.scalar(QStringLiteral("SELECT COUNT(*) FROM link_writes WHERE kind = 'row'")), c.rowUpdates);
        expectSameAfterReopen();
        expectRowsMatchObjects();
    }
}

TEST_P(StoreRelationships, BatchDeleteRemovesRowsAndDropsObjects)
{
    // Nothing is saved between the batch deletions and the checks that follow: objects already in
    // memory have to show the deletion at once, and each call has to send a notice of its own.
    buildScene();
    settle();
    std::vector<ObjectChanges> notices;
    QObject::connect(context.get(), &ObjectContext::objectsDidChange,
                     [&](const ObjectChanges& changes) { notices.push_back(changes); });
    // These pointers are taken beforehand so that the objects can still be asked, and compared
    // with the notices, once lookups by name no longer find them.
    auto* a2 = named<Task>(QStringLiteral("a2"));
    auto* b1 = named<Task>(QStringLiteral("b1"));
    auto* bob = named<Person>(QStringLiteral("bob"));
    QString error;
    // Both bounds are included. The range takes in a2 and b1 and leaves out a1 and loose, hence
    // the count of 2.
    const Predicate middleRanks = Predicate::key(QStringLiteral("rank")) >= 2 && Predicate::key(QStringLiteral("rank")) <= 3;
    EXPECT_EQ(context->batchDelete(FetchRequest(Task::entityName(), middleRanks), &error), 2) << error.toStdString();
    EXPECT_EQ(context->batchDelete(FetchRequest(Person::entityName(), Predicate::key(QStringLiteral("name")) == QStringLiteral("bob")), &error), 1);
    EXPECT_TRUE(a2->isDeleted());
    EXPECT_TRUE(b1->isDeleted());
    EXPECT_TRUE(bob->isDeleted());
    // An assertion, not an expectation, because the lines below index both notices. They come in
    // the order of the calls, tasks first and bob second.
    ASSERT_EQ(notices.size(), 2u);
    EXPECT_EQ(notices[0].deleted, (QSet<ManagedObject*>{a2, b1}));
    EXPECT_EQ(notices[1].deleted, (QSet<ManagedObject*>{bob}));
    // Batch deletions leave nothing to undo, unlike what a reader might expect of a change to live
    // objects.
    EXPECT_FALSE(context->undoManager()->canUndo());

    // Kept as a lambda that looks everything up by name, so that it can run again on the objects
    // of the reopened file.
    const auto check = [this] {
        EXPECT_EQ(names(context->fetchObjects<Task>(FetchRequest(Task::entityName()))), LIST(QStringLiteral("a1"), QStringLiteral("loose")));
        EXPECT_EQ(names(named<Project>(QStringLiteral("alpha"))->tasks()), LIST(QStringLiteral("a1")));
        EXPECT_TRUE(named<Project>(QStringLiteral("beta"))->tasks().isEmpty());
        EXPECT_EQ(names(named<Project>(QStringLiteral("alpha"))->members()), LIST(QStringLiteral("ann")));
        EXPECT_TRUE(named<Project>(QStringLiteral("beta"))->members().isEmpty());
        // Ann had a1 and b1; b1 went with the first batch, and the deletion of bob must not
        // disturb what is left.
        EXPECT_EQ(names(named<Person>(QStringLiteral("ann"))->tasks()), LIST(QStringLiteral("a1")));
        EXPECT_EQ(countOf(Person::entityName()), 1);
    };
    check();
    expectSameAfterReopen();
    check();
    expectRowsMatchObjects();
}

// A deleted row's number is never handed to a new object: old URIs that still name it must not
// come to life on someone else.
TEST_P(StoreRelationships, RowNumbersOfDeletedObjectsAreNotReused)
{
    buildScene();
    settle();
    // URIs are kept instead of pointers because they are plain values that stay usable across the
    // reopens.
    QList<QUrl> oldProjects;
    for (ManagedObject* project : context->objectsOfEntity(Project::entityName()))
        oldProjects << project->objectID();
    QString error;
    // With no predicate the request matches all three projects and empties the table. That is the
    // telling case: by default SQLite numbers a new row one above the highest present, so an empty
    // table would start again at 1.
    ASSERT_EQ(context->batchDelete(FetchRequest(Project::entityName()), &error), 3) << error.toStdString();
    // Reopening drops whatever the context remembered, so the numbers already used have to be
    // known from the file.
    saveAndReopen();
    // Tasks of the deleted projects go with them by cascade; those that remain must not name a
    // project.
    for (ManagedObject* task : context->objectsOfEntity(Task::entityName()))
        EXPECT_EQ(static_cast<Task*>(task)->project(), nullptr) << describe(task);
    // Two new rows, so that more than one of the old numbers would be taken if numbering started
    // over.
    insert<Project>(QStringLiteral("delta"));
    insert<Project>(QStringLiteral("epsilon"));
    saveAndReopen();
    // Had a new project received an old number, a link still stored under that number would appear
    // here as a task it was never given.
    EXPECT_TRUE(named<Project>(QStringLiteral("delta"))->tasks().isEmpty());
    EXPECT_TRUE(named<Project>(QStringLiteral("epsilon"))->tasks().isEmpty());
    // An old URI has to find nothing at all, rather than delta or epsilon under a reused number.
    for (const QUrl& uri : oldProjects)
        EXPECT_EQ(context->objectWithURI(uri), nullptr) << uri.toString().toStdString();
}

} // namespace
