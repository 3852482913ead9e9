/*
 * Checks how an object's URI follows it from insertion through saving to a reopened file, and
 * which URIs resolve to nothing. The tests share one pattern: build the scene, let settle() bring
 * it to the stage under test, take URIs as plain values, then save or reopen and resolve them
 * again. At the fresh stage the scene still has temporary IDs after settle(), so URIs taken before
 * the first save change with it; at other stages they must hold. Scratch contexts are checked as
 * the exception: their objects keep temporary IDs and stay out of the file.
 */
#include "StoreFixture.h"

using namespace storetest;

namespace {

STORE_CONTRACT_SUITE(StoreIdentity);

TEST_P(StoreIdentity, IDsAreTemporaryUntilTheFirstSaveThenStable)
{
    buildScene();
    settle();
    // Whether the scene is still unsaved here; it decides which kind of ID alpha must have and
    // whether the save below may change it.
    const bool fresh = GetParam() == Stage::Fresh;
    auto* alpha = named<Project>(QStringLiteral("alpha"));
    const QUrl alphaBefore = alpha->objectID();
    EXPECT_EQ(alpha->hasTemporaryID(), fresh);
    EXPECT_EQ(alphaBefore.scheme(), QStringLiteral("x-quexel-store"));
    // QUrl stores hosts in lower case, so the identifier has to be lowered before the two can
    // compare equal.
    EXPECT_EQ(alphaBefore.host(), store->identifier().toLower());
    EXPECT_TRUE(alphaBefore.path().startsWith(fresh ? QStringLiteral("/Project/t") : QStringLiteral("/Project/p")));
    EXPECT_EQ(context->objectWithURI(alphaBefore), alpha);

    auto* task = insert<Task>(QStringLiteral("new"));
    auto* other = insert<Task>(QStringLiteral("other"));
    // Kept as a value because the save gives the task another ID; asking the task afterwards would
    // return only the new one.
    const QUrl temporary = task->objectID();
    EXPECT_TRUE(task->hasTemporaryID());
    EXPECT_NE(temporary, other->objectID());
    EXPECT_EQ(context->objectWithURI(temporary), task);
    EXPECT_EQ(context->objectWithURI(other->objectID()), other);

    save();
    EXPECT_FALSE(task->hasTemporaryID());
    const QUrl permanent = task->objectID();
    EXPECT_NE(permanent, temporary);
    EXPECT_TRUE(permanent.path().startsWith(QStringLiteral("/Task/p")));
    EXPECT_EQ(context->objectWithURI(permanent), task);
    const QUrl alphaPermanent = alpha->objectID();
    // At the fresh stage this save replaced alpha's temporary ID, so only an alpha that was saved
    // before can be held to its old URI.
    if (!fresh) {
        EXPECT_EQ(alphaPermanent, alphaBefore);
    }

    // Permanent IDs outlive the context and the open file.
    close();
    // The object pointers from before belong to the closed context, so from here on objects are
    // looked up by name and only the QUrl values are carried over.
    open();
    EXPECT_EQ(context->objectWithURI(permanent), named<Task>(QStringLiteral("new")));
    EXPECT_EQ(context->objectWithURI(alphaPermanent), named<Project>(QStringLiteral("alpha")));
    EXPECT_EQ(named<Project>(QStringLiteral("alpha"))->objectID(), alphaPermanent);
}

TEST_P(StoreIdentity, ObjectWithURIFindsNothingItDoesNotName)
{
    buildScene();
    settle();
    auto* a1 = named<Task>(QStringLiteral("a1"));
    auto* b1 = named<Task>(QStringLiteral("b1"));
    const QUrl a1URI = a1->objectID();
    const QUrl deleted = b1->objectID();
    // Left unsaved on purpose: the first round below meets a pending deletion, the second a saved
    // one.
    context->deleteObject(b1);

    StoreFixture elsewhere;
    elsewhere.open();
    elsewhere.buildScene();
    elsewhere.save();
    const QUrl foreign = elsewhere.named<Task>(QStringLiteral("a1"))->objectID();
    QUrl sameRowOfAnotherStore = a1URI;
    // The path still names a1 in this store, so a look-up that ignored the host would wrongly
    // return a1.
    sameRowOfAnotherStore.setHost(elsewhere.store->identifier());

    ObjectContext scratch(context.get());
    auto* scratchTask = scratch.insert<Task>();
    const QUrl scratchURI = scratchTask->objectID();

    const auto withPath = [&](const QString& path) {
        // Starts from a URI with the right scheme and host, so that the path alone is the reason
        // for finding nothing.
        QUrl uri = a1URI;
        uri.setPath(path);
        return uri;
    };
    QUrl otherScheme = a1URI;
    otherScheme.setScheme(QStringLiteral("https"));
    std::vector<std::pair<const char*, QUrl>> cases{
        {"a deleted object", deleted},
        {"an object of another store", foreign},
        {"this path in another store", sameRowOfAnotherStore},
        {"an object of a scratch context", scratchURI},
        {"an empty URI", QUrl()},
        {"another scheme", otherScheme},
        {"an unknown entity", withPath(QStringLiteral("/Nothing/p1"))},
        {"no number", withPath(QStringLiteral("/Task/p"))},
        {"not a number", withPath(QStringLiteral("/Task/pone"))},
        {"an unknown kind of number", withPath(QStringLiteral("/Task/q1"))},
        {"too short", withPath(QStringLiteral("/Task"))},
        {"too long", withPath(a1URI.path() + QStringLiteral("/extra"))},
    };
    // A path such as /Task/t5 becomes /Project/t5. This is tried only with temporary numbers, as a
    // permanent number may well belong to a real project too.
    if (a1->hasTemporaryID())
        cases.push_back({"a temporary number under another entity", withPath(QString(a1URI.path()).replace(QStringLiteral("/Task/"), QStringLiteral("/Project/")))});
    // The save at the end of the first round makes the second ask the same URIs of a saved store,
    // when temporary numbers have been replaced.
    for (int round = 0; round < 2; ++round) {
        for (const auto& [what, uri] : cases) {
            SCOPED_TRACE(std::string(what) + " round " + std::to_string(round));
            EXPECT_EQ(context->objectWithURI(uri), nullptr) << uri.toString().toStdString();
        }
        save();
    }
    // objectWithURI on a scratch context gives null even for its own object and for one of its
    // parent's.
    EXPECT_EQ(scratch.objectWithURI(scratchURI), nullptr);
    EXPECT_EQ(scratch.objectWithURI(a1URI), nullptr);
    // Asks a1 for its ID again, since a1URI may be the temporary one from before the saves.
    EXPECT_EQ(context->objectWithURI(a1->objectID()), a1);
}

TEST_P(StoreIdentity, ScratchContextsAreNeverWritten)
{
    buildScene();
    settle();
    // Recorded rather than assumed, so that the check below shows that scratch edits leave the
    // parent's state as it was, whatever the stage.
    const bool hadChanges = context->hasChanges();
    {
        // The enclosing block destroys the scratch context before saveAndReopen() replaces the
        // parent it refers to.
        ObjectContext scratch(context.get());
        EXPECT_TRUE(scratch.isScratch());
        EXPECT_EQ(scratch.parentContext(), context.get());
        EXPECT_EQ(scratch.undoManager(), nullptr);
        auto* project = scratch.insert<Project>();
        project->setName(QStringLiteral("scratch project"));
        auto* task = scratch.insert<Task>();
        task->setName(QStringLiteral("scratch task"));
        task->setProject(project);
        testsupport::spinEventLoop();

        // Each context sees only its own objects.
        EXPECT_EQ(names(scratch.fetch(FetchRequest(Task::entityName()))), QStringList{QStringLiteral("scratch task")});
        EXPECT_EQ(scratch.count(FetchRequest(Project::entityName())), 1);
        // Its objects are found by their URIs inside it, even though no store resolves them.
        EXPECT_EQ(scratch.count(FetchRequest(Task::entityName(), Predicate::key(QStringLiteral("project")) == QVariant(project->objectID()))), 1);
        EXPECT_EQ(scratch.count(FetchRequest(Task::entityName(), Predicate::key(QStringLiteral("project")) == QVariant::fromValue<ManagedObject*>(project))), 1);
        EXPECT_EQ(countOf(Task::entityName(), Predicate::key(QStringLiteral("name")).beginsWith(QStringLiteral("scratch"))), 0);
        EXPECT_EQ(context->hasChanges(), hadChanges);

        QString error;
        // Writing through a scratch context is refused with a message: save gives false,
        // batchDelete gives -1, and the task stays usable.
        EXPECT_FALSE(scratch.save(&error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(scratch.batchDelete(FetchRequest(Task::entityName()), &error), -1);
        EXPECT_EQ(task->name(), QStringLiteral("scratch task"));
        // Saves the parent while the scratch objects are alive; the task keeping its temporary ID
        // shows that it was not taken along.
        save();
        EXPECT_TRUE(task->hasTemporaryID());
        // A read-only snapshot taken through the scratch context reads the saved store.
        std::unique_ptr<ObjectContext> reader = scratch.openReadOnlySnapshot(&error);
        ASSERT_TRUE(reader) << error.toStdString();
        EXPECT_EQ(snapshot(reader.get()), snapshot());
    }
    // Reads the file afresh, so scratch objects that had slipped into the parent's save would show
    // up by name or as a fourth project.
    saveAndReopen();
    EXPECT_EQ(fileSnapshot().filter(QStringLiteral("scratch")), QStringList());
    EXPECT_EQ(countOf(Project::entityName()), 3);
}

} // namespace
